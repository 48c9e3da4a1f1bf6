#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <wx/frame.h>

#include "Utilities/Buffer.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextToHtml.h"
#include "tests/Utilities/FilesTestSupport.h"

// Reaches the control's private handlers the way the toolkit would call them.
class RichTextControlTestAccess {
public:
    static void PrepareContextMenu(RichTextControl& control) { control.PrepareContextMenu(); }
    static wxMenu& ContextMenu(RichTextControl& control) { return *control.m_contextMenu; }
    static wxMenu& CompletionMenu(RichTextControl& control) { return *control.m_completionMenu; }
    static void Modified(RichTextControl& control) { control.BAE_Modified(); }
    static RichTextControl::RitchTextToolbar* Toolbar(RichTextControl& control) { return control.m_toolbar; }
    static bool OwnToolbar(RichTextControl& control) { return control.m_ownToolbar; }
};

// A frame with one control, in a scratch environment (registry, configuration folder).
class RichTextFixture : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new control in the frame, shown and laid out.
    RichTextControl& MakeControl(RichTextControl::Dictionary* dictionary = nullptr);

    std::unique_ptr<ScratchEnvironment> m_scratch;
    wxFrame* m_frame = nullptr;
    RichTextControl* m_control = nullptr;
};

// The bytes of a Buffer.
std::string Bytes(const Buffer& buffer);
// A Buffer of `bytes`.
Buffer ToBuffer(const std::string& bytes);
// Counts the notifications of a CallbackHandler; data pointer of the last one.
struct NotificationCounter {
    int count = 0;
    void* lastData = nullptr;
    static void Notify(void* data, void* self);
};
