// The designer's four add commands on a window definition: the choices offered, what is
// handed to the additions, and the refusals. Tables, fields and relations are written
// through the configuration model on the local cache; the dialogs are answered through
// wxTEST_DIALOG.

#include <string>
#include <vector>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Element/SearchResultElement.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"

namespace elementtest {
namespace {

using dialoganswers::Answer;
using dialoganswers::Choose;
using Strings = std::vector<std::string>;
using CW::TableRelation;

std::string T(const char* text)
{
    return KYL_GET_TRANSLATION(text);
}

// The window holding the view: it stores data unless set otherwise, and reaches a table by
// the paths the linked-tables walk gives from its main table.
class AddingWindow : public CW::ConfigurableWindow {
public:
    bool CanStoreData() const override { return canStore; }
    MyArray<CW::RelationPath> GetPossibleRelationPaths(CW::TableId table) override
    {
        MyArray<CW::RelationPath> paths;
        const auto linked = TableRelation::GetLinkedTables(mainTable);
        for (uint32_t i = 0; i < linked.GetSize(); ++i) {
            if (linked.GetElement(i).table == table)
                paths.AddElement(linked.GetElement(i).path);
        }
        return paths;
    }
    bool canStore = true;
    CW::TableId mainTable;
};

// Test kinds of field entry beside the built-in ones.
const CW::NormalEntryType kIntegerEntry = CW::NormalEntryType::From(-121);
const CW::NormalEntryType kDateTimeEntry = CW::NormalEntryType::From(-122);
const CW::SpecialEntryType kMainTableSpecial = CW::SpecialEntryType::From(-123);

// Main table 10 "Consultations" with an integer and a date-time field. Its parents: 11
// "Patients" (relation 1) and 12 "Medecins" (relation 5), which is also the parent of the
// patients (relation 3): "Medecins" is reached by two paths. Its children: 13 "Ordonnances"
// (1 -> *, relation 6) and 14 "Facture" (1 -> 0..1, relation 7). Also 15 "Service" (0..1 -> *,
// relation 8) and 16 "Actes" (* -> *, relation 9) end at it.
class ElementAdditions : public ElementTreeTest {
protected:
    void SetUp() override
    {
        ElementTreeTest::SetUp();
        using ConfiguredTableTypes::Field;
        const ConfiguredTableTypes::Layout layout{{0, 1}, {}, {}, {}};
        ConfiguredTableTypes::Store(10, "Consultations", layout,
                                    {Field{CW::Configuration::TextStorageType, 0, 0, "Age", CW::Configuration::IntegerFieldType},
                                     Field{CW::Configuration::TextStorageType, 0, 1, "Horodatage",
                                           CW::Configuration::DateTimeFieltType}});
        for (const auto& [id, name] : std::vector<std::pair<int32_t, const char*>>{
                 {11, "Patients"}, {12, "Medecins"}, {13, "Ordonnances"}, {14, "Facture"}, {15, "Service"}, {16, "Actes"}})
            ConfiguredTableTypes::Store(id, name, layout, {});

        MyArray<CW::FieldType> integer;
        integer.AddElement(CW::Configuration::IntegerFieldType);
        MyArray<CW::FieldType> dateTime;
        dateTime.AddElement(CW::Configuration::DateTimeFieltType);
        CW::ConfigurableWindow::RegisterNormalGuiHandler(kIntegerEntry, integer, MyArray<CW::FieldType>(),
                                                         MyString("Test entier"), &TestEntry::Instanciate, nullptr);
        CW::ConfigurableWindow::RegisterNormalGuiHandler(kDateTimeEntry, MyArray<CW::FieldType>(), dateTime,
                                                         MyString("Test horodatage"), &TestEntry::Instanciate, nullptr);
        MyArray<CW::TableId> main;
        main.AddElement(kMain);
        CW::ConfigurableWindow::RegisterSpecialGuiHandler(kMainTableSpecial, main, MyString("Special consultations"),
                                                          &TestSpecial::Instanciate, nullptr, false);
    }

    CW::ConfigurableWindow* NewConfigurableWindow() override
    {
        holder = new AddingWindow();
        holder->mainTable = kMain;
        return holder;
    }

    TestWindow& OpenOnMain(bool design = false, bool forSearch = false)
    {
        TestWindow& opened = Open(design, forSearch);
        opened.mainTable = kMain;
        return opened;
    }

    // The relations of the fixture, in their numbering.
    void Relate()
    {
        const auto relate = [](const CW::RelationType& type, int32_t from, int32_t to, const char* fromName,
                               const char* toName) {
            return TableRelation::AddDependency(TableRelation::Dependency_t{MyString("%s", fromName), MyString("%s", toName),
                                                                          CW::RelationId::Zero(), DbId(DbId::NEW_ID),
                                                                          type, CW::TableId::From(from),
                                                                          CW::TableId::From(to)});
        };
        relations = {
            relate(TableRelation::OneToMany, 11, 10, "Consultations du patient", "Patient"),
            relate(TableRelation::OneToMany, 12, 11, "Patients du medecin", "Medecin traitant"),
            relate(TableRelation::OneToMany, 12, 10, "Consultations du medecin", "Medecin"),
            relate(TableRelation::OneToMany, 10, 13, "Ordonnances", "Consultation"),
            relate(TableRelation::OneToZeroOrOne, 10, 14, "Facture", "Consultation facturee"),
            relate(TableRelation::ZeroOrOneToMany, 15, 10, "Consultations du service", "Service"),
            relate(TableRelation::ManyToMany, 16, 10, "Consultations de l'acte", "Actes"),
        };
    }

    // "<relation number>" as the records print it.
    std::string R(size_t index) const { return std::to_string(relations.at(index).Val()); }

    static inline const CW::TableId kMain = CW::TableId::From(10);
    AddingWindow* holder = nullptr;
    std::vector<CW::RelationId> relations;
};

// ---- fields ----------------------------------------------------------------------------------

TEST_F(ElementAdditions, AFieldIsAddedWithTheKindChosenOrTheOnlyOne)
{
    TestWindow& view = OpenOnMain(false, true);
    // In a search window the date-time field has one kind: added without a choice.
    {
        Strings tables;
        wxTEST_DIALOG(view.AddGuiElement(), Choose(0, &tables), Choose(1));
        EXPECT_EQ(tables.front(), "Consultations");
    }
    EXPECT_EQ(view.added, Strings{"gui -122"});
    ASSERT_EQ(view.GetNbChildren(), 1u);
    auto* entry = dynamic_cast<CW::NormalGuiElement*>(view.GetChild(0));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetHandledGUIEntryTypeID(), kDateTimeEntry);
    EXPECT_EQ(entry->GetField().tableId, kMain);
    EXPECT_EQ(entry->GetField().subTableIndex, CW::SubTableIndex::From(1));
}

TEST_F(ElementAdditions, AFieldWithSeveralKindsIsAddedAsChosenOrNotAtAll)
{
    TestWindow& view = OpenOnMain();
    Strings kinds;
    std::string caption;
    wxTEST_DIALOG(view.AddGuiElement(), Choose(0), Choose(0), Choose(2, &kinds, &caption));
    EXPECT_EQ(kinds, (Strings{"Nombre entier (spin ctrl)", "Nombre entier (text ctrl)", "Test entier"}));
    EXPECT_EQ(caption, T("Ajout d'un champ"));
    EXPECT_EQ(view.added, Strings{"gui -121"});
    EXPECT_EQ(view.GetNbChildren(), 1u);

    // A built-in kind whose entry class is not there yet adds nothing, and says nothing.
    wxTEST_DIALOG(view.AddGuiElement(), Choose(0), Choose(0), Choose(1));
    EXPECT_EQ(view.added, (Strings{"gui -121", "gui -13"}));
    EXPECT_EQ(view.GetNbChildren(), 1u);

    // Cancelled at each step: nothing is handed on.
    wxTEST_DIALOG(view.AddGuiElement(), Choose(0), Choose(0), Choose(-1));
    wxTEST_DIALOG(view.AddGuiElement(), Choose(0), Choose(-1));
    wxTEST_DIALOG(view.AddGuiElement(), Choose(-1));
    EXPECT_EQ(view.added.size(), 2u);
    EXPECT_EQ(view.GetNbChildren(), 1u);
}

TEST_F(ElementAdditions, AFieldIsRefusedWhereItCannotBeShownOrStored)
{
    TestWindow& view = OpenOnMain();
    Strings messages;
    // No kind for a date-time field in an ordinary window.
    wxTEST_DIALOG(view.AddGuiElement(), Choose(0), Choose(1), Answer(wxID_OK, &messages));
    holder->canStore = false;
    wxTEST_DIALOG(view.AddGuiElement(), Answer(wxID_OK, &messages));
    EXPECT_EQ(messages, (Strings{T("Ce type de champ n'est pas encore supporte par la version de votre logiciel !"),
                                 T("Vous ne pouvez pas ajouter ce type de champ sur cette fenetre !")}));
    EXPECT_TRUE(view.added.empty());

    holder->canStore = true;
    view.Allow(false, true, true);
    try {
        view.AddGuiElement();
        ADD_FAILURE() << "no error";
    } catch (const MyException& error) {
        EXPECT_STREQ(error.GetClassName().GetCString(), "ConfigurableWindow::Element");
        EXPECT_STREQ(error.GetFunctionName().GetCString(), "AddGuiElement");
        EXPECT_STREQ(error.GetDescription().GetCString(), "Should not be called on this element type");
    }
}

// ---- special elements --------------------------------------------------------------------------

// The special kinds every table gets, as labels.
Strings ForEveryTable()
{
    return {T("Conteneur de fenetre"),   T("Bouton d'action texte"),          T("Bouton d'action bitmap"),
            T("Fenetre HTML"),           T("Selecteur de date (calendrier)"), T("Selecteur de copieur de champ de table")};
}

TEST_F(ElementAdditions, SpecialElementsEndWithTheTabbedSearchOutsideSearchWindows)
{
    TestWindow& view = OpenOnMain();
    Strings offered;
    std::string caption;
    wxTEST_DIALOG(view.AddGuiSpecialElement(), Choose(7, &offered, &caption));
    Strings expected{"Special consultations"};
    for (const std::string& label : ForEveryTable())
        expected.push_back(label);
    expected.push_back(T("Fenetre de recherche tabulee"));
    EXPECT_EQ(offered, expected);
    EXPECT_EQ(caption, T("Ajout d'un champ special"));
    wxTEST_DIALOG(view.AddGuiSpecialElement(), Choose(0));
    wxTEST_DIALOG(view.AddGuiSpecialElement(), Choose(-1));
    EXPECT_EQ(view.added, (Strings{"special -1", "special -123"}));
    // Both are built: the test kind and the tabbed search.
    ASSERT_EQ(view.GetNbChildren(), 2u);
    for (uint32_t i = 0; i < view.GetNbChildren(); ++i)
        EXPECT_EQ(view.GetChild(i)->GetType(), CW::Element::SPECIAL_GUI_ELEMENT);
}

TEST_F(ElementAdditions, SearchWindowsOfferTheResultListsOrThoseRegisteredForTheTable)
{
    TestWindow& view = OpenOnMain(false, true);
    const std::string invalid = " [2147483647] 2147483647";
    Strings offered;
    // N = 7 special kinds, then the two built-in result lists.
    wxTEST_DIALOG(view.AddGuiSpecialElement(), Choose(6, &offered));
    wxTEST_DIALOG(view.AddGuiSpecialElement(), Choose(7));
    wxTEST_DIALOG(view.AddGuiSpecialElement(), Choose(8));
    ASSERT_EQ(offered.size(), 9u);
    EXPECT_EQ(offered[7], T("Liste de resultats"));
    EXPECT_EQ(offered[8], T("Liste de resultats (fenetres)"));
    EXPECT_EQ(view.added, (Strings{"special -7", "link -3" + invalid, "link -9" + invalid}));

    // Registered kinds of this table replace them, shown as registered.
    CW::SearchResultElement::RegisterSearchResultElement(MyString("Agenda"), kMain, CW::TableLinkEntryType::From(-131));
    CW::SearchResultElement::RegisterSearchResultElement(MyString("Ailleurs"), CW::TableId::From(11),
                                                         CW::TableLinkEntryType::From(-132));
    CW::SearchResultElement::RegisterSearchResultElement(MyString("Planning"), kMain, CW::TableLinkEntryType::From(-133));
    offered.clear();
    wxTEST_DIALOG(view.AddGuiSpecialElement(), Choose(8, &offered));
    ASSERT_EQ(offered.size(), 9u);
    EXPECT_EQ((Strings{offered[7], offered[8]}), (Strings{"Agenda", "Planning"}));
    EXPECT_EQ(view.added.back(), "link -133" + invalid);
}

// ---- sizers ------------------------------------------------------------------------------------

TEST_F(ElementAdditions, EverySizerKindIsOfferedAndARefusedOneLeavesEverythingAsItWas)
{
    TestWindow& view = OpenOnMain(true);
    Strings offered;
    wxTEST_DIALOG(view.AddSizerElement(), Choose(4, &offered));
    EXPECT_EQ(offered, (Strings{"Box in window", "Flex-Grid", "Grid-Bag", "Wrap", "Box", T("Encadre"), "Espaceur",
                                "Onglets"}));
    EXPECT_EQ(view.added, Strings{"sizer -5"});
    ASSERT_EQ(view.GetNbChildren(), 1u);
    EXPECT_EQ(view.GetChild(0)->GetType(), CW::Element::SIZER_ELEMENT);

    // A box has no window of its own: refused by a sizer that holds no such sizer.
    view.Allow(true, true, false);
    const unsigned nodes = tree->GetCount();
    Strings messages;
    wxTEST_DIALOG(view.AddSizerElement(), Choose(4), Answer(wxID_OK, &messages));
    EXPECT_EQ(messages, Strings{T("Ce type d'element ne peut pas etre ajoute !")});
    EXPECT_EQ(view.GetNbChildren(), 1u);
    EXPECT_EQ(tree->GetCount(), nodes);

    wxTEST_DIALOG(view.AddSizerElement(), Choose(-1));
    EXPECT_EQ(view.added.size(), 2u);
    EXPECT_EQ(tree->GetCount(), nodes);

    view.Allow(true, false, false);
    EXPECT_THROW(view.AddSizerElement(), MyException);
}

// ---- links to tables ---------------------------------------------------------------------------

// Consultations' own relations by name (from it, then to it), then those of its parents, by
// path: Patients by relation 1, Medecins by relations 1 and 3, and by relation 3 alone.
Strings AllLinks()
{
    return {"Ordonnances",
            "Facture",
            "Patient",
            "Medecin",
            "Service",
            "Actes",
            "Patient : Consultations du patient",
            "Patient : Medecin traitant",
            "Patient -> Medecin traitant : Patients du medecin",
            "Medecin : Patients du medecin",
            "Patient -> Medecin traitant : Consultations du medecin",
            "Medecin : Consultations du medecin"};
}

TEST_F(ElementAdditions, RelationsAreOfferedPerTablePathAndSideAndAddedAsTheirKind)
{
    Relate();
    TestWindow& view = OpenOnMain();
    view.recordTableLinksOnly = true;  // what is offered and handed on, not the entries built
    Strings offered;
    std::string caption;
    wxTEST_DIALOG(view.AddTableLinkElement(), Choose(4, &offered, &caption));
    EXPECT_EQ(offered, AllLinks());
    EXPECT_EQ(caption, T("Ajout d'un lien vers une table"));

    // The relation chosen, then the form where its entry has two; what the addition gets.
    struct Case {
        int choice;
        int form;  // -2: no form asked
        Strings forms;
        std::string added;
    };
    const std::string normal = T("Normale"), tabbed = T("Avec onglets");
    const std::vector<Case> cases{
        {4, -2, {}, "link -7 [] " + R(5)},                        // 0..1 -> * ending here
        {1, -2, {}, "link -10 [] " + R(4)},                       // 1 -> 0..1 starting here
        {0, 1, {normal, tabbed}, "link -2 [] " + R(3)},           // to many
        {2, 1, {T("Bouton de selection"), T("Liste a choix")}, "link -8 [] " + R(0)},  // one to
        {5, 0, {normal, tabbed}, "link -5 [] " + R(6)},           // many to
        {6, 0, {normal, tabbed}, "link -1 [" + R(0) + "] " + R(0)},
        {8, 1, {normal, tabbed}, "link -2 [" + R(0) + "," + R(1) + "] " + R(1)},
        {11, 0, {normal, tabbed}, "link -1 [" + R(2) + "] " + R(2)},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.choice);
        view.added.clear();
        Strings forms;
        if (test.form == -2) {
            wxTEST_DIALOG(view.AddTableLinkElement(), Choose(test.choice));
        } else {
            wxTEST_DIALOG(view.AddTableLinkElement(), Choose(test.choice), Choose(test.form, &forms));
        }
        EXPECT_EQ(forms, test.forms);
        EXPECT_EQ(view.added, Strings{test.added});
        // An entry built for its relation (the one-partner kinds) would take that relation out
        // of the next offers: each case starts from the empty window.
        while (view.GetNbChildren() > 0)
            view.RemoveChild(view.GetChild(0), true);
    }

    // Cancelled at the relation or at the form: nothing is handed on.
    view.added.clear();
    wxTEST_DIALOG(view.AddTableLinkElement(), Choose(-1));
    wxTEST_DIALOG(view.AddTableLinkElement(), Choose(0), Choose(-1));
    wxTEST_DIALOG(view.AddTableLinkElement(), Choose(2), Choose(-1));
    EXPECT_TRUE(view.added.empty());
    EXPECT_EQ(view.GetNbChildren(), 0u);
}

TEST_F(ElementAdditions, ARelationHandledByASelectorIsNotOfferedFromItsEnd)
{
    Relate();
    TestWindow& view = OpenOnMain();
    view.handledBySelector = relations[0];
    Strings offered;
    wxTEST_DIALOG(view.AddTableLinkElement(), Choose(-1, &offered));
    Strings expected = AllLinks();
    expected.erase(expected.begin() + 2);  // "Patient", from Consultations' side
    EXPECT_EQ(offered, expected);
}

bool PickTestLink(wxWindow*, CW::TableLinkEntryType& type)
{
    type = kTestLink;
    return true;
}

bool Decline(wxWindow*, CW::TableLinkEntryType&)
{
    return false;
}

TEST_F(ElementAdditions, APlugInsExtensionChoosesTheEntryOfItsRelations)
{
    Relate();
    TableRelation::AddTableRelationSelectorExtensionForFromTableForFromRelation(kMain, TableRelation::OneToMany,
                                                                                &PickTestLink, false);
    TableRelation::AddTableRelationSelectorExtensionForToTableForToRelation(kMain, TableRelation::ManyToMany, &Decline,
                                                                            false);
    TestWindow& view = OpenOnMain();
    wxTEST_DIALOG(view.AddTableLinkElement(), Choose(0));  // "Ordonnances": no form asked
    EXPECT_EQ(view.added, Strings{"link -103 [] " + R(3)});
    ASSERT_EQ(view.GetNbChildren(), 1u);
    EXPECT_EQ(view.GetChild(0)->GetType(), CW::Element::TABLE_LINK_ELEMENT);

    wxTEST_DIALOG(view.AddTableLinkElement(), Choose(5));  // "Actes": the extension declines
    EXPECT_EQ(view.added.size(), 1u);
    EXPECT_EQ(view.GetNbChildren(), 1u);
}

TEST_F(ElementAdditions, LinksAreRefusedWhereTheyCannotBeStoredOrThereIsNone)
{
    Strings messages;
    TestWindow& view = OpenOnMain();
    wxTEST_DIALOG(view.AddTableLinkElement(), Answer(wxID_OK, &messages));  // no relation yet
    holder->canStore = false;
    wxTEST_DIALOG(view.AddTableLinkElement(), Answer(wxID_OK, &messages));
    EXPECT_EQ(messages, (Strings{T("Il n'y a aucune table liee a la table actuelle !"),
                                 T("Vous ne pouvez pas ajouter ce type de champ sur cette fenetre !")}));
    EXPECT_TRUE(view.added.empty());
}

TEST_F(ElementAdditions, SearchWindowsTakeNoLinks)
{
    Relate();
    TestWindow& view = OpenOnMain(false, true);
    Strings messages;
    wxTEST_DIALOG(view.AddTableLinkElement(), Answer(wxID_OK, &messages));
    EXPECT_EQ(messages, Strings{T("Vous ne pouvez pas ajouter ce type de champ sur cette fenetre !")});
    EXPECT_TRUE(view.added.empty());
}

}  // namespace
}  // namespace elementtest
