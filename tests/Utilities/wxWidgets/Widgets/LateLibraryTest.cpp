// The late libraries loaded at their first use by a program that does not link them, as the
// program itself does: found beside this program by the build's relation (it lies in bin/ of
// the tree, as the program does), their toolkit classes unknown until then, their toolkit
// modules started by the loader; one that another build made is refused before it is loaded.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/textentry.h>

#include "Utilities/Buffer.h"
#include "Utilities/MyException.h"
#include "Utilities/Platform/EmbeddedResources.h"
#include "ConfigurableWindow/src/Lua/ScriptText.h"
#include "Utilities/wxWidgets/Widgets/Controls/HtmlCtrl.h"
#include "Utilities/wxWidgets/Widgets/Controls/WebViewLibrary.h"
#include "Utilities/wxWidgets/Widgets/LateLibrary.h"
#include "Utilities/Platform/ConnectedProcess.h"
#include "Utilities/wxWidgets/Widgets/HelperBox.h"
#include "Utilities/wxWidgets/Widgets/Pictures/PictureReaderChannel.h"
#include "tests/Utilities/FilesTestSupport.h"
#include "tests/Utilities/SwapAtOpen.h"
#include "tests/Utilities/wxWidgets/FreshProcess.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#ifdef KYL_TEST_RICH_TEXT
#include "Utilities/wxWidgets/Widgets/Controls/RichTextLibrary.h"
#include "tests/Utilities/wxWidgets/Widgets/WindowsStoredForm.h"
#endif

namespace {

namespace fs = std::filesystem;

std::string Utf8(const wxString& text)
{
    return std::string(text.utf8_str());
}

bool Loaded(const std::string& file)
{
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle != nullptr)
        dlclose(handle);
    return handle != nullptr;
}

void MarkLoaded(const bool&, bool*& loaded)
{
    *loaded = true;
}

class LateLibraryTest : public testing::Test {
protected:
    // The singletons live in the registry, as in the program.
    ScratchEnvironment scratch;
};

TEST_F(LateLibraryTest, TheFolderIsBesideTheProgram)
{
    const fs::path folder = LateLibrary::Folder();
    EXPECT_EQ(fs::canonical(folder), fs::canonical(fs::read_symlink("/proc/self/exe").parent_path() / "../lib/Tulvo"));
    EXPECT_TRUE(fs::exists(folder / WebViewLibrary::kFile)) << folder;
}

// A page of the web view's library: the toolkit's web view classes come with it.
TEST_F(LateLibraryTest, TheWebViewLibraryLoadsAtTheFirstPage)
{
    KYL_EXPECT_IN_FRESH_PROCESS({
        ASSERT_FALSE(Loaded(WebViewLibrary::kFile)) << "the test program must not link the library";
        ASSERT_EQ(wxClassInfo::FindClass("wxWebView"), nullptr);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "late web view");
        auto* view = new HtmlCtrl(frame, wxID_ANY);
        ASSERT_TRUE(view->IsEngineAvailable());
        EXPECT_TRUE(Loaded(WebViewLibrary::kFile));
        EXPECT_TRUE(WebViewLibrary::IsWebView(view->GetWebView()));
        EXPECT_FALSE(WebViewLibrary::IsWebView(frame));
        frame->Show();
        bool loaded = false;
        view->NotifyDomLoaded(Callback<bool>(&MarkLoaded, &loaded));
        view->LoadPage("<html><body><p id='p'>page tardive</p></body></html>");
        ASSERT_TRUE(guitest::WaitUntil([&] { return loaded; }, std::chrono::seconds(30)));
        EXPECT_EQ(view->ExecuteJavaScriptWithResult("document.getElementById('p').textContent", true),
                  MyString("page tardive"));
        delete frame;
        guitest::ProcessPendingEvents();
    });
}

// The script editor's text, through its typed entry: the toolkit's code editor comes with it.
TEST_F(LateLibraryTest, TheScriptEditorsLibraryLoadsAtTheFirstEditor)
{
    KYL_EXPECT_IN_FRESH_PROCESS({
        ASSERT_FALSE(Loaded(KYL_SCRIPT_TEXT_LIBRARY)) << "the test program must not link the library";
        ASSERT_EQ(wxClassInfo::FindClass("wxStyledTextCtrl"), nullptr);
        wxString error;
        const auto factory = KYL_FIND_LATE_ENTRY(KYL_SCRIPT_TEXT_LIBRARY, KylNewScriptText, error);
        ASSERT_NE(factory, nullptr) << Utf8(error);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "late script editor");
        {
            const std::unique_ptr<ConfigurableWindow::ScriptText> text(factory(frame));
            ASSERT_NE(text, nullptr);
            EXPECT_EQ(text->GetWindow()->GetParent(), frame);
            text->StyleForLua("1");
            text->SetText(wxString::FromUTF8("local x = 'été'\nreturn x"));
            EXPECT_EQ(Utf8(text->GetText()), "local x = 'été'\nreturn x");
            EXPECT_NE(wxClassInfo::FindClass("wxStyledTextCtrl"), nullptr);
        }
        delete frame;
        guitest::ProcessPendingEvents();
    });
}

#ifdef KYL_TEST_RICH_TEXT
Buffer Form(const std::string& bytes)
{
    Buffer buffer;
    buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

TEST_F(LateLibraryTest, TheRichTextLibraryLoadsAtFirstUseWithItsToolkitModuleStarted)
{
    KYL_EXPECT_IN_FRESH_PROCESS({
        ASSERT_EQ(wxClassInfo::FindClass("wxRichTextCtrl"), nullptr) << "the test program must not link the library";
        EXPECT_EQ(Utf8(RichTextLibrary::ToText(Form(kWindowsForm), false)),
                  "Compte rendu urgent\n\xc3\xa9t\xc3\xa9 & hiver");
        const std::string html = Utf8(RichTextLibrary::ToText(Form(kWindowsForm), true));
        EXPECT_NE(html.find("<b>urgent</b>"), std::string::npos) << html;
        EXPECT_EQ(html.find("<body"), std::string::npos) << html;
        EXPECT_NE(wxClassInfo::FindClass("wxRichTextCtrl"), nullptr);
    });
}

// Two late libraries in one run, in either order: the second is loaded as itself, never
// answered with the first.
TEST_F(LateLibraryTest, TwoLibrariesLoadInOneRunInEitherOrder)
{
    const auto richText = [] {
        EXPECT_EQ(Utf8(RichTextLibrary::ToText(Form(kWindowsForm), false)),
                  "Compte rendu urgent\n\xc3\xa9t\xc3\xa9 & hiver");
    };
    const auto scriptEditor = [] {
        wxString error;
        EXPECT_NE(KYL_FIND_LATE_ENTRY(KYL_SCRIPT_TEXT_LIBRARY, KylNewScriptText, error), nullptr) << Utf8(error);
    };
    KYL_EXPECT_IN_FRESH_PROCESS({
        ASSERT_FALSE(Loaded(KYL_SCRIPT_TEXT_LIBRARY)) << "the test program must not link the library";
        richText();
        scriptEditor();
    });
    KYL_EXPECT_IN_FRESH_PROCESS({
        scriptEditor();
        richText();
    });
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
#endif

TEST_F(LateLibraryTest, AMissingLibraryOrEntryIsAnErrorThatNamesIt)
{
    struct Case {
        const char* library;
        const char* symbol;
        const char* named;
    };
    const Case cases[] = {
        {"libKylNoSuchLibrary.so", "KylNewWebPage", "libKylNoSuchLibrary.so"},
        {WebViewLibrary::kFile, "KylNoSuchEntry", "KylNoSuchEntry"},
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

// A copy of a late library in the folder, under a name of its own, removed at the end.
class ForeignCopy {
public:
    ForeignCopy(const char* original, const std::string& name)
        : m_path(fs::path(LateLibrary::Folder()) / name)
    {
        fs::copy_file(fs::path(LateLibrary::Folder()) / original, m_path, fs::copy_options::overwrite_existing);
    }
    ~ForeignCopy()
    {
        std::error_code ignored;
        fs::remove(m_path, ignored);
    }
    ForeignCopy(const ForeignCopy&) = delete;
    ForeignCopy& operator=(const ForeignCopy&) = delete;
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

// A late library that another build made (its stamp differs), or that carries no stamp, is
// refused with a message naming the file and both builds; none of its code is loaded.
TEST_F(LateLibraryTest, ALibraryOfAnotherBuildIsRefusedNamingBoth)
{
    const std::string own = std::to_string(getpid());
    const ForeignCopy other(WebViewLibrary::kFile, "libKylOtherBuild" + own + ".so");
    const std::string otherStamp = "Tulvo 2020-01-01T00:00:00Z 0123456789abcdef";
    ASSERT_TRUE(Platform::WriteModuleResource(other.Path().string(), Platform::kResourceTypeRawData,
                                              KYL_LATE_STAMP_RESOURCE,
                                              reinterpret_cast<const uint8_t*>(otherStamp.data()), otherStamp.size()));
    wxString error;
    EXPECT_EQ(LateLibrary::Find(other.Path().filename().c_str(), "KylNewWebPage", error), nullptr);
    const std::string message = Utf8(error);
    EXPECT_NE(message.find(other.Path().filename().string()), std::string::npos) << message;
    EXPECT_NE(message.find(otherStamp), std::string::npos) << message;
    EXPECT_NE(message.find(LateLibrary::BuildStamp()), std::string::npos) << message;
    EXPECT_FALSE(Loaded(other.Path().string()));

    // The same file with this build's stamp loads: the stamp is all that refused it.
    const std::string ownStamp = LateLibrary::BuildStamp();
    const ForeignCopy same(WebViewLibrary::kFile, "libKylSameBuild" + own + ".so");
    ASSERT_TRUE(Platform::WriteModuleResource(same.Path().string(), Platform::kResourceTypeRawData,
                                              KYL_LATE_STAMP_RESOURCE,
                                              reinterpret_cast<const uint8_t*>(ownStamp.data()), ownStamp.size()));
    EXPECT_TRUE(LateLibrary::IsOfThisBuild(same.Path().string(), error)) << Utf8(error);

    // A shared library that is none of ours carries no stamp at all.
    wxString unstampedError;
    EXPECT_FALSE(LateLibrary::IsOfThisBuild("/usr/lib/x86_64-linux-gnu/libz.so.1", unstampedError));
    EXPECT_NE(Utf8(unstampedError).find("libz.so.1"), std::string::npos) << Utf8(unstampedError);
    EXPECT_NE(Utf8(unstampedError).find(LateLibrary::BuildStamp()), std::string::npos) << Utf8(unstampedError);
}

// The inode numbers of the files this process maps.
std::set<ino_t> MappedFiles()
{
    std::set<ino_t> files;
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream fields(line);
        std::string range, modes, offset, device;
        ino_t inode = 0;
        if (fields >> range >> modes >> offset >> device >> inode && inode != 0)
            files.insert(inode);
    }
    return files;
}

ino_t InodeOf(const fs::path& file)
{
    struct stat status {};
    return ::stat(file.c_str(), &status) == 0 ? status.st_ino : 0;
}

// The stamp is checked on the file the loader then maps: another build's library put under the
// name once the file is first opened is never loaded. The checked one is loaded, unless the
// loader's own search opened the name first (an installed program's search path holds the
// folder), in which case the check read the other library and refused it.
TEST_F(LateLibraryTest, ALibraryReplacedAfterItsCheckIsNotLoaded)
{
    const std::string own = std::to_string(getpid());
    const ForeignCopy checked(WebViewLibrary::kFile, "libKylChecked" + own + ".so");
    const ForeignCopy other(WebViewLibrary::kFile, "libKylReplacement" + own + ".so");
    const std::string otherStamp = "Tulvo 2020-01-01T00:00:00Z 0123456789abcdef";
    ASSERT_TRUE(Platform::WriteModuleResource(other.Path().string(), Platform::kResourceTypeRawData,
                                              KYL_LATE_STAMP_RESOURCE,
                                              reinterpret_cast<const uint8_t*>(otherStamp.data()), otherStamp.size()));
    const ino_t checkedFile = InodeOf(checked.Path());
    const ino_t otherFile = InodeOf(other.Path());
    ASSERT_NE(checkedFile, otherFile);
    wxString error;
    void* entry = nullptr;
    {
        testfiles::SwapAtOpen swap(checked.Path(), other.Path(), 1);
        if (!swap.Watching())
            GTEST_SKIP() << "no fanotify permission events here: " << std::strerror(errno);
        entry = LateLibrary::Find(checked.Path().filename().c_str(), "KylNewWebPage", error);
    }
    ASSERT_EQ(InodeOf(checked.Path()), otherFile) << "the name was not given to the other file";
    const std::set<ino_t> mapped = MappedFiles();
    EXPECT_EQ(mapped.count(otherFile), 0u) << "another build's library was loaded";
    if (entry == nullptr)
        EXPECT_NE(Utf8(error).find(otherStamp), std::string::npos) << Utf8(error);
    else
        EXPECT_EQ(mapped.count(checkedFile), 1u);
}

// A helper program is started from the file its stamp was read from: another build's program
// put under the name once the file is first opened is never started, through either launcher
// of a connected helper (the picture reader, the helper box).
TEST_F(LateLibraryTest, AHelperProgramReplacedAfterItsCheckIsNotStarted)
{
    const std::string own = std::to_string(getpid());
    const std::string otherStamp = "Tulvo 2020-01-01T00:00:00Z 0123456789abcdef";
    const struct {
        const char* program;
        std::vector<std::string> arguments;
    } cases[] = {
        {picturereader::PROGRAM, {"1000000"}},
        {HelperBox::kProgram, {own, "Titre", "Texte", "Oui", "Non"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const ForeignCopy checked(c.program, std::string("KylChecked") + own);
        const ForeignCopy other(c.program, std::string("KylReplacement") + own);
        ASSERT_TRUE(Platform::WriteModuleResource(other.Path().string(), Platform::kResourceTypeRawData,
                                                  KYL_LATE_STAMP_RESOURCE,
                                                  reinterpret_cast<const uint8_t*>(otherStamp.data()),
                                                  otherStamp.size()));
        const ino_t checkedFile = InodeOf(checked.Path());
        const ino_t otherFile = InodeOf(other.Path());
        ASSERT_NE(checkedFile, otherFile);
        wxString error;
        Platform::ProgramFile program;
        {
            testfiles::SwapAtOpen swap(checked.Path(), other.Path(), 1);
            if (!swap.Watching())
                GTEST_SKIP() << "no fanotify permission events here: " << std::strerror(errno);
            program = LateLibrary::HelperProgram(checked.Path().filename().c_str(), error);
        }
        ASSERT_EQ(InodeOf(checked.Path()), otherFile) << "the name was not given to the other file";
        ASSERT_TRUE(program.Ok()) << Utf8(error);
        Platform::ConnectedProcess_t started = Platform::StartConnectedProcess(program, c.arguments, {});
        ASSERT_GT(started.pid, 0);
        EXPECT_EQ(InodeOf("/proc/" + std::to_string(started.pid) + "/exe"), checkedFile)
            << "the program started is not the one checked";
        Platform::EndConnectedProcess(started, 0);
    }
}

}  // namespace
