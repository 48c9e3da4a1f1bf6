/*
 * Runs the toolkit's events on behalf of tests that have no main loop, and builds on that the
 * waits for shown windows, file dialogs and screenshots. It also holds two pieces of process-wide
 * state: the logged text and the startup hook.
 */
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

#include <cstdlib>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/evtloop.h>
#include <wx/filename.h>

#include "tests/Utilities/EventLoopTestSupport.h"

namespace guitest {

namespace {
std::string& Logged()
{
    // Built at the first call, so text can be logged whatever the order in which static objects
    // are initialised.
    static std::string text;
    return text;
}
}  // namespace

void AppendLogged(const wxString& text)
{
    Logged() += text.utf8_string();
    Logged() += '\n';
}

namespace {
// A constant initialiser takes effect before dynamic ones run, so a hook set from a static
// initialiser is not overwritten.
StartupHook_t startupHook = nullptr;
}  // namespace

bool SetStartupHook(StartupHook_t hook)
{
    startupHook = hook;
    return true;
}

StartupHook_t GetStartupHook()
{
    return startupHook;
}

const std::string& LoggedText()
{
    return Logged();
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    // When the condition already holds, no event is dispatched and pending ones stay pending.
    if (done())
        return true;
    return testsupport::RunEventLoopUntil(done, limit);
}

void ProcessPendingEvents()
{
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    // A bounded number of rounds: handlers may post events again.
    for (int round = 0; round < 100 && (loop.Pending() || wxTheApp->HasPendingEvents()); ++round) {
        while (loop.Pending())
            loop.Dispatch();
        wxTheApp->ProcessPendingEvents();
    }
    // Idle processing is what deletes the windows that Destroy only scheduled.
    wxTheApp->ProcessIdle();
}

bool ShowAndWait(wxTopLevelWindow& window)
{
    // Taken before Show, because the size may read differently until GTK has applied it.
    const wxSize size = window.GetSize();
    window.Show();
    return WaitUntil([&] { return window.IsShownOnScreen() && window.GetSize() == size; });
}

int ChooseFile::OnInvoked(wxFileDialog* dialog) const
{
    wxFileName chosen(wxString::FromUTF8(m_path));
    // The dialog gives back a full path, so a relative one would never compare equal.
    chosen.MakeAbsolute();
    const wxString expected = chosen.GetFullPath();
    dialog->SetPath(expected);
    if (!WaitUntil([&] { return dialog->GetPath() == expected; })) {
        ADD_FAILURE() << "the file dialog never held " << m_path << " (it holds \""
                      << dialog->GetPath().utf8_string() << "\")";
        return wxID_CANCEL;
    }
    return m_answer;
}

std::string OutputFolder()
{
    const char* folder = std::getenv("KYL_TEST_OUTPUT_DIR");
    return folder != nullptr && folder[0] != '\0' ? folder : ".";
}

void SaveScreenshot(wxWindow& window, wxTopLevelWindow& frame, const char* file)
{
    // Read before the window has painted itself, the frame's DC gives a black picture.
    bool painted = false;
    auto paint = [&painted](wxPaintEvent& event) {
        painted = true;
        event.Skip();
    };
    window.Bind(wxEVT_PAINT, paint);
    frame.Raise();
    frame.Refresh();
    EXPECT_TRUE(WaitUntil([&] { return painted; }));
    window.Unbind(wxEVT_PAINT, paint);
    frame.Update();
    ProcessPendingEvents();
    wxClientDC client(&frame);
    const wxSize size = frame.GetClientSize();
    wxBitmap picture(size);
    wxMemoryDC memory(picture);
    memory.Blit(0, 0, size.GetWidth(), size.GetHeight(), &client, 0, 0);
    // The bitmap must leave the memory DC before it is saved.
    memory.SelectObject(wxNullBitmap);
    EXPECT_TRUE(picture.SaveFile(wxString(OutputFolder() + "/" + file), wxBITMAP_TYPE_PNG));
}

}  // namespace guitest
