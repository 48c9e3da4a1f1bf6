/*
 * Implements a rich-text control that stores its content as XML and adds picture pasting, an
 * extensible context menu, list numbering and line selection to the toolkit's control. All
 * controls share one style sheet and one set of file handlers, created on first use through
 * GetRichTextInternal. Pasting a picture takes two steps: PastePicture asks for a copy,
 * InsertPastedPicture receives it later, and keys typed in between wait in a queue. Menu choices
 * pass through OnEntrySelected, which runs a standard command or a registered callback. Line
 * selection keeps line numbers in m_selectedLines and shows them by background colour.
 */
#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>
#include <wx/richtext/richtextstyles.h>
#include <wx/richtext/richtextxml.h>

#include "Utilities/CodePage.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextPictures.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextToHtml.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"

// The style sheet every control uses; building it registers the XML and HTML file handlers.
class RichTextControl::RichTextInternal {
public:
    RichTextInternal() : styleSheet(new wxRichTextStyleSheet)
    {
        // A registry made again (tests do) finds the handlers of the first one in place. The
        // toolkit's own XML handler would give its pictures to the toolkit's image handlers.
        if (!dynamic_cast<RichTextXmlHandler*>(wxRichTextBuffer::FindHandler("XML"))) {
            wxRichTextBuffer::RemoveHandler("XML");
            wxRichTextBuffer::AddHandler(new RichTextXmlHandler);
        }
        // The toolkit's buffer class keeps the handlers added here and deletes them itself, which
        // is why the destructor below frees only the style sheet.
        if (!wxRichTextBuffer::FindHandler("HTML"))
            wxRichTextBuffer::AddHandler(new RichTextToHtml("HTML", "html", wxRICHTEXT_TYPE_HTML));
    }
    ~RichTextInternal() { delete styleSheet; }
    RichTextInternal(const RichTextInternal&) = delete;
    RichTextInternal& operator=(const RichTextInternal&) = delete;

    // Owned here. The buffers only point at it, so it has to outlive every control that uses it.
    wxRichTextStyleSheet* styleSheet;
};

// The key under which the process-wide RichTextInternal is found again.
uint32_t RichTextControl::internal_rich_text_id = MyStaticInitialisator::GetUniqueIdentifier();

namespace {

// Empty until SetMenuPresenter is called; ShowMenu tests for that. Being a local static, it is
// ready whenever it is first asked for.
RichTextControl::MenuPresenter& Presenter()
{
    static RichTextControl::MenuPresenter presenter;
    return presenter;
}

// The identifiers of the standard context entries, one set per process.
struct StandardIds {
    int cut = wxNewId();
    int copy = wxNewId();
    int paste = wxNewId();
    int undo = wxNewId();
    int redo = wxNewId();
};
// Made at first use and then fixed, so the ids a menu was built with are the same ones
// OnEntrySelected compares against, in whichever control.
const StandardIds& Standard()
{
    static const StandardIds ids;
    return ids;
}

const wxColour kSelectedBackground(170, 170, 170);
const wxColour kUnselectedBackground(255, 255, 255);

// Windows-1252 bytes of `text`; a character the code page lacks becomes '?'.
MyString ToCodePageLossy(const wxString& text)
{
    std::string bytes;
    bytes.reserve(text.length());
    for (const wxUniChar c : text) {
        unsigned char byte;
        bytes += CodePage::FromUnicode(static_cast<char32_t>(c.GetValue()), byte) ? static_cast<char>(byte) : '?';
    }
    MyString result;
    char* characters = result.Allocate(static_cast<uint32_t>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), characters);
    // Written one past the length passed to Allocate, so that call must provide room for the
    // terminator.
    characters[bytes.size()] = '\0';
    return result;
}

}  // namespace

wxBEGIN_EVENT_TABLE(RichTextControl, wxRichTextCtrl)
    EVT_LEFT_DCLICK(RichTextControl::OnMouseClicked)
    EVT_CONTEXT_MENU(RichTextControl::OnContextMenu)
    EVT_CHAR(RichTextControl::OnChar)
wxEND_EVENT_TABLE()

MyString RichTextControl::Dictionary::NotifyCompletion(const MyString& typedWord,
                                                       unsigned long index,
                                                       const MyString& proposal)
{
    // The default accepts the proposal as offered. An override may return other text, and that
    // text is what gets inserted.
    return proposal;
}

bool RichTextControl::Dictionary::HandleOther(wxWindow* parent, const MyString& typedWord,
                                              MyString& result)
{
    // False tells the completion menu that no text was chosen; `result` is then ignored.
    return false;
}

void RichTextControl::SetMenuPresenter(MenuPresenter presenter)
{
    // Applies to all controls of the process. An empty presenter brings back the toolkit's own
    // popup.
    Presenter() = std::move(presenter);
}

RichTextControl::RichTextControl(wxWindow* parent, int id, Dictionary* dictionary)
    : wxRichTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                     wxVSCROLL | wxHSCROLL | wxWANTS_CHARS, wxDefaultValidator, wxTextCtrlNameStr),
      m_dictionary(dictionary)
{
    SetFont(wxFont(12, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false,
                   wxEmptyString, wxFONTENCODING_DEFAULT));
    // The first control made creates the shared registry here, and with it the file handlers.
    GetBuffer().SetStyleSheet(GetSharedStyleSheet());

    // Neither menu is attached to a menu bar or frame that would delete it, so both belong to this
    // control and are freed in its destructor.
    m_completionMenu = new AutoCompletionPopupMenu(*this);
    m_contextMenu = new ContextMenu(*this);
    // The editing dialog's toolbar follows the caret.
    Bind(wxEVT_KEY_UP, &RichTextControl::OnCaretMoved, this);
    Bind(wxEVT_LEFT_UP, &RichTextControl::OnCaretMoved, this);
}

RichTextControl::~RichTextControl()
{
    // The handlers were allocated by AddContextMenu; the array holds bare pointers and does not
    // free them.
    for (uint32_t i = 0; i < m_addedHandlers.GetSize(); ++i)
        delete m_addedHandlers.GetElement(i);
    delete m_completionMenu;
    delete m_contextMenu;
}

RichTextControl::RichTextInternal& RichTextControl::GetRichTextInternal()
{
    // The first call constructs the object, later ones return the same one. Initialise calls this
    // only for that side effect.
    return MyStaticInitialisator::GetContainer<RichTextInternal>(internal_rich_text_id,
                                                                 "RichTextControl::RichTextInternal");
}

void RichTextControl::Initialise()
{
    GetRichTextInternal();
}

wxRichTextStyleSheet* RichTextControl::GetSharedStyleSheet()
{
    return GetRichTextInternal().styleSheet;
}

// --- Stored form -----------------------------------------------------------------------------

void RichTextControl::LoadFromBuffer(const Buffer& data)
{
    // No bytes stand for an empty text, the counterpart of what Get returns, so the pair
    // round-trips without parsing any XML.
    if (data.GetSize() == 0) {
        Clear();
        return;
    }
    // The XML handler must be registered before LoadFile looks for one.
    Initialise();
    // The stream reads directly from the memory of `data`, which therefore has to stay unchanged
    // until loading is done.
    wxMemoryInputStream stream(data.GetDataPtr(), data.GetSize());
    // The exception is the report: the toolkit's own message would open a dialog.
    wxLogNull quiet;
    if (!GetBuffer().LoadFile(stream, wxRICHTEXT_TYPE_XML))
        throw InvalidFormat("LoadFromBuffer", "RichTextControl::LoadFromBuffer : Unable to load provided buffer");
    // Loading is not an edit, so the control starts out unmodified.
    DiscardEdits();
    SetInsertionPoint(0);
    // LoadFile filled the buffer behind the control's back. The layout has to be computed before
    // the caret can be placed and the scrollbars sized.
    LayoutContent();
    PositionCaret();
    SetupScrollbars(true);
    Refresh(false);
    // Loading through the buffer sends no text event, so one is sent by hand for those who listen
    // for changes.
    wxCommandEvent updated(wxEVT_TEXT, GetId());
    updated.SetEventObject(this);
    GetEventHandler()->ProcessEvent(updated);
}

void RichTextControl::SaveToBuffer(Buffer& target)
{
    Initialise();
    wxMemoryOutputStream stream;
    if (!GetBuffer().SaveFile(stream, wxRICHTEXT_TYPE_XML))
        throw InternalError("SaveToBuffer", "RichTextControl::SaveToBuffer : unable to save to file");
    // The XML is taken straight from the memory stream's own buffer, with the stream's length as
    // its size, so no intermediate array is needed.
    const wxStreamBuffer* bytes = stream.GetOutputStreamBuffer();
    target.PushPod(static_cast<uint32_t>(stream.GetLength()), bytes->GetBufferStart());
}

Buffer RichTextControl::Get()
{
    Buffer result(100);
    // An empty control still holds one empty paragraph, so the child count alone would not show
    // it. Such a text is returned as a buffer without content, not as XML describing nothing.
    if (GetBuffer().GetChildCount() <= 1 && GetLastPosition() == 0)
        return result;
    SaveToBuffer(result);
    return result;
}

// --- Pasted pictures -------------------------------------------------------------------------

void RichTextControl::Paste()
{
    if (!PastePicture())
        wxRichTextCtrl::Paste();
}

// True means that a picture has been requested and will be inserted later by InsertPastedPicture.
// False hands the paste back to the toolkit, which is also what happens when the clipboard cannot
// be opened or offers text.
bool RichTextControl::PastePicture()
{
    if (!IsEditable())
        return false;
    // The clipboard is held only within this method; the locker releases it on every return.
    wxClipboardLocker locked;
    if (!locked)
        return false;
    // Rich text and text come first, as the toolkit's own paste takes them.
    if (wxTheClipboard->IsSupported(wxDataFormat(wxRichTextBufferDataObject::GetRichTextBufferFormatId())) ||
        wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT))
        return false;
    // The picture's bytes as the other program gives them, compressed as they came: the
    // toolkit's own paste would decode them here, whole, and store a new encoding of every pixel.
    static const std::pair<const char*, wxBitmapType> formats[] = {
        {"image/png", wxBITMAP_TYPE_PNG},   {"image/jpeg", wxBITMAP_TYPE_JPEG}, {"image/gif", wxBITMAP_TYPE_GIF},
        {"image/tiff", wxBITMAP_TYPE_TIFF}, {"image/bmp", wxBITMAP_TYPE_BMP}};
    // The order is the preference: a program offering both PNG and BMP gets its PNG taken. A
    // format that cannot be fetched, is empty or is refused by the reader gives way to the next
    // one.
    for (const auto& [mime, type] : formats) {
        const wxDataFormat format(mime);
        if (!wxTheClipboard->IsSupported(format))
            continue;
        wxCustomDataObject data(format);
        // Buffer sizes have 32 bits, so a larger block has to be turned down before the casts
        // below would cut its size.
        if (!wxTheClipboard->GetData(data) || data.GetSize() == 0 || data.GetSize() > UINT32_MAX)
            continue;
        auto bytes = std::make_shared<Buffer>(static_cast<uint32_t>(data.GetSize()));
        bytes->PushPod(static_cast<uint32_t>(data.GetSize()), data.GetData());
        // Read in the picture reader, never here: the bytes are another program's, shared with
        // the pool while they are read.
        m_pastedBytes = std::move(bytes);
        m_pastedType = type;
        // The busy cursor lasts as long as this object: until the copy arrives, or until the
        // request is refused just below.
        m_pasteBusy = std::make_unique<wxBusyCursor>();
        // Stored as pasted within the pixel limit, reduced within it past it: the text shows
        // it inside its own box, decoded for that box, and keeps every pixel it was given.
        if (!m_pasting.AskCopy(m_pastedBytes, [this](const PictureCopy_t& copy) { InsertPastedPicture(copy); })) {
            // The picture asked before is dropped: what was typed after it comes now.
            CallAfter([this] { TypeKeysAfterPaste(); });
            // Nothing will arrive for a refused request, so its cursor and bytes are dropped
            // before the next format is tried.
            m_pasteBusy.reset();
            m_pastedBytes.reset();
            continue;
        }
        return true;
    }
    return false;
}

// Replays the held keys in the order they were typed.
void RichTextControl::TypeKeysAfterPaste()
{
    std::deque<wxKeyEvent> keys;
    // The queue is emptied before the first key is sent. Each key passes through OnChar again,
    // which would put it back in the queue if it found others still waiting there.
    keys.swap(m_keysAfterPaste);
    while (!keys.empty()) {
        // A key that pastes again holds the rest until that picture is in.
        if (PastePending()) {
            // The keys not yet sent go back into the queue; InsertPastedPicture schedules another
            // replay when that picture is done.
            m_keysAfterPaste.insert(m_keysAfterPaste.end(), keys.begin(), keys.end());
            return;
        }
        wxKeyEvent key = keys.front();
        keys.pop_front();
        key.SetEventObject(this);
        GetEventHandler()->ProcessEvent(key);
    }
}

void RichTextControl::InsertPastedPicture(const PictureCopy_t& copy)
{
    // Whatever comes of the picture, the keys typed meanwhile follow it.
    struct KeysAfter {
        RichTextControl& control;
        // Runs on every way out of the method, the error and early returns included. CallAfter
        // puts the replay off until the event loop is back in control. The lambda captures the
        // control itself and not this struct, which is gone by then.
        ~KeysAfter() { control.CallAfter([&control = control] { control.TypeKeysAfterPaste(); }); }
    } keysAfter{*this};
    // Ended first, so that the message box below does not open under a busy cursor.
    m_pasteBusy.reset();
    // The local keeps the bytes alive until the picture is built, while the member is already free
    // for the next paste.
    const std::shared_ptr<const Buffer> pasted = std::move(m_pastedBytes);
    m_pastedBytes.reset();
    if (!copy.ok) {
        // The reason, as the reader or the library gave it, is in the exception log too.
        wxString message = wxString(TranslatedString("Cette image ne peut pas etre collee !"));
        if (!copy.reason.empty())
            message += "\n\n" + wxString::FromUTF8(copy.reason.c_str());
        wxMessageBox(message, wxString(TranslatedString("Coller")), wxOK | wxICON_ERROR, this);
        return;
    }
    // The control may have become read-only while the picture was being read. A copy to be used as
    // given also needs the pasted bytes, without which there is nothing to insert.
    if (!IsEditable() || (copy.asGiven && !pasted))
        return;
    // A picture used as given keeps its clipboard bytes and clipboard type; otherwise bytes and
    // type both come from the copy. The two must be chosen together, as the type says how to read
    // the bytes.
    const Buffer& bytes = copy.asGiven ? *pasted : copy.bytes;
    const wxBitmapType type = copy.asGiven ? m_pastedType : static_cast<wxBitmapType>(copy.type);
    // Inserted as a paste made now: over the selection, at the caret.
    BeginBatchUndo(wxString(TranslatedString("Coller")));
    // The toolkit counts the caret as the position before it, -1 at the start of the text, hence
    // the + 1 on inserting: at the very start the picture goes in at 0. DeleteSelectedContent
    // corrects the position when a selection is removed.
    long position = GetCaretPosition();
    DeleteSelectedContent(&position);
    GetFocusObject()->InsertObjectWithUndo(&GetBuffer(), position + 1, new RichTextPicture(bytes, type), this,
                                           wxRICHTEXT_INSERT_WITH_PREVIOUS_PARAGRAPH_STYLE);
    // Closes the batch, so that removing the selection and inserting the picture are undone in one
    // step.
    EndBatchUndo();
}

// --- Context menu ----------------------------------------------------------------------------

RichTextControl::ContextMenu::ContextMenu(RichTextControl& owner) : m_owner(owner)
{
    const StandardIds& ids = Standard();
    Append(ids.cut, wxString(TranslatedString("Couper")));
    Append(ids.copy, wxString(TranslatedString("Copier")));
    Append(ids.paste, wxString(TranslatedString("Coller")));
    AppendSeparator();
    Append(ids.undo, wxString(TranslatedString("&Annuler")));
    Append(ids.redo, wxString(TranslatedString("&Retablir")));
    // Bound without an id: entries appended later by AddContextMenu reach OnMenu too.
    Bind(wxEVT_MENU, &ContextMenu::OnMenu, this);
}

void RichTextControl::ContextMenu::OnMenu(wxCommandEvent& event)
{
    try {
        m_owner.OnEntrySelected(event.GetId());
    } catch (const MyException& e) {
        e.AddDebugInformation(MyString(
            "RichTextControl::ContextMenu::OnEntrySelected : received event id %d -> Will propagate",
            event.GetId()));
        throw;
    }
}

// Adds an entry whose callback is asked for its state before the menu opens and is called again
// when the entry is chosen. Returns the entry's index, not its menu id.
unsigned long RichTextControl::AddContextMenu(const MyString& label,
                                              void (*callback)(void* data, void* userData),
                                              void* userData)
{
    auto* handler = new CallbackHandler;
    try {
        handler->RegisterCallback(callback, userData);
        m_addedHandlers.AddElement(handler);
    } catch (...) {
        // Until AddElement succeeds nobody else owns the handler. Afterwards the control does, and
        // its destructor deletes it.
        delete handler;
        throw;
    }
    return AddContextMenu(label);
}

unsigned long RichTextControl::AddContextMenu(const MyString& label)
{
    const int id = wxNewId();
    // Position of the new id in m_addedIds. PrepareContextMenu and OnEntrySelected use one index
    // for both m_addedIds and m_addedHandlers, so the arrays have to grow in step.
    const uint32_t index = m_addedIds.GetSize();
    m_addedIds.AddElement(static_cast<uint32_t>(id));
    // Lets OnEntrySelected get from the menu id back to the index without a search through the
    // array.
    m_idToIndex.Insert(id, index);
    m_contextMenu->Append(id, wxString(label), wxEmptyString);
    return index;
}

void RichTextControl::AddContextMenuSeparator()
{
    m_contextMenu->AppendSeparator();
}

void RichTextControl::PrepareContextMenu()
{
    const StandardIds& ids = Standard();
    m_contextMenu->Enable(ids.cut, CanCut());
    m_contextMenu->Enable(ids.copy, CanCopy());
    m_contextMenu->Enable(ids.paste, CanPaste());
    m_contextMenu->Enable(ids.undo, CanUndo());
    m_contextMenu->Enable(ids.redo, CanRedo());
    for (uint32_t index = 0; index < m_addedHandlers.GetSize(); ++index) {
        // The second field is 0 when a callback is merely asked for the entry's state and 1 when
        // the entry was chosen. `enabled` starts as true, so a callback that leaves it alone keeps
        // the entry available.
        ContextMenuCallbackData_t data{index, 0, true, this};
        m_addedHandlers.GetElement(index)->TriggerCallbacks(&data, true);
        m_contextMenu->Enable(static_cast<int>(m_addedIds.GetElement(index)), data.enabled);
    }
}

void RichTextControl::OnContextMenu(wxContextMenuEvent& event)
{
    // The states are worked out anew each time the menu opens, since selection, clipboard and undo
    // history change in between.
    PrepareContextMenu();
    ShowMenu(*m_contextMenu, wxDefaultPosition);
}

// Both the context menu and the completion menu are shown through here, so one presenter can take
// over the two.
void RichTextControl::ShowMenu(wxMenu& menu, const wxPoint& at)
{
    if (Presenter())
        Presenter()(*this, menu, at);
    else
        PopupMenu(&menu, at);
}

// Standard ids are tried first, then the added entries; an id found in neither is ignored.
void RichTextControl::OnEntrySelected(int id)
{
    const StandardIds& ids = Standard();
    if (id == ids.undo)
        Undo();
    else if (id == ids.redo)
        Redo();
    else if (id == ids.cut)
        Cut();
    else if (id == ids.copy)
        Copy();
    else if (id == ids.paste)
        Paste();
    else if (MyDictionary<long, uint32_t>::Entry_t* entry = m_idToIndex.Find(id)) {
        const uint32_t index = entry->value;
        // Here the callback's `enabled` is not read back: the choice has already been made.
        ContextMenuCallbackData_t data{index, 1, true, this};
        m_addedHandlers.GetElement(index)->TriggerCallbacks(&data, true);
    }
}

// --- Lists -----------------------------------------------------------------------------------

void RichTextControl::BAE_Modified()
{
    // Before the callbacks, so that a listener reading the text finds the final list numbers.
    Renumber();
    m_modificationCallbacks.TriggerCallbacks(nullptr, true);
}

// Numbers list paragraphs from top to bottom, with one counter per level. Paragraphs at levels 0,
// 0, 1, 1, 0, 1 get the numbers 1, 2, 1, 2, 3, 1: returning to an outer level continues its count,
// entering an inner one starts afresh.
void RichTextControl::Renumber()
{
    wxRichTextStyleSheet* sheet = GetBuffer().GetStyleSheet();
    int previousLevel = -1;
    int counters[10] = {};
    for (wxRichTextObjectList::compatibility_iterator node = GetBuffer().GetChildren().GetFirst();
         node; node = node->GetNext()) {
        auto* paragraph = dynamic_cast<wxRichTextParagraph*>(node->GetData());
        if (!paragraph)
            continue;
        // A copy: the new number takes effect only through SetAttributes below.
        wxRichTextAttr attr = paragraph->GetAttributes();
        wxRichTextListStyleDefinition* list = nullptr;
        if (sheet && attr.HasListStyleName() && !attr.GetListStyleName().empty() &&
            attr.HasBulletNumber())
            list = sheet->FindListStyle(attr.GetListStyleName(), true);
        // A numbered paragraph whose list style is unknown counts as an ordinary paragraph.
        if (!list) {
            // Any ordinary paragraph ends the list, so the next numbered one starts again at 1.
            previousLevel = -1;
            continue;
        }
        // The level follows from the indent. The clamp keeps it inside the ten counters.
        const int level = std::clamp(list->FindLevelForIndent(attr.GetLeftIndent()), 0, 9);
        // Resets each level entered since the previous paragraph. Going from level 0 to level 2
        // clears 1 and 2; staying or moving outwards runs no iteration and keeps the counts.
        for (int l = previousLevel + 1; l <= level; ++l)
            counters[l] = 0;
        ++counters[level];
        attr.SetBulletNumber(counters[level]);
        attr.SetOutlineLevel(level);
        paragraph->SetAttributes(attr);
        previousLevel = level;
    }
    Refresh(true);
}

// --- Line selection --------------------------------------------------------------------------

bool RichTextControl::GetLineRange(uint32_t line, long& start, long& length) const
{
    const wxString text = GetValue();
    size_t position = 0;
    for (uint32_t i = 0; i < line; ++i) {
        position = text.find('\n', position);
        if (position == wxString::npos)
            return false;
        ++position;
    }
    // The last line has no feed after it and ends with the text. After a trailing feed this gives
    // an empty line, which GetNbLines counts as well.
    size_t end = text.find('\n', position);
    if (end == wxString::npos)
        end = text.length();
    start = static_cast<long>(position);
    length = static_cast<long>(end - position);
    return true;
}

void RichTextControl::SetLineBackground(uint32_t line, const wxColour& colour)
{
    long start;
    long length;
    if (!GetLineRange(line, start, length))
        return;
    // The background alone: the basic style would also replace the line's fonts and weights.
    wxRichTextAttr attr;
    attr.SetBackgroundColour(colour);
    // Characters only, so the paragraph's own attributes, such as its list settings, stay as they
    // are.
    SetStyleEx(wxRichTextRange(start, start + length), attr,
               wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
}

// Returns the new state of the line. False thus means either that it was just unselected or that
// no such line exists.
bool RichTextControl::ToggleLineSelection(uint32_t line)
{
    long start;
    long length;
    if (!GetLineRange(line, start, length))
        return false;
    for (uint32_t i = 0; i < m_selectedLines.GetSize(); ++i) {
        if (m_selectedLines.GetElement(i) == line) {
            SetLineBackground(line, kUnselectedBackground);
            m_selectedLines.RemoveElement(i);
            return false;
        }
    }
    SetLineBackground(line, kSelectedBackground);
    // Lines are kept in the order they were selected, not in text order; GetSelectedLines sorts
    // its own copy.
    m_selectedLines.AddElement(line);
    return true;
}

bool RichTextControl::IsLineSelected(uint32_t line) const
{
    for (uint32_t i = 0; i < m_selectedLines.GetSize(); ++i) {
        if (m_selectedLines.GetElement(i) == line)
            return true;
    }
    return false;
}

void RichTextControl::UnselectAlllines()
{
    while (m_selectedLines.GetSize() > 0)
        ToggleLineSelection(m_selectedLines.GetElement(0));
}

Buffer RichTextControl::GetSelectedLines()
{
    std::vector<uint32_t> lines;
    for (uint32_t i = 0; i < m_selectedLines.GetSize(); ++i)
        lines.push_back(m_selectedLines.GetElement(i));
    // The result follows the order of the text, whatever order the lines were chosen in.
    std::sort(lines.begin(), lines.end());

    // Fragments of this buffer go straight into a scratch control: the system clipboard, which
    // belongs to the user, is never touched.
    auto* scratch = new RichTextControl(this);
    scratch->Hide();
    Buffer result;
    try {
        for (const uint32_t line : lines) {
            long start;
            long length;
            // A selected number the text no longer reaches is passed over, and the other lines are
            // still collected.
            if (!GetLineRange(line, start, length))
                continue;
            wxRichTextParagraphLayoutBox fragment;
            GetBuffer().CopyFragment(wxRichTextRange(start, start + length), fragment);
            // Each fragment goes in at the insertion point, so it is moved to the end first;
            // otherwise the lines would not follow one another.
            scratch->MoveEnd();
            scratch->GetBuffer().InsertParagraphsWithUndo(scratch->GetInsertionPoint(), fragment,
                                                          scratch, 0);
        }
        // The copied lines carry the grey that marks them as selected. It is whitened in the
        // scratch control alone, so the selection stays visible in this one.
        wxRichTextAttr white;
        white.SetBackgroundColour(kUnselectedBackground);
        scratch->SetStyleEx(wxRichTextRange(0, scratch->GetLastPosition()), white,
                            wxRICHTEXT_SETSTYLE_WITH_UNDO | wxRICHTEXT_SETSTYLE_CHARACTERS_ONLY);
        result = scratch->Get();
    } catch (...) {
        // The scratch control is a child window of this one and would otherwise stay until the
        // parent is destroyed.
        delete scratch;
        throw;
    }
    delete scratch;
    return result;
}

MyString RichTextControl::GetLineContent(uint32_t line) const
{
    long start;
    long length;
    // A missing line and an empty one give the same result; GetNbLines tells them apart.
    if (!GetLineRange(line, start, length))
        return MyString();
    return ToCodePageLossy(GetValue().Mid(static_cast<size_t>(start), static_cast<size_t>(length)));
}

uint32_t RichTextControl::GetNbLines() const
{
    const wxString text = GetValue();
    // One more than the number of line feeds: an empty text has one line, "ab\n" has two.
    return static_cast<uint32_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

void RichTextControl::OnMouseClicked(wxMouseEvent& event)
{
    // Never skipped: the toolkit's own double click (selecting a word) does not run.
    if (!m_lineSelectionMode)
        return;
    long position = -1;
    const wxTextCtrlHitTestResult hit = HitTest(event.GetPosition(), &position);
    if (hit < 0)
        --position;
    // A line holds its own line feed: a click beyond a line's end lands on the feed and
    // still belongs to that line.
    uint32_t line = 0;
    if (position > 0) {
        const wxString text = GetValue();
        const size_t end = std::min(static_cast<size_t>(position), text.length());
        line = static_cast<uint32_t>(std::count(text.begin(), text.begin() + end, '\n'));
    }
    LineSelectionCallbackData_t data;
    data.line = line;
    // Toggled before the callbacks run, so they are told the state the line has now.
    data.selected = ToggleLineSelection(line);
    m_lineSelectionCallbacks.TriggerCallbacks(&data, true);
}
