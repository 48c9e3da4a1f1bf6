#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include <wx/event.h>
#include <wx/menu.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/PictureLater.h"

class wxRichTextPrinting;
class wxRichTextStyleSheet;

// The program's formatted-text editing control. Its stored form is a Buffer holding exactly
// the bytes of the toolkit's rich-text XML (an empty Buffer stands for empty text). Adds a
// modal editing dialog with a formatting toolbar, a context menu that callers extend, word
// completion from a dictionary (Ctrl+Space), a line selection mode (double-clicked lines are
// highlighted and collected), renumbering of numbered lists and change notifications.
//
// Every control shares one style sheet, kept in the singleton registry, which must exist
// while any control does. GUI thread only.
//
// The control and its conversions live in libKylRichText.so, which the program loads at first
// use: the program's own code reaches them through RichTextLibrary.h.
class RichTextControl : public wxRichTextCtrl {
public:
    class InternalError : public MyException {
    public:
        InternalError(const InternalError&) = default;
        InternalError(InternalError&&) = default;
        InternalError& operator=(const InternalError&) = default;
        InternalError& operator=(InternalError&&) = default;

    private:
        friend class RichTextControl;
        InternalError(const MyString& functionName, const MyString& description)
            : MyException("RichTextControl", functionName, description) {}
    };
    class InvalidFormat : public MyException {
    public:
        InvalidFormat(const InvalidFormat&) = default;
        InvalidFormat(InvalidFormat&&) = default;
        InvalidFormat& operator=(const InvalidFormat&) = default;
        InvalidFormat& operator=(InvalidFormat&&) = default;

    private:
        friend class RichTextControl;
        InvalidFormat(const MyString& functionName, const MyString& description)
            : MyException("RichTextControl", functionName, description) {}
    };

    // The data of an added context entry's callback.
    struct ContextMenuCallbackData_t {
        uint32_t index = 0;   // as returned by AddContextMenu
        uint32_t reason = 0;  // 0: the menu is about to open; 1: the entry was chosen
        bool enabled = true;  // reason 0: the callback clears it to grey the entry out
        RichTextControl* control = nullptr;
    };
    // The data of a line-selection notification.
    struct LineSelectionCallbackData_t {
        uint32_t line = 0;
        bool selected = false;
    };

    // The source of completions. Implementations come from outside; the control only calls
    // them, on the GUI thread.
    class Dictionary {
    public:
        Dictionary() = default;
        Dictionary(const Dictionary&) = default;
        Dictionary& operator=(const Dictionary&) = default;

        // At most `maxCount` proposals for `typedWord`; setting `offerOther` (false on entry)
        // adds the "autre..." entry to a menu of proposals.
        virtual MyArray<MyString> GetCompletions(const MyString& typedWord, unsigned long maxCount,
                                                 bool& offerOther) = 0;
        // The text that replaces the typed word when proposal `index` is chosen.
        virtual MyString NotifyCompletion(const MyString& typedWord, unsigned long index,
                                          const MyString& proposal);
        // The "autre..." entry was chosen: true with a replacement in `result`.
        virtual bool HandleOther(wxWindow* parent, const MyString& typedWord, MyString& result);

    protected:
        virtual ~Dictionary() = default;
    };

    class AutoCompletionPopupMenu;
    class ContextMenu;
    class RitchTextToolbar;

    // Shows a pop-up menu at a point of the control and returns when it is dismissed (the
    // menu's own handlers have then run). The default is the toolkit's PopupMenu; tests put
    // their own in place, since a pop-up menu is modal on GTK.
    using MenuPresenter = std::function<void(RichTextControl& control, wxMenu& menu, const wxPoint& at)>;
    static void SetMenuPresenter(MenuPresenter presenter);

    // `id` is not used: the control always takes wxID_ANY. `dictionary` may be null (no
    // completion); it is not owned and must outlive the control.
    RichTextControl(wxWindow* parent, int id = wxID_ANY, Dictionary* dictionary = nullptr);
    ~RichTextControl() override;
    RichTextControl(const RichTextControl&) = delete;
    RichTextControl& operator=(const RichTextControl&) = delete;

    // Creates the shared state (style sheet, XML and HTML file handlers) if needed. Code that
    // loads or saves rich-text buffers without a control calls it first.
    static void Initialise();
    // The style sheet every control uses.
    static wxRichTextStyleSheet* GetSharedStyleSheet();

    // Replaces the content by a stored form. Raises InvalidFormat ("LoadFromBuffer") when the
    // toolkit cannot read it; an empty Buffer clears the control.
    void LoadFromBuffer(const Buffer& data);
    void Set(const Buffer& data) { LoadFromBuffer(data); }
    // Appends the stored form of the content to `target`. Raises InternalError
    // ("SaveToBuffer") when the toolkit cannot write it; `target` is then unchanged.
    void SaveToBuffer(Buffer& target);
    // The stored form; empty for a control holding one empty line.
    Buffer Get();

    // Pastes as the toolkit does, except a picture alone on the clipboard (PNG, JPEG or GIF):
    // it is read in the picture reader, away from the GUI thread, with the busy cursor
    // (PictureLater::AskCopy), then inserted over the selection at the caret as they are then,
    // and shown through the program's picture path (RichTextPictures.h). A picture within
    // "MaxImagePixels" is stored as the bytes the other program gave, compressed as they came;
    // a larger one reduced within it, its proportions kept, as JPEG for a JPEG, else as PNG.
    // One the reader refuses is not inserted: a message says so, the reason in the exception
    // log. A paste asked while a picture is awaited drops it. PastePending says when one is.
    // Keys typed while a picture is awaited are held, then typed once it is inserted (or
    // refused), in the order typed: the picture comes before what was typed after it.
    void Paste() override;
    bool PastePending() const { return m_pasting.Awaited(); }

    // Opens the modal editing dialog on a copy of the content, which is copied back however
    // the dialog is closed (then the lists are renumbered and the change notified).
    void Edit(const MyString& title);

    // Appends an entry (label shown as given) to the context menu; returns its index, from 0.
    // `callback` gets a ContextMenuCallbackData_t* and `userData`: before each opening
    // (reason 0) and when the entry is chosen (reason 1).
    unsigned long AddContextMenu(const MyString& label, void (*callback)(void* data, void* userData),
                                 void* userData);
    void AddContextMenuSeparator();

    // Line selection: lines are counted from 0 over the plain text (GetValue), separated by
    // line feeds. Selecting a line changes only its background colour. Line numbers past the
    // last line are ignored.
    void EnableMultiLineSelectionMode() { m_lineSelectionMode = true; }
    // Selects or unselects `line`; true when it is now selected.
    bool ToggleLineSelection(uint32_t line);
    bool IsLineSelected(uint32_t line) const;
    bool HasSelectedLines() const { return m_selectedLines.GetSize() > 0; }
    void UnselectAlllines();
    // The stored form of the selected lines, in line order, with a white background. Leaves
    // the system clipboard alone.
    Buffer GetSelectedLines();
    // The text of `line` as Windows-1252 bytes (characters it cannot hold become '?'); empty
    // for a line past the last.
    MyString GetLineContent(uint32_t line) const;
    uint32_t GetNbLines() const;

    // Notifications. Line selection: data is a LineSelectionCallbackData_t*, after a double
    // click toggled a line. Modification: data is null, after changes made through the editing
    // dialog, its toolbar or word completion (not after ordinary typing).
    CallbackHandler& GetLineSelectionCallbacks() { return m_lineSelectionCallbacks; }
    CallbackHandler& GetModificationCallbacks() { return m_modificationCallbacks; }

    // RTF documents (Windows-1252, one NUL byte at the end) of the content, of a stored form
    // and of plain text (one paragraph per line). The stored-form one raises InvalidFormat
    // ("generate_rtf") for a form the toolkit cannot read.
    void generate_rtf(Buffer& output);
    static Buffer generate_rtf(const Buffer& storedForm);
    static Buffer generate_rtf_from_text(const MyString& text);

private:
    friend class RichTextControlTestAccess;
    class RichTextInternal;
    static RichTextInternal& GetRichTextInternal();
    static void generate_rtf(wxRichTextBuffer* buffer, Buffer& output);

    unsigned long AddContextMenu(const MyString& label);
    // True when the clipboard held a picture alone and it was asked for.
    bool PastePicture();
    void InsertPastedPicture(const PictureCopy_t& copy);
    // Renumbers the lists, then notifies a modification.
    void BAE_Modified();
    void Renumber();
    void BAE_RequestAutoCompletion();
    void RestoreCaret(long position);
    // The first position of `line` and its length without the line feed; false past the end.
    bool GetLineRange(uint32_t line, long& start, long& length) const;
    void SetLineBackground(uint32_t line, const wxColour& colour);
    void ShowMenu(wxMenu& menu, const wxPoint& at);

    void OnContextMenu(wxContextMenuEvent& event);
    void PrepareContextMenu();
    void OnEntrySelected(int id);
    void OnMouseClicked(wxMouseEvent& event);
    void OnChar(wxKeyEvent& event);

    void UpdateToolBarStatus();
    // Hides the toolkit's (not virtual): also sets the toolbar from the style at the caret.
    bool SetDefaultStyleToCursorStyle();
    void OnCaretMoved(wxEvent& event);
    wxToolBar* GetToolBar();

    CallbackHandler m_lineSelectionCallbacks;
    bool m_lineSelectionMode = false;
    MyArray<uint32_t> m_selectedLines;
    CallbackHandler m_modificationCallbacks;
    bool m_ownToolbar = false;
    RitchTextToolbar* m_toolbar = nullptr;
    Dictionary* m_dictionary = nullptr;
    AutoCompletionPopupMenu* m_completionMenu = nullptr;
    ContextMenu* m_contextMenu = nullptr;
    MyArray<uint32_t> m_addedIds;
    MyDictionary<long, uint32_t> m_idToIndex;
    MyArray<CallbackHandler*> m_addedHandlers;
    // The pasted picture being read, its bytes and type as pasted, and its busy cursor.
    std::shared_ptr<const Buffer> m_pastedBytes;
    wxBitmapType m_pastedType = wxBITMAP_TYPE_INVALID;
    std::unique_ptr<wxBusyCursor> m_pasteBusy;
    PictureLater m_pasting;
    // The keys typed while the pasted picture is awaited.
    std::deque<wxKeyEvent> m_keysAfterPaste;
    void TypeKeysAfterPaste();

    static uint32_t internal_rich_text_id;

    wxDECLARE_EVENT_TABLE();
};

// The completion menu: proposals 1 to n, then "autre..." (n + 1) when offered.
class RichTextControl::AutoCompletionPopupMenu : public wxMenu {
public:
    explicit AutoCompletionPopupMenu(RichTextControl& owner);
    void Fill(const MyArray<MyString>& proposals, long caretPosition, long replaceStart,
              long replaceEnd, const MyString& typedWord, bool offerOther);

private:
    friend class RichTextControlTestAccess;
    void OnSelect(wxCommandEvent& event);

    MyArray<MyString> m_proposals;
    long m_replaceStart = 0;
    long m_replaceEnd = 0;
    long m_caretPosition = 0;
    MyString m_typedWord;
    bool m_offerOther = false;
    RichTextControl& m_owner;
};

// The context menu: Couper, Copier, Coller, Annuler, Retablir, then the added entries.
class RichTextControl::ContextMenu : public wxMenu {
public:
    explicit ContextMenu(RichTextControl& owner);

private:
    void OnMenu(wxCommandEvent& event);
    RichTextControl& m_owner;
};

// The editing dialog's toolbar. Every tool acts on the rich-text control that has the
// keyboard focus and does nothing when no rich-text control has it.
class RichTextControl::RitchTextToolbar : public wxToolBar {
public:
    RitchTextToolbar(wxWindow* parent, wxWindowID id, RichTextControl* control);
    ~RitchTextToolbar() override;

    static int BoldId();
    static int ItalicId();
    static int UnderlineId();
    static int AlignLeftId();
    static int CentreId();
    static int AlignRightId();
    static int DecreaseIndentId();
    static int IncreaseIndentId();
    static int FontId();
    static int PrintId();

    // The actions of the tools on `control` (the focused one when pressed).
    void ApplyCharacterStyle(RichTextControl& control, int toolId, bool on);
    void ApplyAlignment(RichTextControl& control, int toolId);
    void ChangeIndent(RichTextControl& control, bool increase);
    void ChangeFont(RichTextControl& control);
    void Print(RichTextControl& control);

private:
    static RichTextControl* FocusedControl();
    void OnTool(wxCommandEvent& event);

    wxRichTextPrinting* m_printing = nullptr;
};
