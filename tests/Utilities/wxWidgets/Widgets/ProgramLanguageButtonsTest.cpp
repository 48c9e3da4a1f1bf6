// The toolkit's dialogs shown for real with the program's button labels, whatever the locale
// the tests run under: a chooser and a text prompt (the toolkit's own buttons), a message box
// (the native one, through its custom labels), and labels the program gave, left alone.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "Utilities/wxWidgets/Widgets/ProgramLanguageButtons.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/RealDialogs.h"

namespace {

using Labels = std::vector<std::string>;

Labels ButtonLabels(wxWindow* dialog)
{
    Labels labels;
    for (wxButton* button : guitest::All<wxButton>(dialog))
        labels.push_back(button->GetLabel().utf8_string());
    return labels;
}

// Runs before the program's hook (registered after it): records a message box's labels as it
// would show them, and answers it.
class RecordMessageBox : public wxModalDialogHook {
public:
    RecordMessageBox() { Register(); }
    ~RecordMessageBox() override { Unregister(); }
    Labels labels;

protected:
    int Enter(wxDialog* dialog) override
    {
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        if (box == nullptr)
            return wxID_NONE;
        labels = {box->GetYesLabel().utf8_string(), box->GetNoLabel().utf8_string(),
                  box->GetCancelLabel().utf8_string()};
        return wxID_NO;
    }
    void Exit(wxDialog*) override {}
};

TEST(ProgramLanguageButtonsTest, TheToolkitsDialogsSpeakTheProgramsLanguage)
{
    // The labels' lookup needs the registry.
    const auto registry = std::make_unique<MyStaticInitialisator>();
    RecordMessageBox boxes;
    ProgramLanguageButtons buttons;

    wxArrayString rows;
    rows.Add("un");
    rows.Add("deux");
    Labels chooser;
    realdialogs::WhenShown<wxSingleChoiceDialog>("Choix", [&](wxSingleChoiceDialog& dialog) {
        chooser = ButtonLabels(&dialog);
        realdialogs::ChooseByKeys(dialog, "deux");
    });
    ChoiceDialog choice(nullptr, "Quelle ligne ?", "Choix", rows);
    EXPECT_EQ(choice.ShowModal(), wxID_OK);
    EXPECT_EQ(choice.GetSelection(), 1);
    EXPECT_EQ(chooser, (Labels{"Annuler", "OK"}));

    Labels prompt;
    realdialogs::WhenShown<wxTextEntryDialog>("Nom", [&](wxTextEntryDialog& dialog) {
        prompt = ButtonLabels(&dialog);
        dialog.EndModal(wxID_CANCEL);
    });
    wxTextEntryDialog entry(nullptr, "Votre nom :", "Nom");
    EXPECT_EQ(entry.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(prompt, (Labels{"Annuler", "OK"}));

    EXPECT_EQ(wxMessageBox("Continuer ?", "Question", wxYES_NO | wxCANCEL), wxNO);
    EXPECT_EQ(boxes.labels, (Labels{"Oui", "Non", "Annuler"}));
    // Labels the caller gave a message box stay: a retry's box says what its buttons do.
    wxMessageDialog retry(nullptr, "Le serveur ne peut pas etre joint.", "Enregistrement impossible", wxYES_NO);
    retry.SetYesNoLabels("Reessayer", "Annuler");
    EXPECT_EQ(retry.ShowModal(), wxID_NO);
    ASSERT_EQ(boxes.labels.size(), 3u);
    EXPECT_EQ(Labels(boxes.labels.begin(), boxes.labels.begin() + 2), (Labels{"Reessayer", "Annuler"}));

    // A label the program gave stays.
    Labels own;
    realdialogs::WhenShown<wxDialog>("Propre", [&](wxDialog& dialog) {
        own = ButtonLabels(&dialog);
        dialog.EndModal(wxID_OK);
    });
    wxDialog dialog(nullptr, wxID_ANY, "Propre");
    new wxButton(&dialog, wxID_OK, "Valider");
    new wxButton(&dialog, wxID_CANCEL);
    dialog.ShowModal();
    EXPECT_EQ(own, (Labels{"Valider", "Annuler"}));
}

}  // namespace
