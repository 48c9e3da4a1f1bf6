#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/SpecialGuiElement.h"
#include "Utilities/wxWidgets/Widgets/Controls/HtmlCtrl.h"

namespace ConfigurableWindow {

struct HtmlGeneratorSpecialGuiElementData_t;
struct HtmlGeneratorGeneratedData_t;

// A web view whose pages come from the designer's Lua scripts: the init script makes the first
// page when the configuration is loaded, the element-changed script one for each changed field
// the window reports, the change-entry script one when the window's main record changes; each
// leaves the page's HTML in its result string. The url-clicked script decides, before every
// navigation the view did not start itself, whether it is blocked (its string read as a number
// above 0). An empty script never runs. Scripts also replace the page through SetHtml. After
// each page the view is enabled, whatever the read-only handling decided. GUI thread only.
//
// Own section (after the common one): u32 912371, then the init, element-changed, change-entry
// and url-clicked scripts in MyString's form. 912301 holds the first three only. An empty,
// foreign, cut or damaged section gives four empty scripts, and an init script that fails
// while the window is built leaves the empty page: the window still builds.
class HtmlWindowElement : public HtmlCtrl, public SpecialGuiElement {
public:
    using Row_t = CacheConfigurableWindowGUISpecialEntryAccess::GetBySizerResult_t;

    static constexpr uint32_t VERSION = 912371;
    static constexpr uint32_t VERSION_WITHOUT_URL_SCRIPT = 912301;
    // The code of the set-HTML user action: request Int32 code then the page (MyString),
    // reply one byte 1 when the page was taken, empty otherwise.
    static constexpr int32_t SET_HTML_ACTION = 13192327;

    struct Scripts_t {
        MyString init;
        MyString elementChanged;
        MyString changeEntry;
        MyString urlClicked;
    };

    HtmlWindowElement(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                      bool isGuiElement, const Row_t& row, SpecialEntryType type);
    ~HtmlWindowElement() override;

    // Always builds the element.
    static SpecialGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                           SizerElement* parent, const Row_t& row, SpecialEntryType type);
    // The not-supported JSON entry and paragraph; no script runs.
    static void HtmlGenerator(const HtmlGeneratorSpecialGuiElementData_t& data,
                              HtmlGeneratorGeneratedData_t& generated);
    // Sends `html` to `element` as the set-HTML user action: true when it showed the page.
    // Any other element (null included) answers false; a malformed reply gives false.
    static bool SetHtml(Element* element, const MyString& html);

    // The scripts of the own section at the read position; four empty ones for an empty,
    // foreign, cut or damaged section. Never raises for those.
    static Scripts_t ParseScripts(const Buffer& buffer);

    const Scripts_t& GetScripts() const { return scripts; }

    using Element::GetName;
    using GuiElement::ChangeEntry;
    wxWindow* GetWindowPtrForChildren() override { return nullptr; }
    wxWindow* GetWindowPtrForParent() override { return this; }
    void Cleanup() override {}
    Buffer UserAction(const Buffer& request) override;
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    // Runs the change-entry script for the main record's path only.
    void ChangeEntry(const RelationPath& path, TableId table) override;
    void OnElementChanged(const RelationPath& path, TableId table, DbStorageType storage, SubTableId subTable,
                          SubTableIndex index) override;
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;
    // "Fenetre HTML" in every language.
    MyString GetDefaultName() override { return MyString("Fenetre HTML"); }
    void ChangeEntry() override {}
    // Runs the url-clicked script for `url` (a Lua literal in its prelude, never code): true
    // blocks. An empty script lets every navigation through.
    bool BlockNavigation(const wxString& url) override;

private:
    void RunInitScript();
    // Runs a page-producing script: `prelude` receives the window, element, view and result
    // ids (in that order) and gives the script's text; the result is loaded as the page.
    template <class Prelude>
    void RunPageScript(const MyString& script, Prelude&& prelude);
    void ShowPage(const MyString& html);

    Scripts_t scripts;
};

}  // namespace ConfigurableWindow
