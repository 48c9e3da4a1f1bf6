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
    return CW::Configuration::GetAllFieldTypes().GetElement(0).id;
}

void ElementTreeTest::SetUp()
{
    LuaTest::SetUp();
    calls.clear();
    RegisterTestKinds();
    entry = NewWindowEntry();
}

void ElementTreeTest::TearDown()
{
    if (frame != nullptr)
        delete frame;
    delete configurator;
    LuaTest::TearDown();
}

DbId ElementTreeTest::NewWindowEntry()
{
    ConfigurableWindowWindowEntryAccess row;
    row.SetWindowId(CW::WindowId::From(9));
    row.SetDisplayData(Named("view"));
    row.Save(true);
    return row.GetConfigurableWindowWindowEntryID();
}

DbId ElementTreeTest::AddSizer(const DbId& parent, CW::SizerType type, int32_t order, const Buffer& data)
{
    ConfigurableWindowGUISizerAccess row;
    row.SetWindowEntryID(entry);
    row.SetParentGUISizerID(parent);
    row.SetSizerType(type);
    row.SetDisplayOrder(Int32(order));
    row.SetDisplayData(data);
    row.Save(true);
    return row.GetConfigurableWindowGUISizerID();
}

DbId ElementTreeTest::AddEntry(const DbId& parent, int32_t order, const Buffer& data, CW::NormalEntryType type)
{
    ConfigurableWindowGUIEntryAccess row;
    row.SetWindowEntryID(entry);
    row.SetParentGUISizerID(parent);
    row.SetNormalEntryType(type);
    row.SetFieldRelationPath(CW::RelationPath());
    row.SetFieldTableId(TestTable());
    row.SetFieldSubTableId(CW::SubTableId::From(0));
    row.SetFieldSubTableIndex(CW::SubTableIndex::From(order >= 0 ? static_cast<uint32_t>(order) : 0u));
    row.SetFieldType(TestFieldType());
    row.SetDisplayOrder(Int32(order));
    row.SetDisplayData(data);
    row.Save(true);
    return row.GetConfigurableWindowGUIEntryID();
}

DbId ElementTreeTest::AddSpecial(const DbId& parent, int32_t order, const Buffer& data)
{
    ConfigurableWindowGUISpecialEntryAccess row;
    row.SetWindowEntryID(entry);
    row.SetParentGUISizerID(parent);
    row.SetSpecialEntryType(kTestSpecial);
    row.SetDisplayOrder(Int32(order));
    row.SetDisplayData(data);
    row.Save(true);
    return row.GetConfigurableWindowGUISpecialEntryID();
}

DbId ElementTreeTest::AddLink(const DbId& parent, int32_t order, const Buffer& data)
{
    ConfigurableWindowTableLinkEntryAccess row;
    row.SetWindowEntryID(entry);
    row.SetParentGUISizerID(parent);
    row.SetTableLinkEntryType(kTestLink);
    row.SetFieldRelationPath(CW::RelationPath());
    row.SetFieldRelationId(CW::RelationId::From(5));
    row.SetDisplayOrder(Int32(order));
    row.SetDisplayData(data);
    row.Save(true);
    return row.GetConfigurableWindowTableLinkEntryID();
}

TestWindow& ElementTreeTest::Open(bool design, bool forSearch)
{
    frame = new wxFrame(nullptr, wxID_ANY, "element tree", wxDefaultPosition, wxSize(800, 600));
    configurableWindow = NewConfigurableWindow();
    configurableWindow->Create(frame, wxID_ANY);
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
    ConfigurableWindowWindowEntryAccess row(entry);
    row.SetDisplayData(BoxBlob("view", 8, {0}, {1}));
    row.Save(true);
    Open();
    window->SetMinSize(wxSize(800, 560));
    frame->Layout();
    return *window;
}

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
    SaveScreenshot(*window, *frame, file);
}

void ElementTreeTest::SaveScreenshot(wxWindow& window, wxFrame& frame, const char* file)
{
    // Read before the window has painted itself, the frame's DC gives a black picture.
    bool painted = false;
    auto paint = [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    window.Bind(wxEVT_PAINT, paint);
    frame.Raise();
    frame.Refresh();
    EXPECT_TRUE(guitest::WaitUntil([&] { return painted; }));
    window.Unbind(wxEVT_PAINT, paint);
    frame.Update();
    guitest::ProcessPendingEvents();
    wxClientDC client(&frame);
    const wxSize size = frame.GetClientSize();
    wxBitmap picture(size);
    wxMemoryDC memory(picture);
    memory.Blit(0, 0, size.GetWidth(), size.GetHeight(), &client, 0, 0);
    memory.SelectObject(wxNullBitmap);
    EXPECT_TRUE(picture.SaveFile(wxString(guitest::OutputFolder() + "/" + file), wxBITMAP_TYPE_PNG));
}

}  // namespace elementtest
