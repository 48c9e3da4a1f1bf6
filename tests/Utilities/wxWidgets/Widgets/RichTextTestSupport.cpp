/*
 * Stands each rich-text test on a scratch environment, the French catalogue and a shown frame with
 * one control, then undoes them in the opposite order. The free helpers carry bytes in and out of
 * a Buffer and record callbacks.
 */
#include "tests/Utilities/wxWidgets/Widgets/RichTextTestSupport.h"

#include <wx/sizer.h>
#include <wx/translation.h>

#include "Utilities/Translation.h"

#include "tests/Utilities/wxWidgets/GuiTestSupport.h"
#include "tests/Utilities/ProgramCatalogue.h"

void RichTextFixture::SetUp()
{
    m_scratch = std::make_unique<ScratchEnvironment>();
    // The program's catalogue, as the start-up installs it: the French texts of the menus.
    testcatalogue::InstallFrenchCatalogue();
    m_frame = new wxFrame(nullptr, wxID_ANY, "rich text", wxDefaultPosition, wxSize(500, 400));
    m_frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    // A failure here leaves m_control null; googletest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(guitest::ShowAndWait(*m_frame));
    m_control = &MakeControl();
}

void RichTextFixture::TearDown()
{
    RichTextControl::SetMenuPresenter(nullptr);
    // The controls use the registry's style sheet: they go before it.
    delete m_frame;
    m_frame = nullptr;
    guitest::ProcessPendingEvents();
    wxTranslations::Set(nullptr);
    m_scratch.reset();
}

RichTextControl& RichTextFixture::MakeControl(RichTextControl::Dictionary* dictionary)
{
    // The frame owns the control as its parent, so the returned reference ends with the frame.
    auto* control = new RichTextControl(m_frame, wxID_ANY, dictionary);
    m_frame->GetSizer()->Add(control, 1, wxEXPAND);
    m_frame->Layout();
    guitest::ProcessPendingEvents();
    return *control;
}

std::string Bytes(const Buffer& buffer)
{
    // The explicit size keeps zero bytes inside the data.
    return std::string(reinterpret_cast<const char*>(buffer.GetDataPtr()), buffer.GetSize());
}

Buffer ToBuffer(const std::string& bytes)
{
    Buffer buffer;
    buffer.PushPod(static_cast<uint32_t>(bytes.size()), bytes.data());
    return buffer;
}

void NotificationCounter::Notify(void* data, void* self)
{
    // `self` must be the NotificationCounter given at registration, as the cast checks nothing.
    auto* counter = static_cast<NotificationCounter*>(self);
    ++counter->count;
    counter->lastData = data;
}
