// The notebook: its stored record, pages added, removed and moved with their tab texts as the
// toolkit notebook shows them, the tab-change script, the order of its pages' windows, its
// parameters and its JSON description.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Element/Sizer/NormalSizer.h"
#include "ConfigurableWindow/src/Element/Sizer/Notebook.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace {

using namespace elementtest;
using CW::Notebook;

// The common part named `name`, then a notebook record: version, tab count, the names array
// (with its version word) and, in the current form, the script.
Buffer NotebookBlob(const char* name, uint32_t version, uint32_t nbTabs, const std::vector<std::string>& names,
                    const char* script = "", uint32_t namesVersion = 1)
{
    Buffer buffer = Named(name);
    buffer << version << nbTabs << namesVersion << static_cast<uint32_t>(names.size());
    for (const std::string& text : names)
        MyString("%s", text.c_str()).Serialise(buffer);
    if (version == Notebook::CONFIGURATION_VERSION)
        MyString("%s", script).Serialise(buffer);
    return buffer;
}

// "a|b|c" of the names.
std::string Joined(const MyArray<MyString>& names)
{
    std::string text;
    for (uint32_t i = 0; i < names.GetSize(); ++i)
        text += (i > 0 ? "|" : "") + std::string(names.GetElement(i).GetCString());
    return text;
}

std::string TabTexts(const wxNotebook& notebook)
{
    std::string text;
    for (size_t i = 0; i < notebook.GetPageCount(); ++i)
        text += (i > 0 ? "|" : "") + notebook.GetPageText(i).ToStdString();
    return text;
}

// The notebook record of a saved blob: its version word and what it reads as.
std::pair<uint32_t, Notebook::Configuration_t> Stored(const Buffer& blob)
{
    CW::Element::ParseElementConfiguration(blob);
    const uint32_t at = blob.GetSeekPosition();
    uint32_t version = 0;
    blob >> version;
    blob.SetSeekPosition(at);
    return {version, Notebook::GetConfiguration(blob)};
}

class Notebooks : public ElementTreeTest {
protected:
    // A notebook at the window's top level with one normal-sizer page a name, each holding one
    // entry "e<i>".
    DbId AddNotebook(const Buffer& record, const std::vector<std::string>& pages, int32_t order = 0)
    {
        const DbId notebook = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::NotebookSizer, order, record);
        for (size_t i = 0; i < pages.size(); ++i) {
            const DbId page = AddSizer(notebook, CW::SizerElement::NormalSizer, static_cast<int32_t>(i),
                                       Named(pages[i]));
            AddEntry(page, 0, Named("e" + std::to_string(i + 1)));
        }
        return notebook;
    }
    Notebook& NotebookAt(uint32_t index) { return dynamic_cast<Notebook&>(*window->GetChild(index)); }
    Notebook::Configuration_t Saved(Notebook& notebook)
    {
        const DbId row = notebook.SaveConfigToDb(DbId(DbId::NEW_ID), DbId(DbId::NEW_ID), entry, 0);
        const auto [version, record] = Stored(ConfigurableWindowGUISizerAccess::GetDisplayData(row));
        EXPECT_EQ(version, Notebook::CONFIGURATION_VERSION);
        return record;
    }
};

TEST_F(Notebooks, StoredRecordsReadAsTheirFormSaysOrAsTheDefaults)
{
    const Buffer current = NotebookBlob("n", 712381, 2, {"Un", "Deux"}, "x = 1");
    Buffer cut(100u);
    cut.PushPod(current.GetSize() - 2, current.GetDataPtr());
    Buffer shortBuffer(100u);
    shortBuffer << uint8_t{0xBD} << uint8_t{0xDE} << uint8_t{0x0A};
    struct Case {
        const char* what;
        Buffer blob;
        bool withRecord;  // an element record comes first
        uint32_t nbTabs;
        const char* names;
        const char* script;
    } cases[] = {
        {"current form", current, true, 2, "Un|Deux", "x = 1"},
        {"older form, without script", NotebookBlob("n", 13, 2, {"Un", "Deux"}), true, 2, "Un|Deux", ""},
        {"no tab", NotebookBlob("n", 712381, 0, {}), true, 0, "", ""},
        {"fewer than 4 bytes", shortBuffer, false, 0, "", ""},
        {"empty", Buffer(100u), false, 0, "", ""},
        {"other version", NotebookBlob("n", 712382, 2, {"Un", "Deux"}), true, 0, "", ""},
        {"names version 2", NotebookBlob("n", 712381, 2, {"Un", "Deux"}, "x = 1", 2), true, 0, "", ""},
        {"more tabs than names", NotebookBlob("n", 712381, 3, {"Un", "Deux"}, "x = 1"), true, 0, "", ""},
        {"fewer tabs than names", NotebookBlob("n", 13, 1, {"Un", "Deux"}), true, 0, "", ""},
        {"cut in the script", cut, true, 0, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.withRecord)
            CW::Element::ParseElementConfiguration(c.blob);
        const Notebook::Configuration_t record = Notebook::GetConfiguration(c.blob);
        EXPECT_EQ(record.nb_tabs, c.nbTabs);
        EXPECT_EQ(Joined(record.tab_names), c.names);
        EXPECT_STREQ(record.tab_changed_script.GetCString(), c.script);
    }
}

// Named tabs first, then each further page under its element's name; a record read as the
// defaults names every page so; every form is saved back in the current one.
TEST_F(Notebooks, PagesShowTheStoredNamesThenTheirOwn)
{
    AddNotebook(NotebookBlob("named", 712381, 2, {"Un", "Deux"}, "x = 1"), {"p1", "p2", "p3"}, 0);
    AddNotebook(NotebookBlob("mismatch", 712381, 3, {"Un", "Deux"}, "x = 1"), {"q1", "q2"}, 1);
    AddNotebook(NotebookBlob("older", 13, 1, {"Seul"}), {"r1"}, 2);
    Open();
    Notebook& named = NotebookAt(0);
    EXPECT_EQ(TabTexts(named), "Un|Deux|p3");
    EXPECT_EQ(named.GetSelection(), 0);
    ASSERT_EQ(named.GetNbPages(), 3u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(named.wxNotebook::GetPage(i), named.GetPageElement(i)->GetWindowPtrForParent());
        EXPECT_EQ(named.GetPageElement(i)->GetWindowPtrForParent()->GetParent(), &named);
    }
    EXPECT_EQ(named.GetNotebookConfiguration().nb_tabs, 3u);
    const Notebook::Configuration_t saved = Saved(named);
    EXPECT_EQ(Joined(saved.tab_names), "Un|Deux|p3");
    EXPECT_STREQ(saved.tab_changed_script.GetCString(), "x = 1");

    Notebook& mismatch = NotebookAt(1);
    EXPECT_EQ(TabTexts(mismatch), "q1|q2");
    EXPECT_STREQ(mismatch.GetNotebookConfiguration().tab_changed_script.GetCString(), "");

    Notebook& older = NotebookAt(2);
    EXPECT_EQ(TabTexts(older), "Seul");
    const Notebook::Configuration_t resaved = Saved(older);
    EXPECT_EQ(Joined(resaved.tab_names), "Seul");
    EXPECT_STREQ(resaved.tab_changed_script.GetCString(), "");

    dialoganswers::Screenshot(frame, "notebook");
}

TEST_F(Notebooks, PagesRemovedMovedAddedAndRefused)
{
    AddNotebook(NotebookBlob("nb", 712381, 3, {"Un", "Deux", "Trois"}), {"p1", "p2", "p3"});
    Open(true);
    Notebook& notebook = NotebookAt(0);
    CW::SizerElement* p1 = notebook.GetPageElement(0);
    CW::SizerElement* p2 = notebook.GetPageElement(1);
    CW::SizerElement* p3 = notebook.GetPageElement(2);
    wxWindow* removed = p2->GetWindowPtrForParent();

    notebook.RemoveChild(static_cast<CW::Element*>(p2), false);
    EXPECT_EQ(TabTexts(notebook), "Un|Trois");
    EXPECT_EQ(Joined(notebook.GetNotebookConfiguration().tab_names), "Un|Trois");
    EXPECT_EQ(notebook.GetNotebookConfiguration().nb_tabs, 2u);
    EXPECT_EQ(notebook.GetNbChildren(), 2u);
    // Kept alive as the notebook's child, shown again, ready to be placed elsewhere.
    EXPECT_TRUE(removed->IsShown());
    EXPECT_EQ(removed->GetParent(), &notebook);
    EXPECT_STREQ(p2->GetName().GetCString(), "p2");
    EXPECT_EQ(p2->GetChild(0)->GetWindowPtrForParent()->GetParent(), removed);

    notebook.MoveChildUp(p3);
    EXPECT_EQ(TabTexts(notebook), "Trois|Un");
    EXPECT_EQ(notebook.GetPageElement(0), p3);
    EXPECT_EQ(notebook.GetChild(0), static_cast<CW::Element*>(p3));
    EXPECT_EQ(notebook.wxNotebook::GetPage(0), p3->GetWindowPtrForParent());
    EXPECT_EQ(notebook.wxNotebook::GetPage(1), p1->GetWindowPtrForParent());

    struct Refusal {
        const char* what;
        std::function<void()> act;
        const char* function;
        const char* description;
    } refusals[] = {
        {"first page up", [&] { notebook.OnMoveChildUp(p3); }, "OnMoveChildUp", "Element not found"},
        {"no page up", [&] { notebook.OnMoveChildUp(p2); }, "OnMoveChildUp", "Element not found"},
        {"no page out", [&] { notebook.RemoveChild(p2, false); }, "RemoveChild", "Element not found"},
        {"entry in", [&] { notebook.AddChild(static_cast<CW::GuiElement*>(nullptr), false); }, "AddChild",
         "Not supported"},
        {"entry out", [&] { notebook.RemoveChild(static_cast<CW::GuiElement*>(nullptr), false); }, "RemoveChild",
         "Not supported"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        ExpectRefused(r.act, "ConfigurableWindow::Notebook", r.function, r.description);
        EXPECT_EQ(TabTexts(notebook), "Trois|Un");
    }

    // A designer adds a page with a window of its own; a box without one is refused.
    notebook.OnAddSizer(CW::SizerElement::NormalSizer);
    EXPECT_EQ(TabTexts(notebook), "Trois|Un|Positionneur");
    EXPECT_EQ(notebook.GetNbChildren(), 3u);
    std::vector<std::string> messages;
    wxTEST_DIALOG(notebook.OnAddSizer(CW::SizerElement::BoxSizer), dialoganswers::Answer(wxID_OK, &messages));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(TabTexts(notebook), "Trois|Un|Positionneur");
    EXPECT_EQ(notebook.GetNbChildren(), 3u);
}

TEST_F(Notebooks, TheScriptAndTheTabNamesAreParameters)
{
    AddNotebook(NotebookBlob("nb", 712381, 2, {"Un", "Deux"}, "x = 1"), {"p1", "p2"});
    Open(true);
    Notebook& notebook = NotebookAt(0);
    const uint32_t common = notebook.GetNbCommonParameters();
    const auto rows = notebook.GetParameters();
    ASSERT_EQ(rows.GetSize(), common + 3);
    const auto& script = rows.GetElement(common);
    EXPECT_EQ(script.kind, CW::ViewConfigurator::PARAMETER_LUA_SCRIPT);
    EXPECT_STREQ(script.name.GetCString(), "Tab Changed Script");
    EXPECT_STREQ(script.value.script.GetCString(), "x = 1");
    EXPECT_STREQ(script.value.defaultScript.GetCString(), "-- tab_id : id of current tab (first is 0)\n\n");
    EXPECT_EQ(script.luaElement, static_cast<CW::Element*>(&notebook));
    EXPECT_EQ(script.luaFurtherWindow, static_cast<wxWindow*>(&notebook));
    EXPECT_EQ(script.luaConfigurableWindow, configurableWindow);
    for (uint32_t i = 1; i <= 2; ++i) {
        const auto& name = rows.GetElement(common + i);
        EXPECT_EQ(name.kind, CW::ViewConfigurator::PARAMETER_TEXT);
        EXPECT_EQ(std::string(name.name.GetCString()), "Onglet " + std::to_string(i));
    }
    EXPECT_STREQ(rows.GetElement(common + 2).value.text.GetCString(), "Deux");

    CW::ViewConfigurator::ParameterValue_t value;
    value.text = MyString("Zwei");
    notebook.SetParameter(common + 2, value);
    EXPECT_EQ(TabTexts(notebook), "Un|Zwei");
    value.script = MyString("y = 2");
    notebook.SetParameter(common, value);
    EXPECT_STREQ(notebook.GetNotebookConfiguration().tab_changed_script.GetCString(), "y = 2");
    EXPECT_EQ(TabTexts(notebook), "Un|Zwei");
}

TEST_F(Notebooks, ATabChangeRunsTheScriptWithTheNewTab)
{
    RegisterTraceModule();
    AddNotebook(NotebookBlob("nb", 712381, 2, {"Un", "Deux"}, "Trace('tab ' .. tab_id)"), {"p1", "p2"});
    Open(true);
    Notebook& notebook = NotebookAt(0);
    calls.clear();
    notebook.SetSelection(1);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, (std::vector<std::string>{"nb:tab 1"}));

    CW::ViewConfigurator::ParameterValue_t none;
    notebook.SetParameter(notebook.GetNbCommonParameters(), none);
    notebook.SetSelection(0);
    guitest::ProcessPendingEvents();
    EXPECT_EQ(notebook.GetSelection(), 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"nb:tab 1"}));
}

// A failing tab-change script is reported (LuaManager::ReportFailure) instead of raising out of
// the toolkit's handler: the notebook stays on the tab chosen and its next change runs the script again.
TEST_F(Notebooks, AFailingTabChangeScriptIsReportedAndTheNotebookGoesOn)
{
    RegisterTraceModule();
    AddNotebook(NotebookBlob("nb", 712381, 2, {"Un", "Deux"},
                             "Trace('tab ' .. tab_id)\nif tab_id == 1 then error('refused') end"),
                {"p1", "p2"});
    Open(true);
    Notebook& notebook = NotebookAt(0);
    calls.clear();
    notebook.SetSelection(1);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !reports.empty(); }));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("refused"), std::string::npos) << reports[0];
    EXPECT_EQ(notebook.GetSelection(), 1);
    notebook.SetSelection(0);
    ASSERT_TRUE(guitest::WaitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"nb:tab 1", "nb:tab 0"}));
    EXPECT_EQ(notebook.GetSelection(), 0);
}

// A change in a notebook nested in a page climbs the window tree: it runs the inner script only.
TEST_F(Notebooks, ANestedNotebooksChangeIsNotTheOuters)
{
    RegisterTraceModule();
    const DbId outer = AddNotebook(NotebookBlob("outer", 712381, 0, {}, "Trace('tab ' .. tab_id)"), {"p1"});
    const DbId page = ConfigurableWindowGUISizerAccess::GetByWindowAndParent(entry, outer).GetElement(0).Id;
    const DbId inner = AddSizer(page, CW::SizerElement::NotebookSizer, 1,
                                NotebookBlob("inner", 712381, 0, {}, "Trace('tab ' .. tab_id)"));
    AddSizer(inner, CW::SizerElement::NormalSizer, 0, Named("i1"));
    AddSizer(inner, CW::SizerElement::NormalSizer, 1, Named("i2"));
    Open();
    auto& nested = dynamic_cast<Notebook&>(*NotebookAt(0).GetPageElement(0)->GetChild(1));
    calls.clear();
    nested.SetSelection(1);
    ASSERT_TRUE(guitest::WaitUntil([&] { return !calls.empty(); }));
    guitest::ProcessPendingEvents();
    EXPECT_EQ(calls, (std::vector<std::string>{"inner:tab 1"}));
}

// A stored page without a window of its own (a box) has no tab: the toolkit's pages are
// counted without it.
TEST_F(Notebooks, APageWithoutWindowHasNoTab)
{
    const DbId notebook = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::NotebookSizer, 0,
                                   NotebookBlob("nb", 712381, 0, {}));
    AddSizer(notebook, CW::SizerElement::NormalSizer, 0, Named("p1"));
    AddSizer(notebook, CW::SizerElement::BoxSizer, 1, Named("box"));
    AddSizer(notebook, CW::SizerElement::NormalSizer, 2, Named("p3"));
    AddSizer(notebook, CW::SizerElement::NormalSizer, 3, Named("p4"));
    Open(true);
    Notebook& nb = NotebookAt(0);
    EXPECT_EQ(TabTexts(nb), "p1|p3|p4");
    EXPECT_EQ(Joined(nb.GetNotebookConfiguration().tab_names), "p1|box|p3|p4");

    CW::ViewConfigurator::ParameterValue_t value;
    value.text = MyString("Trois");
    nb.SetParameter(nb.GetNbCommonParameters() + 3, value);
    EXPECT_EQ(TabTexts(nb), "p1|Trois|p4");
    nb.MoveChildUp(nb.GetPageElement(3));
    EXPECT_EQ(TabTexts(nb), "p1|p4|Trois");
    nb.RemoveChild(static_cast<CW::Element*>(nb.GetPageElement(3)), true);
    EXPECT_EQ(TabTexts(nb), "p1|p4");
    EXPECT_EQ(Joined(nb.GetNotebookConfiguration().tab_names), "p1|box|p4");

    nb.SetSelection(1);
    ASSERT_TRUE(guitest::WaitUntil([&] { return nb.GetSelection() == 1; }));
    calls.clear();
    MyArray<CW::ConfigurableWindow*> windows;
    nb.AppendExistingConfigurableWindows(windows);
    EXPECT_TRUE(calls.empty());  // the pages hold no entries
}

TEST_F(Notebooks, TheVisibleTabsWindowsComeFirst)
{
    AddNotebook(NotebookBlob("nb", 712381, 0, {}), {"p1", "p2", "p3"});
    Open();
    Notebook& notebook = NotebookAt(0);
    notebook.SetSelection(2);
    ASSERT_TRUE(guitest::WaitUntil([&] { return notebook.GetSelection() == 2; }));
    calls.clear();
    MyArray<CW::ConfigurableWindow*> windows;
    notebook.AppendExistingConfigurableWindows(windows);
    EXPECT_EQ(calls, (std::vector<std::string>{"e3:AppendExistingConfigurableWindows",
                                               "e1:AppendExistingConfigurableWindows",
                                               "e2:AppendExistingConfigurableWindows"}));
}

TEST_F(Notebooks, DescribedWithBase64NamesAndItsChildrenInDisplayOrder)
{
    const DbId named = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::NotebookSizer, 0,
                                NotebookBlob("nb", 712381, 2, {"Un", "Deux"}));
    AddSizer(named, CW::SizerType::From(-998), 2, Named("unknown kind"));
    const DbId page = AddSizer(named, CW::SizerElement::NormalSizer, 1, Named("p1"));
    AddEntry(page, 0, Named("e1"));
    const DbId unnamed = AddSizer(DbId(DbId::NEW_ID), CW::SizerElement::NotebookSizer, 1,
                                  NotebookBlob("empty", 712381, 0, {}));
    auto describe = [&](const DbId& id) { return Describe(id, &Notebook::HtmlGenerator); };
    auto element = [](const std::string& name) {
        return std::string(
            CW::HtmlGeneratorGeneratedData_t::ConvertToJson(CW::Element::ParseElementConfiguration(Named(name)))
                .GetCString());
    };
    // "Un" and "Deux" in Base64; the child without generator carries the record the entry
    // before it left.
    EXPECT_EQ(describe(named).first,
              "{\"type\":\"notebook\",\"element\":" + element("nb") +
                  ",\"config\":{\"tab_names\":[\"VW4=\",\"RGV1eA==\"]},\"children\":["
                  "{\"type\":\"normal_sizer\",\"element\":" + element("p1") +
                  ",\"config\":{\"orientation\":8,\"flexible_rows\":[],\"flexible_rows_prop\":[]},\"children\":["
                  "{\"entry\":\"e1\"}]},"
                  "{\"type\":\"not-supported-Notebook-child\",\"element\":" + element("e1") +
                  ",\"config\":{},\"children\":[]}]}");
    // No HTML of its own: what a page writes is the page's.
    const auto [json, html] = describe(unnamed);
    EXPECT_EQ(json, "{\"type\":\"notebook\",\"element\":" + element("empty") +
                        ",\"config\":{\"tab_names\":[]},\"children\":[]}");
    EXPECT_EQ(html, "");
}

}  // namespace
