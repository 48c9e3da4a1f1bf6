// The parts of formulas that read the window's data handler: evaluation over the records it
// handles, the fields it is asked to watch, and the functions over its records and lists.
// Kept apart from the language so that stored forms and previews need no window; the JSON
// description too, as it names fields by the HTML generator's keys.

#include <cinttypes>
#include <mutex>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataTableValueAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeTableValueAccess.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormula.h"
#include "ConfigurableWindow/src/Element/Formula/MathFormulaFunctions.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/Base64.h"

namespace ConfigurableWindow {

namespace {

using Value = MathFormulaParser::VariableValue_t;
using Arguments = MyArray<Value>;

// The rows the window's result list showed last; none without a window.
const MyArray<MyArray<MyString>>* LastListResults(ConfigurableWindowDataHandlerHelper& helper)
{
    ConfigurableWindow* window = helper.GetDataHandler().GetHandledConfigurationWindow();
    return window == nullptr ? nullptr : &window->GetLastListResultRefresh();
}

Value Sum(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper& helper, MathFormula&)
{
    const MyArray<MyArray<MyString>>* rows = LastListResults(helper);
    return rows == nullptr ? Value() : SumListResults(*rows, arguments);
}

Value Count(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper& helper, MathFormula&)
{
    const MyArray<MyArray<MyString>>* rows = LastListResults(helper);
    return rows == nullptr ? Value() : CountListResults(*rows, arguments);
}

// "backup version-client id-local id" of the root record's synchronised identity, the two
// 64-bit parts written in full (the same digits as the 32-bit form below 2^31); "N/A" for a
// new or invalid record and for one without a synchronised identity.
Value GetId(const Arguments&, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper& helper, MathFormula&)
{
    ConfigurableWindowDataHandler& handler = helper.GetDataHandler();
    const DbId id = handler.GetDataAccessor(RelationPath(), handler.GetMainTableId()).GetConfigurableWindowData();
    const MyString none("%s", "N/A");
    // An identity with neither part compares with nothing: answered, not raised.
    if (!id.HasNormal() && !id.HasDbSyncFK())
        return Value(none);
    if (id == DbId(DbId::NEW_ID) || id == DbId(DbId::INVALID_ID) || !id.HasDbSyncFK())
        return Value(none);
    return Value(MyString("%" PRId64 "-%" PRId64 "-%" PRId32, id.GetBackupVersion(), id.GetClientID(), id.GetLocalId()));
}

// The first value a value list of that name holds for the window's record. Definitions on a
// table the handler does not handle, or that it reaches by no path it handles, are skipped.
Value GetTableValue(const Arguments& arguments, ConfigurableWindow*, ConfigurableWindowDataHandlerHelper& helper,
                    MathFormula&)
{
    if (arguments.GetSize() != 1 || arguments.GetElement(0).type != Value::TEXT)
        return Value();
    ConfigurableWindowDataHandler& handler = helper.GetDataHandler();
    const auto definitions = ConfigurableWindowTableTypeTableValueAccess::GetByName(arguments.GetElement(0).text);
    for (uint32_t d = 0; d < definitions.GetSize(); ++d) {
        const auto& definition = definitions.GetElement(d);
        if (!handler.GetHandledTables().Exists(definition.TableId))
            continue;
        const auto& graph = handler.GetOneToManyDependencyGraph();
        if (!graph.NodeExists(handler.GetMainTableId()) || !graph.NodeExists(definition.TableId))
            continue;
        const auto paths = graph.GetPossiblePaths(handler.GetMainTableId(), definition.TableId);
        if (paths.GetSize() == 0)
            continue;
        const RelationPath path = RelationPath::FromArray(paths.GetElement(0), false);
        if (!helper.TableIsHandled(path, definition.TableId))
            continue;
        const ConfigurableWindowDataAccess& record = helper.GetDataAccessor(path, definition.TableId);
        if (!record.TableEntriesIsValid(definition.SubTableId))
            continue;
        const DbId entry = record.GetTableEntries(definition.SubTableId, definition.SubTableIndex);
        // A link to no entry has no values (and no row to look them up by).
        if (entry == DbId(DbId::NEW_ID) || entry == DbId(DbId::INVALID_ID))
            continue;
        const auto values = ConfigurableWindowTableDataTableValueAccess::GetByTableEntry(definition.ValueId, entry);
        if (values.GetSize() != 0)
            return Value(values.GetElement(0).Value);
    }
    return Value();
}

void InstallWindowFunctions()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        WindowFormulaFunctions_t functions;
        functions.sum = &Sum;
        functions.count = &Count;
        functions.getId = &GetId;
        functions.getTableValue = &GetTableValue;
        RegisterWindowFormulaFunctions(functions);
    });
}

}  // namespace

MyString MathFormula::GetValue(ConfigurableWindow* window, ConfigurableWindowDataHandlerHelper& helper)
{
    InstallWindowFunctions();
    MathFormulaParser::VariableTable_t variables(79, 1.0f);
    // Variables mostly read one record: the last look-up is kept for the next variable.
    const RelationPath* lastPath = nullptr;
    TableId lastTable;
    ConfigurableWindowDataAccess* lastRecord = nullptr;
    const bool read = ReadVariables(
        [&](const RelationPath& path, const TableId& table) -> ConfigurableWindowDataAccess* {
            if (lastPath != nullptr && lastTable == table && *lastPath == path)
                return lastRecord;
            lastPath = &path;
            lastTable = table;
            lastRecord = helper.TableIsHandled(path, table) ? &helper.GetDataAccessor(path, table) : nullptr;
            return lastRecord;
        },
        variables);
    if (!read)
        return m_invalidValue;
    return Evaluate(variables, window, helper);
}

bool MathFormula::RegisterMonitoredFields(ConfigurableWindowDataHandlerHelper& helper) const
{
    bool watches = false;
    for (uint32_t i = 0; i < m_variables.GetSize(); ++i) {
        const Configuration::FieldEntry_t& field = m_variables.GetElement(i).field;
        if (!field.valid)
            continue;
        const DbStorageType& storage = Configuration::GetFielTypeInfoById(field.type).storageType;
        if (!(storage == Configuration::TextStorageType || storage == Configuration::PhoneticTextStorageType ||
              storage == Configuration::TableStorageType || storage == Configuration::BufferStorageType))
            continue;
        watches = helper.RegisterMonitoredFields(field.path, field.tableId, storage, field.subTableId) || watches;
    }
    return watches;
}

bool MathFormula::IsFieldUsed(const ConfigurableWindowDataHandlerHelper& helper, const RelationPath& correctedPath,
                              const TableId& table, const DbStorageType& storage, const SubTableId& subTableId,
                              const SubTableIndex& subTableIndex) const
{
    const RelationPath& base = helper.GetBasePath();
    const uint32_t leading = base.GetNbElements();
    if (correctedPath.GetNbElements() < leading)
        return false;
    for (uint32_t i = 0; i < leading; ++i)
        if (!(correctedPath.GetElement(i) == base.GetElement(i)))
            return false;
    RelationPath own;
    for (uint32_t i = leading; i < correctedPath.GetNbElements(); ++i)
        own.AddElement(correctedPath.GetElement(i));
    return IsFieldUsed(own, table, storage, subTableId, subTableIndex);
}

MyString MathFormula::ExportJson(const HtmlGeneratorGlobalData_t& globalData, const Buffer& stored)
{
    const MathFormula formula(stored);
    MyString json("{\"type\":%d,\"formula\":\"%s\",\"invalid_value\":\"%s\",\"nb_decimals\":%d,\"variables\":[",
                  formula.m_type, Base64::EncodeStr(formula.m_formula).GetCString(),
                  Base64::EncodeStr(formula.m_invalidValue).GetCString(), formula.m_nbDecimals);
    for (uint32_t i = 0; i < formula.m_variables.GetSize(); ++i) {
        const Variable_t& variable = formula.m_variables.GetElement(i);
        if (i > 0)
            json << ",";
        json.Append("{\"field\":\"%s\",\"name\":\"%s\"}", globalData.ExportField(variable.field).GetCString(),
                    Base64::EncodeStr(variable.name).GetCString());
    }
    json << "]}";
    return json;
}

}  // namespace ConfigurableWindow
