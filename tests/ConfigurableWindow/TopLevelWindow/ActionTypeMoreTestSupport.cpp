/*
 * Answers the toolkit's choice dialogs for the action tests and wraps the registry's calls around
 * them. Pick and Tick note what a dialog displayed in the list behind Shown() before answering, so
 * a test can check the wording once the dialog is gone. SetUp empties that list and registers the
 * types that Create and Trigger look up. Create goes through the type choice and strips the stored
 * form down to its handler data; Trigger goes the other way, wrapping handler data and running the
 * result.
 */
#include "tests/ConfigurableWindow/TopLevelWindow/ActionTypeMoreTestSupport.h"

#include <wx/listbox.h>
#include <wx/stattext.h>

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/TopLevelWindow/DefaultActionHandlers.h"
#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "Utilities/Translation.h"
#include "tests/Utilities/wxWidgets/GuiTestSupport.h"

namespace moreactiontest {

namespace MT = CW::MenuAndToolBar;

Texts& Shown()
{
    // One list for the whole process, so it outlives each test; SetUp has to clear it.
    static Texts shown;
    return shown;
}

std::string U8(const wxString& text)
{
    return std::string(text.utf8_str());
}

std::string Tr(const char* text)
{
    return U8(wxString(TranslatedString(text)));
}

namespace {

// The dialog's caption, its static texts and its list rows as one line.
template <class Dialog>
std::string DescribeChoice(Dialog* dialog, std::vector<std::string>& rows)
{
    std::string statics;
    for (wxStaticText* text : guitest::All<wxStaticText>(dialog))
        statics += U8(text->GetLabel());
    // A title "T", a message "M" and rows "A" and "B" give "T|M|A;B".
    std::string line = U8(dialog->GetTitle()) + "|" + statics + "|";
    for (wxListBox* list : guitest::All<wxListBox>(dialog))
        for (unsigned i = 0; i < list->GetCount(); ++i) {
            rows.push_back(U8(list->GetString(i)));
            line += (i == 0 ? "" : ";") + rows.back();
        }
    return line;
}

}  // namespace

int Pick::OnInvoked(wxSingleChoiceDialog* dialog) const
{
    std::vector<std::string> rows;
    // OnInvoked is const, so what was seen goes to the shared list and not into a member. It is
    // noted even when the answer is a cancel.
    Shown().push_back(DescribeChoice(dialog, rows));
    for (size_t i = 0; i < rows.size(); ++i)
        if (!m_row.empty() && rows[i] == m_row) {
            dialog->SetSelection(static_cast<int>(i));
            return wxID_OK;
        }
    return wxID_CANCEL;
}

int Tick::OnInvoked(wxMultiChoiceDialog* dialog) const
{
    std::vector<std::string> rows;
    Shown().push_back(DescribeChoice(dialog, rows));
    if (!m_ok)
        return wxID_CANCEL;
    wxArrayInt selections;
    for (int row : m_rows)
        selections.Add(row);
    dialog->SetSelections(selections);
    // What the OK button would do before the dialog ends.
    dialog->TransferDataFromWindow();
    return wxID_OK;
}

void MoreActionTest::SetUp()
{
    TargetWindowTest::SetUp();
    Shown().clear();
    // Each test has a fresh registry.
    MT::RegisterBuiltInActionTypes();
    // The built-in registration does not include the default handlers, so they need this call of
    // their own.
    CW::DefaultActionHandlers::Register();
    // The relations' labels, as the sibling action offers them.
    TableRelation::SetDependencyFromName(kPatientConsultations, MyString("Patient"));
    TableRelation::SetDependencyToName(kPatientConsultations, MyString("Consultations"));
    TableRelation::SetDependencyFromName(kDoctorConsultations, MyString("Medecin"));
    // Both relations lead to consultations; the different wording lets a test pick one of them by
    // its row text.
    TableRelation::SetDependencyToName(kDoctorConsultations, MyString("Consultations suivies"));
}

Buffer MoreActionTest::HandlerDataOf(const Buffer& action)
{
    // Reading moves the position even on a const buffer, so start from the beginning whatever was
    // read before.
    action.ResetSeekPosition();
    uint32_t word = 0;
    int32_t id = 0;
    action >> word >> id;
    Buffer handlerData(100);
    // Reads the byte count and then that many bytes: an action of word, id, 4, 77 yields the four
    // bytes of 77.
    static_cast<Serialisable&>(handlerData).Deserialise(action);
    return handlerData;
}

Buffer MoreActionTest::Create(const std::string& label, bool& created)
{
    Buffer action(100);
    wxTEST_DIALOG(created = ActionHandlerManager::CreateNew(nullptr, action), Pick(label));
    // A type may store no data at all, so an empty result alone does not mean failure; `created`
    // tells the two apart.
    return created ? HandlerDataOf(action) : Buffer(100);
}

void MoreActionTest::Trigger(const ActionHandlerId& id, const Buffer& handlerData, const Data& data)
{
    // Pass the bare handler data: MakeStoredForm adds the word, id and count.
    ActionHandlerManager::GetCallback(ActionHandlerManager::MakeStoredForm(id, handlerData))(data);
}

uint32_t MoreActionTest::Count(const CW::TableId& table)
{
    return ConfigurableWindowTableDataAccess::GetAll(table).GetSize();
}

CW::ConfigurableWindow* MoreActionTest::OpenRecordWindow(const DbId& entry)
{
    return CW::ConfigurableWindow::GetInstance(&host, true, parent, kRecordType, nullptr, DbId(DbId::NEW_ID), false,
                                               DbId(DbId::NEW_ID), entry, Links(), CW::ConfigurableWindow::AddCallback_t(),
                                               CW::ConfigurableWindow::AddCallback_t(), nullptr, RelationPath(),
                                               Defaults(), false);
}

}  // namespace moreactiontest
