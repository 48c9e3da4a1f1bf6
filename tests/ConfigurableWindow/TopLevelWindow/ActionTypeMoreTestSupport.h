#pragma once

// What the record, default and history action tests stand on: the consultation fixture of the
// target window's tests (a "Tulvo.db3" made by the packaged script, patients, doctors and
// consultations, a record view 40 and a search view 41 of the consultations), the types
// registered on each test's fresh registry, and answers to the toolkit's choice dialogs that
// pick rows by their text and keep what the dialog showed.

#include <string>
#include <vector>

#include <wx/choicdlg.h>
#include <wx/testing.h>

#include "ConfigurableWindow/src/TopLevelWindow/ActionHandlerManager.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TargetWindowTestSupport.h"
#include "tests/ConfigurableWindow/TopLevelWindow/TopLevelWindowTestSupport.h"

namespace moreactiontest {

using namespace targettest;
using ConfigurableWindow::ActionHandlerId;
using ConfigurableWindow::MenuAndToolBar::ActionHandlerManager;
using Data = CW::TopLevelWindow::ActionCallbackData_t;
using Texts = std::vector<std::string>;

// What the choice dialogs showed, one line each: "caption|message|row;row;...".
Texts& Shown();

// Picks the row reading `row` in a single-choice dialog; an empty `row` (or one the dialog
// does not offer) cancels.
class Pick : public wxExpectModalBase<wxSingleChoiceDialog, Pick> {
public:
    explicit Pick(std::string row) : m_row(std::move(row)) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dialog) const override;

private:
    std::string m_row;
};

// Ticks `rows` (positions) of a multiple-choice dialog and confirms; `ok` false cancels.
class Tick : public wxExpectModalBase<wxMultiChoiceDialog, Tick> {
public:
    explicit Tick(std::vector<int> rows, bool ok = true) : m_rows(std::move(rows)), m_ok(ok) {}

protected:
    int OnInvoked(wxMultiChoiceDialog* dialog) const override;

private:
    std::vector<int> m_rows;
    bool m_ok;
};

// A handler data that a refused creation must leave as it was.
inline Buffer Untouched()
{
    Buffer data(100);
    data << uint32_t{0xDEADBEEF};
    return data;
}

// The text of a wxString as UTF-8.
std::string U8(const wxString& text);
// The displayable form of a French source text, as UTF-8.
std::string Tr(const char* text);

class MoreActionTest : public TargetWindowTest {
protected:
    void SetUp() override;

    // The stored form's handler data (what follows the action word, the id and the count).
    static Buffer HandlerDataOf(const Buffer& action);
    // Creates an action through the registry's type choice, picking `label`; the handler
    // data on success, else the empty buffer (and `created` false).
    static Buffer Create(const std::string& label, bool& created);
    // Runs the action of type `id` with `handlerData` as the registry builds it.
    static void Trigger(const ActionHandlerId& id, const Buffer& handlerData, const Data& data);

    // The number of stored records of `table`.
    static uint32_t Count(const CW::TableId& table);
    // The consultation's record window on `parent`, showing `entry`, hosted by `host`.
    CW::ConfigurableWindow* OpenRecordWindow(const DbId& entry);

    RecordingHost host;
};

}  // namespace moreactiontest
