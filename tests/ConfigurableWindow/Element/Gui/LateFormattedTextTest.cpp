// The formatted-text entry built through the element registry by a program that does not link
// its library, as the program itself does: the first entry loads it, and the rich-text library
// with it. A record's stored form as a peer writes it is shown, typing is written back.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

#include "ConfigurableWindow/src/Element/Gui/FormattedTextEntry.h"
#include "ConfigurableWindow/src/Lua/ScriptText.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/Utilities/wxWidgets/FreshProcess.h"

namespace {

using namespace entrytest;
using CW::FormattedTextEntry;
using CW::NormalGuiElement;

const char kStoredForm[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<richtext version=\"1.0.0.0\" xmlns=\"http://www.wxwidgets.org\">\r\n"
    "  <paragraphlayout textcolor=\"#000000\" fontpointsize=\"12\" fontfamily=\"72\" fontstyle=\"90\" "
    "fontweight=\"400\" fontunderlined=\"0\" fontface=\"Times New Roman\" alignment=\"1\">\r\n"
    "    <paragraph>\r\n"
    "      <text>\"Compte rendu \"</text>\r\n"
    "      <text fontweight=\"700\">urgent</text>\r\n"
    "    </paragraph>\r\n"
    "  </paragraphlayout>\r\n"
    "</richtext>\r\n";

class LateFormattedTextTest : public EntryTest {
protected:
    // A stored record with a formatted text opened in its window: the entry shows the stored
    // form; typing is written back at the save.
    void OpenTheRecordAndWriteTyping()
    {
        Buffer section(100u);
        section << FormattedTextEntry::VERSION << FormattedTextEntry::MODE_FULL;
        MyString().Serialise(section);
        AddEntry(kOrdinary, NormalGuiElement::FormattedTextType, kFormatted, Blob("Formate", section));
        ConfigurableWindowDataAccess card(kCards, DbId(DbId::NEW_ID), false);
        card.SetTextEntries(MyString(kStoredForm), kFormatted.Sub(), kFormatted.Index());
        card.Save(true, false);
        const DbId stored = card.GetConfigurableWindowData();

        ASSERT_NE(Open(kOrdinary, stored), nullptr);
        const wxClassInfo* richText = wxClassInfo::FindClass("wxRichTextCtrl");
        ASSERT_NE(richText, nullptr);
        wxTextEntryBase* entry = nullptr;
        for (wxWindow* window : All<wxWindow>())
            if (window->IsKindOf(richText))
                entry = dynamic_cast<wxTextEntryBase*>(window);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetValue(), "Compte rendu urgent");
        EXPECT_FALSE(Record().IsModified());

        entry->SetInsertionPointEnd();
        entry->WriteText(" ce matin");
        EXPECT_TRUE(Record().IsModified());
        ASSERT_TRUE(opened->Save(false));
        const std::string written = StoredText(kFormatted, stored);
        EXPECT_NE(written.find("ce matin"), std::string::npos) << written;
        EXPECT_NE(written.find("<richtext"), std::string::npos) << written;
    }

    // The script editor (the Lua console's text), from its own late library.
    static void OpenTheScriptEditor()
    {
        wxString error;
        ASSERT_TRUE(ConfigurableWindow::ScriptText::Load(error)) << error.utf8_str();
        auto* frame = new wxFrame(nullptr, wxID_ANY, "console");
        {
            const std::unique_ptr<ConfigurableWindow::ScriptText> text = ConfigurableWindow::ScriptText::New(frame);
            ASSERT_NE(text, nullptr);
            text->SetText("return 1");
            EXPECT_EQ(text->GetText(), "return 1");
        }
        frame->Destroy();
    }
};

TEST_F(LateFormattedTextTest, TheFirstEntryLoadsItsLibraryShowsTheRecordAndWritesTyping)
{
    // In a process of its own: nothing of an earlier case may have loaded the library.
    KYL_EXPECT_IN_FRESH_PROCESS({
        ASSERT_EQ(wxClassInfo::FindClass("wxRichTextCtrl"), nullptr) << "the test program must not link the library";
        OpenTheRecordAndWriteTyping();
    });
}

// Two late libraries loaded in one run, in either order: each is its own library, whichever
// came first (the loader must never answer the second with the first).
TEST_F(LateFormattedTextTest, TheScriptEditorAndTheFormattedTextLoadInEitherOrder)
{
    KYL_EXPECT_IN_FRESH_PROCESS({
        OpenTheScriptEditor();
        OpenTheRecordAndWriteTyping();
    });
    KYL_EXPECT_IN_FRESH_PROCESS({
        OpenTheRecordAndWriteTyping();
        OpenTheScriptEditor();
    });
}

}  // namespace
