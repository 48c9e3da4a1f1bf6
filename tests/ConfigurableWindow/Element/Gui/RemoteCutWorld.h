#pragma once

// The field entries' world in remote mode, its program reaching the test command's PostgreSQL
// cluster through a relay the test can cut (LoopbackProxy), and a record of the boxes shown:
// what the tests of a write with the server out of reach stand on. The program's start-up
// hook must put the process in remote mode before any facade exists.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Window/ServerReturn.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Element/Gui/EntryTestSupport.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace remotecut {

// The three ends of a write cut on its way: "Reessayer" pressed once the server is back,
// "Annuler", and the COMMIT's answer lost (no retry offered).
struct CutCase {
    const char* name;
    bool retry;
    bool lostCommit;
};
inline const std::vector<CutCase>& CutCases()
{
    static const std::vector<CutCase> cases{
        {"Reessayer", true, false},
        {"Annuler", false, false},
        {"its COMMIT's answer lost", false, true},
    };
    return cases;
}

// Every modal dialog shown while it lives: its caption and, for a message box, its Yes label
// (empty without a Yes button) kept; answered by `answer`.
class Boxes : public wxModalDialogHook {
public:
    explicit Boxes(std::function<int(wxDialog*)> answer) : answer(std::move(answer)) { Register(); }
    ~Boxes() override { Unregister(); }
    std::vector<std::string> captions, yesLabels;

protected:
    int Enter(wxDialog* dialog) override
    {
        captions.push_back(dialog->GetTitle().ToStdString());
        auto* box = dynamic_cast<wxMessageDialog*>(dialog);
        const bool yes = box != nullptr && (box->GetMessageDialogStyle() & wxYES_NO) != 0;
        yesLabels.push_back(yes ? box->GetYesLabel().ToStdString() : std::string());
        return answer(dialog);
    }
    void Exit(wxDialog*) override {}

private:
    std::function<int(wxDialog*)> answer;
};

// What RemoteCutWorld::CutAndRun's write showed: the boxes' captions and Yes labels, as Boxes
// keeps them, and the request cut.
struct Shown {
    std::vector<std::string> captions, yesLabels;
    // The request whose answer was lost (LoopbackProxy::CutRequest), empty when the server
    // was gone instead.
    std::string cut;
};

class RemoteCutWorld : public RemoteModeTest, protected entrytest::EntryWorld {
protected:
    void SetUp() override
    {
        RemoteModeTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        proxy = std::make_unique<LoopbackProxy>(suite->server.host.c_str(), suite->server.port);
        StartRegistry(false, proxy->Port());
        StartWorld();
    }
    void TearDown() override
    {
        if (proxy != nullptr)
            proxy->SetDown(false);
        // The server's return may be reported only now, on a loaded machine: its box is
        // answered while the world stops rather than left for nobody to close.
        Boxes late([](wxDialog*) { return wxID_OK; });
        // Told while the server watch lives: once the registry is gone nothing ends that wait,
        // and a later test of the process would wait for it in its first cut.
        if (proxy != nullptr) {
            EXPECT_TRUE(guitest::WaitUntil([] { return !ServerReturn::IsAwaiting(); }, std::chrono::seconds(20)))
                << "a loss's return not told";
        }
        StopWorld();
        RemoteModeTest::TearDown();
        proxy.reset();
    }

    // Cuts the relay (the answer to the next request holding `commit` lost when `lostCommit`,
    // else the server gone) and runs `write`. Its first box is answered OK after a lost
    // COMMIT, else "Reessayer" once the server is back when `retry`, "Annuler" otherwise; any
    // later dialog is given up. The server is back when it returns. An earlier cut's return is
    // told first (AwaitServerReturn).
    Shown CutAndRun(bool lostCommit, bool retry, const std::function<void()>& write,
                    const char* commit = "COMMIT TRANSACTION")
    {
        AwaitServerReturn();
        if (lostCommit)
            proxy->DropAround(LoopbackProxy::Commit::DropAnswerThenDown, commit);
        else
            proxy->GoDown();
        Shown shown;
        {
            Boxes boxes([&](wxDialog*) {
                if (boxes.captions.size() != 1)
                    return wxID_CANCEL;
                if (lostCommit)
                    return wxID_OK;
                if (!retry)
                    return wxID_NO;
                proxy->SetDown(false);
                return wxID_YES;
            });
            write();
            shown = Shown{boxes.captions, boxes.yesLabels, proxy->CutRequest()};
        }
        proxy->SetDown(false);
        // A lost answer is the transaction's COMMIT's only if that is the request cut (a query
        // message: its type and length, then the statement): another request may hold
        // `commit` first, as data.
        if (lostCommit) {
            EXPECT_TRUE(shown.cut.size() > 5 && shown.cut[0] == 'Q' && shown.cut.compare(5, 18, "COMMIT TRANSACTION") == 0)
                << "the request cut: " << shown.cut;
        }
        return shown;
    }

    // CutAndRun, then the one box its write's failure shows, the save's: with "Reessayer"
    // unless the COMMIT's answer was lost. A failure names what differs.
    ::testing::AssertionResult CutAndRunShowsOneSaveBox(bool lostCommit, bool retry,
                                                        const std::function<void()>& write)
    {
        const Shown shown = CutAndRun(lostCommit, retry, write);
        if (shown.captions.size() != 1)
            return ::testing::AssertionFailure() << shown.captions.size() << " boxes for the failure, not one";
        if (shown.captions[0] != "Enregistrement impossible")
            return ::testing::AssertionFailure() << "the box \"" << shown.captions[0] << "\"";
        const std::string retryLabel = lostCommit ? "" : "Reessayer";
        if (shown.yesLabels[0] != retryLabel)
            return ::testing::AssertionFailure()
                   << "its retry \"" << shown.yesLabels[0] << "\", not \"" << retryLabel << "\"";
        return ::testing::AssertionSuccess();
    }

    // The return of a server whose loss was reported comes at the server watch's next tick,
    // in whatever event loop runs then: within a later write, among its boxes, or next to a
    // lost COMMIT's own "Connexion retablie". Waited for here, its box (the only one expected)
    // answered OK.
    static void AwaitServerReturn()
    {
        Boxes told([](wxDialog*) { return wxID_OK; });
        EXPECT_TRUE(guitest::WaitUntil([] { return !ServerReturn::IsAwaiting(); }, std::chrono::seconds(20)))
            << "an earlier loss's return not told";
        for (const std::string& caption : told.captions)
            EXPECT_EQ(caption, "Connexion retablie");
    }

    std::unique_ptr<LoopbackProxy> proxy;
};

}  // namespace remotecut
