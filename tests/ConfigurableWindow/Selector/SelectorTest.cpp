// The registry of selector kinds, the default selector and chains of selections, on a
// "Tulvo.db3" made by the packaged script.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/window.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Selector/Selector.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"

namespace CW = ConfigurableWindow;
using CW::Selector;
using CW::SelectorType;
using CW::WindowId;
using Data = CW::SelectorSelection::Data_t;

namespace {

const WindowId kWindow = WindowId::From(9);
const SelectorType kTestKind = SelectorType::From(100);

// A plug-in kind: the default kind's blob, calls recorded, a field check answered as told.
class TestSelector : public Selector {
public:
    struct Calls {
        std::vector<wxWindow*> edits;
        std::vector<CW::ConfigurableWindow*> made;
        std::vector<wxWindow*> creations;
        bool checkAnswer = false;
    };
    static Calls& Recorded()
    {
        static Calls calls;
        return calls;
    }

    TestSelector(const DbId& id, const WindowId& windowId) : Selector(windowId), row(id) {}

    static Selector* Make(CW::ConfigurableWindow* window, const DbId& id, const WindowId& windowId)
    {
        Recorded().made.push_back(window);
        return new TestSelector(id, windowId);
    }
    static bool Create(wxWindow* parent, DbId& id, const WindowId&)
    {
        Recorded().creations.push_back(parent);
        id = DbId(77);
        return true;
    }
    static void Describe(const CW::HtmlGeneratorSelectorGeneratorData_t& data, CW::HtmlGeneratorGeneratedData_t& out)
    {
        out.json.Append("{\"type\":\"test\",\"window\":%d}", data.windowId.Val());
    }

    bool OnEdit(wxWindow* parent) override
    {
        Recorded().edits.push_back(parent);
        return true;
    }
    void OnSuppress() override {}
    bool OnCheckChangeTarget(CW::ConfigurableWindow&, const CW::RelationPath&, const CW::TableId&,
                             const CW::DbStorageType&, const CW::SubTableId&, const CW::SubTableIndex&) override
    {
        return Recorded().checkAnswer;
    }
    SelectorType GetSelectorType() const override { return kTestKind; }
    CW::SelectorSelection::Handler* CreateHandler(CW::ConfigurableWindow&) override
    {
        return new CW::SelectorSelection::Handler(CW::DefaultSelector::ExtractSelection(row.GetOnlineData()));
    }

private:
    ConfigurableWindowSelectorAccess row;
};

class SelectorTest : public FacadeTest {
protected:
    void SetUp() override
    {
        FacadeTest::SetUp();
        TestSelector::Recorded() = TestSelector::Calls();
    }

    static DbId StoreView(const WindowId& window = kWindow)
    {
        ConfigurableWindowWindowEntryAccess row;
        row.SetWindowId(window);
        row.Save(true);
        return row.GetConfigurableWindowWindowEntryID();
    }
    static DbId StoreSelector(const SelectorType& type = Selector::DEFAULT_SELECTOR_ID, const Buffer& blob = Buffer())
    {
        ConfigurableWindowSelectorAccess row;
        row.SetWindowId(kWindow);
        row.SetSelectorType(type);
        row.SetOnlineData(blob);
        row.Save(true);
        return row.GetConfigurableWindowSelectorID();
    }
    static void SetBlob(const DbId& selector, const Buffer& blob)
    {
        ConfigurableWindowSelectorAccess row(selector);
        row.SetOnlineData(blob);
        row.Save(true);
    }
    // The default kind's blob holding one selection of `kind` to `target`.
    static Buffer To(uint32_t kind, const DbId& target, uint32_t mode = Data::INHERITED_MODE,
                     const SelectorType& type = Selector::DEFAULT_SELECTOR_ID)
    {
        Data selection;
        selection.targetKind = kind;
        selection.targetId = target;
        selection.readOnlyMode = mode;
        selection.targetSelectorType = type;
        return CW::DefaultSelector::WrapSelection(selection.Serialise());
    }
    static std::unique_ptr<Selector> Make(const DbId& id, const SelectorType& type = Selector::DEFAULT_SELECTOR_ID)
    {
        return std::unique_ptr<Selector>(Selector::Instanciate(nullptr, type, id, kWindow));
    }
    bool Live(const DbId& selector)
    {
        return One("SELECT COUNT(*) FROM ConfigurableWindowSelector WHERE DbSyncLocallyDeleted = 0 AND entry_id = " +
                   std::to_string(selector.GetId())) == "1";
    }
    std::string Describe(const SelectorType& type, const DbId& id)
    {
        CW::HtmlGeneratorGlobalData_t global;
        CW::HtmlGeneratorGeneratedData_t generated(global);
        Selector::GenerateHtml(CW::HtmlGeneratorSelectorGeneratorData_t(kWindow, type, id), generated);
        return generated.json.GetCString();
    }
    static std::string Exported(const DbId& id) { return CW::HtmlGeneratorExportId(id).GetCString(); }
    std::string Log() { return ReadFileBytes(DataDir() / "exceptions.log"); }

    CW::ConfigurableWindow window;
};

TEST_F(SelectorTest, TheRegistryHoldsTheBuiltInKindsFirst)
{
    const std::vector<std::pair<int32_t, std::string>> builtIn = {
        {0, "Selecteur par defaut"},
        {-1, "Selecteur local"},
        {-2, "Selecteur global"},
        {-3, "Selecteur par date"},
        {-4, "Selecteur par table"},
        {-5, "Selecteur par booleen"},
        {-6, "Selecteur par parametre de configuration"},
        {-7, "Selecteur de peripherique"},
    };
    auto listed = [] {
        std::vector<std::pair<int32_t, std::string>> kinds;
        const auto available = Selector::GetAvailableSelectors();
        for (uint32_t i = 0; i < available.GetSize(); ++i)
            kinds.emplace_back(available.GetElement(i).type.Val(), available.GetElement(i).name.GetCString());
        return kinds;
    };
    EXPECT_EQ(listed(), builtIn);
    EXPECT_STREQ(Selector::GetSelectorTypeName(SelectorType::From(42)).GetCString(), "Defaut");
    EXPECT_STREQ(Selector::GetSelectorTypeName(Selector::CONFIG_PARAMETER_SELECTOR_ID).GetCString(),
                 "Selecteur par parametre de configuration");

    try {
        Selector::RegisterInstanciator(MyString("Autre"), Selector::BOOLEAN_SELECTOR_ID, &TestSelector::Make, nullptr,
                                       nullptr);
        ADD_FAILURE() << "registered twice";
    } catch (const MyException& error) {  // each dictionary type has its own AlreadyExists
        EXPECT_STREQ(error.GetFunctionName().GetCString(), "Insert");
        EXPECT_STREQ(error.GetDescription().GetCString(), "MyDictionary::Insert : element already exists");
    }
    Selector::RegisterInstanciator(MyString("Essai"), kTestKind, &TestSelector::Make, &TestSelector::Create,
                                   &TestSelector::Describe);
    auto withTest = builtIn;
    withTest.emplace_back(100, "Essai");
    EXPECT_EQ(listed(), withTest);
    EXPECT_STREQ(Selector::GetSelectorTypeName(Selector::BOOLEAN_SELECTOR_ID).GetCString(), "Selecteur par booleen");
}

TEST_F(SelectorTest, InstanciationFallsBackToTheDefaultKind)
{
    Selector::RegisterInstanciator(MyString("Essai"), kTestKind, &TestSelector::Make, nullptr, nullptr);
    const DbId stored = StoreSelector(kTestKind);
    const struct {
        const char* name;
        SelectorType type;
        DbId id;
        int32_t kind;
    } cases[] = {
        {"table kind, new id", Selector::TABLE_SELECTOR_ID, DbId(DbId::NEW_ID), 0},
        {"plug-in kind, invalid id", kTestKind, DbId(DbId::INVALID_ID), 0},
        {"unregistered kind, stored id", SelectorType::From(42), stored, 0},
        {"built-in kind without its class, stored id", Selector::DATE_SELECTOR_ID, stored, 0},
        {"plug-in kind, stored id", kTestKind, stored, 100},
    };
    for (const auto& c : cases) {
        const std::unique_ptr<Selector> selector(Selector::Instanciate(&window, c.type, c.id, kWindow));
        EXPECT_EQ(selector->GetSelectorType().Val(), c.kind) << c.name;
    }
    // The plug-in kind was handed the window.
    ASSERT_EQ(TestSelector::Recorded().made.size(), 1u);
    EXPECT_EQ(TestSelector::Recorded().made[0], &window);
}

TEST_F(SelectorTest, ADefaultSelectorSelectsItsStoredView)
{
    const DbId first = StoreView();
    const DbId second = StoreView();
    StoreView(WindowId::From(10));
    const struct {
        const char* name;
        Buffer blob;
        DbId view;
        bool inheritedReadOnly;
        bool readOnly;
    } cases[] = {
        // Without a target, the window type's first view, in the mode inherited.
        {"empty blob", Buffer(), first, true, true},
        {"another magic", Buffer(MyString("????????")), first, false, false},
        {"no target", To(Data::NO_TARGET, DbId(DbId::INVALID_ID), Data::READ_ONLY_MODE), first, true, true},
        {"view, read/write", To(Data::VIEW_TARGET, second, Data::READ_WRITE_MODE), second, true, false},
        {"view, read-only", To(Data::VIEW_TARGET, second, Data::READ_ONLY_MODE), second, false, true},
        // A view named by its local id alone is stored by its synchronised identity.
        {"view, inherited", To(Data::VIEW_TARGET, DbId(second.GetId(), 0)), second, false, false},
    };
    for (const auto& c : cases) {
        const auto selector = Make(StoreSelector(Selector::DEFAULT_SELECTOR_ID, c.blob));
        EXPECT_EQ(selector->GetReadOnlyStatus(c.inheritedReadOnly), c.inheritedReadOnly) << c.name;
        const DbId chosen = selector->SelectWindowEntry(window);
        EXPECT_TRUE(chosen.HasDbSyncFK()) << c.name;
        EXPECT_EQ(chosen.GetLocalId(), c.view.GetId()) << c.name;
        EXPECT_EQ(selector->GetReadOnlyStatus(c.inheritedReadOnly), c.readOnly) << c.name;
    }
    // A window type without views; a selector without a row.
    const std::unique_ptr<Selector> none(Selector::Instanciate(&window, Selector::DEFAULT_SELECTOR_ID,
                                                               DbId(DbId::NEW_ID), WindowId::From(11)));
    EXPECT_TRUE(none->SelectWindowEntry(window) == DbId::NEW_ID);
    EXPECT_FALSE(none->CheckChangeTarget(window, CW::RelationPath(), CW::TableId::From(1), CW::DbStorageType::From(1),
                                         CW::SubTableId::From(0), CW::SubTableIndex::From(0)));
}

TEST_F(SelectorTest, ChainedSelectorsLeadToTheirViewAndTheDeepestModeWins)
{
    Selector::RegisterInstanciator(MyString("Essai"), kTestKind, &TestSelector::Make, nullptr, nullptr);
    const DbId view = StoreView();
    const DbId other = StoreView();
    const DbId inner = StoreSelector(kTestKind, To(Data::VIEW_TARGET, other, Data::READ_ONLY_MODE));
    const DbId middle = StoreSelector(Selector::DEFAULT_SELECTOR_ID,
                                      To(Data::SELECTOR_TARGET, inner, Data::INHERITED_MODE, kTestKind));
    const DbId outer = StoreSelector(Selector::DEFAULT_SELECTOR_ID,
                                     To(Data::SELECTOR_TARGET, middle, Data::READ_WRITE_MODE));
    (void)view;
    const auto selector = Make(outer);
    // Before any selection only the kind itself answers.
    TestSelector::Recorded().checkAnswer = true;
    auto check = [&] {
        return selector->CheckChangeTarget(window, CW::RelationPath(), CW::TableId::From(1), CW::DbStorageType::From(1),
                                           CW::SubTableId::From(0), CW::SubTableIndex::From(0));
    };
    EXPECT_FALSE(check());
    EXPECT_EQ(selector->SelectWindowEntry(window).GetLocalId(), other.GetId());
    EXPECT_TRUE(selector->GetReadOnlyStatus(false));
    // The chained plug-in kind was made on the window, and answers for the chain.
    EXPECT_EQ(TestSelector::Recorded().made, std::vector<CW::ConfigurableWindow*>{&window});
    EXPECT_TRUE(check());
    TestSelector::Recorded().checkAnswer = false;
    EXPECT_FALSE(check());

    // The inner selection inherits: the outer mode holds.
    SetBlob(inner, To(Data::VIEW_TARGET, other));
    EXPECT_EQ(selector->SelectWindowEntry(window).GetLocalId(), other.GetId());
    EXPECT_FALSE(selector->GetReadOnlyStatus(true));
}

TEST_F(SelectorTest, AChainLeadingBackToOneOfItsSelectorsEndsAsTheEmptySelection)
{
    const DbId first = StoreView();
    const DbId other = StoreView();
    const DbId self = StoreSelector();
    SetBlob(self, To(Data::SELECTOR_TARGET, self, Data::READ_ONLY_MODE));
    const DbId a = StoreSelector();
    const DbId b = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, a, Data::READ_ONLY_MODE));
    SetBlob(a, To(Data::SELECTOR_TARGET, b, Data::READ_WRITE_MODE));
    (void)other;

    const auto loop = Make(self);
    EXPECT_EQ(loop->SelectWindowEntry(window).GetLocalId(), first.GetId());
    // Read-only from the outer selection; the looping one adds nothing.
    EXPECT_TRUE(loop->GetReadOnlyStatus(false));

    const auto two = Make(a);
    EXPECT_EQ(two->SelectWindowEntry(window).GetLocalId(), first.GetId());
    // a: read/write, then b: read-only, then a again: the empty selection, inherited.
    EXPECT_TRUE(two->GetReadOnlyStatus(false));
    // Selecting again is not refused: the walk was left.
    EXPECT_EQ(two->SelectWindowEntry(window).GetLocalId(), first.GetId());

    const std::string log = Log();
    EXPECT_NE(log.find("The selections of window 9 lead back to selector"), std::string::npos) << log;
    EXPECT_NE(log.find("the empty selection is used"), std::string::npos) << log;
}

TEST_F(SelectorTest, SuppressionFollowsTheChainAndIgnoresNewIds)
{
    const int before = std::stoi(One("SELECT COUNT(*) FROM ConfigurableWindowSelector"));
    Selector::Suppress(DbId(DbId::NEW_ID), kWindow);
    Selector::Suppress(DbId(DbId::INVALID_ID), kWindow);
    EXPECT_EQ(std::stoi(One("SELECT COUNT(*) FROM ConfigurableWindowSelector")), before);

    const DbId view = StoreView();
    const DbId inner = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::VIEW_TARGET, view));
    const DbId outer = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, inner));
    const DbId apart = StoreSelector();
    Selector::Suppress(outer, kWindow);
    EXPECT_FALSE(Live(outer));
    EXPECT_FALSE(Live(inner));
    EXPECT_TRUE(Live(apart));
    EXPECT_EQ(One("SELECT COUNT(*) FROM ConfigurableWindowWindowEntry WHERE DbSyncLocallyDeleted = 0 AND entry_id = " +
                  std::to_string(view.GetId())),
              "1");

    // A loop: each selector suppressed once.
    const DbId a = StoreSelector();
    const DbId b = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, a));
    SetBlob(a, To(Data::SELECTOR_TARGET, b));
    Selector::Suppress(a, kWindow);
    EXPECT_FALSE(Live(a));
    EXPECT_FALSE(Live(b));
    EXPECT_NE(Log().find("not suppressed twice"), std::string::npos);
}

TEST_F(SelectorTest, EditingAndCreating)
{
    Selector::RegisterInstanciator(MyString("Essai"), kTestKind, &TestSelector::Make, &TestSelector::Create, nullptr);
    wxWindow* parent = &window;

    // A new id first stores a default row of the window, then edits it (the default kind has no
    // editor here).
    DbId edited;
    Selector::Edit(parent, DbId(DbId::NEW_ID), kWindow, true, edited);
    ASSERT_TRUE(edited.HasNormal());
    EXPECT_TRUE(Live(edited));
    EXPECT_EQ(ConfigurableWindowSelectorAccess::GetWindowId(edited), kWindow);
    EXPECT_EQ(ConfigurableWindowSelectorAccess::GetSelectorType(edited), Selector::DEFAULT_SELECTOR_ID);
    EXPECT_TRUE(TestSelector::Recorded().edits.empty());

    // A stored row is edited by the kind its row names, without a window.
    const DbId stored = StoreSelector(kTestKind);
    Selector::Edit(parent, stored, kWindow, false, edited);
    EXPECT_EQ(edited.GetId(), stored.GetId());
    EXPECT_EQ(TestSelector::Recorded().edits, std::vector<wxWindow*>{parent});
    EXPECT_EQ(TestSelector::Recorded().made, std::vector<CW::ConfigurableWindow*>{nullptr});

    DbId created;
    EXPECT_TRUE(Selector::CreateNew(parent, kTestKind, kWindow, created));
    EXPECT_EQ(created.GetId(), 77);
    EXPECT_EQ(TestSelector::Recorded().creations, std::vector<wxWindow*>{parent});
    // Kinds without a creation function here, the default one included.
    for (const SelectorType& type : {Selector::DEFAULT_SELECTOR_ID, Selector::DATE_SELECTOR_ID, SelectorType::From(42)}) {
        created = DbId(5);
        EXPECT_FALSE(Selector::CreateNew(parent, type, kWindow, created)) << type.Val();
        EXPECT_TRUE(created == DbId::INVALID_ID) << type.Val();
    }
}

TEST_F(SelectorTest, DescriptionsOfSelectors)
{
    Selector::RegisterInstanciator(MyString("Essai"), kTestKind, &TestSelector::Make, nullptr, &TestSelector::Describe);
    const DbId view = StoreView();
    const DbId toView = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::VIEW_TARGET, view));
    const DbId toTest = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, DbId(StoreSelector(kTestKind)),
                                                                     Data::INHERITED_MODE, kTestKind));
    const DbId toDefault = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, toView));
    const DbId toNothing = StoreSelector();
    const DbId a = StoreSelector();
    const DbId b = StoreSelector(Selector::DEFAULT_SELECTOR_ID, To(Data::SELECTOR_TARGET, a));
    SetBlob(a, To(Data::SELECTOR_TARGET, b));
    const std::string viewJson = "{\"type\":\"window\",\"target\":\"" + Exported(view) + "\"}";
    EXPECT_EQ(Exported(view), "7,42," + std::to_string(view.GetId()));

    const struct {
        const char* name;
        SelectorType type;
        DbId id;
        std::string json;
    } cases[] = {
        {"a kind without a generator", Selector::DATE_SELECTOR_ID, toView, "{\"type\":\"unknown--3\"}"},
        {"an unregistered kind", SelectorType::From(42), toView, "{\"type\":\"unknown-42\"}"},
        {"a default selector without a row", Selector::DEFAULT_SELECTOR_ID, DbId(DbId::NEW_ID), "null"},
        {"a view", Selector::DEFAULT_SELECTOR_ID, toView, viewJson},
        {"a plug-in kind", Selector::DEFAULT_SELECTOR_ID, toTest, "{\"type\":\"test\",\"window\":9}"},
        {"a chained default selector", Selector::DEFAULT_SELECTOR_ID, toDefault, viewJson},
        {"no target", Selector::DEFAULT_SELECTOR_ID, toNothing, "null"},
        {"a loop", Selector::DEFAULT_SELECTOR_ID, a, "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(c.type, c.id), c.json) << c.name;
    EXPECT_NE(Log().find("described as null"), std::string::npos);
}

}  // namespace
