#pragma once

#include <wx/checklst.h>
#include <wx/combobox.h>

#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"

class wxCommandEvent;

namespace ConfigurableWindow {

// The value list of one table field: its rows that are not deleted, by display order then row
// id, each identity completed with its synchronised part so that it compares equal to what a
// record stores. The facade's errors pass through.
using TableChoices_t = MyArray<CacheConfigurableWindowTableContentAccess::GetAllResult_t>;
TableChoices_t LoadTableChoices(const TableId& table, const SubTableId& subTable, const SubTableIndex& index);

// What both kinds of a table field share: the table bank, no own section (the display data
// holds the common section alone), no designer rows.
class TableFieldEntry : public FieldEntry {
public:
    using GuiElement::ChangeEntry;

protected:
    using FieldEntry::FieldEntry;

    // A new Entry on the row, or null when the window refuses the row's field as a table
    // field.
    template <class Entry>
    static NormalGuiElement* InstanciateOnTableField(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                     SizerElement* parent, const Row_t& row)
    {
        return Instanciate<Entry>(window, configurator, parent, row, Configuration::TableStorageType,
                                  {Configuration::TableFieldType});
    }

    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>&) override {}
    void OnSetParameter(uint32_t&, const ViewConfigurator::ParameterValue_t&) override {}
    void OnLoadConfiguration(const Buffer&) override {}
    void OnSaveConfiguration(Buffer&) override {}
};

// The entry of a table field in a combo box listing the field's value list (loaded once, at
// construction, as the window read it with its views when it did); picking an item writes
// that row's identity into the record at once. A new record whose field holds no listed row
// gets the first one as default and value; a stored record whose value is unset or no longer
// listed shows no selection and is not written. In a search window it starts without
// selection and gives an identity-equals criterion once an item is selected.
class TableEntry : public wxComboBox, public TableFieldEntry {
public:
    // The row must have passed the instanciator's check.
    TableEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, const Row_t& row);
    ~TableEntry() override;

    // "Table": null for a row whose field is not a table field the window accepts.
    static NormalGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                          SizerElement* parent, const Row_t& row);
    // The description; the facades' errors pass through.
    static void HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    using Element::GetName;
    // The value-list rows, in the order of the items.
    const TableChoices_t& GetChoices() const { return choices; }
    void ChangeEntry() override;
    // Selects the row a serialised synchronised identity names (the first item when none
    // does) without writing the record. Raises DbSyncDbId's deserialisation errors.
    void OnSetDefaultSearchParameterValue(const Buffer& value) override;
    void OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix) override;

private:
    void LoadChoices();
    // The item showing `value`, or wxNOT_FOUND.
    int FindChoice(const DbId& value) const;
    void SelectChoice(int item);
    void OnGuiChangeEntry(wxCommandEvent& event);

    TableChoices_t choices = TableChoices_t(50u);
};

// The entry of a table field in a search window as a list of check boxes, one per value-list
// row, all unticked at first. It never reads or writes the record: it gives an identity-in
// criterion of the ticked rows, none when no row or every row is ticked.
class TableSearchEntry : public wxCheckListBox, public TableFieldEntry {
public:
    // The row must have passed the instanciator's check.
    TableSearchEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                     const Row_t& row);

    // "Table (liste de check-boxes)": null for a row whose field is not a table field the
    // window accepts.
    static NormalGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                          SizerElement* parent, const Row_t& row);
    // The description; the facades' errors pass through.
    static void HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    using Element::GetName;
    // The value-list row identities, in the order of the boxes.
    const MyArray<DbId>& GetIdentities() const { return identities; }
    void ChangeEntry() override {}
    void OnSetDefaultSearchParameterValue(const Buffer&) override {}
    void OnGetSearchCriterions(SearchCriterions& criterions, const RelationPath& prefix) override;

private:
    MyArray<DbId> identities = MyArray<DbId>(50u);
};

}  // namespace ConfigurableWindow
