#include "ConfigurableWindow/src/Selector/BooleanSelector.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"
#include "ConfigurableWindow/src/Selector/SelectorEditor.h"
#include "Utilities/Bool.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

BooleanSelector::BooleanSelector(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId)
    : Selector(windowId), row(selectorId), windowId(windowId), window(window)
{
}

BooleanSelector::~BooleanSelector() = default;

Selector* BooleanSelector::Instanciate(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId)
{
    return new BooleanSelector(window, selectorId, windowId);
}

BooleanSelector::Configuration_t BooleanSelector::ReadConfiguration(const Buffer& blob)
{
    Configuration_t configuration;
    const bool read = SelectorConfiguration::Read(blob, VERSION, [&](const Buffer& in) {
        configuration.field.Deserialise(in);
        SelectorConfiguration::ReadBuffer(in, configuration.trueSelection);
        SelectorConfiguration::ReadBuffer(in, configuration.falseSelection);
    });
    if (!read) {
        configuration.field.valid = false;
        configuration.trueSelection = Buffer(100u);
        configuration.falseSelection = Buffer(100u);
    }
    return configuration;
}

Buffer BooleanSelector::ToBlob(const Configuration_t& configuration)
{
    return SelectorConfiguration::Write(VERSION, [&](Buffer& out) {
        configuration.field.Serialise(out);
        SelectorConfiguration::WriteBuffer(out, configuration.trueSelection);
        SelectorConfiguration::WriteBuffer(out, configuration.falseSelection);
    });
}

BooleanSelector::Configuration_t BooleanSelector::ReadConfiguration() const
{
    return ReadConfiguration(row.GetOnlineData());
}

void BooleanSelector::WriteConfiguration(const Configuration_t& configuration)
{
    row.SetOnlineData(ToBlob(configuration));
}

bool BooleanSelector::CreateNew(wxWindow* parent, DbId& selectorId, const WindowId& windowId)
{
    return SelectorConfiguration::Create(selectorId, windowId, BOOLEAN_SELECTOR_ID, [&](const DbId& created) {
        return BooleanSelector(nullptr, created, windowId).ShowEditor(parent, true);
    });
}

bool BooleanSelector::OnEdit(wxWindow* parent)
{
    return ShowEditor(parent, false);
}

bool BooleanSelector::ShowEditor(wxWindow* parent, bool withCancel)
{
    SelectorEditor editor(parent, "BooleanSelectorEditor", withCancel);
    const Configuration_t configuration = ReadConfiguration();

    wxTextCtrl* fieldText = nullptr;
    wxButton* choose = nullptr;
    wxSizer* fieldRow = editor.FieldRow("Selection du booleen :", fieldText, choose);

    wxFlexGridSizer* grid = nullptr;
    wxStaticBoxSizer* box = editor.AssignedBox(grid);
    const struct {
        const char* label;
        const Buffer& selection;
        bool yes;
    } rows[] = {{"Oui", configuration.trueSelection, true}, {"Non", configuration.falseSelection, false}};
    for (const auto& r : rows) {
        grid->Add(new wxStaticText(box->GetStaticBox(), wxID_ANY, wxString(TranslatedString(r.label))), 0,
                  wxALIGN_CENTER_VERTICAL | wxALL, 3);
        grid->Add(new SelectorSelection(box->GetStaticBox(), r.selection, windowId,
                                        Callback<SelectorSelection::Data_t>(this, &BooleanSelector::OnSelectionChanged, r.yes)),
                  0, wxEXPAND | wxALL, 3);
    }
    box->Add(grid, 1, wxEXPAND | wxALL, 5);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(fieldRow, 0, wxEXPAND | wxALL, 5);
    sizer->Add(box, 1, wxEXPAND | wxALL, 5);
    editor.Finish(sizer);

    const auto showField = [&] { SelectorEditor::ShowWhole(*fieldText, wxString(SelectorEditor::FieldText(ReadConfiguration().field, true))); };
    choose->Bind(wxEVT_BUTTON, [&](wxCommandEvent&) {
        const Configuration::FieldEntry_t field = SelectorEditor::ChooseField(&editor, windowId, Configuration::BoolFieldType);
        if (!field.valid)
            return;
        Configuration_t changed = ReadConfiguration();
        changed.field = field;
        WriteConfiguration(changed);
        showField();
    });
    showField();
    return editor.Run();
}

void BooleanSelector::OnSelectionChanged(const SelectorSelection::Data_t& selection, bool& yes)
{
    Configuration_t configuration = ReadConfiguration();
    (yes ? configuration.trueSelection : configuration.falseSelection) = selection.Serialise();
    WriteConfiguration(configuration);
}

void BooleanSelector::OnSuppress()
{
    const Configuration_t configuration = ReadConfiguration();
    SelectorConfiguration::Suppress(row, {&configuration.trueSelection, &configuration.falseSelection}, windowId);
}

bool BooleanSelector::OnCheckChangeTarget(ConfigurableWindow&, const RelationPath& path, const TableId& table,
                                          const DbStorageType& storage, const SubTableId& subTable,
                                          const SubTableIndex& subTableIndex)
{
    if (storage != Configuration::TextStorageType)
        return false;
    const Configuration_t configuration = ReadConfiguration();
    return configuration.field.valid &&
           SelectorConfiguration::SameField(configuration.field, path, table, subTable, subTableIndex);
}

SelectorSelection::Handler* BooleanSelector::CreateHandler(ConfigurableWindow& on)
{
    const Configuration_t configuration = ReadConfiguration();
    if (!configuration.field.valid)
        return new SelectorSelection::Handler(Buffer(100u));
    const ConfigurableWindowDataAccess& record =
        SelectorConfiguration::FieldRecord(window, on, configuration.field, Configuration::TextStorageType);
    bool value = false;
    try {
        value = record.GetBooleanEntries(configuration.field.subTableId, configuration.field.subTableIndex).GetValue();
    } catch (const Bool::InvalidFormat&) {
        // A field never written holds no boolean: it is not true, and the window still opens.
    }
    return new SelectorSelection::Handler(value ? configuration.trueSelection : configuration.falseSelection);
}

void BooleanSelector::Prepare(std::vector<Buffer>& selections)
{
    const Configuration_t configuration = ReadConfiguration();
    selections.push_back(configuration.trueSelection);
    selections.push_back(configuration.falseSelection);
}

}  // namespace ConfigurableWindow
