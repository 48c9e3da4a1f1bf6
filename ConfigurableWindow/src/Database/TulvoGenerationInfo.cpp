/*
 * Turns the two constant schema tables into the containers that SQLiteDataBase::GenerationInfo
 * asks for, and hands out the shared instance. Both getters build a new container on each call and
 * keep no state, so what a caller does to a result does not reach the tables.
 */
#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"

#include "ConfigurableWindow/src/Database/TulvoSchemaStatements.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {

// Taken once during static initialisation and the same for every later call, so GetGenerationinfo
// keeps asking the registry for one and the same entry.
const uint32_t kTulvoGenerationInfoId = MyStaticInitialisator::GetUniqueIdentifier();

}  // namespace

MyArray<MyString> TulvoGenerationInfo::GetData() const
{
    MyArray<MyString> statements(50);
    // Ends at the first entry that has no characters, so no real statement may be empty. The text
    // goes in as an argument of "%s", never as the format, so a percent sign in it would stay as
    // it is.
    for (const char* const* statement = TulvoSchemaStatements; **statement != '\0'; ++statement) {
        statements.AddElement(MyString("%s", *statement));
    }
    return statements;
}

std::vector<SQLiteDataBase::GenerationInfo::Addition_t> TulvoGenerationInfo::GetAdditions() const
{
    std::vector<Addition_t> additions;
    // The row with a null type ends the table and is not copied.
    for (const TulvoSchemaAddition* addition = TulvoSchemaAdditions; addition->type != nullptr; ++addition) {
        // Only the creating statement is handed over. A trigger row has the name of a trigger that
        // the base schema already makes, so whoever applies it must first drop that one; the type
        // and name are passed along for this.
        additions.push_back(Addition_t{MyString("%s", addition->type), MyString("%s", addition->name),
                                       MyString("%s", addition->table), MyString("%s", addition->statement)});
    }
    return additions;
}

TulvoGenerationInfo& TulvoGenerationInfo::GetGenerationinfo()
{
    return MyStaticInitialisator::GetContainer<TulvoGenerationInfo>(
        kTulvoGenerationInfoId, "Tulvo::TulvoGenerationInfo::Generationinfo");
}
