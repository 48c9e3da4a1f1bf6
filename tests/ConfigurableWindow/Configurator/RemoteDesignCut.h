#pragma once

// The design dialogs' remote program reaching the test command's PostgreSQL cluster through a
// relay the test cuts (LoopbackProxy), and what the tests of a write cut on its way share: the
// failure box answered once the server is back, and the wait for the server's return to be
// read.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "ConfigurableWindow/src/Window/ServerReturn.h"
#include "tests/ConfigurableWindow/Configurator/RemoteDesignTestSupport.h"
#include "tests/ConfigurableWindow/Database/LoopbackProxy.h"
#include "tests/ConfigurableWindow/Element/DialogAnswers.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace remotedesign {

class RemoteDesignCut : public RemoteDesignTest {
protected:
    // SetUpWith with no table type, then the registry through the relay and `types` stored
    // through it. False when the test was skipped or failed.
    bool SetUpThroughRelay(const std::vector<TableType>& types)
    {
        if (!SetUpWith({}))
            return false;
        proxy = std::make_unique<LoopbackProxy>(suite->server.host.c_str(), suite->server.port);
        StartRegistry(false, proxy->Port());
        for (const TableType& type : types)
            ConfiguredTableTypes::Store(type.table, type.name.c_str(), type.layout, type.fields);
        return !HasFailure();
    }
    void TearDown() override
    {
        RemoteDesignTest::TearDown();
        proxy.reset();
    }

    // One end of a write cut on its way: the request cut (`cut` at the first holding `at`),
    // the answer given to the save's box, and the Yes label that box shows (none after a
    // COMMIT whose answer was lost).
    struct CutEnd {
        const char* name;
        LoopbackProxy::Commit cut;
        const char* at;
        int answer;
        std::string yesLabel;
    };
    // The three ends: dropped before the server at `at`, then "Reessayer" or "Annuler"; the
    // COMMIT's answer lost.
    static CutEnd Retried(const char* at)
    {
        return {"Reessayer", LoopbackProxy::Commit::DropBeforeServer, at, wxID_YES, "Reessayer"};
    }
    static CutEnd Cancelled(const char* at)
    {
        return {"Annuler", LoopbackProxy::Commit::DropBeforeServer, at, wxID_NO, "Reessayer"};
    }
    static CutEnd LostCommit()
    {
        return {"its COMMIT's answer lost", LoopbackProxy::Commit::DropAnswerThenDown, "COMMIT TRANSACTION", wxID_OK,
                ""};
    }

    // The boxes a write's failure showed: captions and Yes labels (empty without a Yes).
    struct Shown {
        std::vector<std::string> captions, yesLabels;
    };
    // The failure's box answered `answer` once the server is back, kept in `shown`.
    dialoganswers::Drive<wxMessageDialog> AnswerOnceBack(Shown& shown, int answer)
    {
        return dialoganswers::Drive<wxMessageDialog>([this, &shown, answer](wxMessageDialog* box) {
            shown.captions.push_back(box->GetTitle().ToStdString());
            shown.yesLabels.push_back((box->GetMessageDialogStyle() & wxYES_NO) != 0 ? box->GetYesLabel().ToStdString()
                                                                                   : std::string());
            proxy->SetDown(false);
            return answer;
        });
    }
    // The server back after a write cut at `end`, which showed the save's box once, with the
    // end's Yes label.
    void ExpectOneSavesBox(const Shown& boxes, const CutEnd& end)
    {
        proxy->SetDown(false);
        EXPECT_NE(proxy->CutRequest().find(end.at), std::string::npos) << "the request cut: " << proxy->CutRequest();
        EXPECT_EQ(boxes.captions, (std::vector<std::string>{"Enregistrement impossible"}));
        EXPECT_EQ(boxes.yesLabels, (std::vector<std::string>{end.yesLabel}));
    }
    // The server's return, once reported, answered ("Connexion retablie", the only box
    // expected); nothing waits for it past the test.
    static void AwaitServerReturn()
    {
        Told told;
        EXPECT_TRUE(guitest::WaitUntil([] { return !ServerReturn::IsAwaiting(); }, std::chrono::seconds(20)));
        for (const std::string& caption : told.captions)
            EXPECT_EQ(caption, "Connexion retablie");
    }

    std::unique_ptr<LoopbackProxy> proxy;

private:
    // Every modal dialog shown while it lives, its caption kept, answered OK.
    class Told : public wxModalDialogHook {
    public:
        Told() { Register(); }
        ~Told() override { Unregister(); }
        std::vector<std::string> captions;

    protected:
        int Enter(wxDialog* dialog) override
        {
            captions.push_back(dialog->GetTitle().ToStdString());
            return wxID_OK;
        }
        void Exit(wxDialog*) override {}
    };
};

}  // namespace remotedesign
