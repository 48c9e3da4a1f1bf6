// The rich-text library loaded at its first use by a program that does not link it, as the
// program itself does: the toolkit's rich-text classes are unknown until then, and the
// toolkit's module that registers its document handlers must have been started by the loader.
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textentry.h>

#include "Utilities/Buffer.h"
#include "Utilities/MyException.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextLibrary.h"
#include "Utilities/wxWidgets/Widgets/LateLibrary.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/wxWidgets/Widgets/WindowsStoredForm.h"

namespace {

Buffer Form(const std::string& bytes)
{
    Buffer buffer;
    buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

class LateLibraryTest : public testing::Test {
protected:
    // The rich-text singletons live in the registry, as in the program.
    ScratchEnvironment scratch;
};

TEST_F(LateLibraryTest, TheRichTextLibraryLoadsAtFirstUseWithItsToolkitModuleStarted)
{
    ASSERT_EQ(wxClassInfo::FindClass("wxRichTextCtrl"), nullptr) << "the test program must not link the library";

    EXPECT_EQ(Utf8(RichTextLibrary::ToText(Form(kWindowsForm), false)),
              "Compte rendu urgent\n\xc3\xa9t\xc3\xa9 & hiver");
    const std::string html = Utf8(RichTextLibrary::ToText(Form(kWindowsForm), true));
    EXPECT_NE(html.find("<b>urgent</b>"), std::string::npos) << html;
    EXPECT_EQ(html.find("<body"), std::string::npos) << html;
    EXPECT_NE(wxClassInfo::FindClass("wxRichTextCtrl"), nullptr);
}

TEST_F(LateLibraryTest, TheViewShowsStoredFormsReadOnly)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "late library");
    wxWindow* view = RichTextLibrary::NewView(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->GetParent(), frame);
    auto* text = dynamic_cast<wxTextEntryBase*>(view);
    ASSERT_NE(text, nullptr);
    EXPECT_FALSE(text->IsEditable());

    RichTextLibrary::Show(view, Form(kWindowsForm));
    EXPECT_EQ(Utf8(text->GetValue()), "Compte rendu urgent\n\xc3\xa9t\xc3\xa9 & hiver");
    RichTextLibrary::Show(view, Buffer());
    EXPECT_EQ(Utf8(text->GetValue()), "");
    EXPECT_THROW(RichTextLibrary::Show(view, Form("<richtext><pas fini")), MyException);
    delete frame;
    guitest::ProcessPendingEvents();
}

TEST_F(LateLibraryTest, AMissingLibraryOrEntryIsAnErrorThatNamesIt)
{
    struct Case {
        const char* library;
        const char* symbol;
        const char* named;
    };
    const Case cases[] = {
        {"libKylNoSuchLibrary.so", "KylRichTextToText", "libKylNoSuchLibrary.so"},
        {RichTextLibrary::kFile, "KylNoSuchEntry", "KylNoSuchEntry"},
    };
    for (const Case& c : cases) {
        // Twice: a failed load is remembered, with its reason.
        for (int attempt = 0; attempt < 2; ++attempt) {
            wxString error;
            EXPECT_EQ(LateLibrary::Find(c.library, c.symbol, error), nullptr) << c.library << " " << c.symbol;
            EXPECT_NE(Utf8(error).find(c.named), std::string::npos) << Utf8(error);
        }
        EXPECT_THROW(LateLibrary::Get<void()>(c.library, c.symbol), LateLibrary::NotLoaded) << c.symbol;
    }
}

}  // namespace
