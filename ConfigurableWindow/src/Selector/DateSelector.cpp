#include "ConfigurableWindow/src/Selector/DateSelector.h"

#include <functional>

#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"
#include "ConfigurableWindow/src/Selector/SelectorEditor.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "Utilities/DateUtility.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"

namespace ConfigurableWindow {

namespace {

wxString Translated(const char* text)
{
    return wxString(TranslatedString(text));
}

// One operand of the editor: what it names, and "..." to choose today or a date field.
class DateChoicePanel : public wxPanel {
public:
    DateChoicePanel(wxWindow* parent, const WindowId& windowId,
                    std::function<void(const DateSelector::DateChoice_t&)> onChosen)
        : wxPanel(parent, wxID_ANY), windowId(windowId), onChosen(std::move(onChosen))
    {
        text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
        auto* choose = new wxButton(this, wxID_ANY, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        sizer->Add(text, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        sizer->Add(choose, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
        SetSizer(sizer);
        choose->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChoose(); });
    }

    void Display(const DateSelector::DateChoice_t& choice)
    {
        SelectorEditor::ShowWhole(*text, choice.IsField() ? wxString(SelectorEditor::FieldText(choice.field, false))
                                                          : Translated("Date du jour"));
    }

    void OnChoose()
    {
        wxArrayString kinds;
        for (const char* kind : {"Date du jour", "Champ date", "Champ date optionnelle"})
            kinds.Add(Translated(kind));
        ChoiceDialog dialog(this, Translated("Veuillez choisir le type de date :"),
                            Translated("Selection de la date"), kinds);
        if (dialog.ShowModal() != wxID_OK)
            return;
        const int kind = dialog.GetSelection();
        DateSelector::DateChoice_t choice;
        if (kind == 1 || kind == 2) {
            choice.field = SelectorEditor::ChooseField(
                this, windowId, kind == 1 ? Configuration::DateFieldType : Configuration::OptionalDateFieldType);
            if (!choice.field.valid)
                return;
            choice.kind = kind;
        }
        Display(choice);
        onChosen(choice);
    }

private:
    WindowId windowId;
    std::function<void(const DateSelector::DateChoice_t&)> onChosen;
    wxTextCtrl* text;
};

}  // namespace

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

bool DateSelector::CreateNew(wxWindow* parent, DbId& selectorId, const WindowId& windowId)
{
    return SelectorConfiguration::Create(selectorId, windowId, DATE_SELECTOR_ID, [&](const DbId& created) {
        return DateSelector(nullptr, created, windowId).ShowEditor(parent, true);
    });
}

bool DateSelector::OnEdit(wxWindow* parent)
{
    return ShowEditor(parent, false);
}

bool DateSelector::ShowEditor(wxWindow* parent, bool withCancel)
{
    SelectorEditor editor(parent, "DateSelectorEditor", withCancel, false);
    const Configuration_t configuration = ReadConfiguration();
    const auto store = [this](const std::function<void(Configuration_t&)>& change) {
        Configuration_t changed = ReadConfiguration();
        change(changed);
        WriteConfiguration(changed);
    };

    auto* grid = new wxFlexGridSizer(2, 9, 0, 0);
    grid->AddGrowableCol(8, 1);
    grid->SetFlexibleDirection(wxBOTH);
    auto* dateA = new DateChoicePanel(&editor, windowId, [&](const DateChoice_t& choice) {
        store([&](Configuration_t& c) { c.dateA = choice; });
    });
    wxArrayString operators;
    for (const char* op : {"est plus grand que", "est plus petit que", "est egal a", "est valide", "moins"})
        operators.Add(Translated(op));
    auto* op = new wxChoice(&editor, wxID_ANY, wxDefaultPosition, wxDefaultSize, operators);
    op->SetSelection(0);
    auto* dateB = new DateChoicePanel(&editor, windowId, [&](const DateChoice_t& choice) {
        store([&](Configuration_t& c) { c.dateB = choice; });
    });
    auto* countLabel = new wxStaticText(&editor, wxID_ANY, "est plus grand que");
    auto* count = new wxSpinCtrl(&editor, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS, 1, 1000, 1);
    wxArrayString units;
    for (const char* unit : {"jours", "mois", "annees"})
        units.Add(Translated(unit));
    auto* unit = new wxChoice(&editor, wxID_ANY, wxDefaultPosition, wxDefaultSize, units);
    unit->SetSelection(0);

    grid->Add(new wxStaticText(&editor, wxID_ANY, "Si"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(dateA, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(op, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(dateB, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(countLabel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(count, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(unit, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(new wxStaticText(&editor, wxID_ANY, "alors"), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(new SelectorSelection(&editor, configuration.thenSelection, windowId,
                                    Callback<SelectorSelection::Data_t>(this, &DateSelector::OnSelectionChanged, true)),
              0, wxEXPAND | wxALL, 3);
    for (int cell = 0; cell < 7; ++cell)
        grid->Add(0, 0);
    grid->Add(new wxStaticText(&editor, wxID_ANY, Translated("sinon")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    grid->Add(new SelectorSelection(&editor, configuration.elseSelection, windowId,
                                    Callback<SelectorSelection::Data_t>(this, &DateSelector::OnSelectionChanged, false)),
              0, wxEXPAND | wxALL, 3);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(grid, 1, wxEXPAND | wxALL, 5);
    editor.Finish(sizer);

    const auto refresh = [&] {
        const Configuration_t shown = ReadConfiguration();
        const bool minus = shown.op == MINUS;
        dateB->Show(shown.op != VALID);
        countLabel->Show(minus);
        count->Show(minus);
        unit->Show(minus);
        dateA->Display(shown.dateA);
        if (shown.op >= GREATER && shown.op <= MINUS)
            op->SetSelection(shown.op);
        if (shown.op != VALID)
            dateB->Display(shown.dateB);
        if (minus) {
            count->SetValue(shown.count);
            if (shown.unit >= DAYS && shown.unit <= YEARS)
                unit->SetSelection(shown.unit);
        }
        editor.Layout();
        editor.GetSizer()->SetSizeHints(&editor);
    };
    op->Bind(wxEVT_CHOICE, [&](wxCommandEvent& event) {
        store([&](Configuration_t& c) { c.op = event.GetSelection(); });
        refresh();
    });
    count->Bind(wxEVT_SPINCTRL, [&](wxSpinEvent& event) { store([&](Configuration_t& c) { c.count = event.GetPosition(); }); });
    unit->Bind(wxEVT_CHOICE, [&](wxCommandEvent& event) { store([&](Configuration_t& c) { c.unit = event.GetSelection(); }); });
    refresh();
    return editor.Run();
}

void DateSelector::OnSelectionChanged(const SelectorSelection::Data_t& selection, bool& then)
{
    Configuration_t configuration = ReadConfiguration();
    (then ? configuration.thenSelection : configuration.elseSelection) = selection.Serialise();
    WriteConfiguration(configuration);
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

void DateSelector::Prepare(std::vector<Buffer>& selections)
{
    const Configuration_t configuration = ReadConfiguration();
    selections.push_back(configuration.thenSelection);
    selections.push_back(configuration.elseSelection);
}

}  // namespace ConfigurableWindow
