/*
 * Builds a small world of stored cards, shows them in a configured window and searches them, so
 * that tests can compare what is stored, displayed and found. StartWorld comes first: it stores
 * the tables, one card and two window types, each with its own view. AddEntry then fills a view
 * with entries, and Open creates the window that Record, Criteria, Found and FoundTexts read
 * through the shared `opened` pointer. StopWorld closes that window and deletes the frame. The
 * free functions encode entry configurations, simulate user input and turn results into comparable
 * texts.
 */
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"

#include <algorithm>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Database/Facades/UseRemoteDatabase.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/SelectorSelection.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace entrytest {

// StartWorld configures one field per slot of this list. kUnused is not in it and is added there
// separately.
const std::vector<Slot>& AllSlots()
{
    static const std::vector<Slot> slots{kName,  kNotes,        kEMail, kPhone, kFax,  kInteger, kFloat,
                                         kFormatted, kBool, kDate, kOptionalDate, kHour, kBits, kCity,
                                         kSex,   kPhoto};
    return slots;
}

Configuration::FieldEntry_t FieldOf(const Slot& slot, const CW::RelationPath& path)
{
    return Configuration::FieldEntry_t(path, slot.type, kCards, slot.Sub(), slot.Index());
}

Buffer Blob(const char* name, const Buffer& section, uint32_t readWriteStatus)
{
    CW::Element::ElementConfiguration_t record;
    record.name = MyString("%s", name);
    record.label_position = CW::Element::LABEL_LEFT;
    record.read_write_status = readWriteStatus;
    Buffer blob = viewdef::WriteElementRecord(record);
    // An empty section adds nothing, so the blob then ends with the common element record.
    if (section.GetSize() != 0)
        blob.PushPod(section.GetSize(), section.GetDataPtr());
    return blob;
}

// Links a window to its view through a selector row: the selection holds the id of `shown`, so
// that view must already be stored.
void StoreWindowType(const CW::WindowId& window, const char* name, bool forSearch, const DbId& shown,
                     const CW::TableId& table)
{
    CW::SelectorSelection::Data_t selection;
    selection.targetKind = CW::SelectorSelection::Data_t::VIEW_TARGET;
    selection.targetId = shown;
    ConfigurableWindowSelectorAccess selector;
    selector.SetWindowId(window);
    selector.SetSelectorType(CW::Selector::DEFAULT_SELECTOR_ID);
    selector.SetOnlineData(CW::DefaultSelector::WrapSelection(selection.Serialise()));
    selector.Save(true);
    ConfigurableWindowWindowTypeAccess type;
    type.SetWindowId(window);
    type.SetName(MyString("%s", name));
    type.SetIsForSearch(Bool(forSearch));
    type.SetMainTableId(table);
    type.SetSelectorType(CW::Selector::DEFAULT_SELECTOR_ID);
    // The window type refers to the selector row by its id, so that row is saved before the id is
    // read.
    type.SetSelectorId(selector.GetConfigurableWindowSelectorID());
    type.Save(true);
}

// The order matters: the list values need their table, the card needs the id of "Homme", and the
// window types need the ids of their views.
void EntryWorld::StartWorld()
{
    std::vector<ConfiguredTableTypes::Field> fields;
    for (const Slot& slot : AllSlots())
        fields.push_back({slot.bank, slot.subTable, slot.index, slot.label, slot.type});
    // The explicit false sets this field apart from the ones pushed in the loop, which leave that
    // last member at its default.
    fields.push_back({kUnused.bank, kUnused.subTable, kUnused.index, kUnused.label, kUnused.type, false});
    const ConfiguredTableTypes::Layout layout{{0, 2}, {0, 1}, {0, 1}, {0, 1}};
    ConfiguredTableTypes::Store(kCards.Val(), "Fiches", layout, fields);
    ConfiguredTableTypes::Store(kOtherTable.Val(), "Autres", layout, fields);

    // Captured by reference, so the display orders follow the calls: Femme 0, Homme 1, <Autre &
    // co> 2.
    int32_t order = 0;
    const auto listValue = [&order](const char* name) {
        ConfigurableWindowTableContentAccess row;
        row.SetTableId(kCards);
        row.SetSubTableId(kSex.Sub());
        row.SetSubTableIndex(kSex.Index());
        row.SetName(MyString("%s", name));
        row.SetValue(MyString("%s", name));
        row.SetDisplayOrder(Int32(order++));
        row.Save(true);
        const DbId id = row.GetConfigurableWindowTableContentID();
        // The foreign key made from the row's id is what gets returned, because that is what
        // SetTableEntries receives when a card stores a list value.
        return DbId(ConfigurableWindowTableContentAccess::GetConfigurableWindowTableContentFK(id));
    };
    female = listValue("Femme");
    male = listValue("Homme");
    // The name holds characters reserved in HTML, so its raw and escaped forms differ.
    other = listValue("<Autre & co>");

    {
        ConfigurableWindowDataAccess record(kCards, DbId(DbId::NEW_ID), false);
        const std::vector<std::pair<Slot, const char*>> texts{
            {kName, "Dupont"},        {kNotes, "ligne 1\nligne 2"}, {kEMail, "dupont@example.org"},
            {kPhone, "02 123 45 67"}, {kFax, "02 765 43 21"},      {kInteger, "42"},
            {kFloat, "3.5"},          {kBool, "1"},                {kDate, "2024-03-05"},
            {kOptionalDate, "2024-01-02"}, {kHour, "09:05:07"},    {kBits, "9"}};
        for (const auto& [slot, text] : texts)
            record.SetTextEntries(MyString("%s", text), slot.Sub(), slot.Index());
        // The city and the sex live in other banks than plain text, hence their own setters.
        // kFormatted and kPhoto get no value on this card.
        record.SetPhoneticTextEntries(MyString("Bruxelles"), kCity.Sub(), kCity.Index());
        record.SetTableEntries(male, kSex.Sub(), kSex.Index());
        record.Save(true, false);
        card = record.GetConfigurableWindowData();
    }

    // Each window type shows its one view through the default selector, as stored types do.
    CW::SelectedEntryWindow::Config_t view;
    ordinaryView = viewdef::StoreView(kOrdinary.Val(), viewdef::ViewBlob("Vue", view));
    searchView = viewdef::StoreView(kSearch.Val(), viewdef::ViewBlob("Vue", view));
    StoreWindowType(kOrdinary, "Fiche", false, ordinaryView);
    StoreWindowType(kSearch, "Recherche de fiches", true, searchView);

    frame = new HostFrame(false);
    frame->SetSize(wxSize(800, 900));
}

// Close runs first, while the frame still exists, so that `opened` is deleted and reset before its
// parent goes.
void EntryWorld::StopWorld()
{
    Close();
    delete frame;
    frame = nullptr;
}

// Any window other than kSearch gets its entry in the ordinary view. Only the stored row is
// written: a window already open is not touched, so call Open again to build one with the new
// entry.
DbId EntryWorld::AddEntry(const CW::WindowId& window, const CW::NormalEntryType& type, const Slot& slot,
                         const Buffer& blob, const CW::TableId& table, const DbId& parent)
{
    ConfigurableWindowGUIEntryAccess row;
    row.SetWindowEntryID(window == kSearch ? searchView : ordinaryView);
    row.SetParentGUISizerID(parent);
    row.SetNormalEntryType(type);
    row.SetFieldRelationPath(CW::RelationPath());
    row.SetFieldTableId(table);
    row.SetFieldSubTableId(slot.Sub());
    row.SetFieldSubTableIndex(slot.Index());
    row.SetFieldType(slot.type);
    // One counter serves both views, so the orders within a view may have gaps but still follow
    // the order of the calls.
    row.SetDisplayOrder(Int32(nextOrder++));
    row.SetDisplayData(blob);
    row.Save(true);
    return row.GetConfigurableWindowGUIEntryID();
}

// Replaces the window opened before, so pointers to its entries must be fetched again after each
// call. The world keeps ownership and Close deletes the window; the result can be null, in which
// case the frame is not shown.
CW::ConfigurableWindow* EntryWorld::Open(const CW::WindowId& window, const DbId& record)
{
    Close();
    opened = CW::ConfigurableWindow::GetInstance(
        frame, false, frame, window, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID), record,
        MyArray<CW::TableRelation::LinkedTableInfo_t>(), CW::ConfigurableWindow::AddCallback_t(),
        CW::ConfigurableWindow::AddCallback_t(), nullptr, CW::RelationPath(),
        MyArray<CW::ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    frame->root = opened;
    if (opened != nullptr) {
        frame->Layout();
        EXPECT_TRUE(guitest::ShowAndWait(*frame));
    }
    return opened;
}

// May be called with nothing open, as Open does the first time.
void EntryWorld::Close()
{
    if (opened == nullptr)
        return;
    // Cleared before the delete so that the frame never holds a pointer to a destroyed window.
    frame->root = nullptr;
    delete opened;
    opened = nullptr;
    guitest::ProcessPendingEvents();
}

// Needs a window successfully opened beforehand, since `opened` is used unchecked.
ConfigurableWindowDataAccess& EntryWorld::Record()
{
    return opened->GetDataAccessor(CW::RelationPath(), kCards);
}

// Reads through a new accessor instead of the open window's, so edits not yet saved there do not
// show.
std::string EntryWorld::StoredText(const Slot& slot, const DbId& stored)
{
    ConfigurableWindowDataAccess fresh(kCards, stored, true);
    if (slot.bank == Configuration::PhoneticTextStorageType)
        return S(fresh.GetPhoneticTextEntries(slot.Sub(), slot.Index()));
    return S(fresh.GetTextEntries(slot.Sub(), slot.Index()));
}

// Collected anew from the open window on each call, so changing an entry and calling Found again
// searches with the new value.
CW::SearchCriterions EntryWorld::Criteria()
{
    CW::SearchCriterions criteria(kCards);
    opened->GetSelectedEntryWindow()->GetSearchCriterions(criteria, CW::RelationPath());
    return criteria;
}

// The first column of each result row carries the card's id. Ids come back in ascending order,
// whatever order the search gave, so expected lists must be sorted too.
std::vector<int32_t> EntryWorld::Found()
{
    const CW::SearchCriterions criteria = Criteria();
    const MyArray<MyArray<MyString>> rows = criteria.PerformSearch(true);
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        ids.push_back(CW::SearchCriterions::ExtractID(rows.GetElement(i).GetElement(0)).GetId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<std::string> EntryWorld::FoundTexts(const Slot& slot)
{
    std::vector<std::string> texts;
    for (int32_t id : Found())
        texts.push_back(StoredText(slot, DbId(id, 0)));
    // Sorted as texts, so "10" comes before "9" and positions do not match those of Found.
    std::sort(texts.begin(), texts.end());
    return texts;
}

// Slots not listed are left unset. A list slot takes the name of one of the three values from
// StartWorld, and another name stores nothing for that slot; {kDate, "2024-01-01"} goes to the
// text bank as is.
DbId EntryWorld::StoreCard(const std::vector<std::pair<Slot, std::string>>& texts)
{
    ConfigurableWindowDataAccess record(kCards, DbId(DbId::NEW_ID), false);
    const std::vector<std::pair<std::string, DbId>> listed{{"Femme", female}, {"Homme", male}, {"<Autre & co>", other}};
    for (const auto& [slot, text] : texts) {
        if (slot.bank == Configuration::TableStorageType) {
            for (const auto& [name, value] : listed)
                if (name == text)
                    record.SetTableEntries(value, slot.Sub(), slot.Index());
        } else if (slot.bank == Configuration::PhoneticTextStorageType)
            record.SetPhoneticTextEntries(MyString("%s", text.c_str()), slot.Sub(), slot.Index());
        else
            record.SetTextEntries(MyString("%s", text.c_str()), slot.Sub(), slot.Index());
    }
    record.Save(true, false);
    return record.GetConfigurableWindowData();
}

// Runs the generator on the stored row alone, with no window open. The caller owns `global`, so
// several entries can be described against the same one.
EntryWorld::Description EntryWorld::DescribeEntry(CW::ConfigurableWindow::GuiHtmlGenerator_t generator,
                                                 const DbId& row, CW::HtmlGeneratorGlobalData_t& global)
{
    CW::HtmlGeneratorGuiElementData_t data;
    data.id = row;
    data.configuration = ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData();
    CW::HtmlGeneratorGeneratedData_t generated(global);
    generator(data, generated);
    return Description{S(generated.json), S(generated.html), S(generated.labelHtml), generated.hasLabel};
}

// Keeps the beginning: 12 bytes with a drop of 4 give the first 8. `drop` must not exceed the
// size, as the subtraction is unsigned and would wrap.
Buffer Cut(const Buffer& whole, uint32_t drop)
{
    Buffer part(100u);
    part.PushPod(whole.GetSize() - drop, whole.GetDataPtr());
    return part;
}

// Gives each criterion as its type number, a space and its value, in stored order; a slot without
// criteria gives an empty list.
std::vector<std::string> CriteriaOf(const CW::SearchCriterions::BankCriterions_t& bank, const Slot& slot)
{
    std::vector<std::string> texts;
    if (bank.Exists(slot.Sub()) && bank.Get(slot.Sub()).Exists(slot.Index())) {
        const auto& list = bank.Get(slot.Sub()).Get(slot.Index());
        for (uint32_t i = 0; i < list.GetSize(); ++i)
            texts.push_back(std::to_string(list.GetElement(i).Type) + " " + S(list.GetElement(i).Value));
    }
    return texts;
}

// SetValue sends no event in wxWidgets, so the one a real click would cause is sent by hand. Its
// handlers have run by the time this returns.
void Click(wxCheckBox& box, bool value)
{
    box.SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box.GetId());
    event.SetEventObject(&box);
    event.SetInt(value ? 1 : 0);
    box.ProcessWindowEvent(event);
}

void Spin(wxSpinCtrl& control, int value)
{
    control.SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, control.GetId());
    event.SetEventObject(&control);
    // Read back from the control rather than taken from `value`, so the event agrees with what the
    // control really holds.
    event.SetPosition(control.GetValue());
    control.ProcessWindowEvent(event);
}

std::string ElementJson(const DbId& row)
{
    return S(CW::HtmlGeneratorGeneratedData_t::ConvertToJson(
        CW::Element::ParseElementConfiguration(ConfigurableWindowGUIEntryAccess(row, false).GetDisplayData())));
}

}  // namespace entrytest
