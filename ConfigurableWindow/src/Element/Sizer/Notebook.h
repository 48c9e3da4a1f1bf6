#pragma once

#include <cstdint>

#include <wx/notebook.h>

#include "ConfigurableWindow/src/Element/SizerElement.h"

namespace ConfigurableWindow {

struct HtmlGeneratorSizerElementData_t;
class HtmlGeneratorGeneratedData_t;

// The tabbed sizer: a toolkit notebook whose pages are its child sizers (usually normal sizers,
// each a scrolled panel of its own), one named tab a page, and a script run on every tab change
// with the new tab's index (from 0) in `tab_id`. GUI elements cannot be placed in it ("Not
// supported"). The element and the toolkit notebook are one object; the pages' windows are its
// toolkit children and go with it.
class Notebook : public wxNotebook, public SizerElement {
public:
    static constexpr uint32_t CONFIGURATION_VERSION = 712381;
    // Read, never written: the form without the script.
    static constexpr uint32_t OLD_CONFIGURATION_VERSION = 13;

    // `nb_tabs` equals the number of names.
    struct Configuration_t {
        uint32_t nb_tabs = 0;
        MyArray<MyString> tab_names;
        MyString tab_changed_script;
    };

    using Row_t = ConfigurableWindowGUISizerAccess::GetByWindowAndParentResult_t;

    static SizerElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                      SizerElement* parent, const Row_t& row, SizerType type);
    // The notebook's object with its Base64 tab names, its children described through the
    // registry in display order ("not-supported-Notebook-child" for a child that wrote nothing).
    static void HtmlGenerator(const HtmlGeneratorSizerElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    // The record behind the element's record, read from the read position; the defaults (no
    // tab, no name, no script) for a buffer of fewer than 4 bytes, an unknown version, a
    // damaged or cut record, or a tab count other than the number of names. Raises nothing.
    static Configuration_t GetConfiguration(const Buffer& configuration);

    // Builds the pages from the rows under `id` in `windowEntry` and lays each out once.
    // `parentWindow` must exist.
    Notebook(SelectedEntryWindow* window, ViewConfigurator* configurator, wxWindow* parentWindow,
             SizerElement* parent, const DbId& id, const DbId& windowEntry, const Buffer& configuration,
             SizerType type);
    // Deletes the pages without a window of their own (stored boxes: no toolkit object holds
    // them); the others go with the toolkit notebook.
    ~Notebook() override;

    using Element::GetName;
    using SizerElement::AddChild;
    using SizerElement::RemoveChild;

    wxWindow* GetWindowPtrForChildren() override { return this; }
    wxWindow* GetWindowPtrForParent() override { return this; }
    // The selected page's windows first, then the other pages' in page order.
    void AppendExistingConfigurableWindows(MyArray<ConfigurableWindow*>& windows) override;
    void Cleanup() override;
    void OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage, SubTableId subTable,
                          SubTableIndex index) override;
    void ReconfigureSizer(bool layout) override;

    // A page beyond the named tabs takes its element's name as a new tab.
    void AddChild(SizerElement* child, bool reconfigure) override;
    void AddChild(GuiElement* child, bool reconfigure) override;
    // Takes the page and its tab out; with `destroy` false its window is shown again and lives
    // on as the notebook's child. Raises "Element not found" for a child that is no page.
    void RemoveChild(SizerElement* child, bool destroy) override;
    void RemoveChild(GuiElement* child, bool destroy) override;
    // Raises "Element not found" for the first page and for a child that is no page.
    void OnMoveChildUp(Element* child) override;

    const Configuration_t& GetNotebookConfiguration() const { return notebook_configuration; }
    uint32_t GetNbPages() const { return pages.GetSize(); }
    SizerElement* GetPageElement(uint32_t index) const { return pages.GetElement(index); }

protected:
    // The script row, then one name row a tab.
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    // Position 0 is the script, 1 to nb_tabs the names; consumes 1 + nb_tabs positions.
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;
    MyString GetDefaultName() override { return MyString("Onglets"); }

private:
    void OnTabChanged(wxBookCtrlEvent& event);
    // The toolkit page of `pages`[index] (pages without a window have none): the count of
    // windowed pages before it.
    size_t ToolkitIndex(uint32_t index) const;

    Configuration_t notebook_configuration;
    MyArray<SizerElement*> pages;
};

}  // namespace ConfigurableWindow
