#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/Application/ApplicationWizard.h"
#include "ConfigurableWindow/src/Application/ProgramStart.h"
#include "Utilities/MyStaticInitialisator.h"
#include "tests/Utilities/wxWidgets/DialogAnswers.h"

namespace shelltest {

// A private home per test (KYL_HOME, HOME, the private temporary folder), its own singleton
// registry, the process prepared as the program does it, and the program's package made of
// the packaged creation script.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The real start-up; `started` keeps the application, `endedWith` the status its exit
    // path handed on (-1 while it has not ended).
    void Start();
    // Ends the application and starts afresh as a new process would: a new registry, the
    // process prepared again.
    void Restart();
    const std::filesystem::path& Home() const { return m_home; }
    std::filesystem::path ApplicationFolder() const { return m_home / "Applications" / "Zorvane"; }
    std::filesystem::path Cache() const { return ApplicationFolder() / "Tulvo.db3"; }
    // The application installed as a new one, without the wizard.
    void Install();
    // The installed application's configuration with its log at INFO, where a test reads the
    // exit path's or the signals' INFO lines (the default level writes errors only).
    void LogAtInfo();
    // The single value of `sql` on `file`, through a connection of its own.
    static std::string Value(const std::filesystem::path& file, const std::string& sql);
    // The same on the database as SQLite recovers it: opened for writing, so that a hot journal
    // is rolled back and a WAL read in first.
    static std::string Recovered(const std::filesystem::path& file, const std::string& sql);
    // Runs `sql` on `file` through a connection of its own; a failure fails the test.
    static void Execute(const std::filesystem::path& file, const std::string& sql);
    // The hidden folders a half-made application would leave in "Applications".
    std::vector<std::string> Leftovers() const;

    Application::EmbeddedPackage package;
    Application::Started_t started;
    int endedWith = -1;

private:
    std::filesystem::path m_root;
    std::filesystem::path m_home;
    std::filesystem::path m_savedDirectory;
    std::unique_ptr<MyStaticInitialisator> m_registry;
};

// Answers the application wizard: `choice` with `backup`, or cancel.
class WizardAnswer : public wxExpectModalBase<Application::ApplicationWizard, WizardAnswer> {
public:
    WizardAnswer(Application::ApplicationWizard::Choice_t choice, std::string backup = std::string(),
                 int answer = wxID_OK)
        : m_choice(choice), m_backup(std::move(backup)), m_answer(answer)
    {
    }

protected:
    int OnInvoked(Application::ApplicationWizard* wizard) const override
    {
        EXPECT_EQ(wizard->GetTitle().ToStdString(), "Zorvane");
        wizard->SetChoice(m_choice);
        wizard->SetBackupPath(m_backup);
        return m_answer;
    }

private:
    Application::ApplicationWizard::Choice_t m_choice;
    std::string m_backup;
    int m_answer;
};

// Checks a message box's caption and that its text holds `part` (each of `parts`) and none
// of `absent`, then answers `answer`.
class MessageWith : public guitest::AnyMessageBox<MessageWith> {
public:
    MessageWith(std::string caption, std::string part, int answer = wxID_OK)
        : m_caption(std::move(caption)), m_parts{std::move(part)}, m_answer(answer)
    {
    }
    MessageWith(std::string caption, std::vector<std::string> parts, int answer = wxID_OK)
        : m_caption(std::move(caption)), m_parts(std::move(parts)), m_answer(answer)
    {
    }
    MessageWith(std::string caption, std::vector<std::string> parts, std::vector<std::string> absent, int answer)
        : m_caption(std::move(caption)), m_parts(std::move(parts)), m_absent(std::move(absent)), m_answer(answer)
    {
    }

    int Answer(const guitest::ShownBox& box) const
    {
        EXPECT_EQ(box.caption, m_caption);
        const std::string& text = box.message;
        for (const std::string& part : m_parts)
            EXPECT_NE(text.find(part), std::string::npos) << text;
        for (const std::string& part : m_absent)
            EXPECT_EQ(text.find(part), std::string::npos) << text;
        return m_answer;
    }

private:
    std::string m_caption;
    std::vector<std::string> m_parts;
    std::vector<std::string> m_absent;
    int m_answer;
};

}  // namespace shelltest
