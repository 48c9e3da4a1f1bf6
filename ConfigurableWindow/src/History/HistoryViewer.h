#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowTypeAccess.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataBufferAccess.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataPhoneticTextAccess.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataTableAccess.h"
#include "ConfigurableWindow/src/Database/Tables/HistoryConfigurableWindowTableDataTextAccess.h"
#include "ConfigurableWindow/src/History/HistoryViewerTpl.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"

namespace ConfigurableWindow {

// The modal, read-only view of what the history database holds for one record: the fields of
// its table whose type carries the save-history flag (used ones only, by registered type and
// simplified index), the recorded values of the selected field newest first with time and
// user, and the selected value in a control that suits the field's type. Writes nothing.
// User names come from symbol 3 of plug-in -1, a function filling a names and an identities
// array in step; without it the user cells stay empty. GUI thread only.
class HistoryViewer : public HistoryViewerTpl {
public:
    struct FieldEntryType_t {
        uint32_t fieldTypeIndex;  // position in the field-type list
        SimplifiedIndex simplifiedIndex;
    };
    // Symbol 3 of plug-in -1.
    using GetUsers_t = void (*)(MyArray<MyString>& names, MyArray<DbId>& identities);

    // Builds the dialog and selects its first field. A table without a type row raises
    // MyArray's InvalidParameter and builds nothing.
    HistoryViewer(wxWindow* parent, const TableId& table, const DbId& record);
    ~HistoryViewer() override;

    // Shows the viewer of `record` modally. A window's viewer stays, hidden, once closed, and
    // is filled anew for the window's next view: its controls are built once per window. It
    // goes with the window; a viewer without a parent window, or asked for while the window's
    // own is still open, is destroyed when it closes.
    static void ViewHistory(wxWindow* parent, const TableId& table, const DbId& record);

    void OnFieldSelected(wxListEvent& event) override;
    void OnHistoryItemSelected(wxListEvent& event) override;

private:
    // Shows `table` and `record` as a new viewer shows them: their fields, the first one
    // selected. A table without a type row raises MyArray's InvalidParameter and changes nothing.
    void Fill(const TableId& table, const DbId& record);
    // The place a new viewer takes (its size, centred on its window), and the note of it.
    void PlaceAsNew();
    void NotePlace();
    void ShowValue(wxWindow* control);
    void LoadUsers();
    wxString UserName(int64_t backupVersion, int64_t clientId, int32_t entryId) const;
    MyString TableEntryName(const Configuration::FullIndex_t& field, int64_t backupVersion, int64_t clientId, int32_t entryId) const;
    // Reads the value lists of the listed value-list fields into tableValues; what cannot be
    // read is logged and left out (its values then show as "N/A").
    void LoadTableValues();

    // The shown table's definitions as read, with the change count they were read at
    // (TableTypeChangeCount): the fields listed and their labels.
    MyArray<Configuration::FieldTypeInfo> fieldTypes;
    MyArray<FieldEntryType_t> fieldEntries;
    MyArray<MyString> fieldLabels;
    std::unique_ptr<ConfigurableWindowTypeAccess> typeAccess;
    uint32_t definitionChanges = 0;
    int32_t selectedField = -1;
    int32_t selectedRow = -1;
    MyArray<HistoryConfigurableWindowTableDataTextAccess::GetFieldHistoryResult_t> textHistory;
    MyArray<HistoryConfigurableWindowTableDataPhoneticTextAccess::GetFieldHistoryResult_t> phoneticHistory;
    MyArray<HistoryConfigurableWindowTableDataTableAccess::GetFieldHistoryResult_t> tableHistory;
    MyArray<HistoryConfigurableWindowTableDataBufferAccess::GetFieldHistoryResult_t> bufferHistory;
    TableId table;
    DbId record;
    MyArray<MyString> userNames;
    // Whether the formatted-text control holds a loaded value.
    bool formattedLoaded = false;
    // Where the viewer and its window were when it was last placed.
    wxRect placedRect, placedParentRect;
    MyArray<DbId> userIds;
    // The value lists' entries, read when the viewer is filled, so that moving through the
    // history asks the database nothing (in remote mode, the server).
    struct TableValue_t {
        Configuration::FullIndex_t field;
        DbId synchronised;
        MyString name;
    };
    std::vector<TableValue_t> tableValues;
};

}  // namespace ConfigurableWindow
