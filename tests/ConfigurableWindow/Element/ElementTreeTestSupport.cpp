/*
 * Supplies test elements that are plain text controls noting what they are asked, together with
 * the handlers and configuration blobs needed to build them from stored rows. Once
 * RegisterTestKinds has run, a row with one of the test kinds reaches the matching Instanciate
 * function, which creates the element and loads its blob. The elements and the script function
 * Trace write to one shared list, calls, so their relative order can be checked. TestWindow keeps
 * its own list of additions. A test picks the answers of a TestEntry through the name it puts in
 * the blob.
 */
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"

#include <gtest/gtest.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Element/Sizer/BaseBoxSizer.h"
#include "ConfigurableWindow/src/Lua/Lua.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace elementtest {

void Record(const CW::Element& element, const char* operation)
{
    // An element named "top" asked for "ChangeEntry" adds "top:ChangeEntry".
    calls.push_back(std::string(element.GetName().GetCString()) + ":" + operation);
}

namespace {

// Scripts must pass a string or a number, the values lua_tostring converts.
int Trace(lua_State* state)
{
    const CW::Element* element = CW::LuaManager::GetManager(state).GetElement();
    calls.push_back(std::string(element != nullptr ? element->GetName().GetCString() : "?") + ":" +
                    lua_tostring(state, 1));
    // Tells Lua that the function returns no values.
    return 0;
}

class TraceModule : public CW::LuaManager::Module {
public:
    explicit TraceModule(CW::LuaManager& manager)
        : Module("Trace", manager, CW::LuaManager::NoResourceModuleId, nullptr)
    {
    }
    void Initialise(lua_State* state) override { Export(&Trace, "", "", "", state); }
};

}  // namespace

void RegisterTraceModule()
{
    // Hands over a factory and not a module, since a TraceModule needs the manager it belongs to
    // when it is constructed.
    CW::LuaManager::RegisterModule(
        [](CW::LuaManager& manager) -> CW::LuaManager::Module* { return new TraceModule(manager); });
}

bool Answer(const CW::Element& element)
{
    // The size test comes first so that an empty name answers false. The comparison is
    // case-sensitive: "top" gives true, "Top" and "first" give false.
    return element.GetName().Size() > 0 && element.GetName().GetCString()[0] == 't';
}

// --- the test kinds ---------------------------------------------------------------------------

TestEntry::TestEntry(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator, CW::SizerElement* parent,
                     const Row_t& row)
    : wxTextCtrl(parent->GetWindowPtrForChildren(), wxID_ANY),
      NormalGuiElement(window, configurator, parent, row, true),
      button(new wxButton(parent->GetWindowPtrForChildren(), wxID_ANY, "..."))
{
    // Loading waits for this constructor body because virtual calls made from a base constructor
    // would not reach the overrides of TestEntry. The button exists by now as well.
    LoadConfiguration(row.DisplayData);
}

// The button is not deleted here: it is a child of the parent's window, which destroys it.
TestEntry::~TestEntry() = default;

CW::NormalGuiElement* TestEntry::Instanciate(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator,
                                             CW::SizerElement* parent, const Row_t& row)
{
    // Not held by a smart pointer: as a wxWidgets control it belongs to its parent window.
    return new TestEntry(window, configurator, parent, row);
}

bool TestEntry::OnCheckSelectorChange()
{
    Record(*this, "OnCheckSelectorChange");
    return Answer(*this);
}

// Writes entry only when the answer is true: a name such as "top" yields 77, while "first" leaves
// the caller's value untouched.
bool TestEntry::GetTableEntry(const CW::TableId&, DbId& entry)
{
    Record(*this, "GetTableEntry");
    if (Answer(*this))
        entry = DbId(77);
    return Answer(*this);
}

bool TestEntry::CanSaveOneToManyFromSelector(bool)
{
    Record(*this, "CanSaveOneToManyFromSelector");
    return Answer(*this);
}

void TestEntry::OnEdit(const CW::ConfigurableWindow::EditData_t& data)
{
    int32_t value = 0;
    // The sender must have put an int32_t in the data; a 5 is then recorded as "OnEdit 5".
    data.data >> value;
    Record(*this, MyString("OnEdit %d", value).GetCString());
}

void TestEntry::OnSetParameter(uint32_t& index, const CW::ViewConfigurator::ParameterValue_t&)
{
    // Keeps the index as it arrives, so a test can see which one reached the element's own part;
    // the reference is left unchanged.
    lastOwnIndex = index;
}

TestSpecial::TestSpecial(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator, CW::SizerElement* parent,
                         const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row)
    : TextCtrlTestEntry(parent, "test special", window, configurator, parent, true, row.Id, row.SpecialEntryType,
                        CW::TableId::From(3))
{
    // Called here and not in TextCtrlTestEntry, where the overrides of this class would not yet
    // apply. The default name is already set at this point.
    LoadConfiguration(row.DisplayData);
}

// The separate type argument is ignored, because the row carries the type the constructor uses.
CW::SpecialGuiElement* TestSpecial::Instanciate(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator,
                                                CW::SizerElement* parent,
                                                const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                                CW::SpecialEntryType)
{
    return new TestSpecial(window, configurator, parent, row);
}

// What follows the default name is forwarded unchanged to TableLinkElement, so it must keep that
// constructor's order, which differs from the one TestSpecial uses.
TestLink::TestLink(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator, CW::SizerElement* parent,
                   const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row)
    : TextCtrlTestEntry(parent, "test link", window, configurator, parent, row.Id, row.FieldRelationPath,
                        row.FieldRelationId, CW::TableId::From(4), row.TableLinkEntryType)
{
    LoadConfiguration(row.DisplayData);
}

CW::TableLinkElement* TestLink::Instanciate(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator,
                                            CW::SizerElement* parent,
                                            const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                            CW::TableLinkEntryType)
{
    return new TestLink(window, configurator, parent, row);
}

// --- blobs ------------------------------------------------------------------------------------

Buffer Blob::Write() const
{
    return viewdef::WriteElementRecord(record);
}

Buffer Named(const std::string& name, uint32_t labelPosition)
{
    Blob blob;
    // The name goes through "%s" so that a percent sign in it is kept as text.
    blob.record.name = MyString("%s", name.c_str());
    blob.record.label_position = static_cast<CW::Element::LabelPosition_t>(labelPosition);
    return blob.Write();
}

Buffer BoxBlob(const char* name, int32_t orientation, std::vector<int32_t> rows, std::vector<int32_t> props)
{
    Blob blob;
    blob.record.name = MyString("%s", name);
    Buffer buffer = blob.Write();
    const Buffer box = viewdef::BoxRecord(orientation, rows, props);
    // The box record is appended after the common part; swapping the two would change the layout
    // of the blob.
    buffer.PushPod(box.GetSize(), box.GetDataPtr());
    return buffer;
}

void ExpectRefused(const std::function<void()>& act, const char* className, const char* function,
                   const char* description)
{
    try {
        act();
        // Reached only when act returns normally. An exception of another type is not caught here
        // and goes on to the test framework.
        ADD_FAILURE() << "accepted";
    } catch (const MyException& e) {
        // Expectations and not assertions, so one run reports each text that differs.
        EXPECT_STREQ(e.GetClassName().GetCString(), className);
        EXPECT_STREQ(e.GetFunctionName().GetCString(), function);
        EXPECT_STREQ(e.GetDescription().GetCString(), description);
    }
}

// --- the fixture ------------------------------------------------------------------------------

namespace {

// A test entry describes itself as its name.
void DescribeEntry(const CW::HtmlGeneratorGuiElementData_t& data, CW::HtmlGeneratorGeneratedData_t& generated)
{
    // The parsed configuration is stored in the result as well, and the name is read from there:
    // "first" gives {"entry":"first"} and <input name='first'/>.
    generated.elementConfiguration = CW::Element::ParseElementConfiguration(data.configuration);
    generated.json.Append("{\"entry\":\"%s\"}", generated.elementConfiguration.name.GetCString());
    generated.html.Append("<input name='%s'/>", generated.elementConfiguration.name.GetCString());
}

}  // namespace

void TestWindow::OnAddGuiElement(CW::NormalEntryType type, const CW::Configuration::FieldEntry_t& field)
{
    // Noted before the base class acts, so the command is on record even if the addition then
    // throws. The other additions keep the same order.
    added.push_back("gui " + std::to_string(type.Val()));
    SelectedEntryWindow::OnAddGuiElement(type, field);
}

void TestWindow::OnAddSizer(CW::SizerType type)
{
    added.push_back("sizer " + std::to_string(type.Val()));
    SelectedEntryWindow::OnAddSizer(type);
}

void TestWindow::OnAddSpecialGuiElement(CW::SpecialEntryType type)
{
    added.push_back("special " + std::to_string(type.Val()));
    SelectedEntryWindow::OnAddSpecialGuiElement(type);
}

void TestWindow::OnAddTableLinkElement(CW::TableLinkEntryType type, const CW::RelationPath& path,
                                       CW::RelationId relation)
{
    std::string steps;
    // The comma goes before every step but the first: relations 3 and 4 give "3,4", and an empty
    // path gives "[]" in the record.
    for (uint32_t i = 0; i < path.GetNbElements(); ++i)
        steps += (i == 0 ? "" : ",") + std::to_string(path.GetElement(i).relationId.Val());
    added.push_back("link " + std::to_string(type.Val()) + " [" + steps + "] " + std::to_string(relation.Val()));
    // With the flag set the command is only noted, and the tree stays as it was.
    if (!recordTableLinksOnly)
        SelectedEntryWindow::OnAddTableLinkElement(type, path, relation);
}

void RegisterTestKinds()
{
    // One kind is checked for all three, as they are registered together. This makes repeated
    // calls harmless, while a fresh registry is filled again.
    if (CW::ConfigurableWindow::GetGuiInstanciator(kTestEntry) != nullptr)
        return;
    CW::ConfigurableWindow::RegisterNormalGuiHandler(kTestEntry, MyArray<CW::FieldType>(), MyArray<CW::FieldType>(),
                                                     MyString("Test"), &TestEntry::Instanciate, &DescribeEntry);
    CW::ConfigurableWindow::RegisterSpecialGuiHandler(kTestSpecial, MyArray<CW::TableId>(), MyString("Special"),
                                                      &TestSpecial::Instanciate, nullptr, false);
    CW::ConfigurableWindow::RegisterTableLinkHandler(kTestLink, &TestLink::Instanciate, nullptr);
}

}  // namespace elementtest
