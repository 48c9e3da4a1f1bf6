#include "ConfigurableWindow/src/Selector/DateSelector.h"

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/DateUtility.h"

namespace ConfigurableWindow {

void DateSelector::DateChoice_t::Serialise(Buffer& target) const
{
    target << kind;
    field.Serialise(target);
}

void DateSelector::DateChoice_t::Deserialise(const Buffer& source)
{
    source >> kind;
    field.Deserialise(source);
}

DateSelector::DateSelector(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId)
    : Selector(windowId), row(selectorId), windowId(windowId), window(window)
{
}

DateSelector::~DateSelector() = default;

Selector* DateSelector::Instanciate(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId)
{
    return new DateSelector(window, selectorId, windowId);
}

DateSelector::Configuration_t DateSelector::ReadConfiguration(const Buffer& blob)
{
    Configuration_t configuration;
    const bool read = SelectorConfiguration::Read(blob, VERSION, [&](const Buffer& in) {
        in >> configuration.op;
        configuration.dateA.Deserialise(in);
        configuration.dateB.Deserialise(in);
        in >> configuration.unit >> configuration.count;
        SelectorConfiguration::ReadBuffer(in, configuration.thenSelection);
        SelectorConfiguration::ReadBuffer(in, configuration.elseSelection);
    });
    if (!read) {
        configuration.op = GREATER;
        configuration.dateA.kind = 0;
        configuration.dateB.kind = 0;
        configuration.unit = DAYS;
        configuration.count = 0;
    }
    return configuration;
}

Buffer DateSelector::ToBlob(const Configuration_t& configuration)
{
    return SelectorConfiguration::Write(VERSION, [&](Buffer& out) {
        out << configuration.op;
        configuration.dateA.Serialise(out);
        configuration.dateB.Serialise(out);
        out << configuration.unit << configuration.count;
        SelectorConfiguration::WriteBuffer(out, configuration.thenSelection);
        SelectorConfiguration::WriteBuffer(out, configuration.elseSelection);
    });
}

bool DateSelector::Holds(const Configuration_t& configuration, const MyDate& a, const MyDate& b)
{
    switch (configuration.op) {
    case LESS:
        return a < b;
    case EQUAL:
        return a == b;
    case VALID:
        return a != MyDate::INVALID_DATE;
    case MINUS: {
        // An empty optional date (0000-00-00) is no day of the calendar: nothing to subtract.
        if (!DateUtility::DateIsValid(a) || !DateUtility::DateIsValid(b))
            return false;
        const int64_t distance = DateUtility::GetNbDayBetweenDates(a, b);
        const int64_t days = a < b ? -distance : distance;
        switch (configuration.unit) {
        case MONTHS:
            return static_cast<float>(days) / 365.25 * 12.0 > configuration.count;
        case YEARS:
            return static_cast<float>(days) / 365.25 > configuration.count;
        default:
            return days > configuration.count;
        }
    }
    default:
        return a > b;
    }
}

DateSelector::Configuration_t DateSelector::ReadConfiguration() const
{
    return ReadConfiguration(row.GetOnlineData());
}

void DateSelector::WriteConfiguration(const Configuration_t& configuration)
{
    row.SetOnlineData(ToBlob(configuration));
}

bool DateSelector::OnEdit(wxWindow*)
{
    return false;
}

void DateSelector::OnSuppress()
{
    const Configuration_t configuration = ReadConfiguration();
    SelectorConfiguration::Suppress(row, {&configuration.thenSelection, &configuration.elseSelection}, windowId);
}

bool DateSelector::OnCheckChangeTarget(ConfigurableWindow&, const RelationPath& path, const TableId& table,
                                       const DbStorageType& storage, const SubTableId& subTable,
                                       const SubTableIndex& subTableIndex)
{
    if (storage != Configuration::TextStorageType)
        return false;
    const Configuration_t configuration = ReadConfiguration();
    if (configuration.dateA.kind != 0 &&
        SelectorConfiguration::SameField(configuration.dateA.field, path, table, subTable, subTableIndex))
        return true;
    // The other operators read B; VALID never does.
    const bool readsB = configuration.op == GREATER || configuration.op == LESS || configuration.op == EQUAL ||
                        configuration.op == MINUS;
    return readsB && configuration.dateB.kind != 0 &&
           SelectorConfiguration::SameField(configuration.dateB.field, path, table, subTable, subTableIndex);
}

MyDate DateSelector::Evaluate(const DateChoice_t& choice, ConfigurableWindow& on)
{
    if (!choice.IsField())
        return DateUtility::GetCurrentDate();
    // An optional date field reads as a date field does: empty, it is 0000-00-00.
    return SelectorConfiguration::FieldRecord(window, on, choice.field, Configuration::TextStorageType)
        .GetDateEntries(choice.field.subTableId, choice.field.subTableIndex);
}

SelectorSelection::Handler* DateSelector::CreateHandler(ConfigurableWindow& on)
{
    const Configuration_t configuration = ReadConfiguration();
    const MyDate a = Evaluate(configuration.dateA, on);
    const MyDate b = configuration.op != VALID ? Evaluate(configuration.dateB, on) : MyDate(1, 1, 2000);
    return new SelectorSelection::Handler(Holds(configuration, a, b) ? configuration.thenSelection
                                                                     : configuration.elseSelection);
}

}  // namespace ConfigurableWindow
