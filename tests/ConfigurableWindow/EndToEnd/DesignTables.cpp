// Start 1: the designer's tables, through the "Configuration" menu's tables diagram, its field
// editor and the value list editor. The diagram's boxes and lines are reached by real pointer
// input at the places the canvas draws them; its two tools carry no label, so they are chosen by
// their place in the tool bar.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>
#include <wx/toolbar.h>

#include "ConfigurableWindow/src/Configurator/Diagram/DiagramCanvas.h"
#include "ConfigurableWindow/src/Configurator/Dialogs/TablesDiagramShapes.h"
#include "ConfigurableWindow/src/Element/Grid.h"
#include "tests/ConfigurableWindow/Application/ShellTestSupport.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndChecks.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndDriver.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndNames.h"
#include "tests/ConfigurableWindow/EndToEnd/EndToEndSteps.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "Utilities/MyString.h"
#include "Utilities/Translation.h"

namespace e2e {

// Named apart: the run's sources are compiled together.
namespace designtables {
namespace {

namespace CW = ConfigurableWindow;
namespace Diagram = CW::Diagram;
using Texts = std::vector<std::string>;

// What the designer chooses in the dialogs' lists.
const char* const kPhoneticKind = "Texte (phonetique)";
const char* const kTextKind = "Texte";
const char* const kDateKind = "Date";
const char* const kNumberKind = "Nombre entier";
const char* const kValueListKind = "Table";
const char* const kOneToMany = "1 -> *";
const char* const kNewTable = "Nouvelle table";
const char* const kAddRelation = "Ajout d'une relation";

std::string Utf8(const wxString& text)
{
    return text.utf8_string();
}

// The program's text as it shows it.
std::string Tr(const char* french)
{
    return Utf8(wxString(TranslatedString(french)));
}

std::string EditorTitle(const std::string& table)
{
    return Utf8(wxString(MyString(KYL_GET_TRANSLATION("Edition de la table %s"), table.c_str())));
}

// --- the toolkit's own dialogs ---------------------------------------------------------------

// Runs `action`, answering the message box it shows (`caption`, `message`) with `answer`.
void AnswerMessage(const std::function<void()>& action, const char* caption, const char* message, int answer)
{
    Answering(action, shelltest::MessageWith(Tr(caption), Tr(message), answer));
}

// A text-entry dialog shown by `action`, answered with `text`.
void AnswerText(const std::function<void()>& action, const std::string& text)
{
    InModal<wxTextEntryDialog>(action, [&](wxTextEntryDialog& dialog) { AnswerTyped(dialog, text); });
}

// --- the grids of the design dialogs --------------------------------------------------------

wxGrid& GridOf(wxWindow& dialog)
{
    return *guitest::All<CW::Grid>(&dialog).at(0);
}

Texts Column(wxWindow& dialog, int column)
{
    wxGrid& grid = GridOf(dialog);
    Texts texts;
    for (int r = 0; r < grid.GetNumberRows(); ++r)
        texts.push_back(Utf8(grid.GetCellValue(r, column)));
    return texts;
}

int RowOf(wxWindow& dialog, int column, const std::string& text)
{
    const Texts texts = Column(dialog, column);
    const auto found = std::find(texts.begin(), texts.end(), text);
    return found == texts.end() ? -1 : static_cast<int>(found - texts.begin());
}

// A click on the cell, which selects its row.
void ClickCell(wxWindow& dialog, int row, int column)
{
    wxGrid& grid = GridOf(dialog);
    grid.MakeCellVisible(row, column);
    const wxRect cell = grid.CellToRect(row, column);
    const wxPoint at = grid.CalcScrolledPosition(cell.GetPosition() + wxPoint(cell.width / 2, cell.height / 2));
    ClickAt(*grid.GetGridWindow(), at);
}

// --- the tables diagram ---------------------------------------------------------------------

Diagram::Canvas& CanvasOf(wxDialog& dialog)
{
    return *guitest::All<Diagram::Canvas>(&dialog).at(0);
}

// The shapes of class T the canvas shows, in their order.
template <class T>
std::vector<T*> ShapesOf(Diagram::Canvas& canvas)
{
    std::vector<T*> found;
    for (const auto& shape : canvas.GetManager().GetShapes())
        if (auto* typed = dynamic_cast<T*>(shape.get()))
            found.push_back(typed);
    return found;
}

std::vector<CW::TableShape*> Boxes(Diagram::Canvas& canvas)
{
    return ShapesOf<CW::TableShape>(canvas);
}

std::vector<CW::RelationShape*> Lines(Diagram::Canvas& canvas)
{
    return ShapesOf<CW::RelationShape>(canvas);
}

CW::TableShape* FindBox(Diagram::Canvas& canvas, const std::string& name)
{
    for (CW::TableShape* box : Boxes(canvas))
        if (Utf8(box->GetNameLabel().GetText()) == name)
            return box;
    return nullptr;
}

CW::TableShape& BoxNamed(Diagram::Canvas& canvas, const std::string& name)
{
    Await("the box of " + name, [&] { return FindBox(canvas, name) != nullptr; }, Ms(5000));
    CW::TableShape* box = FindBox(canvas, name);
    if (box == nullptr)
        throw std::runtime_error("no box " + name);
    return *box;
}

// A point of `shape` where the canvas finds `shape` itself (not a child over it), in the
// canvas's client coordinates; fails the step when none is on screen.
wxPoint PointOn(Diagram::Canvas& canvas, const Diagram::Shape& shape, const std::string& what)
{
    const wxRect2DDouble box = shape.GetBoundingBox();
    const wxRect visible(wxPoint(0, 0), canvas.GetClientSize());
    // From the centre outwards, so the click falls well inside.
    for (double spread = 0; spread < 0.5; spread += 0.05)
        for (double sx : {0.5 - spread, 0.5 + spread})
            for (double sy : {0.5 - spread, 0.5 + spread}) {
                const wxRealPoint at(box.m_x + box.m_width * sx, box.m_y + box.m_height * sy);
                const wxPoint device = canvas.ToDevice(wxPoint(static_cast<int>(at.x), static_cast<int>(at.y)));
                if (canvas.GetManager().GetShapeAt(at) == &shape && visible.Contains(device))
                    return device;
            }
    throw std::runtime_error("no point of " + what + " on screen");
}

void ClickShape(Diagram::Canvas& canvas, const Diagram::Shape& shape, bool twice, const std::string& what)
{
    const wxPoint at = PointOn(canvas, shape, what);
    if (twice)
        DoubleClickAt(canvas, at);
    else
        ClickAt(canvas, at);
}

// The tool at `position` of the dialog's tool bar chosen, as the tool bar reports a click.
void ChooseToolAt(wxWindow& dialog, int position)
{
    wxToolBar* bar = guitest::All<wxToolBar>(&dialog).at(0);
    const wxToolBarToolBase* tool = bar->GetToolByPos(position);
    if (tool == nullptr) {
        FailStep("no tool at " + std::to_string(position));
        return;
    }
    bar->OnLeftClick(tool->GetId(), false);
}

// The diagram opened from the menu; `body` acts in it, then OK closes it.
void InTablesDiagram(const std::function<void(wxDialog&, Diagram::Canvas&)>& body)
{
    InModalDialog([] { ChooseMenu(MainFrame(), Tr("Configuration"), Tr("Configurer les tables")); },
                  [&](wxDialog& dialog) {
                      EXPECT_EQ(Utf8(dialog.GetTitle()), Tr("Configuration des tables"));
                      Diagram::Canvas& canvas = CanvasOf(dialog);
                      Await("the diagram on screen", [&] { return canvas.IsShownOnScreen(); });
                      body(dialog, canvas);
                      Click(AwaitLabelled(dialog, Tr("OK")));
                  });
}

// A new table named in place.
void NewTable(wxDialog& dialog, Diagram::Canvas& canvas, const std::string& name)
{
    Step("new table " + name, [&] {
        ClickTool(dialog, Tr("Ajouter une table"), 1);
        CW::TableShape& box = BoxNamed(canvas, Tr(kNewTable));
        ClickShape(canvas, box.GetNameLabel(), true, "the name of the new table");
        if (!Await("the name editor", [&] { return canvas.IsEditing(); }))
            return;
        TypeAtFocus(*canvas.GetTextEditor(), name);
        Key(WXK_RETURN);
        Await("the table named " + name,
              [&] { return !canvas.IsEditing() && Utf8(box.GetNameLabel().GetText()) == name; });
    });
}

// The field editor of the table, opened by a double click on its box; `body` acts in it, then
// OK closes it.
void InFieldEditor(Diagram::Canvas& canvas, const std::string& table, const std::function<void(wxDialog&)>& body)
{
    InModalDialog([&] { ClickShape(canvas, BoxNamed(canvas, table), true, "the box of " + table); },
                  [&](wxDialog& editor) {
                      EXPECT_EQ(Utf8(editor.GetTitle()), EditorTitle(table));
                      body(editor);
                      Click(AwaitLabelled(editor, Tr("OK")));
                  });
}

void AddField(wxDialog& editor, const char* kind, const std::string& label)
{
    Step("field " + label, [&] {
        // The kind is chosen first, then the name asked.
        AnswerText(
            [&] {
                InModal<wxSingleChoiceDialog>([&] { ClickTool(editor, Tr("Ajouter un champ"), 1); },
                                              [&](wxSingleChoiceDialog& choice) { PickLine(choice, Tr(kind)); });
            },
            label);
        Await("the row of " + label, [&] { return RowOf(editor, 1, label) >= 0; });
        // The frame of the current cell is on the field just added.
        EXPECT_EQ(GridOf(editor).GetGridCursorRow(), RowOf(editor, 1, label)) << "the current cell after " << label;
    });
}

void KeepHistory(wxDialog& editor, const std::string& label)
{
    Step("history of " + label, [&] {
        const int row = RowOf(editor, 1, label);
        ClickCell(editor, row, 1);
        if (!Await("the row of " + label + " selected", [&] {
                const wxArrayInt rows = GridOf(editor).GetSelectedRows();
                return rows.size() == 1 && rows[0] == row;
            }))
            return;
        AnswerMessage([&] { ChooseTool(editor, Tr("Activer/Desactiver la sauvegarde de l'historique")); },
                      "Configuration d'une table", "Voulez-vous activer la sauvegarde de l'historique de ce champ ?",
                      wxID_YES);
        Await("the history of " + label + " on", [&] { return Utf8(GridOf(editor).GetCellValue(row, 2)) == "oui"; });
    });
}

// The value list of the table's only value-list field; `body` acts in it, then OK closes it.
void InValueList(wxDialog& editor, const std::string& caption, const std::function<void(wxDialog&)>& body)
{
    InModalDialog([&] { ChooseTool(editor, Tr("Editer un champ")); },
                  [&](wxDialog& list) {
                      EXPECT_EQ(Utf8(list.GetTitle()), caption);
                      body(list);
                      Click(AwaitLabelled(list, Tr("OK")));
                  });
}

void AddValue(wxDialog& list, const std::string& value)
{
    AnswerText([&] { ChooseTool(list, Tr("Ajouter")); }, value);
    Await("the value " + value, [&] { return RowOf(list, 0, value) >= 0; });
}

// A relation drawn from `from` to `to`: the tool, two clicks answering its two prompts, the type.
void Relate(wxDialog& dialog, Diagram::Canvas& canvas, const std::string& from, const std::string& to,
            const char* type)
{
    Step("relation " + from + " -> " + to, [&] {
        const size_t before = Lines(canvas).size();
        AnswerMessage([&] { ChooseToolAt(dialog, 1); }, kAddRelation,
                      "Veuillez cliquer sur la table source de la nouvelle relation", wxID_OK);
        AnswerMessage([&] { ClickShape(canvas, BoxNamed(canvas, from), false, "the box of " + from); }, kAddRelation,
                      "Veuillez cliquer sur la table destination de la nouvelle relation", wxID_OK);
        InModal<wxSingleChoiceDialog>([&] { ClickShape(canvas, BoxNamed(canvas, to), false, "the box of " + to); },
                                      [&](wxSingleChoiceDialog& choice) { PickLine(choice, type); });
        Await("the line of the relation", [&] { return Lines(canvas).size() == before + 1; });
    });
}

std::string RelationLabel(const std::string& fromName, const std::string& toName)
{
    return fromName + " /\n" + toName;
}

CW::RelationShape* FindLine(Diagram::Canvas& canvas, const std::string& label)
{
    for (CW::RelationShape* line : Lines(canvas))
        if (Utf8(line->GetNameLabel().GetText()) == label)
            return line;
    return nullptr;
}

// The destination side of the relation named `toName` through a double click on its name: the
// origin side is kept.
void NameRelation(Diagram::Canvas& canvas, const std::string& label, const std::string& fromName,
                  const std::string& toName)
{
    Step("relation named " + toName, [&] {
        CW::RelationShape* line = FindLine(canvas, label);
        if (line == nullptr) {
            FailStep("no line \"" + label + "\"");
            return;
        }
        // The two prompts come one after the other: the later one's expectation holds the earlier.
        AnswerText(
            [&] {
                AnswerText([&] { ClickShape(canvas, line->GetNameLabel(), true, "the name of the relation"); },
                           fromName);
            },
            toName);
        Await("the relation named " + toName,
              [&] { return Utf8(line->GetNameLabel().GetText()) == RelationLabel(fromName, toName); });
    });
}

// "kind|name|history" of every field the editor lists, sorted.
Texts Fields(wxDialog& editor)
{
    const Texts kinds = Column(editor, 0), names = Column(editor, 1), history = Column(editor, 2);
    Texts fields;
    for (size_t r = 0; r < kinds.size(); ++r)
        fields.push_back(kinds[r] + "|" + names[r] + "|" + history[r]);
    std::sort(fields.begin(), fields.end());
    return fields;
}

std::string ValueListCaption()
{
    return Utf8(wxString(MyString(KYL_GET_TRANSLATION("Edition de la table %s : %s"), names::kPatients, names::kGroup)));
}

Texts GroupValues()
{
    return Texts(std::begin(names::kGroupValues), std::end(names::kGroupValues));
}

// README step 3's table, in the diagram: its phonetic name and its date.
void ReadmePatients(wxDialog& dialog, Diagram::Canvas& canvas)
{
    using namespace names;
    NewTable(dialog, canvas, kPatients);
    InFieldEditor(canvas, kPatients, [&](wxDialog& editor) {
        AddField(editor, kPhoneticKind, kName);
        AddField(editor, kDateKind, kBirth);
        SaveScreenshots("readme step 3 the field editor");
    });
}

}  // namespace
}  // namespace designtables

void DesignTables()
{
    using namespace names;
    using namespace designtables;
    const std::string fromName = std::string(kDoctors) + " -> " + kPatients;
    Step("the tables diagram", [&] {
        InTablesDiagram([&](wxDialog& dialog, Diagram::Canvas& canvas) {
            NewTable(dialog, canvas, kPatients);
            Step("fields of " + std::string(kPatients), [&] {
                InFieldEditor(canvas, kPatients, [&](wxDialog& editor) {
                    AddField(editor, kPhoneticKind, kName);
                    AddField(editor, kDateKind, kBirth);
                    AddField(editor, kNumberKind, kWeight);
                    AddField(editor, kValueListKind, kGroup);
                    KeepHistory(editor, kName);
                    SaveScreenshots("first steps the field editor");
                    Step("values of " + std::string(kGroup), [&] {
                        InValueList(editor, ValueListCaption(), [&](wxDialog& list) {
                            for (const char* value : kGroupValues)
                                AddValue(list, value);
                            EXPECT_EQ(Column(list, 0), GroupValues());
                        });
                    });
                });
            });
            NewTable(dialog, canvas, kDoctors);
            Step("fields of " + std::string(kDoctors), [&] {
                InFieldEditor(canvas, kDoctors,
                              [&](wxDialog& editor) { AddField(editor, kTextKind, kDoctorName); });
            });
            Relate(dialog, canvas, kDoctors, kPatients, kOneToMany);
            NameRelation(canvas, RelationLabel(fromName, std::string(kPatients) + " <- " + kDoctors), fromName,
                         kAttending);
            SaveScreenshots("first steps the tables diagram");
        });
    });

    // What the windows show once the diagram is opened again.
    Step("the tables reopened", [&] {
        InTablesDiagram([&](wxDialog&, Diagram::Canvas& canvas) {
            for (const char* table : {kPatients, kDoctors})
                EXPECT_NE(FindBox(canvas, table), nullptr) << table;
            EXPECT_EQ(FindBox(canvas, Tr(kNewTable)), nullptr);
            CW::RelationShape* line = FindLine(canvas, RelationLabel(fromName, kAttending));
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(Utf8(line->GetFromLabel().GetText()) + " -> " + Utf8(line->GetToLabel().GetText()), kOneToMany);
            InFieldEditor(canvas, kPatients, [&](wxDialog& editor) {
                const Texts expected{Tr(kValueListKind) + "|" + kGroup + "|non",
                                     Tr(kDateKind) + "|" + kBirth + "|non",
                                     Tr(kNumberKind) + "|" + kWeight + "|non",
                                     Tr(kPhoneticKind) + "|" + kName + "|oui"};
                Texts sorted = expected;
                std::sort(sorted.begin(), sorted.end());
                EXPECT_EQ(Fields(editor), sorted);
                InValueList(editor, ValueListCaption(),
                            [&](wxDialog& list) { EXPECT_EQ(Column(list, 0), GroupValues()); });
            });
            InFieldEditor(canvas, kDoctors, [&](wxDialog& editor) {
                EXPECT_EQ(Fields(editor), Texts{Tr(kTextKind) + "|" + kDoctorName + "|non"});
            });
        });
    });
}

// README step 3, to the letter: the one table and its two fields.
void ReadmeTables()
{
    using namespace names;
    using namespace designtables;
    Step("README step 3 the table", [&] {
        for (const std::string& text :
             {Tr("Configuration"), Tr("Configurer les tables"), Tr("Configuration des tables"), Tr(kNewTable),
              std::string(kPatients), EditorTitle(kPatients), Tr("Ajouter une table"), Tr("Ajouter un champ"),
              Tr("Veuillez choisir le type de champ a ajouter :"), Tr(kPhoneticKind),
              Tr("Veuillez entrer le nom du nouveau champ :"), std::string(kName), Tr(kDateKind), std::string(kBirth),
              Tr("OK")})
            Readme(text);
        InTablesDiagram([&](wxDialog& dialog, Diagram::Canvas& canvas) {
            ReadmePatients(dialog, canvas);
            SaveScreenshots("readme step 3 the tables diagram");
        });
    });
}

void ListTables()
{
    using namespace names;
    using namespace designtables;
    Step("the patients and their consultations", [&] {
        InTablesDiagram([&](wxDialog& dialog, Diagram::Canvas& canvas) {
            ReadmePatients(dialog, canvas);
            NewTable(dialog, canvas, kConsultations);
            InFieldEditor(canvas, kConsultations, [&](wxDialog& editor) { AddField(editor, kTextKind, kReason); });
            Relate(dialog, canvas, kPatients, kConsultations, kOneToMany);
            NameRelation(canvas,
                         RelationLabel(std::string(kPatients) + " -> " + kConsultations,
                                       std::string(kConsultations) + " <- " + kPatients),
                         kConsultationList, kConsultedBy);
            SaveScreenshots("the consultations' tables diagram");
        });
    });
}

}  // namespace e2e

namespace e2e::check {

namespace {

// Quoted names and || read the same on SQLite and PostgreSQL.
std::string TableOf(const char* name)
{
    return "(SELECT \"TableId\" FROM \"ConfigurableWindowTableType\" WHERE \"Name\" = '" + std::string(name) + "')";
}

// "label:type" of the fields `indexes` of `table` in the field bank `bank`, joined by "|".
std::string Slots(const char* bank, const std::string& table, std::initializer_list<int> indexes)
{
    std::string columns;
    for (int i : indexes)
        columns += std::string(columns.empty() ? "" : " || '|' || ") + "\"" + bank + "EntriesLabels_" +
                   std::to_string(i) + "\" || ':' || \"" + bank + "EntriesTypes_" + std::to_string(i) + "\"";
    return "SELECT " + columns + " FROM \"ConfigurableWindowTableType" + bank + "\" WHERE \"TableId\" = " + table;
}

}  // namespace

void ReadmeTables(bool remote)
{
    // The phonetic text -2, the date -8.
    const struct {
        const char* what;
        std::string sql;
        std::string expected;
    } rows[] = {
        {"the one table", "SELECT count(*) FROM \"ConfigurableWindowTableType\" WHERE \"Name\" = 'Patient'", "1"},
        {"the phonetic name", Slots("PhoneticText", TableOf(names::kPatients), {0}), "Nom:-2"},
        {"the date", Slots("Text", TableOf(names::kPatients), {0}), "Naissance:-8"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(remote ? RemoteValue(row.sql) : CacheValue(row.sql), row.expected) << row.what << "\n" << row.sql;
}

void DesignedTables(bool remote)
{
    const std::string patient = TableOf(names::kPatients);
    const std::string doctor = TableOf(names::kDoctors);
    auto order = [&patient](const char* value) {
        return "SELECT \"DisplayOrder\" FROM \"ConfigurableWindowTableContent\" WHERE \"TableId\" = " + patient +
               " AND \"Name\" = '" + value + "'";
    };
    struct Row {
        const char* what;
        std::string sql;
        std::string expected;
    };
    // The field types: phonetic text -2 (with the history flag, -1000000003), date -8, whole
    // number -14, value list -10, text -1.
    const Row rows[] = {
        {"the two tables",
         "SELECT count(*) FROM \"ConfigurableWindowTableType\" WHERE \"Name\" IN ('Patient', 'Medecin')", "2"},
        {"the phonetic name keeping its history", Slots("PhoneticText", patient, {0}), "Nom:-1000000003"},
        {"the date and the number", Slots("Text", patient, {0, 1}), "Naissance:-8|Poids:-14"},
        {"the value list", Slots("Table", patient, {0}), "Groupe:-10"},
        {"the value list's entries",
         "SELECT count(*) FROM \"ConfigurableWindowTableContent\" WHERE \"TableId\" = " + patient, "3"},
        {"Groupe A first", order("Groupe A"), "0"},
        {"Groupe B second", order("Groupe B"), "1"},
        {"Groupe O third", order("Groupe O"), "2"},
        {"the doctor's name", Slots("Text", doctor, {0}), "NomMedecin:-1"},
        {"the relation, one doctor to many patients",
         "SELECT \"RelationType\" || '|' || \"RelationFromName\" || '|' || \"RelationToName\" FROM "
         "\"ConfigurableWindowRelationType\" WHERE \"Table1Id\" = " + doctor + " AND \"Table2Id\" = " + patient,
         "1|Medecin -> Patient|Medecin traitant"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(remote ? RemoteValue(row.sql) : CacheValue(row.sql), row.expected) << row.what << "\n" << row.sql;
}

}  // namespace e2e::check
