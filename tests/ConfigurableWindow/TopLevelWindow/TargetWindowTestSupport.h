#pragma once

// What the target window's and the selection dialog's tests stand on: the data handler's
// linked consultation on a real "Tulvo.db3", window types of the consultation table (record and
// search views) whose one box holds a probe entry, and a driver of the modal dialogs a test
// expects, in order.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "tests/ConfigurableWindow/Database/FacadeTestSupport.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"

namespace targettest {

namespace CW = ConfigurableWindow;
using namespace handler_test;

inline const CW::NormalEntryType kProbeKind = CW::NormalEntryType::From(-301);

// What the probe entries report and were notified of, shared by all of them.
struct ProbeState {
    enum Save_t { ACCEPT, REFUSE, RAISE };
    // The records every probe reports as selected, for the consultation table.
    std::vector<DbId> selection;
    // "preset <field index>:<value bytes>", "filter <table>:<source>:<steps>:<id>",
    // "initialised", in order.
    std::vector<std::string> heard;
    // What the probes answer when a save asks whether it may go on.
    Save_t save = ACCEPT;
    // A window the probes list as nested in theirs (as a tabbed search lists its own); null
    // for none.
    CW::ConfigurableWindow* nested = nullptr;
};
ProbeState& Probe();

// A plug-in field entry: a text control showing its text field and writing what is typed,
// reporting the probe state's selection, recording presets, filters and the host's
// initialisation, and refusing or failing saves on demand.
class ProbeEntry : public wxTextCtrl, public CW::NormalGuiElement {
public:
    ProbeEntry(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator, CW::SizerElement* parent,
               const Row_t& row);
    static CW::NormalGuiElement* Instanciate(CW::SelectedEntryWindow* window, CW::ViewConfigurator* configurator,
                                             CW::SizerElement* parent, const Row_t& row);
    using CW::Element::GetName;
    using CW::GuiElement::ChangeEntry;
    wxWindow* GetWindowPtrForChildren() override { return parentSizer->GetWindowPtrForChildren(); }
    wxWindow* GetWindowPtrForParent() override { return this; }
    wxWindow* GetButtonPtr() override { return nullptr; }
    void ChangeEntry() override;
    void OnSetDefaultSearchParameterValue(const Buffer&) override {}
    void SetDefaultSearchParameterValue(const CW::Configuration::FieldEntry_t& field, const Buffer& value) override;
    void OnGetSearchCriterions(CW::SearchCriterions&, const CW::RelationPath&) override {}
    void OnTopLevelWindowInitialised() override { Probe().heard.push_back("initialised"); }
    void GetMultipleSelection(const CW::TableId& table, MyArray<DbId>& selection) const override;
    void AppendSearchResultFilter(const CW::TableId& table, const CW::TableId& sourceTable,
                                  const CW::RelationPath& path, const DbId& id) override;
    bool CanSaveOneToManyFromSelector(bool quiet) override;
    void AppendExistingConfigurableWindows(MyArray<CW::ConfigurableWindow*>& windows) override
    {
        if (Probe().nested != nullptr && Probe().nested != GetWindow()->GetConfigurableWindow())
            windows.AddElement(Probe().nested);
    }

protected:
    void OnAppendParameters(MyArray<CW::ViewConfigurator::ParameterEntry_t>&) override {}
    void OnSetParameter(uint32_t&, const CW::ViewConfigurator::ParameterValue_t&) override {}
    void OnLoadConfiguration(const Buffer&) override {}
    void OnSaveConfiguration(Buffer&) override {}
    MyString GetDefaultName() override { return MyString("sonde"); }

private:
    ConfigurableWindowDataAccess& Accessor();
};

// Drives the modal dialogs shown while it lives, in the order given; any other dialog fails
// the test and is cancelled. A run step lets the dialog run modally for real and acts inside
// its loop (posted with CallAfter); an answer step returns its id without showing the dialog.
class ModalScript : public wxModalDialogHook {
public:
    ModalScript() { Register(); }
    ~ModalScript() override;
    ModalScript& Run(std::function<void(wxDialog*)> step);
    ModalScript& Answer(std::function<int(wxDialog*)> answer);
    // Answers the next dialog, a message box, with `answer`, keeping its texts and style.
    ModalScript& AnswerMessage(int answer, std::string& message, std::string& caption, long* style = nullptr);

    // The captions of the dialogs met, in order.
    std::vector<std::string> captions;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}

private:
    struct Step_t {
        std::function<void(wxDialog*)> run;
        std::function<int(wxDialog*)> answer;
    };
    std::deque<Step_t> steps;
};

// The one target frame open now (the last one built when several are), or null.
inline CW::TargetWindow::Frame* OpenTargetFrame()
{
    CW::TargetWindow::Frame* found = nullptr;
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* frame = dynamic_cast<CW::TargetWindow::Frame*>(window); frame != nullptr && !frame->IsBeingDeleted())
            found = frame;
    return found;
}

// The host of a run step's dialog, as the target window's tests drive it.
inline CW::TopLevelWindow& HostOf(wxDialog* dialog)
{
    return *dynamic_cast<CW::TopLevelWindow*>(dialog);
}

// Renames the record the host's window shows, through its record access.
inline void Rename(CW::TopLevelWindow& host, const char* name)
{
    host.GetConfigurableWindow()
        ->GetDataAccessor(RelationPath(), kConsultation)
        .SetTextEntries(MyString("%s", name), kSub, Index(0));
}

// The consultation's window types: 40 "Fiche" (record view), 41 "Recherche" (search view).
class TargetWindowTest : public FacadeTest {
protected:
    static inline const CW::WindowId kRecordType = CW::WindowId::From(40);
    static inline const CW::WindowId kSearchType = CW::WindowId::From(41);

    void SetUp() override;
    void TearDown() override;

    // A window type of the consultation table whose selector shows a view of one box holding a
    // probe entry on the name; returns the type's row.
    static DbId StoreWindowType(const CW::WindowId& window, const char* name, bool forSearch, int32_t displayOrder);
    // A target of `type` on view `view` of the consultation table, titled "Consultation "
    // followed by the name.
    static CW::TargetWindow Target(uint32_t type = CW::TargetWindow::DIALOG_TYPE,
                                   const CW::WindowId& view = kRecordType);
    // The same, selected, with the close button disabled when asked (through its rows).
    static CW::TargetWindow SelectedTarget(uint32_t type, bool closeDisabled = false);
    // Show with the parent frame, no links, parents, callbacks or default values.
    CW::TargetWindow::ShowStatus_t Show(CW::TargetWindow& target, const DbId& displayed, DbId& result,
                                        CW::TargetWindow::AddCallback_t add = CW::TargetWindow::AddCallback_t());
    // The record's name as stored.
    static std::string StoredName(const DbId& record);

    LinkedConsultation records;
    wxFrame* parent = nullptr;
};

}  // namespace targettest
