#pragma once

#include <functional>

#include "ConfigurableWindow/src/Configurator/Diagram/DiagramCanvas.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TablesDiagramShapes.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

class wxCommandEvent;
class wxCloseEvent;
class wxMenu;

namespace ConfigurableWindow {

// The maps keyed by a shape hash the pointer's value.
inline uint32_t HashTableShapePtr(TableShape* const& shape)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(shape) >> 4);
}
inline uint32_t HashRelationShapePtr(RelationShape* const& shape)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(shape) >> 4);
}

// The tables and relations diagram behind TablesConfigurator::Edit: every table type that is
// not masked as a box, every relation between two such tables as a line. Model changes go
// through TableRelation at once; the layouts of every table and relation shown are written
// when the dialog is closed (OK), and a failure is shown there. What could not be written is
// tried again, quietly, by the destructor; a layout the user refused at the remote
// confirmation is not: it stays pending for the row's own next save.
class TablesConfiguratorDialog : private RegisteringDialog {
public:
    // Builds the dialog on `parent`, shows it modally, then destroys it.
    static void Edit(wxWindow* parent);

    // Asks the two end names of the relation drawn by `line` and stores them (the relation's
    // name label calls it on a double click).
    void OnChangeRelationName(RelationShape* line);

    // Shows a context menu at a point of the canvas and returns once it is dismissed (its
    // commands have then run). The toolkit's PopupMenu by default; tests put their own in
    // place, since a pop-up menu is modal on GTK. GUI thread.
    using MenuPresenter = std::function<void(wxWindow& canvas, wxMenu& menu, const wxPoint& at)>;
    static void SetMenuPresenter(MenuPresenter presenter);

private:
    explicit TablesConfiguratorDialog(wxWindow* parent);
    ~TablesConfiguratorDialog() override;

    using TableShapes_t = MyHashTable<TableId, TableShape*, &TableId::HashFunction>;
    using ShapeTables_t = MyHashTable<TableShape*, TableId, &HashTableShapePtr>;
    using RelationShapes_t = MyHashTable<RelationId, RelationShape*, &RelationId::HashFunction>;
    using ShapeRelations_t = MyHashTable<RelationShape*, RelationId, &HashRelationShapePtr>;

    enum Step_t { IDLE = 0, WAITING_SOURCE = 1, WAITING_DESTINATION = 2 };

    // Shows `table` (a masked one is not shown: null). Its stored layout places it; without a
    // readable one the shape is returned with `unplaced` set, for the caller to place.
    TableShape* AddTable(const TableId& table, bool& unplaced);
    // Moves `shape` to the first free place from `candidate` on (Manager::FindFreePlace).
    void PlaceFree(TableShape& shape, size_t& candidate);
    void AddRelation(const RelationId& relation);
    void CreateRelation(const TableId& destination);
    void OnAddTable(wxCommandEvent& event);
    void OnAddRelation(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnShapeClicked(Diagram::ShapeEvent& event);
    void OnShapeDClicked(Diagram::ShapeEvent& event);
    void OnShapeRightClicked(Diagram::ShapeEvent& event);
    void OnTableNameChanged(Diagram::ShapeEvent& event);
    // Keeps where a click on the free canvas was (the canvas handles the click itself).
    void OnCanvasLeftDown(wxMouseEvent& event);
    void OnMenuClicked(wxCommandEvent& event);
    // Writes the layout of every table and relation still pending; with `quiet` a failure is
    // only logged, otherwise the first one is also shown. True when nothing is left to try
    // again (a refused layout is not tried again).
    bool WriteLayouts(bool quiet);

    Diagram::Manager m_manager;
    Diagram::Canvas* m_canvas = nullptr;
    TableShapes_t m_tableShapes{79, 1.0f};
    ShapeTables_t m_shapeTables{79, 1.0f};
    RelationShapes_t m_relationShapes{79, 1.0f};
    ShapeRelations_t m_shapeRelations{79, 1.0f};
    Step_t m_step = IDLE;
    TableId m_currentTable = TableId::From(0);
    RelationId m_currentRelation = RelationId::From(0);
    // Set once the layouts were written at closing: the destructor then writes only what failed.
    bool m_layoutsWritten = false;
    // Where the designer last clicked on the canvas outside every shape: a new table goes there.
    bool m_hasClickedPlace = false;
    wxRealPoint m_clickedPlace;
    MyArray<TableId> m_failedTables;
    MyArray<RelationId> m_failedRelations;
    int m_addTableId;
    int m_addRelationId;
    int m_editTableId;
    int m_deleteTableId;
    int m_deleteRelationId;
};

}  // namespace ConfigurableWindow
