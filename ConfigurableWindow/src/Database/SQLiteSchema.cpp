// The schema's additions on an open database: what a file lacks, read from sqlite_master, and
// how an existing file gets it.
#include <map>
#include <set>
#include <string>

#include "ConfigurableWindow/src/Database/SQLiteDataBase.h"

namespace {

std::string Text(const MyString& text)
{
    return std::string(text.GetCString(), text.Size());
}

// The name that "CREATE <kind> <name> ..." creates; empty for any other statement.
std::string CreatedName(const std::string& statement, const std::string& kind)
{
    const std::string prefix = "CREATE " + kind + " ";
    if (statement.rfind(prefix, 0) != 0) {
        return {};
    }
    const size_t end = statement.find_first_of(" (", prefix.size());
    return statement.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
}

}  // namespace

SQLiteDataBase::SchemaState SQLiteDataBase::ReadSchemaState(const GenerationInfo& generationInfo,
                                                             const MyArray<MyString>& statements)
{
    InternalExecute("SELECT type, name, sql FROM sqlite_master");
    std::set<std::string> tables;
    std::set<std::string> indexes;
    std::map<std::string, std::string> triggers;
    for (uint32_t r = 0; r < lastResult.GetSize(); ++r) {
        const MyArray<result_t>& row = lastResult.GetElement(r);
        const std::string type = Text(row.GetElement(0).value);
        const std::string name = Text(row.GetElement(1).value);
        if (type == "table") {
            tables.insert(name);
        } else if (type == "index") {
            indexes.insert(name);
        } else if (type == "trigger") {
            triggers[name] = Text(row.GetElement(2).value);
        }
    }

    SchemaState state;
    // The schema's tables, and its triggers in the form its statements give them.
    std::map<std::string, std::string> firstForms;
    bool hasTables = false;
    bool holdsOne = false;
    for (uint32_t i = 0; i < statements.GetSize(); ++i) {
        const std::string statement = Text(statements.GetElement(i));
        const std::string table = CreatedName(statement, "TABLE");
        if (!table.empty()) {
            hasTables = true;
            holdsOne = holdsOne || tables.count(table) > 0;
        }
        const std::string trigger = CreatedName(statement, "TRIGGER");
        if (!trigger.empty()) {
            firstForms[trigger] = statement;
        }
    }
    state.holdsSchema = !hasTables || holdsOne;

    for (const GenerationInfo::Addition_t& addition : generationInfo.GetAdditions()) {
        // A database of an older layout gets its missing tables from its version upgrade,
        // which applies the additions again afterwards.
        if (tables.count(Text(addition.table)) == 0) {
            continue;
        }
        const std::string name = Text(addition.name);
        if (addition.type == "index") {
            if (indexes.count(name) == 0) {
                state.pendingAdditions.push_back(addition.statement);
            }
        } else if (addition.type == "trigger") {
            const auto stored = triggers.find(name);
            if (stored == triggers.end()) {
                state.pendingAdditions.push_back(addition.statement);
            } else if (stored->second != Text(addition.statement) && firstForms.count(name) > 0 &&
                       stored->second == firstForms[name]) {
                // A trigger of any other text is someone else's and stays.
                state.pendingAdditions.push_back(MyString("DROP TRIGGER %s", addition.name.GetCString()));
                state.pendingAdditions.push_back(addition.statement);
            }
        }
    }
    return state;
}

void SQLiteDataBase::CheckAndCompleteSchema(const GenerationInfo& generationInfo)
{
    SchemaState state;
    try {
        state = ReadSchemaState(generationInfo, generationInfo.GetData());
    } catch (const DataBase::InternalError& error) {
        // "file is not a database" and the like: the file is not one this schema can open.
        throw DataBase::InternalError(
            "DataBase", MyString("DataBase::DataBase : Unable to open database %s.\n%s", path.GetCString(),
                                 error.GetDescription().GetCString()));
    }
    if (!state.holdsSchema) {
        // An empty file (a zero-byte one included) or another program's database: every
        // statement of the tables would fail. The file is not touched.
        throw DataBase::InternalError(
            "DataBase", MyString("DataBase::DataBase : Unable to open database %s: the file holds none of the "
                                 "tables of its schema (an empty or foreign file); it was left as it is",
                                 path.GetCString()));
    }
    if (state.pendingAdditions.empty()) {
        return;
    }
    try {
        InternalExecute("BEGIN TRANSACTION");
        try {
            for (const MyString& statement : state.pendingAdditions) {
                InternalExecute(statement);
            }
            InternalExecute("COMMIT TRANSACTION");
        } catch (...) {
            InternalExecute("ROLLBACK TRANSACTION");
            throw;
        }
    } catch (const DataBase::InternalError&) {
        // Logged when raised. The database stays as it was, slower but sound; the next
        // opening tries again.
    }
}
