/*
 * Gives scripts date and identity functions that take and return plain values, with dates and ids
 * carried as text. A call arrives through one of the two export tables, has its argument count and
 * kinds checked, turns its text into a MyDate or a DbId, asks that class or DateUtility for the
 * answer and pushes one result. Nothing is kept between calls, so a date or id held by a script is
 * just a string with no handle to release. The check has to come first: a refusal leaves the
 * function, and the lines after it read the arguments without testing them again.
 */
#include "ConfigurableWindow/src/Lua/LuaDateIdModules.h"

#include "Utilities/DateUtility.h"

namespace ConfigurableWindow {

using A = LuaArguments;

// Day comes first, so 5 March 2024 gives "05-03-2024". Such texts do not sort by time; scripts
// order them through CompareDate.
MyString DateModule::GetLuaRepresentation(const MyDate& date)
{
    return MyString("%02d-%02d-%04d", date.GetDay(), date.GetMonth(), date.GetYear());
}

MyDate DateModule::FromLuaRepresentation(const MyString& text) { return MyDate::UnMarshall(text); }

namespace {

// Runs after the caller's kind check. Text that is no date leaves by MyDate::InvalidFormat, so the
// caller pushes nothing in that case.
MyDate DateArgument(lua_State* state, int index)
{
    return DateModule::FromLuaRepresentation(A::GetString(state, index));
}
// Unlike DateArgument, this does not raise over the text itself, so the functions built on it
// answer for incomplete ids too.
DbId IdArgument(lua_State* state, int index) { return IdModule::FromLuaRepresentation(A::GetString(state, index)); }

void PushDate(lua_State* state, const MyDate& date) { A::PushString(state, DateModule::GetLuaRepresentation(date)); }
void PushId(lua_State* state, const DbId& id) { A::PushString(state, IdModule::GetLuaRepresentation(id)); }

// Exactly one date (or one id): the bare usage error otherwise.
void CheckOneText(lua_State* state)
{
    // The count is tested first, so the kind test looks only at an argument that is there.
    // PrintUsage must not return, because callers go straight on to read argument 1.
    if (A::InvalidNbArgs(state, 1) || A::NotString(state, 1))
        A::PrintUsage(state, "");
}
// CompareDate and Equals test the same things but refuse through WrongCall, as they have a usage
// text of their own in the tables.
void CheckTwoTexts(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotString(state, 1) || A::NotString(state, 2))
        A::PrintUsage(state, "");
}

int GetNewDate(lua_State* state)
{
    if (A::InvalidNbArgs(state, 3) || A::NotInt(state, 1) || A::NotInt(state, 2) || A::NotInt(state, 3))
        A::WrongCall(state);
    // The order is that of the script text: 5, 3, 2024 gives "05-03-2024".
    PushDate(state, MyDate(static_cast<uint8_t>(A::GetInt(state, 1)), static_cast<uint8_t>(A::GetInt(state, 2)),
                           static_cast<uint16_t>(A::GetInt(state, 3))));
    return 1;
}

int GetToday(lua_State* state)
{
    if (A::InvalidNbArgs(state, 0))
        A::WrongCall(state);
    PushDate(state, DateUtility::GetCurrentDate());
    return 1;
}

int AddDayToDate(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotString(state, 1) || A::NotInt(state, 2))
        A::WrongCall(state);
    PushDate(state, DateUtility::AddDaysToDate(DateArgument(state, 1), A::GetInt(state, 2)));
    return 1;
}

int CompareDate(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotString(state, 1) || A::NotString(state, 2))
        A::WrongCall(state);
    // Passes on the number MyDate::Compare gives with date_1 on the left, so the order of the
    // arguments matters.
    A::PushInt(state, DateArgument(state, 1).Compare(DateArgument(state, 2)));
    return 1;
}

int DateToDbString(lua_State* state)
{
    CheckOneText(state);
    A::PushString(state, DateArgument(state, 1).ToDbString(UNQUOTED_VALUE));
    return 1;
}

int DateFromDbString(lua_State* state)
{
    CheckOneText(state);
    // The SQLite form is fixed here, whichever database the application is using.
    PushDate(state, MyDate::GetFromDbString(A::GetString(state, 1), SQLITE_STATEMENT));
    return 1;
}

int GetDay(lua_State* state)
{
    CheckOneText(state);
    A::PushInt(state, DateArgument(state, 1).GetDay());
    return 1;
}

int GetMonth(lua_State* state)
{
    CheckOneText(state);
    A::PushInt(state, DateArgument(state, 1).GetMonth());
    return 1;
}

int GetYear(lua_State* state)
{
    CheckOneText(state);
    A::PushInt(state, DateArgument(state, 1).GetYear());
    return 1;
}

int GetDayOfWeek(lua_State* state)
{
    CheckOneText(state);
    // The numbering of the days is DateUtility's own; it is not shifted to suit Lua's habit of
    // counting from 1.
    A::PushInt(state, DateUtility::GetDayOfWeek(DateArgument(state, 1)));
    return 1;
}

int GetNbDaysBetween(lua_State* state)
{
    CheckTwoTexts(state);
    // Both texts are parsed before anything is pushed, so one bad date refuses the whole call.
    A::PushInt64(state, DateUtility::GetNbDayBetweenDates(DateArgument(state, 1), DateArgument(state, 2)));
    return 1;
}

int GetNbWeeksBetween(lua_State* state)
{
    CheckTwoTexts(state);
    A::PushInt64(state, DateUtility::GetNbWeeksBetweenDates(DateArgument(state, 1), DateArgument(state, 2)));
    return 1;
}

int GetNbMonthsBetween(lua_State* state)
{
    CheckTwoTexts(state);
    A::PushInt64(state, DateUtility::GetNbMonthBetweenDates(DateArgument(state, 1), DateArgument(state, 2)));
    return 1;
}

// The functions that refuse through WrongCall are the ones with a fifth field, their fixed usage
// text; keep the two together when adding one. Those texts also show the name a script uses: the
// module name, then the entry, as in DateGetNewDate.
const LuaManager::Module::Export_t kDateFunctions[] = {
    {"GetNewDate", "date", "day, month, year", &GetNewDate,
     "Invalid Usage.\nUsage : [date] = DateGetNewDate <day> <month> <year>"},
    {"GetToday", "date", "", &GetToday, "Invalid Usage.\nUsage : [date] = DateGetToday"},
    {"AddDayToDate", "date", "date, nb_days", &AddDayToDate,
     "Invalid Usage.\nUsage : [date] = DateAddDayToDate <date> <nb_days>"},
    {"CompareDate", "status", "date_1, date_2", &CompareDate,
     "Invalid Usage.\nUsage : int = DateCompareDate <date_1> <date_2>"},
    {"ToDbString", "str", "date", &DateToDbString},
    {"FromDbString", "date", "str", &DateFromDbString},
    {"GetDay", "day", "date", &GetDay},
    {"GetMonth", "day", "date", &GetMonth},
    {"GetYear", "day", "date", &GetYear},
    {"GetDayOfWeek", "day_of_week", "date", &GetDayOfWeek},
    {"GetNbDaysBetween", "nb_days", "date_1, date_2", &GetNbDaysBetween},
    {"GetNbWeeksBetween", "nb_weeks", "date_1, date_2", &GetNbWeeksBetween},
    {"GetNbMonthsBetween", "nb_months", "date_1, date_2", &GetNbMonthsBetween},
};

// Backup version and client id are read and written whole (64 bits).
int GetFromFKInfo(lua_State* state)
{
    if (A::InvalidNbArgs(state, 3) || A::NotInt(state, 1) || A::NotInt(state, 2) || A::NotInt(state, 3))
        A::PrintUsage(state, "");
    // The script supplies only the last three parts, in the order BV, CID, CEID, and the values
    // before them are fixed. GetBV, GetCID and GetCEID are the matching readers.
    PushId(state, DbId(false, DbId::NEW_ID, 0, A::GetInt64(state, 1), A::GetInt64(state, 2), A::GetInt(state, 3)));
    return 1;
}

int GetFromId(lua_State* state)
{
    if (A::InvalidNbArgs(state, 1) || A::NotInt(state, 1))
        A::PrintUsage(state, "");
    PushId(state, DbId(A::GetInt(state, 1), 0));
    return 1;
}

int GetNewId(lua_State* state)
{
    if (A::InvalidNbArgs(state, 0))
        A::WrongCall(state);
    // The special ids go out as text like the others, so a script tests for them with Equals and
    // need not know their value.
    PushId(state, DbId(DbId::NEW_ID));
    return 1;
}

int GetInvalidId(lua_State* state)
{
    if (A::InvalidNbArgs(state, 0))
        A::WrongCall(state);
    PushId(state, DbId(DbId::INVALID_ID));
    return 1;
}

int Equals(lua_State* state)
{
    if (A::InvalidNbArgs(state, 2) || A::NotString(state, 1) || A::NotString(state, 2))
        A::WrongCall(state);
    // Compares the parsed ids with DbId's own equality, not the two strings.
    A::PushBool(state, IdArgument(state, 1) == IdArgument(state, 2));
    return 1;
}

int IdToDbString(lua_State* state)
{
    CheckOneText(state);
    A::PushString(state, IdArgument(state, 1).ToDbString(SQLITE_STATEMENT));
    return 1;
}

int IdFromDbString(lua_State* state)
{
    CheckOneText(state);
    PushId(state, DbId::GetFromDbString(A::GetString(state, 1), SQLITE_STATEMENT));
    return 1;
}

int GetId(lua_State* state)
{
    CheckOneText(state);
    // This is one part of the identity only; to tell whether two ids match, scripts should use
    // Equals.
    A::PushInt(state, IdArgument(state, 1).GetId());
    return 1;
}

int GetBV(lua_State* state)
{
    CheckOneText(state);
    A::PushInt64(state, IdArgument(state, 1).GetBackupVersion());
    return 1;
}

int GetCID(lua_State* state)
{
    CheckOneText(state);
    A::PushInt64(state, IdArgument(state, 1).GetClientID());
    return 1;
}

int GetCEID(lua_State* state)
{
    CheckOneText(state);
    A::PushInt(state, IdArgument(state, 1).GetLocalId());
    return 1;
}

// ToDbString and FromDbString exist for dates as well. The C++ functions carry Id or Date in their
// names because both tables share one unnamed namespace; scripts tell them apart by the module
// name.
const LuaManager::Module::Export_t kIdFunctions[] = {
    {"GetFromFKInfo", "id", "BV, CID, CEID", &GetFromFKInfo},
    {"GetFromId", "id", "local_db_id", &GetFromId},
    {"GetNewId", "id", "", &GetNewId, "Invalid Usage.\nUsage : [id] = IdGetNewId"},
    {"GetInvalidId", "id", "", &GetInvalidId, "Invalid Usage.\nUsage : [id] = IdGetInvalidId"},
    {"Equals", "res", "id_1, id_2", &Equals, "Invalid Usage.\nUsage : bool = IdEquals id_1 id_2"},
    {"ToDbString", "str", "id", &IdToDbString},
    {"FromDbString", "id", "dtr", &IdFromDbString},
    {"GetId", "id", "id", &GetId},
    {"GetBV", "bv", "id", &GetBV},
    {"GetCID", "cid", "id", &GetCID},
    {"GetCEID", "ceid", "id", &GetCEID},
};

}  // namespace

// The null resource goes with NoResourceModuleId: no function of this module asks the manager for
// stored state.
DateModule::DateModule(LuaManager& manager) : Module("Date", manager, LuaManager::NoResourceModuleId, nullptr) {}

void DateModule::Initialise(lua_State* state) { ExportAll(kDateFunctions, state); }

IdModule::IdModule(LuaManager& manager) : Module("Id", manager, LuaManager::NoResourceModuleId, nullptr) {}

void IdModule::Initialise(lua_State* state) { ExportAll(kIdFunctions, state); }

}  // namespace ConfigurableWindow
