/*
 * Stores a view definition as database rows, then opens a real window on it inside a frame. SetUp
 * stores the view row and keeps its id in entry, which the Add helpers attach to the rows they
 * store. A test therefore adds its rows first and calls Open afterwards, since Open builds the
 * element tree from what is stored at that moment. Open also fills the window pointers that the
 * later helpers and TearDown work on.
 */
#include "tests/ConfigurableWindow/Element/ElementTreeTestSupport.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcclient.h>
#include <wx/sizer.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace elementtest {

CW::FieldType ElementTreeTest::TestFieldType()
{
    // Takes the first configured type, so the configuration must hold at least one.
    return CW::Configuration::GetAllFieldTypes().GetElement(0).id;
}

void ElementTreeTest::SetUp()
{
    LuaTest::SetUp();
    // The list is shared by the whole process, so records of an earlier test would otherwise show
    // up in this one.
    calls.clear();
    RegisterTestKinds();
    entry = NewWindowEntry();
}

void ElementTreeTest::TearDown()
{
    // The frame goes first: its child windows die with it, and the configurator handed to them
    // still exists meanwhile.
    if (frame != nullptr)
        delete frame;
    delete configurator;
    LuaTest::TearDown();
}

DbId ElementTreeTest::NewWindowEntry()
{
    return viewdef::StoreView(9, Named("view"));
}

DbId ElementTreeTest::AddSizer(const DbId& parent, CW::SizerType type, int32_t order, const Buffer& data)
{
    return viewdef::StoreSizer(entry, parent, type, order, data);
}

DbId ElementTreeTest::AddEntry(const DbId& parent, int32_t order, const Buffer& data, CW::NormalEntryType type)
{
    return viewdef::StoreEntry(entry, parent, type, order, data, TestFieldType());
}

DbId ElementTreeTest::AddSpecial(const DbId& parent, int32_t order, const Buffer& data)
{
    return viewdef::StoreSpecial(entry, parent, kTestSpecial, order, data);
}

DbId ElementTreeTest::AddLink(const DbId& parent, int32_t order, const Buffer& data)
{
    return viewdef::StoreLink(entry, parent, kTestLink, order, data);
}

TestWindow& ElementTreeTest::Open(bool design, bool forSearch)
{
    // Each call overwrites these pointers and TearDown deletes only the last frame, so one call
    // per test is the limit.
    frame = new wxFrame(nullptr, wxID_ANY, "element tree", wxDefaultPosition, wxSize(800, 600));
    configurableWindow = NewConfigurableWindow();
    configurableWindow->Create(frame, wxID_ANY);
    // Without design the configurator stays null, and the window is built with that null.
    if (design) {
        tree = new wxTreeCtrl(frame, wxID_ANY);
        configurator = new CW::ViewConfigurator(tree);
    }
    window = new TestWindow(configurableWindow, configurableWindow, configurator, forSearch);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(window, 1, wxEXPAND);
    configurableWindow->SetSizer(sizer);
    window->Build(entry, ConfigurableWindowWindowEntryAccess::GetDisplayData(entry));
    guitest::ShowAndWait(*frame);
    return *window;
}

TestWindow& ElementTreeTest::OpenStretched()
{
    // The row must be changed before Open, which reads the display data back from the database.
    ConfigurableWindowWindowEntryAccess row(entry);
    row.SetDisplayData(viewdef::ViewBlob("view", CW::SelectedEntryWindow::Config_t(), 8, {0}, {1}));
    row.Save(true);
    Open();
    window->SetMinSize(wxSize(800, 560));
    // Applies the new minimum size at once, without waiting for a size event.
    frame->Layout();
    return *window;
}

// Feeds the generator from the stored row instead of a built element, so it works without Open.
// The texts are copied into the returned strings before the generator's buffers go out of scope.
std::pair<std::string, std::string> ElementTreeTest::Describe(const DbId& sizer,
                                                              CW::ConfigurableWindow::SizerHtmlGenerator_t generator)
{
    CW::HtmlGeneratorGlobalData_t global;
    CW::HtmlGeneratorGeneratedData_t generated(global);
    CW::HtmlGeneratorSizerElementData_t data;
    data.id = ConfigurableWindowGUISizerAccess::GetConfigurableWindowGUISizerFK(sizer);
    data.configuration = ConfigurableWindowGUISizerAccess::GetDisplayData(sizer);
    data.windowEntryId = entry;
    generator(data, generated);
    return {generated.json.GetCString(), generated.html.GetCString()};
}

void ElementTreeTest::SaveScreenshot(const char* file)
{
    // Open must have run, as both pointers are null until then.
    SaveScreenshot(*window, *frame, file);
}

void ElementTreeTest::SaveScreenshot(wxWindow& window, wxFrame& frame, const char* file)
{
    guitest::SaveScreenshot(window, frame, file);
}

}  // namespace elementtest
