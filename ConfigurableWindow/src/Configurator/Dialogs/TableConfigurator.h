#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxButton;
class wxCommandEvent;
class wxGridEvent;

namespace ConfigurableWindow {

class Grid;

// The editor of one value-list field's entries (add, rename, remove, reorder) and of the
// field's associated values. Every change is written at once; OK only closes. The entries
// keep DisplayOrder equal to their 0-based position. Modal, GUI thread; the facades' errors
// pass out of the handlers, except a removal's and a move's: the removal and the renumbering
// after it, or the two entries a move swaps, are stored in one transaction, its failure shown
// in a write's box (ConfigurableWindow::RunTellingFailures), the list shown changed only once
// stored.
class TableConfigurator : public RegisteringDialog {
public:
    static void EditTableContent(wxWindow* parent, TableId table, SubTableId subTable, SubTableIndex index,
                                 const MyString& caption);

    ~TableConfigurator() override;

    // The number of records whose value of the field is `entry` (any identity form), on the
    // database of the record table-field bank (local or remote as the program runs).
    static int64_t CountReferences(TableId table, SubTableId subTable, SubTableIndex index, const DbId& entry);
    // The count's statement: quoted identifiers for the remote dialect.
    static MyString ReferenceCountStatement(TableId table, SubTableId subTable, SubTableIndex index,
                                            const DbId& entry, bool remote);

    // The process-wide tool ids (add, remove, up, down, associated values).
    static int AddToolId();
    static int RemoveToolId();
    static int UpToolId();
    static int DownToolId();
    static int AssociatedValuesToolId();

private:
    TableConfigurator(wxWindow* parent, TableId table, SubTableId subTable, SubTableIndex index,
                      const MyString& caption);

    void OnAdd(wxCommandEvent& event);
    void OnRemove(wxCommandEvent& event);
    void OnUp(wxCommandEvent& event);
    void OnDown(wxCommandEvent& event);
    void OnEditAssociatedValues(wxCommandEvent& event);
    void OnCellChanged(wxGridEvent& event);
    void OnOK(wxCommandEvent& event);
    // Swaps entry `row` with the one above it, stored first; false when nothing was stored.
    bool MoveUp(uint32_t row);

    void AddAssociatedValue();
    void ChangeAssociatedValue(bool rename);
    TableValueId AssociatedCount() const;
    void SelectAlone(int row);

    Grid* grid;
    wxButton* ok;
    MyArray<CacheConfigurableWindowTableContentAccess::GetAllResult_t> entries;
    TableId tableId;
    SubTableId subTableId;
    SubTableIndex subTableIndex;
};

}  // namespace ConfigurableWindow
