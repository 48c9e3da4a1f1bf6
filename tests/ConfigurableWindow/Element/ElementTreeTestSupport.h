#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "tests/ConfigurableWindow/Lua/LuaTestSupport.h"
#include "tests/ConfigurableWindow/Window/ViewDefinitionSupport.h"

namespace elementtest {

namespace CW = ConfigurableWindow;

// Kind codes no built-in kind uses.
inline const CW::NormalEntryType kTestEntry = CW::NormalEntryType::From(-101);
inline const CW::SpecialEntryType kTestSpecial = CW::SpecialEntryType::From(-102);
inline const CW::TableLinkEntryType kTestLink = CW::TableLinkEntryType::From(-103);

// Registers the three test kinds once in the current registry.
void RegisterTestKinds();

// What the recording elements were asked, "<name>:<operation>", in order.
inline std::vector<std::string> calls;
void Record(const CW::Element& element, const char* operation);

// Makes the script function Trace(text) record "<element name>:<text>" in `calls` (the running
// script's element; "?" for none) for managers created from now on.
void RegisterTraceModule();

// The answers a recording element gives, chosen by the first character of its name: 't' true,
// 'f' false (default).
bool Answer(const CW::Element& element);

// A field entry: a text control with a label and a button, all three in the parent's window.
class TestEntry : public wxTextCtrl, public CW::NormalGuiElement {
public:
    TestEntry(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator, CW::SizerElement* parent,
              const Row_t& row);
    ~TestEntry() override;
    static CW::NormalGuiElement* Instanciate(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator,
                                             CW::SizerElement* parent, const Row_t& row);

    using CW::Element::GetName;
    using CW::GuiElement::ChangeEntry;
    wxWindow* GetWindowPtrForChildren() override { return parentSizer->GetWindowPtrForChildren(); }
    wxWindow* GetWindowPtrForParent() override { return this; }
    wxWindow* GetButtonPtr() override { return button; }
    void ChangeEntry() override { Record(*this, "ChangeEntry"); }
    void OnSetDefaultSearchParameterValue(const Buffer&) override { Record(*this, "OnSetDefaultSearchParameterValue"); }
    void OnGetSearchCriterions(CW::SearchCriterions&, const CW::RelationPath&) override
    {
        Record(*this, "OnGetSearchCriterions");
    }
    bool OnCheckSelectorChange() override;
    bool GetTableEntry(const CW::TableId& table, DbId& entry) override;
    bool CanSaveOneToManyFromSelector(bool flag) override;
    void OnEdit(const CW::ConfigurableWindow::EditData_t& data) override;
    void OnCreationPre() override { Record(*this, "OnCreationPre"); }
    void AppendExistingConfigurableWindows(MyArray<CW::ConfigurableWindow*>&) override
    {
        Record(*this, "AppendExistingConfigurableWindows");
    }
    using CW::Element::EnterElementEdition;
    using CW::Element::LeaveElementEdition;
    using CW::Element::SaveConfiguration;

protected:
    void OnAppendParameters(MyArray<CW::ViewConfigurator::ParameterEntry_t>&) override {}
    void OnSetParameter(uint32_t& index, const CW::ViewConfigurator::ParameterValue_t&) override;
    void OnLoadConfiguration(const Buffer&) override {}
    void OnSaveConfiguration(Buffer&) override {}
    MyString GetDefaultName() override { return MyString("test entry"); }

public:
    wxButton* button;
    uint32_t lastOwnIndex = 0;
};

// A special or relation entry (Base) shown as a plain text control that records what it is asked.
template <class Base>
class TextCtrlTestEntry : public wxTextCtrl, public Base {
public:
    using CW::Element::GetName;
    using CW::GuiElement::ChangeEntry;
    wxWindow* GetWindowPtrForChildren() override { return this->parentSizer->GetWindowPtrForChildren(); }
    wxWindow* GetWindowPtrForParent() override { return this; }
    void ChangeEntry() override { Record(*this, "ChangeEntry"); }
    void Cleanup() override {}
    void OnElementChanged(const CW::RelationPath&, CW::TableId, CW::DbStorageType, CW::SubTableId,
                          CW::SubTableIndex) override
    {
        Record(*this, "OnElementChanged");
    }
    void OnGetSearchCriterions(CW::SearchCriterions&, const CW::RelationPath&) override
    {
        Record(*this, "OnGetSearchCriterions");
    }

protected:
    // The trailing arguments make the element base.
    template <class... BaseArgs>
    TextCtrlTestEntry(CW::SizerElement* parent, const char* defaultName, BaseArgs&&... baseArgs)
        : wxTextCtrl(parent->GetWindowPtrForChildren(), wxID_ANY),
          Base(std::forward<BaseArgs>(baseArgs)...),
          defaultName(defaultName)
    {
    }
    void OnAppendParameters(MyArray<CW::ViewConfigurator::ParameterEntry_t>&) override {}
    void OnSetParameter(uint32_t&, const CW::ViewConfigurator::ParameterValue_t&) override {}
    void OnLoadConfiguration(const Buffer&) override {}
    void OnSaveConfiguration(Buffer&) override {}
    MyString GetDefaultName() override { return MyString("%s", defaultName); }

private:
    const char* defaultName;
};

class TestSpecial : public TextCtrlTestEntry<CW::SpecialGuiElement> {
public:
    TestSpecial(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator, CW::SizerElement* parent,
                const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row);
    static CW::SpecialGuiElement* Instanciate(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator,
                                              CW::SizerElement* parent,
                                              const CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t& row,
                                              CW::SpecialEntryType type);
};

class TestLink : public TextCtrlTestEntry<CW::TableLinkElement> {
public:
    TestLink(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator, CW::SizerElement* parent,
             const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row);
    static CW::TableLinkElement* Instanciate(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator,
                                             CW::SizerElement* parent,
                                             const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                             CW::TableLinkEntryType type);
};

// A search window whose tables are available unless listed. It records what the designer's
// add commands hand to its additions ("gui -13", "sizer -5", "special -1", "link -7 [3,4] 8":
// the link's path as its relation ids, then its relation) before adding as the root does.
class TestWindow : public CW::SelectedEntryWindow {
public:
    using SelectedEntryWindow::SelectedEntryWindow;
    bool TableIsCurrentlyAvailable(const CW::RelationPath&, const CW::TableId& table) override
    {
        return table != unavailable;
    }
    void Reconfigure() override
    {
        ++reconfigured;
        SelectedEntryWindow::Reconfigure();
    }
    CW::TableId GetMainTableId() const override { return mainTable; }
    bool OneToManyFromSelectorIsHandled(CW::RelationId relation) override
    {
        return relation == handledBySelector || SelectedEntryWindow::OneToManyFromSelectorIsHandled(relation);
    }
    void OnAddGuiElement(CW::NormalEntryType type, const CW::Configuration::FieldEntry_t& field) override;
    void OnAddSizer(CW::SizerType type) override;
    void OnAddSpecialGuiElement(CW::SpecialEntryType type) override;
    void OnAddTableLinkElement(CW::TableLinkEntryType type, const CW::RelationPath& path,
                               CW::RelationId relation) override;
    // The children this window may hold, as another kind of sizer would.
    void Allow(bool gui, bool sizerWithWindow, bool sizerWithSizer)
    {
        canHaveGuiChildren = gui;
        canHaveSizerChildrenWithWindow = sizerWithWindow;
        canHaveSizerChildrenWithSizer = sizerWithSizer;
    }

    CW::TableId unavailable = CW::TableId::From(-1000);
    int reconfigured = 0;
    CW::TableId mainTable = CW::Configuration::INVALID_TABLE_ID;
    CW::RelationId handledBySelector = CW::Configuration::INVALID_RELATION_ID;
    std::vector<std::string> added;
    // Records a table-link addition without building it: the relation entries need a real
    // window's data handler, which this window has not.
    bool recordTableLinksOnly = false;
};

// The common record of a blob, as written in the current form, with `name` and scripts.
struct Blob {
    CW::Element::ElementConfiguration_t record;
    Buffer Write() const;  // the common part only (no kind block)
};

// A record with `name` (and the rest at the defaults, label on the left) as the common part
// of a blob.
Buffer Named(const std::string& name, uint32_t labelPosition = 1);

// The common part of a blob named `name` followed by a box record.
Buffer BoxBlob(const char* name, int32_t orientation, std::vector<int32_t> rows, std::vector<int32_t> props);

// Fails the test unless `act` raises a MyException with these texts.
void ExpectRefused(const std::function<void()>& act, const char* className, const char* function,
                   const char* description);

// A window definition on the local cache, written through the facades, and a window built
// from it in a fixed-size frame under the test command's X server. The test kinds are
// registered for every test (the registry goes with the singletons).
class ElementTreeTest : public LuaTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // Rows: `parent` DbId::NEW_ID for the window's top level.
    DbId NewWindowEntry();
    DbId AddSizer(const DbId& parent, CW::SizerType type, int32_t order, const Buffer& data);
    DbId AddEntry(const DbId& parent, int32_t order, const Buffer& data, CW::NormalEntryType type = kTestEntry);
    DbId AddSpecial(const DbId& parent, int32_t order, const Buffer& data);
    DbId AddLink(const DbId& parent, int32_t order, const Buffer& data);

    // Builds the window of `entry` (with a view configurator when `design`) and shows the frame.
    TestWindow& Open(bool design = false, bool forSearch = false);
    // Opens a window whose root lets its first child stretch down the window, 800 x 560.
    TestWindow& OpenStretched();

    // The JSON and the HTML that `generator` writes for the sizer row `sizer`.
    std::pair<std::string, std::string> Describe(const DbId& sizer,
                                                 CW::ConfigurableWindow::SizerHtmlGenerator_t generator);
    // The window that holds the view; Open takes it (a plain least window by default).
    virtual CW::ConfigurableWindow* NewConfigurableWindow() { return new CW::ConfigurableWindow(); }

    // Saves the frame's client area, once painted, to `file` in the test output folder, for a
    // person to look at.
    void SaveScreenshot(const char* file);
    // The same for `window` in `frame`.
    static void SaveScreenshot(wxWindow& window, wxFrame& frame, const char* file);

    // The field every test entry shows.
    static CW::FieldType TestFieldType();
    static CW::TableId TestTable() { return CW::TableId::From(3); }

    DbId entry;
    wxFrame* frame = nullptr;
    CW::ConfigurableWindow* configurableWindow = nullptr;
    TestWindow* window = nullptr;
    wxTreeCtrl* tree = nullptr;
    CW::ViewConfigurator* configurator = nullptr;
};

// How often `part` stands in `text` (a log line in the exception log, say), without overlaps.
inline size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

}  // namespace elementtest
