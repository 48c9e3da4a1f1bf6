// The program's Yes/No questions, each shown for real in GTK's message box as the program asks
// it, then answered by a real key: Return takes the default button, Escape the box's own way
// out. A question whose Yes deletes or drops what the user typed keeps it on both keys; the
// others go on with Return.
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/listctrl.h>

#include "ConfigurableWindow/src/Configurator/Dialogs/DialogShell.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringDialog.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "tests/ConfigurableWindow/Configurator/DesignDialogTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/NativeQuestion.h"
#include "Utilities/Translation.h"

namespace questions {

using namespace entrytest;
using nativequestion::PressOnTheQuestion;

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
