/*
 * Keeps one selection in a selector row's OnlineData and hands it back as a handler when a window
 * is being chosen. WrapSelection frames the bytes on the way in and ExtractSelection unframes them
 * on the way out, so the editor, the suppression, the handler and the web description agree on the
 * format. While the modal editor runs, its control's callback puts the new blob into the row
 * object.
 */
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"

#include <wx/sizer.h>

#include "ConfigurableWindow/src/Selector/SelectorConfiguration.h"
#include "ConfigurableWindow/src/Selector/SelectorEditor.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"

namespace ConfigurableWindow {

DefaultSelector::DefaultSelector(const DbId& selectorId, const WindowId& windowId)
    : Selector(windowId), row(IsStoredId(selectorId) ? selectorId : DbId(DbId::NEW_ID)), windowId(windowId)
{
}

DefaultSelector::~DefaultSelector() = default;

Selector* DefaultSelector::Instanciate(ConfigurableWindow*, const DbId& selectorId, const WindowId& windowId)
{
    return new DefaultSelector(selectorId, windowId);
}

void DefaultSelector::HtmlGenerator(const HtmlGeneratorSelectorGeneratorData_t& data,
                                    HtmlGeneratorGeneratedData_t& generated)
{
    // With no row there is no blob to read; leaving `generated` untouched makes
    // Selector::GenerateHtml write "null".
    if (!IsStoredId(data.selectorId))
        return;
    SelectorSelection::HtmlGeneratorSelect(
        ExtractSelection(ConfigurableWindowSelectorAccess::GetOnlineData(data.selectorId)), data.windowId, generated);
}

Buffer DefaultSelector::ExtractSelection(const Buffer& onlineData)
{
    Buffer selection(100u);
    // Reading moves the position of even a const buffer, so one read earlier would otherwise start
    // past the magic.
    onlineData.ResetSeekPosition();
    // A window without a stored selector (the main window of a new application) has empty
    // data: the empty selection, read without raising, since every raise writes to the log.
    if (onlineData.GetRemainingReadSize() < 2 * sizeof(uint32_t))
        return selection;
    try {
        uint32_t magic = 0;
        uint32_t count = 0;
        onlineData >> magic;
        if (magic != MAGIC)
            return selection;
        onlineData >> count;
        // PushPod copies from a raw pointer, so the count must be checked first. A 12-byte blob
        // with count 4 yields its last 4 bytes; with count 5 it yields the empty selection.
        if (count > onlineData.GetRemainingReadSize())
            return selection;
        selection.PushPod(count, onlineData.GetDataPtr() + onlineData.GetSeekPosition());
    } catch (const Buffer::InvalidIndex&) {
        // Too short for the header: the empty selection.
    }
    return selection;
}

Buffer DefaultSelector::WrapSelection(const Buffer& selection)
{
    // The 8 is the header, 4 bytes of magic and 4 of count: a 20-byte selection makes a 28-byte
    // blob.
    Buffer onlineData(selection.GetSize() + 8);
    onlineData << MAGIC << selection.GetSize();
    onlineData.PushPod(selection.GetSize(), selection.GetDataPtr());
    return onlineData;
}

bool DefaultSelector::CreateNew(wxWindow* parent, DbId& selectorId, const WindowId& windowId)
{
    return SelectorConfiguration::Create(selectorId, windowId, DEFAULT_SELECTOR_ID, [&](const DbId& created) {
        // The temporary selector lives until ShowEditor returns, which the control's callback
        // needs because it is bound to that object.
        return DefaultSelector(created, windowId).ShowEditor(parent, true);
    });
}

bool DefaultSelector::OnEdit(wxWindow* parent)
{
    return ShowEditor(parent, false);
}

bool DefaultSelector::ShowEditor(wxWindow* parent, bool withCancel)
{
    SelectorEditor editor(parent, "DefaultSelectorEditor", withCancel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new SelectorSelection(&editor, ExtractSelection(row.GetOnlineData()), windowId,
                                     Callback<SelectorSelection::Data_t>(this, &DefaultSelector::OnSelectionChanged)),
               0, wxEXPAND | wxALL, 3);
    editor.Finish(sizer, 300, 120);
    return editor.Run();
}

void DefaultSelector::OnSelectionChanged(const SelectorSelection::Data_t& selection)
{
    row.SetOnlineData(WrapSelection(selection.Serialise()));
}

void DefaultSelector::OnSuppress()
{
    // The target is read from the row, so it has to be dealt with before the row is removed.
    SelectorSelection::SuppressTarget(ExtractSelection(row.GetOnlineData()), windowId);
    if (IsStoredId(row.GetConfigurableWindowSelectorID()))
        row.Remove();
}

bool DefaultSelector::OnCheckChangeTarget(ConfigurableWindow&, const RelationPath&, const TableId&,
                                          const DbStorageType&, const SubTableId&, const SubTableIndex&)
{
    // The choice depends on no field; Selector::CheckChangeTarget still asks the handler
    // afterwards.
    return false;
}

SelectorSelection::Handler* DefaultSelector::CreateHandler(ConfigurableWindow&)
{
    return new SelectorSelection::Handler(ExtractSelection(row.GetOnlineData()));
}

}  // namespace ConfigurableWindow
