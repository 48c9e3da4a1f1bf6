#pragma once

#include <wx/utils.h>

#include <cstdint>
#include <memory>
#include <thread>

#include <wx/dnd.h>
#include <wx/image.h>
#include <wx/statbmp.h>

#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"
#include "Utilities/wxWidgets/Widgets/PictureLater.h"

class wxCommandEvent;
class wxMouseEvent;
class wxSizeEvent;

namespace ConfigurableWindow {

// The entry of one image field (buffer bank): it shows the picture the field holds, whatever
// its format, scaled to the configured size when both dimensions are set, else fitted within
// the room the window's layout gives the control (never drawn over its neighbours), and a
// placeholder when the field holds no decodable picture. The picture is decoded away from the GUI thread
// (PictureLater.h): the placeholder shows until it comes, and a window closed before then is
// never touched by it. The record is written only by the user: an
// import (double-click or "Changer" opens a file dialog; a dropped file), stored as PNG bytes
// (the lossless encoding, ENCODING_BMP, shown as "PNG") or JPEG bytes already scaled to the
// configured size, or a confirmed deletion. A disabled entry
// refuses all three with a message. Showing never writes; a search window adds no criterion.
//
// Own section: u32 28373124, i32 width, i32 height, u8 editable, i32 encoding.
class ImageEntry : public wxStaticBitmap, public FieldEntry {
public:
    static constexpr uint32_t VERSION = 28373124;
    static constexpr int32_t ENCODING_BMP = 0;
    static constexpr int32_t ENCODING_JPEG = 1;
    // The side of the control for a dimension left at 0.
    static constexpr int DEFAULT_SIDE = 16;
    // The largest width or height the layout editor offers; a stored one past 0..MAX_SIDE
    // is read as the nearer end.
    static constexpr int32_t MAX_SIDE = 2048;

    struct Parameters_t {
        int32_t width = 0;   // 0: the picture's own
        int32_t height = 0;  // 0: the picture's own
        bool editable = true;  // stored and offered only: editing follows the enabled state
        int32_t encoding = ENCODING_BMP;
    };

    // Takes dropped files to the owning entry; the control owns it.
    class DropTarget : public wxFileDropTarget {
    public:
        explicit DropTarget(ImageEntry& owner) : owner(owner) {}
        // Imports the first file only; false (refused) on a disabled entry or a failed import.
        bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

    private:
        ImageEntry& owner;
    };

    // The row must have passed the instanciator's check.
    ImageEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, const Row_t& row);
    ~ImageEntry() override;

    // Null for a row that is not on an image field of the buffer bank the window accepts.
    static NormalGuiElement* Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                          SizerElement* parent, const Row_t& row);
    // "not supported": the element's record only, no input.
    static void HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);
    // The own section at the read position; the defaults for an empty, foreign or damaged one
    // (the read position then back where it began). Never raises for those. A width or height
    // outside 0..MAX_SIDE is brought to it, with a line in the exception log.
    static Parameters_t ParseParameters(const Buffer& buffer);
    // "PNG", "JPEG", in encoding order: what an import stores.
    static MyArray<wxString> GetEncodingNames();
    // The context menu's identifiers, allocated once for the program.
    static int ChangeMenuId();
    static int DeleteMenuId();

    using Element::GetName;
    using GuiElement::ChangeEntry;
    const Parameters_t& GetEntryParameters() const { return parameters; }
    void ChangeEntry() override;
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    void OnSetDefaultSearchParameterValue(const Buffer&) override {}

    // Loads the picture of file `path`, scales it to the configured size (a dimension at 0
    // keeps the picture's, within LARGEST_SHOWN_SIDE), encodes it as configured (JPEG, else
    // PNG: never a bitmap) and writes it into the record. The picture is decoded away from the
    // GUI thread, at the size it is stored at, with the busy cursor until it comes: true once
    // asked, and the record changes when it comes (ImportAwaited false again). A file that
    // cannot be read gives false at once; one that is no picture, a scaled size of more than
    // MaxImagePixels, or an encoding failure shows the import message when the answer comes.
    // A picture of more pixels than MaxImagePixels is first reduced within it, as a pasted
    // one is (BoundedPictureCopy), then brought to the stored size.
    // Either way the record is left alone.
    bool ImportImage(const wxString& path);
    // True while an imported picture is being decoded or encoded.
    bool ImportAwaited() const { return importing.Awaited() || importEncoding; }
    // On a disabled entry the refusal message; otherwise a file dialog, then ImportImage.
    void ChangeImage();
    // The handlers of the context menu's items; on a disabled entry the refusal message. The
    // deletion asks first and then empties the field.
    void OnChangeMenu(wxCommandEvent& event);
    void DeleteImage(wxCommandEvent& event);
    // True while the shown record's picture is being decoded (the placeholder shows).
    bool PictureAwaited() const { return picture.Awaited(); }

protected:
    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows) override;
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

    // The configured size (16 for a dimension at 0), whatever picture is shown.
    wxSize DoGetBestSize() const override;

private:
    // The control's initial and minimum size: width x height, 16 for a dimension at 0.
    void ApplySize();
    // Shows the decoded picture, or the placeholder, within the room the layout gives the
    // control (its size now): a side left at 0 is fitted there, its proportions kept, so that
    // a picture larger than the room never draws over its neighbours. Again at every resize.
    void ShowFitted();
    void OnResized(wxSizeEvent& event);
    // False, with the refusal message, on a disabled entry.
    bool MayEdit();
    // Writes `bytes` into the field as the user's edit; the change notification shows it.
    void Store(const Buffer& bytes);
    void ShowContextMenu(wxMouseEvent& event);
    void OnDoubleClick(wxMouseEvent& event);
    // Asks for the imported `bytes` decoded at what the entry stores; with `mayReduce`, a
    // refused picture is then asked as a bounded copy (ReduceImport). False when not asked.
    bool AskImport(const std::shared_ptr<const Buffer>& bytes, bool mayReduce);
    // Asks for importedFile reduced within the pixel limit, then decoded; false when not asked.
    bool ReduceImport();
    // The import message; false.
    bool RefuseImport();
    // Checks the imported picture's stored size, then scales and encodes it on a worker
    // (StoreEncoded stores it): false after the import message.
    bool StoreImport(const wxImage& image);
    // Waits for the worker's end, if any.
    void EndEncoding();
    // The worker's answer, on the GUI thread: stored unless a later import began.
    void StoreEncoded(uint64_t generation, bool encoded, const Buffer& bytes);

    Parameters_t parameters;
    // The picture being decoded, or shown, and the place it was decoded for.
    PictureLater picture;
    std::shared_ptr<const Buffer> shownBytes;
    wxSize shownPlace;
    // The picture as decoded, and the room it was last fitted to.
    wxImage shownImage;
    wxSize fittedRoom;
    // The import being decoded, with its busy cursor.
    PictureLater importing;
    std::shared_ptr<const Buffer> importedFile;
    std::unique_ptr<wxBusyCursor> importBusy;
    // The worker that encodes the last import, and the number of that import.
    std::thread encoder;
    uint64_t encodingGeneration = 0;
    bool importEncoding = false;
};

}  // namespace ConfigurableWindow
