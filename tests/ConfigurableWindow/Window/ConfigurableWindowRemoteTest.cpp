// The configurable window in remote mode on the PostgreSQL test cluster: a consultation opened
// through its window type, edited, saved and removed. The mode flag is process-wide and set
// before any facade exists, so this program has its own main.

#include <string>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindowDataHandlerHelper.h"
#include "tests/ConfigurableWindow/Database/RemoteModeTestSupport.h"
#include "tests/ConfigurableWindow/Window/DataHandlerTestSupport.h"

namespace {

using namespace handler_test;
namespace CW = ConfigurableWindow;

class RemoteConfigurableWindow : public RemoteModeToolkitTest {
protected:
    void SetUp() override
    {
        // The window's panel needs the graphical toolkit, not the base one alone.
        wxApp::SetInstance(new wxApp);
        RemoteModeToolkitTest::SetUp();
        if (IsSkipped() || HasFailure())
            return;
        StoreSchema();
    }
    std::string Text(const DbId& record)
    {
        return Admin().Value("SELECT COUNT(*) FROM \"ConfigurableWindowTableDataText\" WHERE \"TableDataID_CEID\" = " +
                             std::to_string(record.GetLocalId()) + " AND \"TextEntries_0\" = 'Visite revue'");
    }
};

TEST_F(RemoteConfigurableWindow, ARecordIsOpenedEditedSavedAndRemoved)
{
    const DbId consultation = StoreLinkedConsultation().consultation;
    ConfigurableWindowWindowTypeAccess type;
    type.SetWindowId(CW::WindowId::From(30));
    type.SetMainTableId(kConsultation);
    type.Save(true);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "remote");
    std::vector<int32_t> heard;
    CW::ConfigurableWindow* window = CW::ConfigurableWindow::GetInstance(
        nullptr, true, frame, CW::WindowId::From(30), nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
        consultation, Links(), AddCallback(), AddCallback(), nullptr, RelationPath(), Defaults(), false);
    window->RegisterSuppressCallback(Callback<DbId>(
        +[](const DbId& id, std::vector<int32_t>*& out) { out->push_back(id.GetLocalId()); }, &heard));
    ASSERT_NE(window->GetDataHandler(), nullptr);
    EXPECT_TRUE(window->GetRelationsSatisfied());
    EXPECT_EQ(NameOf(window->GetDataAccessor(kToPractice, kPractice)), "Cabinet Sud");

    window->GetDataAccessor(kRoot, kConsultation).SetTextEntries(MyString("Visite revue"), kSub, Index(0));
    EXPECT_TRUE(window->Save(false));
    EXPECT_EQ(Text(consultation), "1");

    window->Remove();
    EXPECT_EQ(heard, std::vector<int32_t>{consultation.GetLocalId()});
    EXPECT_EQ(Text(consultation), "0");
    EXPECT_EQ(window->GetDataAccessor(kRoot, kConsultation).GetConfigurableWindowData(), DbId(DbId::NEW_ID));
    delete frame;
}

}  // namespace

int main(int argc, char** argv)
{
    return RemoteModeMain(argc, argv, "configurable-window-remote-test");
}
