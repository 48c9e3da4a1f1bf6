// The registry of element kinds: registrations, lookups and the lists designers and plug-ins
// read. The registry goes with the singletons, so every test starts from the built-in kinds
// and the test kinds.

#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/Sizer/BoxSizers.h"
#include "Utilities/MyException.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"

namespace elementtest {
namespace {

using Registry = CW::ConfigurableWindow;

// Registers kinds of its own under codes below the built-in ones and reads them back in two ways,
// by code through the instanciator lookups and through the lists offered per field type or table.
// The helpers Offered and GuiLabels drop the built-in kinds from those lists, so the expected
// values hold only what the fixture or the test put in. Two further tests leave the kinds aside:
// one reads window types and views back from saved rows, the other runs ReloadAll over the shared
// list of root windows, which it must leave empty.
const CW::SpecialEntryType kForAll = CW::SpecialEntryType::From(-201);
const CW::SpecialEntryType kForTwo = CW::SpecialEntryType::From(-202);
const CW::SpecialEntryType kNowhere = CW::SpecialEntryType::From(-203);

MyArray<CW::TableId> Tables(std::vector<int32_t> ids)
{
    MyArray<CW::TableId> tables;
    for (int32_t id : ids)
        tables.AddElement(CW::TableId::From(id));
    return tables;
}

// The lists below keep the tests' own kinds (codes from -101 down), in their order among the
// built-in ones, which ElementKindsTests pins.
bool OwnKind(int32_t code)
{
    return code <= -101;
}

std::vector<std::pair<std::string, int32_t>> Offered(const CW::TableId& table)
{
    std::vector<std::pair<std::string, int32_t>> offered;
    const auto entries = Registry::GetRegisteredSpecialEntriesForTable(table);
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        if (OwnKind(entries.GetElement(i).type.Val()))
            offered.emplace_back(entries.GetElement(i).label.GetCString(), entries.GetElement(i).type.Val());
    }
    return offered;
}

std::vector<std::string> GuiLabels(const CW::FieldType& type, bool forSearch)
{
    std::vector<std::string> labels;
    const auto entries = Registry::GetRegisteredNormalEntriesForFieldType(type, forSearch);
    for (uint32_t i = 0; i < entries.GetSize(); ++i) {
        if (OwnKind(entries.GetElement(i).type.Val()))
            labels.emplace_back(entries.GetElement(i).label.GetCString());
    }
    return labels;
}

MyArray<CW::FieldType> Types(std::vector<CW::FieldType> types)
{
    MyArray<CW::FieldType> array;
    for (const auto& type : types)
        array.AddElement(type);
    return array;
}

class ElementRegistry : public ElementTreeTest {};

TEST_F(ElementRegistry, SpecialKindsAreOfferedForTheirTablesThenForEveryTable)
{
    // A kind for every table ignores its list; one for no table can be built, offered nowhere.
    Registry::RegisterSpecialGuiHandler(kForAll, Tables({5}), MyString("All"), &TestSpecial::Instanciate, nullptr, true);
    // Table 5 stands twice in this list, and the kind is then offered twice for it: the registry
    // does not merge repeats.
    Registry::RegisterSpecialGuiHandler(kForTwo, Tables({5, 6, 5}), MyString("Two"), &TestSpecial::Instanciate,
                                        nullptr, false);
    Registry::RegisterSpecialGuiHandler(kNowhere, Tables({}), MyString("None"), &TestSpecial::Instanciate, nullptr,
                                        false);

    using Offers = std::vector<std::pair<std::string, int32_t>>;
    // The kind for every table was registered first but still comes last, since a table's own
    // kinds are listed before the general ones.
    EXPECT_EQ(Offered(CW::TableId::From(5)), (Offers{{"Two", -202}, {"Two", -202}, {"All", -201}}));
    EXPECT_EQ(Offered(CW::TableId::From(6)), (Offers{{"Two", -202}, {"All", -201}}));
    EXPECT_EQ(Offered(CW::TableId::From(7)), (Offers{{"All", -201}}));
    EXPECT_EQ(Registry::GetSpecialGuiInstanciator(kNowhere), &TestSpecial::Instanciate);
}

TEST_F(ElementRegistry, AKnownKindRaisesAndKeepsTheFirstRegistration)
{
    // Class, function and description joined by slashes. All four registrations must fail in the
    // same dictionary insert, whichever registry function was called.
    const std::string already = "MyDictionary/Insert/MyDictionary::Insert : element already exists";
    const auto message = [](const MyException& error) {
        return std::string(error.GetClassName().GetCString()) + "/" + error.GetFunctionName().GetCString() + "/" +
               error.GetDescription().GetCString();
    };
    const CW::FieldType field = TestFieldType();

    struct Case {
        const char* what;
        std::function<void()> again;
    };
    const std::vector<Case> cases{
        {"entry",
         [&] {
             // The entry asks to be offered for this field type and the special one for every
             // table, so a refused call that still touched the lists would show in the checks
             // after the loop.
             Registry::RegisterNormalGuiHandler(kTestEntry, Types({field}), Types({}), MyString("Again"), nullptr,
                                                nullptr);
         }},
        {"sizer",
         [] { Registry::RegisterSizerHandler(CW::SizerElement::BoxSizer, MyString("Again"), nullptr, nullptr); }},
        {"special",
         [] {
             Registry::RegisterSpecialGuiHandler(kTestSpecial, Tables({}), MyString("Again"), nullptr, nullptr, true);
         }},
        {"link", [] { Registry::RegisterTableLinkHandler(kTestLink, nullptr, nullptr); }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.what);
        // EXPECT_THROW would only check the type; the caught error is needed to compare its text.
        try {
            test.again();
            ADD_FAILURE() << "no error";
        } catch (const MyException& error) {  // each dictionary type has its own AlreadyExists
            EXPECT_EQ(message(error), already);
        }
    }

    // The refused call carried a null function, so an overwritten entry would answer null here.
    EXPECT_EQ(Registry::GetGuiInstanciator(kTestEntry), &TestEntry::Instanciate);
    EXPECT_TRUE(GuiLabels(field, false).empty());
    EXPECT_EQ(Registry::GetSizerInstanciator(CW::SizerElement::BoxSizer), &CW::BoxSizer::Instanciator);
    EXPECT_EQ(Registry::GetSpecialGuiInstanciator(kTestSpecial), &TestSpecial::Instanciate);
    EXPECT_EQ(Offered(CW::TableId::From(7)), (std::vector<std::pair<std::string, int32_t>>{}));
    EXPECT_EQ(Registry::GetTableLinkInstanciator(kTestLink), &TestLink::Instanciate);
}

TEST_F(ElementRegistry, LookupsOfUnregisteredKindsAndTheOrderOfTheLists)
{
    // An unknown sizer gets the box, whereas the other three instanciator lookups and the sizer's
    // generator answer null, which their callers must test for.
    EXPECT_EQ(Registry::GetSizerInstanciator(CW::SizerType::From(-999)), &CW::BoxSizer::Instanciator);
    EXPECT_EQ(Registry::GetGuiInstanciator(CW::NormalEntryType::From(-999)), nullptr);
    EXPECT_EQ(Registry::GetSpecialGuiInstanciator(CW::SpecialEntryType::From(-999)), nullptr);
    EXPECT_EQ(Registry::GetTableLinkInstanciator(CW::TableLinkEntryType::From(-999)), nullptr);
    EXPECT_EQ(Registry::GetSizerHtmlGenerator(CW::SizerType::From(-999)), nullptr);

    // The same field type with its save-history flag finds the kinds of the plain type.
    const CW::FieldType plain = TestFieldType();
    CW::FieldType history = plain;
    history.SetSaveHistory(true);
    // Without a real difference between the two raw values the loop below would ask the same
    // question twice and prove nothing.
    ASSERT_NE(history.RawVal(), plain.RawVal());
    // One kind is registered under the flagged type and one under the plain type. Both are found
    // from either, so the flag is ignored when registering as well as when looking up.
    Registry::RegisterNormalGuiHandler(CW::NormalEntryType::From(-211), Types({history}), Types({}), MyString("First"),
                                       nullptr, nullptr);
    Registry::RegisterNormalGuiHandler(CW::NormalEntryType::From(-212), Types({plain}), Types({plain}),
                                       MyString("Second"), nullptr, nullptr);
    for (const CW::FieldType& type : {plain, history}) {
        EXPECT_EQ(GuiLabels(type, false), (std::vector<std::string>{"First", "Second"}));
        EXPECT_EQ(GuiLabels(type, true), (std::vector<std::string>{"Second"}));
    }

    Registry::RegisterSizerHandler(CW::SizerType::From(-213), MyString("Newest"), nullptr, nullptr);
    const auto sizers = Registry::GetAllRegisteredSizerEntries();
    ASSERT_GE(sizers.GetSize(), 2u);
    EXPECT_STREQ(sizers.GetElement(0).label.GetCString(), "Newest");
    EXPECT_EQ(sizers.GetElement(0).type, CW::SizerType::From(-213));
}

TEST_F(ElementRegistry, WindowTypesAndTheirViewsForPlugIns)
{
    // Saved in the reverse of their display order: 901 comes first by id and by insertion, so 902
    // can only lead the result because its order is 1.
    for (const auto& [id, name, order] : {std::tuple{901, "Later", 2}, std::tuple{902, "Sooner", 1}}) {
        ConfigurableWindowWindowTypeAccess type;
        type.SetWindowId(CW::WindowId::From(id));
        type.SetName(MyString(name));
        type.SetIsForSearch(Bool(false));
        type.SetMainTableId(TestTable());
        type.SetDisplayOrder(Int32(order));
        type.Save(true);
    }
    const auto rows = ConfigurableWindowWindowTypeAccess::GetAll();
    const auto types = Registry::GetAllTypes();
    // The loop indexes rows with the size of types, so a difference in length has to stop the test
    // first.
    ASSERT_EQ(types.GetSize(), rows.GetSize());
    std::vector<std::pair<int32_t, std::string>> ours;
    for (uint32_t i = 0; i < types.GetSize(); ++i) {
        EXPECT_EQ(types.GetElement(i).id, rows.GetElement(i).WindowId);
        if (types.GetElement(i).id.Val() > 900)
            ours.emplace_back(types.GetElement(i).id.Val(), types.GetElement(i).name.GetCString());
    }
    EXPECT_EQ(ours, (std::vector<std::pair<int32_t, std::string>>{{902, "Sooner"}, {901, "Later"}}));

    // The fixture's view of type 9, one more, and one whose configuration cannot be read.
    const DbId second = NewWindowEntry();
    ConfigurableWindowWindowEntryAccess broken;
    broken.SetWindowId(CW::WindowId::From(9));
    // An empty buffer holds no readable configuration. The view must still be listed, with an
    // empty name, instead of making the whole list fail.
    broken.SetDisplayData(Buffer());
    broken.Save(true);
    std::vector<std::pair<DbId, std::string>> views;
    const auto entries = Registry::GetAllEntries(CW::WindowId::From(9));
    for (uint32_t i = 0; i < entries.GetSize(); ++i)
        views.emplace_back(entries.GetElement(i).id, entries.GetElement(i).name.GetCString());
    EXPECT_EQ(views, (std::vector<std::pair<DbId, std::string>>{
                         {entry, "view"}, {second, "view"}, {broken.GetConfigurableWindowWindowEntryID(), ""}}));
    EXPECT_EQ(Registry::GetAllEntries(CW::WindowId::From(903)).GetSize(), 0u);
    // A default entry carries the id of a row not yet saved, so it cannot be mistaken for a stored
    // view.
    EXPECT_EQ(Registry::WindowEntry_t().id, DbId(DbId::NEW_ID));
}

// A root window double: counts its reloads, closes another root window on its first one.
class RootWindow : public CW::ConfigurableWindow {
public:
    // Joins the shared list on construction. The class has no destructor of its own, so leaving
    // the list again is the work of the base destructor.
    RootWindow() { AddRootWindow(this); }
    void Reload() override
    {
        ++reloads;
        // The pointer is cleared after the delete, so a second reload does not delete the same
        // window again.
        if (closes != nullptr) {
            delete closes;
            closes = nullptr;
        }
    }
    int reloads = 0;
    RootWindow* closes = nullptr;
};

TEST_F(ElementRegistry, ReloadAllReachesTheRootWindowsThatExist)
{
    CW::ConfigurableWindow::ReloadAll();  // none yet
    auto* first = new RootWindow;
    auto* second = new RootWindow;
    auto* third = new RootWindow;
    delete second;  // taken off the list
    RootWindow::ReloadAll();
    EXPECT_EQ(first->reloads, 1);
    EXPECT_EQ(third->reloads, 1);

    // A reload closing a later window: the walk reads the count again and stops short of it.
    first->closes = third;
    RootWindow::ReloadAll();
    // Only the first window can be asked now: the third was deleted during the reload, and reading
    // its counter would be a use after free.
    EXPECT_EQ(first->reloads, 2);
    delete first;
    // The list is empty again, each of the three windows having been deleted once: the second
    // directly, the third by the first, the first just above. A leftover entry would make this
    // call reach a destroyed window.
    RootWindow::ReloadAll();
}

}  // namespace
}  // namespace elementtest
