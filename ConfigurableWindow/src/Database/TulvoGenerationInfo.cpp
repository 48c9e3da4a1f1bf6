#include "ConfigurableWindow/src/Database/TulvoGenerationInfo.h"

#include "ConfigurableWindow/src/Database/TulvoSchemaStatements.h"
#include "Utilities/MyStaticInitialisator.h"

namespace {

const uint32_t kGenerationInfoId = MyStaticInitialisator::GetUniqueIdentifier();

}  // namespace

MyArray<MyString> TulvoGenerationInfo::GetData() const
{
    MyArray<MyString> statements(50);
    for (const char* const* statement = TulvoSchemaStatements; **statement != '\0'; ++statement) {
        statements.AddElement(MyString("%s", *statement));
    }
    return statements;
}

TulvoGenerationInfo& TulvoGenerationInfo::GetGenerationinfo()
{
    return MyStaticInitialisator::GetContainer<TulvoGenerationInfo>(
        kGenerationInfoId, "Tulvo::TulvoGenerationInfo::Generationinfo");
}
