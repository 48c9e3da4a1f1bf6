#pragma once

#include <cstdint>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "Utilities/MyArray.h"
#include "Utilities/Serialisable.h"

namespace ConfigurableWindow {

// Chooses the selection assigned to the value a table field of the window's record holds; a
// value without an assignment, or no field, gives the empty selection.
//
// OnlineData (little-endian): 0x00212A48, the field's form, then the assignments as an array
// (version 1, count, each the value's synchronised identity then its selection in Buffer
// form).
class TableSelector : public Selector {
public:
    static constexpr uint32_t VERSION = 0x00212A48;

    // One assignment: a table-content row, by its synchronised identity, and its selection.
    class TableEntryInfo_t : public Serialisable {
    public:
        TableEntryInfo_t();
        TableEntryInfo_t(const DbId& entry, const Buffer& selection);
        void Serialise(Buffer& target) const override;
        void Deserialise(const Buffer& source) override;

        DbSyncDbId entry;
        Buffer selection;
    };

    struct Configuration_t {
        Configuration::FieldEntry_t field;
        MyArray<TableEntryInfo_t> entries;
    };

    // Opens (never creates) row `selectorId`; `window` (may be null, not owned) is where the
    // field is registered as monitored.
    TableSelector(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);
    ~TableSelector() override;

    static Selector* Instanciate(ConfigurableWindow* window, const DbId& selectorId, const WindowId& windowId);
    // {"type":"table-selector","field":…,"entries":[{"id":…,"target":…},…]}.
    static void HtmlGenerator(const HtmlGeneratorSelectorGeneratorData_t& data,
                              HtmlGeneratorGeneratedData_t& generated);

    // A blob of 4 bytes or fewer, of another version, cut short or whose array is of another
    // version gives an invalid field and no assignments.
    static Configuration_t ReadConfiguration(const Buffer& blob);
    static Buffer ToBlob(const Configuration_t& configuration);
    // The selection of the first assignment whose value has the synchronised identity of
    // `value`; the empty selection when none has (or `value` has no such identity).
    static Buffer SelectionOf(const Configuration_t& configuration, const DbId& value);

    Configuration_t ReadConfiguration() const;
    // Replaces the row's OnlineData; the facade writes the row later.
    void WriteConfiguration(const Configuration_t& configuration);
    // Assigns `selection` to table-content row `entry` (with its synchronised identity),
    // replacing its assignment or appending one.
    void Assign(const DbId& entry, const SelectorSelection::Data_t& selection);
    // Suppresses every assignment's target, then keeps `field` without assignments.
    void ChooseField(const Configuration::FieldEntry_t& field);

    // The creation function: a new row, kept when its editor ends with OK.
    static bool CreateNew(wxWindow* parent, DbId& selectorId, const WindowId& windowId);

    // The editor without Cancel, modal; true on OK. One selection per value of the field's
    // list, each written at once; choosing the field again drops every assignment.
    bool OnEdit(wxWindow* parent) override;
    void OnSuppress() override;
    // True for a table-bank change of the valid field.
    bool OnCheckChangeTarget(ConfigurableWindow& window, const RelationPath& path, const TableId& table,
                             const DbStorageType& storage, const SubTableId& subTable,
                             const SubTableIndex& subTableIndex) override;
    SelectorType GetSelectorType() const override { return TABLE_SELECTOR_ID; }
    // Reads the value from `window`'s record (the record access's and the facades' errors pass).
    SelectorSelection::Handler* CreateHandler(ConfigurableWindow& window) override;

protected:
    // Appends the assignments' selections.
    void Prepare(std::vector<Buffer>& selections) override;

private:
    bool ShowEditor(wxWindow* parent, bool withCancel);
    void OnSelectionChanged(const SelectorSelection::Data_t& selection, DbId& entry);
    ConfigurableWindowSelectorAccess row;
    WindowId windowId;
    ConfigurableWindow* window;
};

}  // namespace ConfigurableWindow
