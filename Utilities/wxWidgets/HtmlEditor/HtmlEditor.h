#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <iterator>

#include <wx/timer.h>

#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/MyString.h"
#include "Utilities/wxWidgets/Widgets/Controls/HtmlCtrl.h"
#include "Utilities/wxWidgets/Widgets/RegisteringDialog.h"

// A WYSIWYG HTML editor: the HTML view showing a page built by the program that runs the
// CKEditor 4 library over the content, with a toolbar chosen by the mode and a style sheet
// made from a style set (see HtmlEditorStyles). The page talks to the program only through
// its title ("CKEditor loaded", "CKEditor add tag : N", ...); the program talks to the page by
// running scripts. The library files are unpacked once per registry into the folder
// "CKEditor" of the private temporary folder. Child window of its parent; GUI thread only.
class HtmlEditor : public HtmlCtrl {
public:
    enum Mode_t {
        EMailEditor = 0,
        FullFieldEditor = 1,
        TemplatedEditor = 2,
        TemplatedEditorWithSource = 3,
    };

    // The page's messages, distinguished from any other title: a state machine without display.
    class TitleProtocol {
    public:
        enum class Action_t { None, RetrieveOriginalContent, AddTag, EditStyle };
        struct Result_t {
            Action_t action = Action_t::None;
            int insertKind = -1;  // with AddTag: 0 field, 1 formula, 2 conditional, 3 iteration
        };
        // While `loading`, only "CKEditor loaded" is taken (it ends the loading).
        Result_t OnTitle(const MyString& title);
        bool IsLoading() const { return m_loading; }
        void SetLoading() { m_loading = true; }
        // A new page's commands count from 0 again: without this, the first click of a kind
        // after a reload would repeat the last counter taken and be dropped.
        void ForgetCounters() { std::fill(std::begin(m_lastCounters), std::end(m_lastCounters), -1); }

    private:
        bool m_loading = false;
        int m_lastCounters[5] = {-1, -1, -1, -1, -1};
    };

    // Editors of mode 0, 1, and 2 or 3; `width` is a page width in millimetres (0: none),
    // `content` HTML when `isHtml`, else plain text; `style` a style set (empty: defaults).
    // Raise the errors of the temporary files and of the library's unpacking.
    static HtmlEditor* GetEMailEditor(wxWindow* parent, long width, const MyString& content,
                                      bool isHtml, const Buffer& style);
    static HtmlEditor* GetFullFieldEditor(wxWindow* parent, long width, const MyString& content,
                                          bool isHtml, const Buffer& style);
    static HtmlEditor* GetTemplatedEditor(wxWindow* parent, long width, const MyString& content,
                                          bool isHtml, bool withSource, const Buffer& style);
    ~HtmlEditor() override;

    // The edited HTML; the given content, byte for byte, while the document is as it was read
    // after the first load, before the editor is ready, or without the engine. Raises
    // HtmlCtrl::JavaScriptError when the editor is ready and the page cannot be read (the
    // edits would otherwise be lost).
    MyString GetHtmlContent();
    // The document's text without markup; the HTML of the selection. Empty on failure.
    MyString GetRawContent();
    MyString GetSelectedHtmlContent();
    // Replace the document by `html`; insert `html` at the caret; reload with plain text.
    void SetHtmlContent(const MyString& html);
    void Append(const MyString& html);
    void SetRawContent(const MyString& text);

    const Buffer& GetEditorStyle() const { return m_editorStyle; }
    // Called with the kind (0 field, 1 formula, 2 conditional, 3 iteration) of each insertion
    // the page asks for, after the title event.
    void RegisterAddTagCallback(const Callback<int>& callback);
    // True once the page reported "CKEditor loaded" and its content was read back.
    bool IsReady() const { return m_ready; }

    // A stand-alone document of `content` (HTML, or plain text shown as it is) with the style
    // sheet of `style`, as UTF-8.
    static MyString ConvertToHtml(long width, const MyString& content, bool isHtml,
                                  const Buffer& style);

    // The encoders of content placed in the page. Each level of HTML encoding encodes "&"
    // first; the HTML forms keep line feeds (the script-string form as "\n"); "</" in a
    // script string is written "<\/" so that it cannot end the page's script.
    static MyString EncodeHtmlForJavascriptString(const MyString& html);
    static MyString EncodeHtmlForTextAreaContent(const MyString& html);
    static MyString EncodeStrForJavascriptString(const MyString& text);
    static MyString EncodeStrForTextAreaContent(const MyString& text);
    // The toolbar groups of a mode (empty for other values).
    static MyString GetToolbar(int mode);
    // The style sheet as a single-quoted script string's text.
    static MyString EncodeCssForScriptString(const MyString& css);

protected:
    HtmlEditor(wxWindow* parent, Mode_t mode, uint32_t width, const MyString& content, bool isHtml,
               const Buffer& style);

private:
    class Builder;
    static Builder& GetBuilder();

    using Action_t = std::function<void()>;
    // Runs `action` later on the GUI thread, in order, never inside a script call's wait.
    void Queue(Action_t action);
    void RunQueued();
    void Init(const MyString& content, bool isHtml, bool deferred);
    void OnTitleChange(const MyString& title);
    void OnDomLoaded(const bool& loaded);
    void OnLoadPageContent();
    void OnRetrieveOriginalContent();
    void OnAddTag();
    void OnEditStyle();
    MyString ReadBack(const char* expression, bool& ok);

    Callback<int> m_addTagCallback;
    int m_pendingInsertKind = 0;
    TitleProtocol m_protocol;
    uint32_t m_pageWidth;
    Buffer m_editorStyle;
    Mode_t m_mode;
    MyString m_readBackContent;
    MyString m_givenContent;
    bool m_pageLoadPending = false;
    bool m_ready = false;
    MyString m_page;
    std::deque<Action_t> m_queued;
    wxTimer m_queueTimer;
};

// A modal dialog editing one piece of HTML in a full-field editor.
class HtmlEditorDialog : public RegisteringDialog {
public:
    // True, and `content` replaced by the edited HTML, when the user confirms.
    static bool Edit(wxWindow* parent, const MyString& title, MyString& content);

    HtmlEditor* GetEditor() const { return m_editor; }

private:
    HtmlEditorDialog(wxWindow* parent, const MyString& title, MyString& content);
    void OnOk(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    HtmlEditor* m_editor = nullptr;
};
