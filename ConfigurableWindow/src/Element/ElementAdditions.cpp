// The designer's four add commands of Element: the choices before a child is added.

#include <vector>

#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Configurator/Choosers.h"
#include "ConfigurableWindow/src/Configurator/FieldSelector.h"
#include "ConfigurableWindow/src/Element/Element.h"
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ManyToXEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/OneToXEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntry.h"
#include "ConfigurableWindow/src/Element/SearchResultElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// These literals stay untranslated here; Tell and Choose pass them through TranslatedString when a
// dialog is shown.
const char* const kAddField = "Ajout d'un champ";
const char* const kAddLink = "Ajout d'un lien vers une table";
const char* const kNotOnThisWindow = "Vous ne pouvez pas ajouter ce type de champ sur cette fenetre !";
const char* const kNotSupported = "Ce type de champ n'est pas encore supporte par la version de votre logiciel !";

// The box is modal, so control comes back only once the designer has closed it, and the add
// commands can return straight afterwards.
void Tell(wxWindow* parent, const char* message, const char* caption)
{
    wxMessageDialog box(parent, wxString(TranslatedString(message)), wxString(TranslatedString(caption)), wxOK);
    box.ShowModal();
}

// The chosen row, or -1 when the designer cancelled.
int Choose(wxWindow* parent, const char* message, const char* caption, const MyArray<MyString>& labels)
{
    // The message and caption are translated here but the labels are not, so a caller that adds a
    // fixed label of its own must translate it first, as AddGuiSpecialElement does.
    return Choosers::ChooseRow(parent, TranslatedString(message), TranslatedString(caption), labels);
}

// The registry's labels of `entries`, in their order.
template <class Entry>
MyArray<MyString> LabelsOf(const MyArray<Entry>& entries)
{
    // Label n belongs to entry n. The commands use the chosen row directly as an index into the
    // entries, so sorting or filtering here would make them add the wrong kind.
    return Choosers::TextsOf(entries, [](const Entry& entry) { return entry.label; });
}

// A window with no ConfigurableWindow behind it counts as unable to store data. A true result
// therefore also means that GetConfigurableWindow() is not null, which AddTableLinkElement relies
// on when it dereferences the pointer.
bool CanStoreData(SelectedEntryWindow& window)
{
    const ConfigurableWindow* configurable = window.GetConfigurableWindow();
    return configurable != nullptr && configurable->CanStoreData();
}

// How a relation is shown from the main table's side: the selector that picks the entry
// kind, and the side of the relation whose plug-in extensions may pick it instead.
struct LinkKind_t {
    TableRelation::SelectorExtension_t select;
    // True looks for the extension with the check for "from" relations, false with the check for
    // "to" relations.
    bool fromSide;
};
// The two kinds with fromSide true go with relations taken from GetAllFromDependencies, the three
// others with those from GetAllToDependencies. A kind paired with the wrong list would query the
// plug-in extensions for the wrong side.
const LinkKind_t kToMany{&XToManyEntry::SelectType, true};
const LinkKind_t kToZeroOrOne{&ZeroOrOneToXEntry::SelectXToZeroOrOneType, true};
const LinkKind_t kOneTo{&OneToXEntry::SelectType, false};
const LinkKind_t kZeroOrOneTo{&ZeroOrOneToXEntry::SelectZeroOrOneToXType, false};
const LinkKind_t kManyTo{&ManyToXEntry::SelectType, false};

// Keeps its own copies of the relation and path, because the arrays they come from last for one
// turn of the table loop while the choice is used after the dialog.
struct LinkChoice_t {
    MyString label;
    LinkKind_t kind;
    RelationId relation;
    RelationPath path;
};

// One choice per path: the relation's name alone by the main table itself, else
// "<path> : <name>".
void AddLinkChoices(std::vector<LinkChoice_t>& choices, const MyArray<RelationPath>& paths, const MyString& name,
                    const LinkKind_t& kind, const RelationId& relation)
{
    // A table reached by two paths, one of them empty, gives two rows for a relation named
    // "Orders": "Orders" and "<path> : Orders". With no path at all, the relation is not offered.
    for (uint32_t p = 0; p < paths.GetSize(); ++p) {
        const RelationPath& path = paths.GetElement(p);
        const MyString label = path.GetNbElements() == 0
                                   ? name
                                   : MyString("%s : %s", TableRelation::GetPathDisplayName(path).GetCString(),
                                              name.GetCString());
        choices.push_back(LinkChoice_t{label, kind, relation, path});
    }
}

}  // namespace

// Asks for a field of the main table, then for the way to display it, and hands both to
// OnAddGuiElement. Cancelling either question leaves the element unchanged.
void Element::AddGuiElement()
{
    wxWindow* parent = GetWindowPtrForParent();
    // Tested before the element type, so a window that cannot store data gets a message even where
    // the next check would throw.
    if (!CanStoreData(*window)) {
        Tell(parent, kNotOnThisWindow, kAddField);
        return;
    }
    if (!canHaveGuiChildren)
        throw MyException("ConfigurableWindow::Element", "AddGuiElement", "Should not be called on this element type");
    const Configuration::FieldEntry_t field = FieldSelector::Select(
        parent, window->GetMainTableId(), MyArray<FieldType>(), MyArray<FieldSelector::AdditionalTableInfo_t>());
    if (!field.valid)
        return;
    // The kinds depend on whether the window is a search window, so the same field type can offer
    // different displays there.
    const auto kinds = window->GetRegisteredNormalEntriesForFieldType(field.type, window->GetIsForSearch());
    if (kinds.GetSize() == 0) {
        Tell(parent, kNotSupported, kAddField);
        return;
    }
    // With a single registered kind there is nothing to ask, and index 0 is used as it stands.
    int chosen = 0;
    if (kinds.GetSize() > 1) {
        chosen = Choose(parent, "Veuillez selectionner le type de champ affiche :", kAddField, LabelsOf(kinds));
        if (chosen < 0)
            return;
    }
    OnAddGuiElement(kinds.GetElement(static_cast<uint32_t>(chosen)).type, field);
}

// Builds one list from several sources and later maps the chosen row back to its source by
// position. The labels must be appended in the order the index tests below expect: registered
// specials first, then the extra rows.
void Element::AddGuiSpecialElement()
{
    wxWindow* parent = GetWindowPtrForParent();
    const TableId mainTable = window->GetMainTableId();
    const bool forSearch = window->GetIsForSearch();
    const auto specials = window->GetRegisteredSpecialEntriesForTable(mainTable);
    const uint32_t count = specials.GetSize();
    MyArray<MyString> labels = LabelsOf(specials);
    MyArray<SearchResultElement::Entry_t> results;
    if (!forSearch) {
        labels.AddElement(TranslatedString("Fenetre de recherche tabulee"));
    } else {
        // The registered result lists of the main table replace the two generic ones, which are
        // offered only when none is registered.
        results = SearchResultElement::GetRegisteredSearchResultElements(mainTable);
        for (uint32_t i = 0; i < results.GetSize(); ++i)
            labels.AddElement(results.GetElement(i).name);
        if (results.GetSize() == 0) {
            labels.AddElement(TranslatedString("Liste de resultats"));
            labels.AddElement(TranslatedString("Liste de resultats (fenetres)"));
        }
    }
    const int chosen = Choose(parent, "Veuillez selectionner le champ a ajouter :", "Ajout d'un champ special", labels);
    if (chosen < 0)
        return;
    const uint32_t index = static_cast<uint32_t>(chosen);
    // With 2 specials, rows 0 and 1 are specials and row 2 is the first extra one. In a search
    // window with 3 registered result lists, row 3 is results entry 3 - 2 = 1.
    if (index < count) {
        OnAddSpecialGuiElement(specials.GetElement(index).type);
    } else if (!forSearch) {
        OnAddSpecialGuiElement(SpecialGuiElement::TabbedSearchType);
    } else {
        // Without registered lists only two extra rows exist, so row count is the plain list and
        // the row after it is the one shown as windows.
        const TableLinkEntryType type = results.GetSize() > 0 ? results.GetElement(index - count).type
                                        : index == count      ? TableLinkElement::SearchResultType
                                                              : TableLinkElement::ThumbSearchResultType;
        // A result list follows no relation, hence the invalid path and relation identifiers.
        OnAddTableLinkElement(type, Configuration::INVALID_CONFIGURATION_PATH, Configuration::INVALID_RELATION_ID);
    }
}

void Element::AddSizerElement()
{
    // Being able to hold one of the two sorts of sizer is enough to go on; an element that can
    // hold neither is a caller's mistake and throws.
    if (!canHaveSizerChildrenWithWindow && !canHaveSizerChildrenWithSizer)
        throw MyException("ConfigurableWindow::Element", "AddSizerElement",
                          "Should not be called on this element type");
    wxWindow* parent = GetWindowPtrForParent();
    // Every kind is offered: the addition refuses one this sizer may not hold.
    const auto sizers = window->GetAllRegisteredSizerEntries();
    // Checked first so that the designer is not shown an empty list.
    if (sizers.GetSize() == 0) {
        Tell(parent, kNotSupported, kAddField);
        return;
    }
    const int chosen =
        Choose(parent, "Veuillez selectionner le gestionnaire de fenetre a utiliser :", kAddField, LabelsOf(sizers));
    if (chosen < 0)
        return;
    OnAddSizer(sizers.GetElement(static_cast<uint32_t>(chosen)).type);
}

// Collects a row for each usable pair of relation and path, lets the designer pick one, then lets
// a selector function decide the entry type. Nothing is added until that selector succeeds.
void Element::AddTableLinkElement()
{
    wxWindow* parent = GetWindowPtrForParent();
    if (!CanStoreData(*window) || window->GetIsForSearch()) {
        Tell(parent, kNotOnThisWindow, kAddField);
        return;
    }
    ConfigurableWindow& configurable = *window->GetConfigurableWindow();
    // Repeated tables are dropped, since each pass adds the full set of relations of its table and
    // a repeat would list them twice.
    const auto tables = Choosers::Distinct(TableRelation::GetLinkedTables(window->GetMainTableId()));
    std::vector<LinkChoice_t> choices;
    for (uint32_t t = 0; t < tables.GetSize(); ++t) {
        const TableId table = tables.GetElement(t).table;
        const MyArray<RelationPath> paths = configurable.GetPossibleRelationPaths(table);
        const MyArray<RelationId> from = TableRelation::GetAllFromDependencies(table);
        for (uint32_t r = 0; r < from.GetSize(); ++r) {
            const RelationId& relation = from.GetElement(r);
            // A one to zero-or-one relation leads to at most one linked row, so it gets its own
            // selector; other relations in this list are shown as to-many.
            const bool toZeroOrOne = TableRelation::GetDependencyType(relation) == TableRelation::OneToZeroOrOne;
            AddLinkChoices(choices, paths, TableRelation::GetDependencyFromName(relation),
                           toZeroOrOne ? kToZeroOrOne : kToMany, relation);
        }
        const MyArray<RelationId> to = TableRelation::GetAllToDependencies(table);
        for (uint32_t r = 0; r < to.GetSize(); ++r) {
            const RelationId& relation = to.GetElement(r);
            const RelationType type = TableRelation::GetDependencyType(relation);
            // This is the fallback for types not matched below, such as a many-to-many relation.
            LinkKind_t kind = kManyTo;
            if (type == TableRelation::ZeroOrOneToMany) {
                kind = kZeroOrOneTo;
            } else if (type == TableRelation::OneToMany || type == TableRelation::OneToZeroOrOne) {
                // A selector of the window already handles it.
                if (window->OneToManyFromSelectorIsHandled(relation))
                    continue;
                kind = kOneTo;
            }
            AddLinkChoices(choices, paths, TableRelation::GetDependencyToName(relation), kind, relation);
        }
    }
    if (choices.empty()) {
        Tell(parent, "Il n'y a aucune table liee a la table actuelle !", kAddLink);
        return;
    }
    MyArray<MyString> labels;
    for (const LinkChoice_t& choice : choices)
        labels.AddElement(choice.label);
    const int chosen = Choose(parent, "Veuillez selectionner la relation a ajouter :", kAddLink, labels);
    if (chosen < 0)
        return;
    // The labels were built from the choices in order, so the row number is also the index here.
    const LinkChoice_t& choice = choices[static_cast<size_t>(chosen)];
    // A plug-in's extension for the relation chooses instead of the entry's own selector.
    TableRelation::SelectorExtension_t select = choice.kind.select;
    TableRelation::SelectorExtension_t extension = nullptr;
    const bool extended = choice.kind.fromSide
                              ? TableRelation::CheckTableRelationExceptionForFromRelation(choice.relation, extension)
                              : TableRelation::CheckTableRelationExceptionForToRelation(choice.relation, extension);
    if (extended)
        select = extension;
    // Left unset until the selector fills it, so it is read only after select has returned true. A
    // false result ends the command without adding anything.
    TableLinkEntryType type;
    if (select != nullptr && select(parent, type))
        OnAddTableLinkElement(type, choice.path, choice.relation);
}

}  // namespace ConfigurableWindow
