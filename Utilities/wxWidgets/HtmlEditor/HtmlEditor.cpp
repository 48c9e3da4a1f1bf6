/*
 * Shows a CKEditor page in an HTML control and reads the edited text back by scripts. Init fills
 * the packed page template with the library's path, the text, the styles and the toolbar; the
 * first page waits for the control's DOM, later ones load at once. The page answers through its
 * title: OnTitleChange lets TitleProtocol decode it and queues the work, which RunQueued starts
 * while no script call is waiting. The text read once after loading is kept, so GetHtmlContent can
 * tell an untouched document and give back what it was given. The dialog at the end wraps one
 * editor with its two buttons.
 */
#include "Utilities/wxWidgets/HtmlEditor/HtmlEditor.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <wx/button.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include "Utilities/CodePage.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/MyStringUtility.h"
#include "Utilities/MyZipUtility.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/HtmlEditor/HtmlEditorStyles.h"

// The page files and the page template, packed at build time (HtmlEditorResources.cpp).
extern "C" const char kyl_html_editor_archive[];
extern "C" const unsigned long kyl_html_editor_archive_size;
extern "C" const char kyl_html_editor_page[];
extern "C" const unsigned long kyl_html_editor_page_size;

namespace {

struct Replacement_t {
    std::string_view what;
    std::string_view with;
};

// Applies each row in order; a row replaces every occurrence from left to right and goes on
// after its inserted text (later rows do see it).
std::string ReplaceAll(std::string text, std::initializer_list<Replacement_t> rows)
{
    // Order matters: with & before <, the text a<b becomes a&lt;b; the other way round the new &
    // would be escaped again, giving a&amp;lt;b.
    for (const Replacement_t& row : rows) {
        std::string out;
        out.reserve(text.size());
        size_t start = 0;
        // The searched text must not be empty: it would be found at start again and again without
        // moving on.
        for (size_t found; (found = text.find(row.what, start)) != std::string::npos;
             start = found + row.what.size()) {
            out.append(text, start, found - start);
            out.append(row.with);
        }
        out.append(text, start, std::string::npos);
        text.swap(out);
    }
    return text;
}

MyString FromBytes(std::string_view bytes)
{
    return MyStringUtility::FromBytes(bytes);
}

std::string_view Bytes(const MyString& text)
{
    return std::string_view(text.GetCString(), text.Size());
}

MyString Encoded(const MyString& text, std::initializer_list<Replacement_t> rows)
{
    return FromBytes(ReplaceAll(std::string(Bytes(text)), rows));
}

// Replaces the "%s" placeholders of `format` in order by `values`.
std::string Fill(std::string_view format, std::initializer_list<std::string_view> values)
{
    std::string out;
    size_t start = 0;
    // The search goes on in format alone, so a %s inside a value stays as text. Values beyond the
    // last placeholder are dropped, and placeholders beyond the last value stay in the output.
    for (std::string_view value : values) {
        const size_t found = format.find("%s", start);
        if (found == std::string_view::npos)
            break;
        out.append(format.substr(start, found - start));
        out.append(value);
        start = found + 2;
    }
    out.append(format.substr(start));
    return out;
}

// Toolbar groups: name, items, the modes that show them (bits).
struct ToolbarGroup_t {
    const char* name;
    const char* items;
    // Bit n stands for mode n: 0x3 is modes 0 and 1, 0xC is modes 2 and 3.
    unsigned modes;
};
// The rows appear in the toolbar in this order. Where a name comes twice the bits do not overlap
// (0x3 and 0xC, 0x1 and 0xE), so a mode gets one variant of the group.
constexpr ToolbarGroup_t TOOLBAR[] = {
    {"clipboard", "'Cut','Copy','Paste','-','Undo','Redo'", 0xF},
    {"insert", "'SpecialChar'", 0x3},
    {"insert", "'Table','HorizontalRule','SpecialChar','PageBreak'", 0xC},
    {"basicstyles",
     "'Bold','Italic','Underline','Strike','-','RemoveFormat','-','JustifyLeft','JustifyCenter',"
     "'JustifyRight','JustifyBlock'",
     0x1},
    {"basicstyles",
     "'Bold','Italic','Underline','Strike','-','RemoveFormat','-','JustifyLeft','JustifyCenter',"
     "'JustifyRight','JustifyBlock','-','Styles'",
     0xE},
    {"paragraph",
     "'Outdent','Indent','-','Font','FontSize','TextColor','-','NumberedList','BulletedList'", 0xF},
    {"KylAddField", "'KylAddField','KylAddFormula','KylAddIfElse','KylAddIterate','-','KylEditStyles'",
     0xC},
    {"Source", "'Source'", 0x8},
    {"print", "'Print'", 0xF},
};

// Message prefixes of the page, in the order they are tested.
constexpr const char* PREFIXES[] = {"CKEditor add tag : ", "CKEditor add formula : ",
                                    "CKEditor add IfElse : ", "CKEditor add Iterate : ",
                                    "CKEditor edit style : "};

}  // namespace

// --- The editor folder ------------------------------------------------------------------------

// Unpacks the library into "CKEditor" of the private temporary folder once per registry. Each
// file is written under a temporary name (a staging folder beside it) and renamed into place,
// so another process of the same user never loads half a file.
class HtmlEditor::Builder {
public:
    Builder();
    ~Builder() = default;
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    MyString folder;
    MyFileSystemAccess::FileName_t GetScriptFile() const { return {"ckeditor.js", folder}; }

    static const uint32_t id;
};

const uint32_t HtmlEditor::Builder::id = MyStaticInitialisator::GetUniqueIdentifier();

HtmlEditor::Builder::Builder()
{
    namespace fs = std::filesystem;
    const MyFileSystemAccess::FileName_t archive = MyFileSystemAccess::GetTemporaryFileName("zip");
    Buffer bytes;
    bytes.PushPod(static_cast<uint32_t>(kyl_html_editor_archive_size), kyl_html_editor_archive);
    MyFileSystemAccess::SaveFile(bytes, archive);

    const MyString temporary = MyFileSystemAccess::GetTemporaryDirectory();
    folder = MyFileSystemAccess::GetFullName("CKEditor", temporary);
    // A folder left by an earlier run is kept; files of the same name in it are replaced one by
    // one below.
    if (!MyFileSystemAccess::DirectoryExists("CKEditor", temporary))
        MyFileSystemAccess::CreateDirectoryW("CKEditor", temporary);

    // In the same temporary folder as the target, since rename cannot move a file to another file
    // system.
    std::string stagingTemplate = std::string(temporary.GetCString()) + "/CKEditor-XXXXXX";
    if (mkdtemp(stagingTemplate.data()) == nullptr) {
        MyFileSystemAccess::SuppressFile(archive);
        throw HtmlCtrl::InitialisationError("HtmlEditor::Builder", "Unable to create the staging folder");
    }
    const fs::path staging(stagingTemplate);
    const fs::path target(folder.GetCString());
    std::error_code error;
    try {
        MyZipUtility::ExtractZipArchive(archive, MyString("%s", stagingTemplate.c_str()));
        for (auto entry = fs::recursive_directory_iterator(staging);
             entry != fs::recursive_directory_iterator(); ++entry) {
            // is_regular_file follows links, hence the separate test. Folders are passed over too:
            // those that hold files are made again under the target.
            if (entry->is_symlink() || !entry->is_regular_file())
                continue;
            const fs::path destination = target / fs::relative(entry->path(), staging);
            // A failure here is not tested: rename overwrites error and fails itself when the
            // folder is missing.
            fs::create_directories(destination.parent_path(), error);
            fs::rename(entry->path(), destination, error);
            if (error)
                throw HtmlCtrl::InitialisationError(
                    "HtmlEditor::Builder",
                    MyString("Unable to place %s", destination.string().c_str()));
        }
    } catch (...) {
        // With error passed in, remove_all reports a failure there instead of throwing, so the
        // exception being handled is the one that goes on.
        fs::remove_all(staging, error);
        MyFileSystemAccess::SuppressFile(archive);
        throw;
    }
    fs::remove_all(staging, error);
    MyFileSystemAccess::SuppressFile(archive);
}

HtmlEditor::Builder& HtmlEditor::GetBuilder()
{
    return MyStaticInitialisator::GetContainer<Builder>(Builder::id, "HtmlEditor::Builder");
}

// --- Title messages -----------------------------------------------------------------------------

HtmlEditor::TitleProtocol::Result_t HtmlEditor::TitleProtocol::OnTitle(const MyString& title)
{
    Result_t result;
    if (title.StartsWith("DEBUG : "))
        return result;
    const std::string_view text = Bytes(title);
    // Before the page reports that it is loaded, other titles are dropped, requests included.
    if (m_loading) {
        if (text == "CKEditor loaded") {
            m_loading = false;
            result.action = Action_t::RetrieveOriginalContent;
        }
        return result;
    }
    // The index is also the kind of request: 0 to 3 insert something, 4 opens the style editor.
    for (int kind = 0; kind < 5; ++kind) {
        const std::string_view prefix = PREFIXES[kind];
        // Recognised by the text before the final blank.
        if (text.substr(0, prefix.size() - 1) != prefix.substr(0, prefix.size() - 1))
            continue;
        int counter = 0;
        // "CKEditor add tag : 3" gives 3. Without the final blank the full prefix is not found and
        // the counter stays 0.
        const size_t found = text.find(prefix);
        if (found != std::string_view::npos)
            counter = std::atoi(std::string(text.substr(found + prefix.size())).c_str());
        // A number equal to the last one of its kind counts as the same request reported again and
        // does nothing.
        if (counter == m_lastCounters[kind])
            return result;
        m_lastCounters[kind] = counter;
        if (kind == 4) {
            result.action = Action_t::EditStyle;
        } else {
            result.action = Action_t::AddTag;
            result.insertKind = kind;
        }
        return result;
    }
    return result;
}

// --- Encoders -------------------------------------------------------------------------------

MyString HtmlEditor::EncodeHtmlForJavascriptString(const MyString& html)
{
    wxLogDebug("Before escape : %s", wxString(html));
    // Backslashes go first, since the later rows add some. The last row keeps a closing script tag
    // inside the text from ending the script element; to Javascript, <\/ and </ are the same.
    const MyString result = Encoded(
        html, {{"\\", "\\\\"}, {"'", "\\'"}, {"\r", ""}, {"\n", "\\n"}, {"</", "<\\/"}});
    wxLogDebug("After escape : %s", wxString(result));
    return result;
}

MyString HtmlEditor::EncodeHtmlForTextAreaContent(const MyString& html)
{
    // & goes before < and >, whose replacements contain one.
    return Encoded(html, {{"\r", ""}, {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}});
}

MyString HtmlEditor::EncodeStrForJavascriptString(const MyString& text)
{
    // The text passes through two readers, a Javascript string and then HTML, so the special
    // characters of both are escaped. Line ends go last, or the < row would turn the new break
    // tags into visible text.
    return Encoded(text, {{"\\", "\\\\"}, {"'", "\\'"}, {"&", "&amp;"}, {"<", "&lt;"},
                          {">", "&gt;"}, {"\r", ""}, {"\n", "<br>"}});
}

MyString HtmlEditor::EncodeStrForTextAreaContent(const MyString& text)
{
    // Escaped twice, because the text area undoes one level and the editor reads the rest as HTML:
    // < goes in as &amp;lt;, comes out of the text area as &lt; and is shown as <. A line end is
    // escaped once and so becomes a real break.
    return Encoded(text, {{"\r", ""}, {"&", "&amp;amp;"}, {"\n", "&lt;br&gt;"}, {"<", "&amp;lt;"},
                          {">", "&amp;gt;"}});
}

MyString HtmlEditor::EncodeCssForScriptString(const MyString& css)
{
    // A quoted Javascript string cannot run over a line end, and in a style sheet a blank serves
    // as well.
    return Encoded(css, {{"\n", " "}, {"\r", " "}, {"\\", "\\\\"}, {"'", "\\'"}, {"</", "<\\/"}});
}

MyString HtmlEditor::GetToolbar(int mode)
{
    // Outside 0 to 3 no group has a bit, and a negative or large shift would be undefined.
    if (mode < 0 || mode > 3)
        return MyString();
    std::string toolbar;
    for (const ToolbarGroup_t& group : TOOLBAR) {
        if ((group.modes & (1u << mode)) == 0)
            continue;
        if (!toolbar.empty())
            toolbar += ",\n";
        toolbar += "{ name: '" + std::string(group.name) + "', items: [" + group.items + "] }";
    }
    return FromBytes(toolbar);
}

MyString HtmlEditor::ConvertToHtml(long width, const MyString& content, bool isHtml,
                                   const Buffer& style)
{
    const MyString body =
        isHtml ? content
               : Encoded(content, {{"\r", ""}, {"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"},
                                   {"\n", "<br>"}});
    // The style sheet cannot close its own element.
    std::string css(Bytes(HtmlEditorStyles::ExtractCSS(style, static_cast<uint32_t>(width))));
    // The tag is caught in either case: </STYLE becomes <\/STYLE. The step of 3 goes past the
    // inserted text.
    for (size_t at = 0; (at = css.find("</", at)) != std::string::npos; at += 3) {
        if (strncasecmp(css.c_str() + at + 2, "style", 5) == 0)
            css.replace(at, 2, "<\\/");
    }
    const std::string document =
        Fill("<html>\n<head>\n<style>\n%s\n</style>\n</head>\n<body>\n%s\n</body>\n</html>\n",
             {css, Bytes(body)});
    return FromBytes(CodePage::ToUtf8(document));
}

// --- The editor ---------------------------------------------------------------------------------

HtmlEditor* HtmlEditor::GetEMailEditor(wxWindow* parent, long width, const MyString& content,
                                       bool isHtml, const Buffer& style)
{
    // Made with new and not deleted here: as a child window it is destroyed with its parent.
    return new HtmlEditor(parent, EMailEditor, static_cast<uint32_t>(width), content, isHtml, style);
}

HtmlEditor* HtmlEditor::GetFullFieldEditor(wxWindow* parent, long width, const MyString& content,
                                           bool isHtml, const Buffer& style)
{
    return new HtmlEditor(parent, FullFieldEditor, static_cast<uint32_t>(width), content, isHtml,
                          style);
}

HtmlEditor* HtmlEditor::GetTemplatedEditor(wxWindow* parent, long width, const MyString& content,
                                           bool isHtml, bool withSource, const Buffer& style)
{
    return new HtmlEditor(parent, withSource ? TemplatedEditorWithSource : TemplatedEditor,
                          static_cast<uint32_t>(width), content, isHtml, style);
}

HtmlEditor::HtmlEditor(wxWindow* parent, Mode_t mode, uint32_t width, const MyString& content,
                       bool isHtml, const Buffer& style)
    : HtmlCtrl(parent, -1), m_pageWidth(width), m_editorStyle(style), m_mode(mode),
      m_givenContent(content)
{
    m_queueTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { RunQueued(); });
    NotifyTitleChange(Callback<MyString>(this, &HtmlEditor::OnTitleChange));
    NotifyDomLoaded(Callback<bool>(this, &HtmlEditor::OnDomLoaded));
    // Deferred: the page is built now and loaded by way of OnDomLoaded, when the control is ready
    // for it.
    Init(content, isHtml, true);
}

HtmlEditor::~HtmlEditor() = default;

void HtmlEditor::Init(const MyString& content, bool isHtml, bool deferred)
{
    wxWindowDisabler disabler;
    MyString textArea;
    if (isHtml) {
        m_givenContent = content;
        textArea = EncodeHtmlForTextAreaContent(content);
    } else {
        m_givenContent = EncodeStrForTextAreaContent(content);
        textArea = m_givenContent;
    }
    const std::string textAreaUtf8 = CodePage::ToUtf8(Bytes(textArea));
    const MyString toolbar = GetToolbar(m_mode);
    const MyString script = MyFileSystemAccess::GetFullName(GetBuilder().GetScriptFile());
    const MyString css = EncodeCssForScriptString(HtmlEditorStyles::ExtractCSS(m_editorStyle, m_pageWidth));
    const std::string_view page(kyl_html_editor_page, static_cast<size_t>(kyl_html_editor_page_size));
    // The values must stand in the order of the placeholders in the page: script path, text, style
    // sheet, toolbar. The toolbar needs no conversion, being plain ASCII.
    m_page = FromBytes(Fill(page, {CodePage::ToUtf8(Bytes(script)), textAreaUtf8,
                                   CodePage::ToUtf8(Bytes(css)), Bytes(toolbar)}));
    if (deferred) {
        m_pageLoadPending = true;
        m_protocol.SetLoading();
    } else {
        // With old numbers kept, a request of the new page could carry the last number seen and be
        // dropped as a repeat.
        m_protocol.ForgetCounters();
        LoadPage(m_page);
    }
}

void HtmlEditor::OnDomLoaded(const bool&)
{
    // Loading a page may raise this event again; the flag lets one load through per deferred Init.
    if (!m_pageLoadPending)
        return;
    m_pageLoadPending = false;
    Queue([this] { OnLoadPageContent(); });
}

void HtmlEditor::Queue(Action_t action)
{
    m_queued.push_back(action);
    // Runs after the current event is handled. A call that finds the queue emptied by an earlier
    // one does nothing.
    CallAfter(&HtmlEditor::RunQueued);
}

void HtmlEditor::RunQueued()
{
    // Inside a script call's wait, the work (which runs scripts or loads the page) would take
    // that call's result: it waits for a timer instead, which lets the call finish.
    if (IsRunningScript()) {
        if (!m_queueTimer.IsRunning())
            m_queueTimer.StartOnce(10);
        return;
    }
    // Tested again before each action, as the one just run may have left a script call waiting.
    while (!m_queued.empty() && !IsRunningScript()) {
        // Taken out before it runs: the action may queue more work or come back into RunQueued,
        // and must not be found there a second time.
        const Action_t action = std::move(m_queued.front());
        m_queued.pop_front();
        action();
    }
    if (!m_queued.empty() && !m_queueTimer.IsRunning())
        m_queueTimer.StartOnce(10);
}

void HtmlEditor::OnLoadPageContent()
{
    LoadPage(m_page);
}

void HtmlEditor::OnTitleChange(const MyString& title)
{
    wxLogDebug("HtmlEditor::OnTitleChange : %s", wxString(title));
    if (title.StartsWith("DEBUG : ")) {
        wxLogDebug("Received from Javascript : %s", wxString(title));
        return;
    }
    const TitleProtocol::Result_t result = m_protocol.OnTitle(title);
    switch (result.action) {
    case TitleProtocol::Action_t::RetrieveOriginalContent:
        Queue([this] { OnRetrieveOriginalContent(); });
        break;
    case TitleProtocol::Action_t::AddTag:
        // Each request keeps its own kind until it runs.
        Queue([this, kind = result.insertKind] {
            m_pendingInsertKind = kind;
            OnAddTag();
        });
        break;
    case TitleProtocol::Action_t::EditStyle:
        Queue([this] { OnEditStyle(); });
        break;
    case TitleProtocol::Action_t::None:
        break;
    }
}

MyString HtmlEditor::ReadBack(const char* expression, bool& ok)
{
    MyString result;
    // updateElement copies the editor's text into the text area behind it. ok is needed because an
    // empty text can be a valid result.
    ok = TryExecuteJavaScriptWithResult(expression, true,
                                        "CKEDITOR.instances['editor1'].updateElement();", result);
    return result;
}

void HtmlEditor::OnRetrieveOriginalContent()
{
    bool ok = false;
    const MyString read = ReadBack("window.GetHtmlContent();", ok);
    // Kept as the editor renders the untouched text, for GetHtmlContent to compare with. After a
    // failed read the editor still counts as ready.
    if (ok)
        m_readBackContent = read;
    m_ready = true;
}

void HtmlEditor::OnAddTag()
{
    m_addTagCallback(m_pendingInsertKind);
}

void HtmlEditor::OnEditStyle()
{
    Buffer style = m_editorStyle;
    if (!HtmlEditorStyles::EditStyle(this, style))
        return;
    m_editorStyle = style;
    // Read before Init, which replaces the page and with it what the user typed; the new style is
    // already in place for Init to use.
    const MyString html = GetHtmlContent();
    Init(html, true, false);
}

MyString HtmlEditor::GetHtmlContent()
{
    // Without an engine, or before the first read-back, the page cannot be asked, so the given
    // text is the answer.
    if (!IsEngineAvailable() || !m_ready)
        return m_givenContent;
    bool ok = false;
    const MyString read = ReadBack("window.GetHtmlContent();", ok);
    // An empty result would look like an emptied document, and a caller could save it over the
    // real one.
    if (!ok)
        throw JavaScriptError("GetHtmlContent", "Unable to read the content of the editor");
    // The editor rewrites markup as it loads it, so comparing with the given text would report
    // changes nobody made. Equal to the first read-back means untouched, and the given text goes
    // back as it came.
    if (read == m_readBackContent) {
        wxLogDebug("Returning real original content");
        return m_givenContent;
    }
    wxLogDebug("Returning read content");
    return read;
}

MyString HtmlEditor::GetRawContent()
{
    bool ok = false;
    return ReadBack("window.GetRawContent();", ok);
}

MyString HtmlEditor::GetSelectedHtmlContent()
{
    bool ok = false;
    // Copies the first selected range into a loose div and returns its HTML; the document itself
    // is not changed.
    return ReadBack("function getTheHtml (editor) {var editor = CKEDITOR.instances.editor1,range = "
                    "editor.getSelection().getRanges()[ 0 ],el = editor.document.createElement( "
                    "'div' );el.append( range.cloneContents() );return el.getHtml()}()",
                    ok);
}

void HtmlEditor::SetHtmlContent(const MyString& html)
{
    const MyString encoded = EncodeHtmlForJavascriptString(html);
    // insertHtml replaces the selection, so selecting all first replaces the whole document.
    ExecuteJavaScript(FromBytes(Fill("CKEDITOR.instances['editor1'].document.$.execCommand('SelectAll', "
                                     "false, null );CKEDITOR.instances['editor1'].insertHtml('%s');",
                                     {Bytes(encoded)})),
                      false);
}

void HtmlEditor::Append(const MyString& html)
{
    const MyString encoded = EncodeHtmlForJavascriptString(html);
    ExecuteJavaScript(
        FromBytes(Fill("CKEDITOR.instances['editor1'].insertHtml('%s');", {Bytes(encoded)})), false);
}

void HtmlEditor::SetRawContent(const MyString& text)
{
    Init(text, false, false);
}

void HtmlEditor::RegisterAddTagCallback(const Callback<int>& callback)
{
    m_addTagCallback = callback;
}

// --- The dialog ---------------------------------------------------------------------------------

HtmlEditorDialog::HtmlEditorDialog(wxWindow* parent, const MyString& title, MyString& content)
    : RegisteringDialog(parent, title, "HtmlEditorDialog", wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* dialogSizer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    dialogSizer->Add(panel, 1, wxEXPAND | wxALL, 0);
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    // No page width: the document fills the dialog.
    m_editor = HtmlEditor::GetFullFieldEditor(panel, 0, content, true, HtmlEditorStyles::DefaultStyle);
    panelSizer->Add(m_editor, 1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(panel, -1, wxString(TranslatedString("OK")));
    auto* cancel = new wxButton(panel, -1, wxString(TranslatedString("Annuler")));
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);
    panelSizer->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL, 5);
    panel->SetSizer(panelSizer);
    SetSizer(dialogSizer);
    Layout();
    panelSizer->Fit(panel);
    Centre(wxBOTH);
    // The buttons have no standard ids, so wxWidgets would not end the dialog by itself.
    ok->Bind(wxEVT_BUTTON, &HtmlEditorDialog::OnOk, this);
    cancel->Bind(wxEVT_BUTTON, &HtmlEditorDialog::OnCancel, this);
}

void HtmlEditorDialog::OnOk(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

void HtmlEditorDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

bool HtmlEditorDialog::Edit(wxWindow* parent, const MyString& title, MyString& content)
{
    HtmlEditorDialog dialog(parent, title, content);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Read after the dialog has closed but while it still exists, as the editor is its child. If
    // the read throws, content keeps its old value.
    content = dialog.m_editor->GetHtmlContent();
    return true;
}
