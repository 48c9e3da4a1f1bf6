/*
 * Shows the table model as a diagram, with a box for each table that is not masked and a line for
 * each relation drawn between two such boxes, and lets the user change it. Two pairs of maps link
 * model ids and shapes in both directions; the shapes belong to the diagram manager, so a map
 * entry has to go when its shape does. Adding, renaming and deleting reach the model at once,
 * whereas positions are written when the dialog closes, with one more try for failures in the
 * destructor. Adding a relation takes two clicks, followed by a step variable that most other
 * actions reset.
 */
#include "ConfigurableWindow/src/Configurator/Dialogs/TablesConfiguratorDialog.h"

#include <algorithm>
#include <vector>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/dcmemory.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TypeConfigurator.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/PostgresqlDataBase.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "Utilities/wxWidgets/Widgets/StaleTooltips.h"

namespace ConfigurableWindow {

using namespace Diagram;

namespace {

// The texts offered and the types below are matched by position: choosing index 2, "* -> *",
// yields ManyToMany. An entry added to one array needs its partner at the same index in the other.
const char* const kRelationChoices[] = {"0..1 -> *", "1 -> *", "* -> *", "1 -> 0..1"};
const RelationType kRelationTypes[] = {TableRelation::ZeroOrOneToMany, TableRelation::OneToMany,
                                       TableRelation::ManyToMany, TableRelation::OneToZeroOrOne};

// A 16 x 16 tool icon drawn by `draw` on a light background.
wxBitmap ToolIcon(const std::function<void(wxDC&)>& draw)
{
    // The callback starts with a cleared background and a black pen and sets the brush it needs
    // itself.
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxLIGHT_GREY_BRUSH);
    dc.Clear();
    dc.SetPen(*wxBLACK_PEN);
    draw(dc);
    // The bitmap has to leave the memory DC before it is handed on, as wxWidgets does not allow a
    // bitmap selected into a DC to be used freely elsewhere.
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

// A white rectangle with a black border.
wxBitmap AddTableIcon()
{
    // The rectangle covers x from 2 to 13 and y from 3 to 12, which leaves a margin of light
    // background on each side of the 16 x 16 icon.
    return ToolIcon([](wxDC& dc) {
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(2, 3, 12, 10);
    });
}

// A black connector line ending in an arrow head.
wxBitmap AddRelationIcon()
{
    return ToolIcon([](wxDC& dc) {
        dc.SetBrush(*wxBLACK_BRUSH);
        // The line runs up to the right, towards the tip of the arrow head at (14, 1); the brush
        // set above fills the head.
        dc.DrawLine(2, 13, 12, 3);
        const wxPoint head[] = {{14, 1}, {8, 3}, {12, 7}};
        dc.DrawPolygon(3, head);
    });
}

// Translates both texts itself, so callers pass the untranslated ones. The result is the id of the
// button pressed, to be compared with wxID_OK or wxID_YES.
int Ask(wxWindow* parent, const char* message, const char* caption, long style)
{
    wxMessageDialog box(parent, wxString(TranslatedString(message)),
                        wxString(TranslatedString(caption)), style);
    return box.ShowModal();
}

// Used when either of the two clicks for a new relation hits something other than a table; the
// callers have put the step back to idle by then.
void ShowClickATable(wxWindow* parent)
{
    Ask(parent, "Vous devez cliquer sur une table!\n\nL'ajout de la nouvelle relation est annulee.",
        "Ajout d'une relation", wxOK);
}

}  // namespace

namespace {

TablesConfiguratorDialog::MenuPresenter& Presenter()
{
    // One presenter for the whole process, made empty on first use. While it is empty, ShowMenu
    // falls back to the ordinary popup.
    static TablesConfiguratorDialog::MenuPresenter presenter;
    return presenter;
}

// The middle label of a relation: "origin /\ndestination"; a relation without names (the
// ready-made one) shows none, rather than a lone slash.
MyString RelationLabel(const RelationId& relation)
{
    const MyString from = TableRelation::GetDependencyFromName(relation);
    const MyString to = TableRelation::GetDependencyToName(relation);
    if (from.IsEmpty() && to.IsEmpty())
        return MyString();
    // Names "a" and "b" give "a /" above "b". If just one of them is empty, the slash stays and
    // shows which side is missing.
    return MyString("%s /\n%s", from.GetCString(), to.GetCString());
}

// Both context menus pass through here. The menu is a local of the caller, so a presenter may use
// it only during the call.
void ShowMenu(wxWindow& canvas, wxMenu& menu, const wxPoint& at)
{
    if (Presenter())
        Presenter()(canvas, menu, at);
    else
        canvas.PopupMenu(&menu, at);
}

}  // namespace

// Takes effect for menus opened from now on, in an open dialog as well; passing an empty presenter
// brings the ordinary popup back.
void TablesConfiguratorDialog::SetMenuPresenter(MenuPresenter presenter)
{
    Presenter() = std::move(presenter);
}

// The dialog is a local, so its destructor, with the last try at unwritten layouts, runs before
// this returns. An error raised while the model is loaded reaches the caller before anything is
// shown.
void TablesConfiguratorDialog::Edit(wxWindow* parent)
{
    TablesConfiguratorDialog dialog(parent);
    dialog.ShowModal();
}

// Builds the window, binds the handlers, then fills the diagram. The order of the filling matters:
// tables with a stored place, then places for the others, then the relations, which need both of
// their boxes.
TablesConfiguratorDialog::TablesConfiguratorDialog(wxWindow* parent)
    : RegisteringDialog(parent, TranslatedString("Configuration des tables"), MyString("TablesConfiguratorDlg"),
                        wxCAPTION | wxRESIZE_BORDER),
      m_addTableId(wxWindow::NewControlId()),
      m_addRelationId(wxWindow::NewControlId()),
      m_editTableId(wxWindow::NewControlId()),
      m_deleteTableId(wxWindow::NewControlId()),
      m_deleteRelationId(wxWindow::NewControlId())
{
    // The shape names are declared before the loading below adds the first shape.
    m_manager.AcceptShape("TableShape");
    m_manager.AcceptShape("RelationShape");
    m_manager.AcceptShape("RelationName");

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* toolbar = new wxToolBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTB_HORIZONTAL);
    toolbar->AddTool(m_addTableId, wxEmptyString, AddTableIcon(), wxString(TranslatedString("Ajouter une table")));
    toolbar->AddTool(m_addRelationId, wxEmptyString, AddRelationIcon(),
                     wxString(TranslatedString("Ajouter une relation")));
    toolbar->Realize();
    StaleTooltips::KeepOffDialogs(*toolbar);
    sizer->Add(toolbar, 0, wxEXPAND);
    m_canvas = new Canvas(this, m_manager, Canvas::DEFAULT_CANVAS_STYLE | Canvas::SHOW_GRID | Canvas::USE_GRID);
    sizer->Add(m_canvas, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_ANY, wxString(TranslatedString("OK")));
    row->Add(ok, 0, wxALL, 5);
    sizer->Add(row, 0, wxALIGN_CENTER);
    SetSizer(sizer);
    // With no escape id, the Escape key does not close the dialog.
    SetEscapeId(wxID_NONE);

    Bind(wxEVT_TOOL, &TablesConfiguratorDialog::OnAddTable, this, m_addTableId);
    Bind(wxEVT_TOOL, &TablesConfiguratorDialog::OnAddRelation, this, m_addRelationId);
    // The button has no standard id, so the stock handling of wxID_OK in wxDialog does not apply
    // and OnOK has to end the modal loop itself.
    ok->Bind(wxEVT_BUTTON, &TablesConfiguratorDialog::OnOK, this);
    Bind(wxEVT_CLOSE_WINDOW, &TablesConfiguratorDialog::OnClose, this);
    m_canvas->Bind(EVT_DIAGRAM_LEFT_DOWN, &TablesConfiguratorDialog::OnShapeClicked, this);
    // The raw mouse event is watched next to the diagram's own click event because a place on the
    // free canvas is wanted here, not a shape.
    m_canvas->Bind(wxEVT_LEFT_DOWN, &TablesConfiguratorDialog::OnCanvasLeftDown, this);
    m_canvas->Bind(EVT_DIAGRAM_LEFT_DCLICK, &TablesConfiguratorDialog::OnShapeDClicked, this);
    m_canvas->Bind(EVT_DIAGRAM_RIGHT_DOWN, &TablesConfiguratorDialog::OnShapeRightClicked, this);
    m_canvas->Bind(EVT_DIAGRAM_TEXT_CHANGE, &TablesConfiguratorDialog::OnTableNameChanged, this);
    // The entries of both context menus share one handler, which tells them apart by id. Their
    // events climb from the canvas to the dialog.
    for (int id : {m_editTableId, m_deleteTableId, m_deleteRelationId})
        Bind(wxEVT_MENU, &TablesConfiguratorDialog::OnMenuClicked, this, id);

    try {
        const auto tables = ConfigurableWindowTableTypeAccess::GetAll();
        std::vector<TableShape*> unplacedShapes;
        for (uint32_t i = 0; i < tables.GetSize(); ++i) {
            bool unplaced = false;
            TableShape* shape = AddTable(tables.GetElement(i).TableId, unplaced);
            // A masked table gives a null shape, but with the flag false, so the list holds real
            // boxes only.
            if (unplaced)
                unplacedShapes.push_back(shape);
        }
        // Once the stored places are all taken, so that no new box lands on a stored one.
        size_t candidate = 0;
        // One candidate counter is handed by reference from box to box, instead of starting again
        // from 0 for each of them.
        for (TableShape* shape : unplacedShapes)
            PlaceFree(*shape, candidate);
        // Read after the boxes have their final places, since AddRelation looks up both boxes and
        // reads a line's layout against the position of its origin box.
        const auto relations = ConfigurableWindowRelationTypeAccess::GetAll();
        for (uint32_t i = 0; i < relations.GetSize(); ++i)
            // A row the model left out (an unknown table, a cycle) is not drawn.
            if (TableRelation::CheckDependencyExists(relations.GetElement(i).RelationId))
                AddRelation(relations.GetElement(i).RelationId);
    } catch (...) {
        // The model's error passes on; the canvas must not outlive the manager it shows.
        m_canvas->Destroy();
        // A constructor that throws gets no run of its destructor's body, and the members, the
        // manager among them, go before the base class deletes its child windows. That is why the
        // canvas is taken down here.
        m_canvas = nullptr;
        throw;
    }
    m_canvas->RefreshCanvas();
    Fit(800, 600);
}

TablesConfiguratorDialog::~TablesConfiguratorDialog()
{
    // These handlers are taken off first, so that closing or diagram events raised during the
    // teardown no longer reach them.
    Unbind(wxEVT_CLOSE_WINDOW, &TablesConfiguratorDialog::OnClose, this);
    m_canvas->Unbind(EVT_DIAGRAM_LEFT_DOWN, &TablesConfiguratorDialog::OnShapeClicked, this);
    m_canvas->Unbind(EVT_DIAGRAM_LEFT_DCLICK, &TablesConfiguratorDialog::OnShapeDClicked, this);
    m_canvas->Unbind(EVT_DIAGRAM_RIGHT_DOWN, &TablesConfiguratorDialog::OnShapeRightClicked, this);
    m_canvas->Unbind(EVT_DIAGRAM_TEXT_CHANGE, &TablesConfiguratorDialog::OnTableNameChanged, this);
    // Only what the closing could not write (or everything when the dialog never closed).
    try {
        // Quiet, so a failure is logged without a box. The blanket catch is needed because an
        // exception leaving a destructor would end the program.
        WriteLayouts(true);
    } catch (...) {
    }
    // The canvas goes with the window; the shapes with the manager after it.
    m_canvas->Destroy();
    // The pointer is dropped because the canvas now belongs to wxWidgets' own destruction.
    m_canvas = nullptr;
}

// The first call writes the layout of every shape in the maps, later ones just those that failed
// before. If of five tables one is refused and one fails, the message counts two tables, the
// result is false, and the next call tries one.
bool TablesConfiguratorDialog::WriteLayouts(bool quiet)
{
    // Run before any layout is taken from the shapes below.
    m_manager.UpdateAll();
    // The keys are collected into a list of their own, so the loops do not walk the maps, and the
    // two failure lists can be replaced at the end.
    const MyArray<TableId> tables = m_layoutsWritten ? m_failedTables : m_tableShapes.GetAllKeys();
    const MyArray<RelationId> relations = m_layoutsWritten ? m_failedRelations : m_relationShapes.GetAllKeys();
    MyArray<TableId> failedTables;
    MyArray<RelationId> failedRelations;
    // The layouts the user refused at the remote confirmation: shown with the failures, but not
    // tried again by the destructor, which would ask the same statement twice for one OK. The
    // change stays pending for the row's own next save (the next OK, or the exit's flush).
    uint32_t refused = 0;
    uint32_t refusedRelations = 0;
    MyString firstError;
    // Keeps the first error alone: the message gives the number of layouts concerned and one
    // cause, not a text for each.
    auto failed = [&firstError](const MyString& text) {
        if (firstError.IsEmpty())
            firstError = text;
    };
    for (uint32_t i = 0; i < tables.GetSize(); ++i) {
        const TableId& table = tables.GetElement(i);
        // Guards the lookup below for an id whose box is gone from the map.
        if (!m_tableShapes.Exists(table))
            continue;
        // Each layout has its own try, so one that cannot be written does not keep the following
        // ones from being stored.
        try {
            TableRelation::SetTableXmlDisplayData(table, m_tableShapes.Get(table)->WriteLayout());
        } catch (const PostgresqlDataBase::Refused& e) {
            // Handlers are tried in the order written, so a refusal ends here and does not get
            // into the list of tables to try again.
            ++refused;
            failed(e.GetDescription());
        } catch (const MyException& e) {
            failedTables.AddElement(table);
            failed(e.GetDescription());
        }
    }
    for (uint32_t i = 0; i < relations.GetSize(); ++i) {
        const RelationId& relation = relations.GetElement(i);
        if (!m_relationShapes.Exists(relation))
            continue;
        try {
            TableRelation::SetDependencyXmlDisplayData(relation, m_relationShapes.Get(relation)->WriteRelationLayout());
        } catch (const PostgresqlDataBase::Refused& e) {
            ++refusedRelations;
            failed(e.GetDescription());
        } catch (const MyException& e) {
            failedRelations.AddElement(relation);
            failed(e.GetDescription());
        }
    }
    // Set even when some layouts failed. From now on a call is a retry of the failures, and
    // OnClose does not write a second time.
    m_layoutsWritten = true;
    m_failedTables = failedTables;
    m_failedRelations = failedRelations;
    // Refusals are left out on purpose, so the result can be true although the message below is
    // shown for them.
    const bool allWritten = failedTables.GetSize() == 0 && failedRelations.GetSize() == 0;
    if (!firstError.IsEmpty()) {
        const MyString text(KYL_GET_TRANSLATION("La disposition de %u table(s) et %u relation(s) n'a pas pu etre "
                                                "enregistree :\n\n%s"),
                            failedTables.GetSize() + refused, failedRelations.GetSize() + refusedRelations,
                            firstError.GetCString());
        MyException::Log("TablesConfigurator", MyException::ERROR, text);
        if (!quiet) {
            MyMessageDialog::Box(wxString(text), wxString(TranslatedString("Configuration des tables")),
                                 wxOK | wxICON_ERROR, this);
        }
    }
    return allWritten;
}

// Draws a table that the model already knows and enters it in both maps. Returns null for a masked
// table; otherwise `unplaced` tells the caller that the box still needs a position.
TableShape* TablesConfiguratorDialog::AddTable(const TableId& table, bool& unplaced)
{
    unplaced = false;
    if (TablesConfigurator::IsMaskedTable(table))
        return nullptr;
    // A change to the diagram ends a relation that was being added.
    m_step = IDLE;
    auto* shape = static_cast<TableShape*>(m_manager.AddShape(std::make_unique<TableShape>(), nullptr, wxDefaultPosition));
    const MyString layout = TableRelation::GetTableXmlDisplayData(table);
    unplaced = layout.IsEmpty();
    if (!layout.IsEmpty() && !shape->ReadLayout(layout)) {
        // A damaged layout is logged and then treated like a missing one, so a single bad row
        // costs a position and does not stop the dialog from opening.
        MyException::Log("TablesConfigurator", MyException::ERROR,
                         MyString("Unreadable table layout ignored (table %d): %s", table.Val(), layout.GetCString()));
        unplaced = true;
    }
    // Set after the layout has been read, so the box carries the model's current name whatever the
    // layout restored.
    shape->SetTableName(TableRelation::GetTableName(table));
    shape->Update();
    // The two maps are filled together and have to be emptied together: the first finds the box of
    // an id, the second the id of a clicked box.
    m_tableShapes.Insert(table, shape);
    m_shapeTables.Insert(shape, table);
    return shape;
}

void TablesConfiguratorDialog::PlaceFree(TableShape& shape, size_t& candidate)
{
    shape.SetRelativePosition(m_manager.FindFreePlace(shape.GetSize(), &shape, candidate));
    // Brings the shape up to date with the position just given to it.
    shape.Update();
}

// Draws a relation that the model already knows. The boxes of both tables must be in the map by
// then.
void TablesConfiguratorDialog::AddRelation(const RelationId& relation)
{
    const TableId from = TableRelation::GetDependencyFromTable(relation);
    const TableId to = TableRelation::GetDependencyToTable(relation);
    // A masked table has no box for the line to end at, so its relations are left undrawn and have
    // no entry in the maps.
    if (TablesConfigurator::IsMaskedTable(from) || TablesConfigurator::IsMaskedTable(to))
        return;
    m_step = IDLE;
    // The callback lets the shape ask for new names through this dialog. The last argument tells
    // the shape that the relation leads from a table back to itself.
    auto line = std::make_unique<RelationShape>([this](RelationShape* shape) { OnChangeRelationName(shape); }, from == to);
    TableShape* fromShape = m_tableShapes.Get(from);
    TableShape* toShape = m_tableShapes.Get(to);
    // The line's ownership passes to the manager; the pointer kept in the maps is valid until
    // RemoveShape is called for it.
    auto* shape = static_cast<RelationShape*>(m_manager.CreateConnection(fromShape->GetId(), toShape->GetId(), std::move(line)));
    shape->SetRelationName(RelationLabel(relation));
    shape->SetEndLabels(TableRelation::GetDependencyType(relation));
    const MyString layout = TableRelation::GetDependencyXmlDisplayData(relation);
    // An unreadable layout restores nothing and is logged by the shape.
    shape->ReadRelationLayout(layout, fromShape->GetAbsolutePosition());
    m_manager.UpdateAll();
    m_relationShapes.Insert(relation, shape);
    m_shapeRelations.Insert(shape, relation);
}

// The table is created in the model first, and the box is then made from the id that the model
// returns.
void TablesConfiguratorDialog::OnAddTable(wxCommandEvent&)
{
    m_step = IDLE;
    bool unplaced = false;
    if (TableShape* shape = AddTable(TableRelation::AddTable(TranslatedString("Nouvelle table")), unplaced);
        shape != nullptr && unplaced) {
        if (m_hasClickedPlace) {
            // Centred where the designer last clicked on the free canvas.
            const wxRealPoint size = shape->GetSize();
            // For a box of 100 x 40 and a click at (300, 200) the corner is (250, 180) before
            // snapping. A click at (30, 10) would give (-20, -10), which is held at (0, 0) so that
            // the box does not start outside the canvas.
            shape->SetRelativePosition(m_canvas->Snap({std::max(0.0, m_clickedPlace.x - size.x / 2),
                                                       std::max(0.0, m_clickedPlace.y - size.y / 2)}));
            shape->Update();
        } else {
            // A single box starts its search at the first candidate place.
            size_t candidate = 0;
            PlaceFree(*shape, candidate);
        }
    }
    m_canvas->RefreshCanvas();
    Refresh(true);
}

// First of the two prompts: confirming it makes the next click on a shape count as the choice of
// the source, cancelling leaves the step idle.
void TablesConfiguratorDialog::OnAddRelation(wxCommandEvent&)
{
    m_step = IDLE;
    if (Ask(this, "Veuillez cliquer sur la table source de la nouvelle relation", "Ajout d'une relation",
            wxOK | wxCANCEL) == wxID_OK)
        m_step = WAITING_SOURCE;
}

// Carries a new relation from step to step: source click, second prompt, destination click,
// creation. A click on something that is not a table ends it with a message.
void TablesConfiguratorDialog::OnShapeClicked(ShapeEvent& event)
{
    auto* table = dynamic_cast<TableShape*>(event.GetShape());
    switch (m_step) {
    case WAITING_SOURCE:
        if (!table) {
            m_step = IDLE;
            ShowClickATable(this);
            return;
        }
        // The source is kept in the field that the context menu also uses. A right click
        // overwrites it but sets the step to idle as well, so a relation cannot go on with the
        // wrong source.
        m_currentTable = m_shapeTables.Get(table);
        m_step = Ask(this, "Veuillez cliquer sur la table destination de la nouvelle relation", "Ajout d'une relation",
                     wxOK | wxCANCEL) == wxID_OK
                     ? WAITING_DESTINATION
                     : IDLE;
        // The event is not skipped while a table is being picked, unlike an ordinary click in the
        // default case.
        return;
    case WAITING_DESTINATION:
        // Reset before anything else, so the sequence is over whether the creation succeeds, is
        // cancelled or raises an error.
        m_step = IDLE;
        if (!table) {
            ShowClickATable(this);
            return;
        }
        // The destination may be the source itself, which gives a relation from a table to itself.
        CreateRelation(m_shapeTables.Get(table));
        return;
    default:
        m_step = IDLE;
        event.Skip();
        return;
    }
}

// The source is in m_currentTable, set by the first click. Nothing enters the model until a type
// has been chosen.
void TablesConfiguratorDialog::CreateRelation(const TableId& destination)
{
    wxArrayString choices;
    for (const char* choice : kRelationChoices)
        choices.Add(choice);
    ChoiceDialog dialog(this, wxString(TranslatedString("Veuillez choisir le type de relation a ajouter :")),
                        wxString(TranslatedString("Ajout d'une relation")), choices, nullptr,
                        wxCHOICEDLG_STYLE);
    if (dialog.ShowModal() != wxID_OK)
        return;
    const int chosen = dialog.GetSelection();
    // The selection is used as an index into the type array, so a value outside it ends the
    // creation.
    if (chosen < 0 || chosen >= static_cast<int>(std::size(kRelationTypes)))
        return;
    const MyString& source = TableRelation::GetTableName(m_currentTable);
    const MyString& target = TableRelation::GetTableName(destination);
    // The names are preset from the tables: for tables A and B they are "A -> B" and "B <- A". The
    // ids are placeholders; the line is drawn with the id that AddDependency returns.
    TableRelation::Dependency_t dependency{MyString("%s -> %s", source.GetCString(), target.GetCString()),
                                           MyString("%s <- %s", target.GetCString(), source.GetCString()),
                                           RelationId::From(0),
                                           DbId(DbId::NEW_ID),
                                           kRelationTypes[chosen],
                                           m_currentTable,
                                           destination};
    try {
        AddRelation(TableRelation::AddDependency(dependency));
    } catch (const TableRelation::InvalidDependancy& e) {
        // A relation that the model rejects is reported to the user and leaves the diagram as it
        // was. Errors of other types pass on to the caller.
        e.AddDebugInformation(MyString("Invalid relation added by user -> event propagation stopped !"));
        MyMessageDialog::Box(wxString(MyString(KYL_GET_TRANSLATION("%s\n\nL'ajout de la nouvelle relation est annulee."),
                                               e.GetUserMessage().GetCString())),
                             wxString(TranslatedString("Ajout d'une relation")), wxOK, this);
        return;
    }
    m_canvas->RefreshCanvas();
    Refresh(true);
}

// Opens the editor for a table; a double click on a line or a label only resets the step.
void TablesConfiguratorDialog::OnShapeDClicked(ShapeEvent& event)
{
    m_step = IDLE;
    if (auto* table = dynamic_cast<TableShape*>(event.GetShape()))
        TypeConfigurator::EditType(this, m_shapeTables.Get(table));
}

// Remembers what was clicked before showing the menu, because the menu event that reaches
// OnMenuClicked carries an entry id and not the table or relation.
void TablesConfiguratorDialog::OnShapeRightClicked(ShapeEvent& event)
{
    m_step = IDLE;
    if (auto* table = dynamic_cast<TableShape*>(event.GetShape())) {
        m_currentTable = m_shapeTables.Get(table);
        wxMenu menu(wxString(MyString(KYL_GET_TRANSLATION("Table %s"),
                                      TableRelation::GetTableName(m_currentTable).GetCString())));
        menu.Append(m_editTableId, wxString(TranslatedString("Editer la table")));
        menu.Append(m_deleteTableId, wxString(TranslatedString("Supprimer la table")));
        // The event's position is in diagram coordinates while the menu needs those of the canvas
        // window, so it is converted.
        ShowMenu(*m_canvas, menu, m_canvas->ToDevice(event.GetPosition()));
    } else if (auto* line = dynamic_cast<RelationShape*>(event.GetShape())) {
        m_currentRelation = m_shapeRelations.Get(line);
        wxMenu menu(wxString(MyString(KYL_GET_TRANSLATION("Relation %s"),
                                      TableRelation::GetDependencyFromName(m_currentRelation).GetCString())));
        menu.Append(m_deleteRelationId, wxString(TranslatedString("Supprimer la relation")));
        ShowMenu(*m_canvas, menu, m_canvas->ToDevice(event.GetPosition()));
    }
}

void TablesConfiguratorDialog::OnMenuClicked(wxCommandEvent& event)
{
    m_step = IDLE;
    if (event.GetId() == m_editTableId) {
        TypeConfigurator::EditType(this, m_currentTable);
    } else if (event.GetId() == m_deleteTableId) {
        // Negative ids mark system tables, which are refused before the question is asked.
        if (m_currentTable.Val() < 0) {
            Ask(this, "Cette table est une table systeme.\n\nVous ne pouvez pas supprimer cette table !",
                "Suppression d'une table", wxOK);
            return;
        }
        if (Ask(this,
                "Voulez-vous vraiment supprimer cette table ?\n\nCette operation supprimera toutes les donnees "
                "contenues dans la table ainsi que toutes les relations avec les autres tables.\n\nCette operation "
                "ne peut pas etre annulee !",
                "Suppression d'une table", wxYES_NO | wxNO_DEFAULT) != wxID_YES)
            return;
        const TableId table = m_currentTable;
        // The relations are listed before the table is suppressed, as the lines to remove from the
        // diagram could not be looked up reliably afterwards.
        const MyArray<RelationId> relations = TableRelation::GetAllRelationsOfTable(table);
        // The model goes first: if it raises an error, the boxes, lines and maps still show the
        // state before the deletion.
        TableRelation::SuppressTable(table, true);
        for (uint32_t i = 0; i < relations.GetSize(); ++i) {
            const RelationId& relation = relations.GetElement(i);
            // A relation with a masked table was not drawn, so there is no line to remove for it.
            if (!m_relationShapes.Exists(relation))
                continue;
            // Taken out of both maps before the manager removes the shape, so that no map is left
            // with a pointer to a shape that is gone.
            RelationShape* line = m_relationShapes.Remove(relation);
            m_shapeRelations.Remove(line);
            m_manager.RemoveShape(line, false);
        }
        // The box goes after its lines, whose ends are attached to it.
        TableShape* shape = m_tableShapes.Remove(table);
        m_shapeTables.Remove(shape);
        m_manager.RemoveShape(shape, true);
        Refresh(true);
    } else if (event.GetId() == m_deleteRelationId) {
        // As with tables, a negative id marks a system relation that cannot be deleted.
        if (m_currentRelation.Val() < 0) {
            Ask(this, "Cette relation est une relation systeme.\n\nVous ne pouvez pas supprimer cette relation !",
                "Suppression d'une relation", wxOK);
            return;
        }
        if (Ask(this, "Voulez-vous vraiment supprimer cette relation ?\n\nCette operation ne peut pas etre annulee !",
                "Suppression d'une relation", wxYES_NO | wxNO_DEFAULT) != wxID_YES)
            return;
        // The order is the same as for a table: the model, the two maps, then the shape.
        const RelationId relation = m_currentRelation;
        TableRelation::SuppressDependency(relation, true);
        RelationShape* line = m_relationShapes.Remove(relation);
        m_shapeRelations.Remove(line);
        m_manager.RemoveShape(line, true);
        Refresh(true);
    }
}

// Reached through the callback that AddRelation gave to the line. Asks for the two names one after
// the other, each preset with the current one.
void TablesConfiguratorDialog::OnChangeRelationName(RelationShape* line)
{
    const RelationId relation = m_shapeRelations.Get(line);
    const wxString caption(TranslatedString("Changement du nom de la relation"));
    wxTextEntryDialog fromDialog(
        this, wxString(TranslatedString("Veuillez entrer le nouveau nom de la relation (pour la table d'origine):")),
        caption, wxString(TableRelation::GetDependencyFromName(relation)));
    // Cancelling the first prompt ends the renaming with both names unchanged.
    if (fromDialog.ShowModal() != wxID_OK)
        return;
    // Stored before the second prompt opens, so cancelling that one keeps the new origin name and
    // leaves the destination name as it was.
    TableRelation::SetDependencyFromName(relation, MyString(fromDialog.GetValue()));
    wxTextEntryDialog toDialog(
        this, wxString(TranslatedString("Veuillez entrer le nouveau nom de la relation (pour la table de destination):")),
        caption, wxString(TableRelation::GetDependencyToName(relation)));
    if (toDialog.ShowModal() == wxID_OK)
        TableRelation::SetDependencyToName(relation, MyString(toDialog.GetValue()));
    // The label is rebuilt from the model in both cases, and so shows exactly what was stored.
    line->SetRelationName(RelationLabel(relation));
    m_canvas->Refresh(false);
    // Refresh only marks the canvas for repainting; Update has it painted at once.
    m_canvas->Update();
    Refresh(true);
}

// Remembers the last click on free canvas, where OnAddTable centres the next table that has no
// place of its own.
void TablesConfiguratorDialog::OnCanvasLeftDown(wxMouseEvent& event)
{
    // Skipped first, so the canvas still gets its normal mouse handling whichever way this method
    // returns.
    event.Skip();
    const wxPoint point = m_canvas->ToDiagram(event.GetPosition());
    const wxRealPoint place(point.x, point.y);
    // A click on a shape leaves the remembered place as it was.
    if (m_manager.GetShapeAt(place) != nullptr)
        return;
    m_clickedPlace = place;
    m_hasClickedPlace = true;
}

void TablesConfiguratorDialog::OnTableNameChanged(ShapeEvent& event)
{
    m_step = IDLE;
    // The event comes from the text inside a box, so the table is found through the parent of that
    // shape. Without a shape or a table parent the cast gives null and nothing is renamed.
    Shape* parent = event.GetShape() ? event.GetShape()->GetParent() : nullptr;
    if (auto* table = dynamic_cast<TableShape*>(parent)) {
        TableRelation::RenameTable(m_shapeTables.Get(table), MyString(event.GetText()));
        // The name is fitted again after the model has the new text, before the canvas is redrawn.
        table->FitName();
        m_canvas->RefreshCanvas();
        Refresh(true);
    }
}

void TablesConfiguratorDialog::OnOK(wxCommandEvent&)
{
    m_step = IDLE;
    // The result is not used: the dialog closes even if a layout could not be written. The user
    // has seen the message, and the destructor tries the failed ones once more.
    WriteLayouts(false);
    EndModal(wxID_OK);
}

void TablesConfiguratorDialog::OnClose(wxCloseEvent& event)
{
    m_step = IDLE;
    // Skipped when a write has already been made, so the layouts are not written again in full nor
    // the same message shown twice.
    if (!m_layoutsWritten)
        WriteLayouts(false);
    event.Skip();
}

}  // namespace ConfigurableWindow
