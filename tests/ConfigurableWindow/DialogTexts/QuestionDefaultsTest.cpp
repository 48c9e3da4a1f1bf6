// The program's Yes/No questions, each shown for real in GTK's message box as the program asks
// it, then answered by a real key: Return takes the default button, Escape the box's own way
// out. A question whose Yes deletes or drops what the person typed keeps it on both keys; the
// others go on with Return.
#include <dlfcn.h>

#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/listctrl.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/DialogShell.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "Utilities/Translation.h"

namespace questions {

using namespace entrytest;

// GTK's calls, found at run time: the test links no GTK of its own.
struct Gtk {
    int (*mapped)(void*) = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_mapped"));
    int (*active)(void*) = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_window_is_active"));
    void* (*window)(void*) = reinterpret_cast<void* (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_window"));
    int (*origin)(void*, int*, int*) =
        reinterpret_cast<int (*)(void*, int*, int*)>(dlsym(RTLD_DEFAULT, "gdk_window_get_origin"));
    int (*width)(void*) = reinterpret_cast<int (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_allocated_width"));
    void (*present)(void*) = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_window_present"));
    void (*respond)(void*, int) = reinterpret_cast<void (*)(void*, int)>(dlsym(RTLD_DEFAULT, "gtk_dialog_response"));
};

// While alive, the next message box the program shows shows for real; once it is on screen
// with the keyboard (the pointer over it: bare Xvfb gives the keyboard to the window under the
// pointer), `key` is pressed. `message` is the box's text.
class PressOnTheQuestion : public wxModalDialogHook {
public:
    explicit PressOnTheQuestion(int key) : m_key(key) { Register(); }
    ~PressOnTheQuestion() override { Unregister(); }

    std::string message;
    bool pressed = false;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box == nullptr)
            return wxID_NONE;  // the program's own dialog that asks: shown
        if (!message.empty())
            return wxID_CANCEL;
        message = box->GetMessage().utf8_string();
        wxTheApp->CallAfter([this, box] { Press(*box); });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    void Press(wxMessageDialog& box)
    {
        const Gtk gtk;
        const bool shown = guitest::WaitUntil([&] {
            return box.m_widget != nullptr && gtk.mapped(box.m_widget) && gtk.width(box.m_widget) > 1;
        });
        if (!shown) {
            ADD_FAILURE() << "the question did not show: " << message;
            return;
        }
        int x = 0;
        int y = 0;
        gtk.origin(gtk.window(box.m_widget), &x, &y);
        // Moved from outside the box into it: the pointer may stand there already, over the
        // window the box covers.
        wxUIActionSimulator keys;
        const wxPoint outside(x + gtk.width(box.m_widget) + 8, y + 8);
        keys.MouseMove(outside.x, outside.y);
        guitest::WaitUntil([&] { return wxGetMousePosition() == outside; });
        keys.MouseMove(x + 8, y + 8);
        const auto active = [&] { return box.m_widget != nullptr && gtk.active(box.m_widget); };
        // Over another modal dialog the box may not take the keyboard from the pointer alone:
        // then it is given it, as a window manager gives a new dialog.
        if (!guitest::WaitUntil(active, std::chrono::milliseconds(2000)))
            gtk.present(box.m_widget);
        if (!guitest::WaitUntil(active)) {
            ADD_FAILURE() << "the question never had the keyboard: " << message;
            gtk.respond(box.m_widget, -4);  // GTK_RESPONSE_DELETE_EVENT: the loop must end
            return;
        }
        keys.Char(m_key);
        pressed = true;
        // The box ends once this returns to its loop; a key that did nothing leaves it to the
        // test's time-out.
    }

    int m_key;
};

class QuestionDefaultsTest : public EntryTest {};

// Each question as the program asks it, and whether it went on (Yes) once the key was pressed.
struct Question {
    const char* name;
    const char* message;  // the source text, before translation
    std::function<bool(wxWindow*)> ask;
    bool yesOnReturn;
};

// The one whose stored entry a Yes deletes: the text entry of a title, suppressed from its
// editor's list; true when the entry went.
bool SuppressAnEntry(wxWindow* parent)
{
    MyArray<CW::ConfigurableStringConfiguration::Entry_t> entries;
    entries.AddElement(CW::ConfigurableStringConfiguration::Entry_t::OfText("Bonjour"));
    bool gone = false;
    wxTheApp->CallAfter([&] {
        for (wxWindow* window : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<CW::ConfigurableStringDialog*>(window);
            if (dialog == nullptr || !dialog->IsModal())
                continue;
            dialog->GetList()->SetItemState(0, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                            wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            designdialogs::Tool(dialog, CW::ConfigurableStringDialog::ID_SUPPRESS);
            guitest::ProcessPendingEvents();
            gone = dialog->GetEntries().GetSize() == 0;
            dialog->EndModal(wxID_CANCEL);
        }
    });
    CW::ConfigurableStringDialog::Edit(parent, MyString("Titre"), entries, kCards, {});
    return gone;
}

TEST_F(QuestionDefaultsTest, ReturnAndEscapeKeepWhatAQuestionsYesWouldLose)
{
    const Question table[] = {
        {"a window's changes that could not be saved",
         "Certains changements n'ont pas pu etre sauves. Voulez-vous continuer ?\n\nSi vous cliquez sur oui, ces "
         "changements seront perdus !",
         [](wxWindow* parent) { return CW::ConfigurableWindow::AskToLoseUnsavedChanges(parent); }, false},
        {"a title's entry deleted", "Voulez-vous vraiment supprimer l'entree ?", &SuppressAnEntry, false},
        {"a window of the window list deleted", "Voulez-vous vraiment supprimer cette entree ?",
         [](wxWindow* parent) {
             return CW::DialogShell::AskBeforeDiscarding(parent, "Voulez-vous vraiment supprimer cette entree ?",
                                                         "Suppression d'une fenetre");
         },
         false},
        // Yes loses nothing here: Return goes on, as a designer's steps expect.
        {"a new window made a search window", "Voulez-vous creer une fenetre de recherche ?",
         [](wxWindow* parent) {
             return CW::DialogShell::AskYesNo(parent, "Voulez-vous creer une fenetre de recherche ?",
                                              "Ajout d'une fenetre");
         },
         true},
    };
    for (const Question& question : table) {
        for (const int key : {WXK_RETURN, WXK_ESCAPE}) {
            SCOPED_TRACE(std::string(question.name) + (key == WXK_RETURN ? ", Return" : ", Escape"));
            PressOnTheQuestion press(key);
            const bool yes = question.ask(frame);
            EXPECT_TRUE(press.pressed);
            EXPECT_EQ(press.message, wxString(TranslatedString(question.message)).utf8_string());
            EXPECT_EQ(yes, key == WXK_RETURN && question.yesOnReturn);
        }
    }
}

}  // namespace questions
