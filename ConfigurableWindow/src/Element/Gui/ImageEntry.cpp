#include "ConfigurableWindow/src/Element/Gui/ImageEntry.h"

#include <wx/filedlg.h>
#include <wx/file.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/mstream.h>

#include <algorithm>
#include <cinttypes>
#include <memory>
#include <utility>
#include <vector>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/SizerElement.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"

namespace ConfigurableWindow {

namespace {

// Shown while the field holds no decodable picture: a landscape in a frame.
const char* const kPlaceholder[] = {
    "32 32 4 1",
    "# c #808080",
    ". c #F0F0F0",
    "o c #E0B040",
    "+ c #70A070",
    "################################",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#.....................o........#",
    "#...................ooooo......#",
    "#...................ooooo......#",
    "#..................ooooooo.....#",
    "#...................ooooo......#",
    "#...................ooooo......#",
    "#.....................o........#",
    "#..............................#",
    "#..............................#",
    "#..............................#",
    "#...........+..................#",
    "#..........+++.................#",
    "#.........+++++................#",
    "#........+++++++...............#",
    "#.......+++++++++..............#",
    "#......+++++++++++.............#",
    "#.....+++++++++++++............#",
    "#....+++++++++++++++...........#",
    "#...+++++++++++++++++..........#",
    "#..+++++++++++++++++++.........#",
    "#.+++++++++++++++++++++........#",
    "#+++++++++++++++++++++++.......#",
    "#++++++++++++++++++++++++......#",
    "#+++++++++++++++++++++++++.....#",
    "#..............................#",
    "################################",};

const wxBitmap& Placeholder()
{
    static const wxBitmap picture(kPlaceholder);
    return picture;
}

struct MenuIds {
    int change = wxNewId();
    int remove = wxNewId();
};
const MenuIds& Ids()
{
    static const MenuIds ids;
    return ids;
}

MyString EditCaption()
{
    return TranslatedString("Edition de l'image");
}

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const wxString& path, Buffer& bytes)
{
    wxLogNull quiet;  // the caller's message says it
    wxFile file;
    if (!file.Open(path, wxFile::read))
        return false;
    const wxFileOffset length = file.Length();
    if (length <= 0 || length > static_cast<wxFileOffset>(UINT32_MAX))
        return false;
    // Read into the buffer a piece at a time: a photo is held once.
    Buffer read(static_cast<uint32_t>(length));
    std::vector<char> piece(std::min<size_t>(static_cast<size_t>(length), 1u << 20));
    for (wxFileOffset left = length; left > 0;) {
        const size_t wanted = static_cast<size_t>(std::min<wxFileOffset>(left, static_cast<wxFileOffset>(piece.size())));
        if (file.Read(piece.data(), wanted) != static_cast<ssize_t>(wanted))
            return false;
        read.PushPod(static_cast<uint32_t>(wanted), piece.data());
        left -= static_cast<wxFileOffset>(wanted);
    }
    bytes = std::move(read);
    return true;
}

}  // namespace

ImageEntry::ImageEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                       const Row_t& row)
    : wxStaticBitmap(parent->GetWindowPtrForChildren(), wxID_ANY, Placeholder(), wxDefaultPosition, wxDefaultSize, 0,
                     wxStaticBitmapNameStr),
      FieldEntry(window, configurator, parent, row, true, this)
{
    SetDropTarget(new DropTarget(*this));
    LoadConfiguration(row.DisplayData);
    ApplySize();
    ChangeEntry();
    Bind(wxEVT_RIGHT_DOWN, &ImageEntry::ShowContextMenu, this);
    Bind(wxEVT_LEFT_DCLICK, &ImageEntry::OnDoubleClick, this);
    Bind(wxEVT_SIZE, &ImageEntry::OnResized, this);
    Bind(wxEVT_MENU, &ImageEntry::OnChangeMenu, this, ChangeMenuId());
    Bind(wxEVT_MENU, &ImageEntry::DeleteImage, this, DeleteMenuId());
}

ImageEntry::~ImageEntry()
{
    EndEncoding();
    Unbind(wxEVT_RIGHT_DOWN, &ImageEntry::ShowContextMenu, this);
    Unbind(wxEVT_LEFT_DCLICK, &ImageEntry::OnDoubleClick, this);
    Unbind(wxEVT_SIZE, &ImageEntry::OnResized, this);
    Unbind(wxEVT_MENU, &ImageEntry::OnChangeMenu, this, ChangeMenuId());
    Unbind(wxEVT_MENU, &ImageEntry::DeleteImage, this, DeleteMenuId());
}

int ImageEntry::ChangeMenuId()
{
    return Ids().change;
}

int ImageEntry::DeleteMenuId()
{
    return Ids().remove;
}

// --- instanciator and description --------------------------------------------------------------

NormalGuiElement* ImageEntry::Instanciator(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                           SizerElement* parent, const Row_t& row)
{
    return Instanciate<ImageEntry>(window, configurator, parent, row, Configuration::BufferStorageType,
                                   {Configuration::ImageFieldType});
}

void ImageEntry::HtmlGenerator(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated)
{
    data.configuration.ResetSeekPosition();
    generated.elementConfiguration = Element::ParseElementConfiguration(data.configuration);
    generated.json.Append("{\"type\":\"not-supported-ImageEntry\",\"element\":%s,\"config\":{},\"children\":[]}",
                          HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration).GetCString());
    generated.html.Append(TranslatedString("<p>non-supporte</p>"));
}

ImageEntry::Parameters_t ImageEntry::ParseParameters(const Buffer& buffer)
{
    return ReadOwnSection(buffer, {VERSION}, Parameters_t(), [](const Buffer& in, uint32_t) {
        Parameters_t read;
        uint8_t editable = 0;
        in >> read.width >> read.height >> editable >> read.encoding;
        read.editable = editable != 0;
        // Only a peer or a patch stores what the editor does not offer; the picture is brought
        // to this size, so it is bounded as the editor bounds it.
        for (int32_t* side : {&read.width, &read.height}) {
            const int32_t bounded = std::clamp<int32_t>(*side, 0, MAX_SIDE);
            if (bounded != *side)
                MyException::Log("Image", MyException::ERROR,
                                 MyString("Image entry side %" PRId32 " read as %" PRId32, *side, bounded));
            *side = bounded;
        }
        return read;
    });
}

MyArray<wxString> ImageEntry::GetEncodingNames()
{
    MyArray<wxString> names(2u);
    // Named by what an import stores: the lossless encoding writes PNG bytes.
    names.AddElement(wxString("PNG"));
    names.AddElement(wxString("JPEG"));
    return names;
}

// --- record and control ------------------------------------------------------------------------

void ImageEntry::ChangeEntry()
{
    Buffer stored(100u);
    if (ShowsRecord())
        stored = HandledRecord().GetBufferEntries(field.subTableId, field.subTableIndex);
    // Decoded for the control, or, where it takes the picture's own size, for the largest
    // that a screen shows: memory follows what is drawn, never the stored picture.
    const wxSize place = parameters.width > 0 && parameters.height > 0 ? wxSize(parameters.width, parameters.height)
                                                                        : wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE);
    // A change of another field shows the same picture: it is not decoded again.
    if (shownPlace == place && shownBytes && *shownBytes == stored)
        return;
    shownPlace = place;
    // Shared with the pool: a list of many thumbnails holds one copy of each picture.
    shownBytes = std::make_shared<const Buffer>(std::move(stored));
    shownImage = wxImage();
    ShowFitted();
    // Decoded away from the GUI thread: the placeholder stays until the picture comes.
    picture.Ask(shownBytes, place, parameters.width > 0 && parameters.height > 0 ? ImageFit_t::Exactly : ImageFit_t::Inside,
                [this](const wxImage& image) {
                    shownImage = image;
                    ShowFitted();
                });
}

wxSize ImageEntry::DoGetBestSize() const
{
    // The configured size, never the picture's: the toolkit sizes the control to its best
    // size when it is given a picture, which would draw a photo over the window.
    return wxSize(parameters.width != 0 ? parameters.width : DEFAULT_SIDE,
                  parameters.height != 0 ? parameters.height : DEFAULT_SIDE);
}

void ImageEntry::ShowFitted()
{
    const wxSize room = GetSize();
    fittedRoom = room;
    // A configured size was decoded exactly; a side left at 0 takes the picture's own (the
    // placeholder's too), within the room.
    const bool exact = shownImage.IsOk() && parameters.width > 0 && parameters.height > 0;
    const wxImage image = shownImage.IsOk() ? shownImage : Placeholder().ConvertToImage();
    const wxSize fit = exact ? image.GetSize() : PicturePlace_t{room, ImageFit_t::Inside}.Target(image.GetWidth(), image.GetHeight());
    if (fit == image.GetSize() || fit.x <= 0 || fit.y <= 0)
        SetBitmap(shownImage.IsOk() ? wxBitmap(image, -1, 1.0) : Placeholder());
    else
        SetBitmap(wxBitmap(image.Scale(fit.x, fit.y, wxIMAGE_QUALITY_HIGH), -1, 1.0));
    // The layout's room stays the control's.
    if (room.x > 0 && room.y > 0 && GetSize() != room)
        SetSize(room);
    Refresh(true);
}

void ImageEntry::OnResized(wxSizeEvent& event)
{
    event.Skip();
    if (GetSize() != fittedRoom && GetSize().x > 0 && GetSize().y > 0)
        ShowFitted();
}

void ImageEntry::ApplySize()
{
    const wxSize size(parameters.width != 0 ? parameters.width : DEFAULT_SIDE,
                      parameters.height != 0 ? parameters.height : DEFAULT_SIDE);
    SetInitialSize(size);
    SetMinSize(size);
}

bool ImageEntry::MayEdit()
{
    if (IsEnabled())
        return true;
    wxMessageBox(wxString(TranslatedString("Vous ne pouvez pas editer cette image !")), wxString(EditCaption()), wxOK,
                 this);
    return false;
}

void ImageEntry::Store(const Buffer& bytes)
{
    EnterElementEdition();
    try {
        HandledRecord().SetBufferEntries(bytes, field.subTableId, field.subTableIndex);
    } catch (...) {
        LeaveElementEdition();
        throw;
    }
    LeaveElementEdition();
}

bool ImageEntry::ImportImage(const wxString& path)
{
    Buffer file(100u);
    if (!ReadWholeFile(path, file)) {
        return RefuseImport();
    }
    // Decoded within what a screen shows, as stored pictures are: a few bytes may announce a
    // picture of the whole pixel limit. A configured side is applied to that.
    // A picture still being encoded is not stored over this one.
    ++encodingGeneration;
    importEncoding = false;
    importBusy = std::make_unique<wxBusyCursor>();
    // Shared with the pool, which holds no copy of its own while the import waits.
    importedFile = std::make_shared<const Buffer>(std::move(file));
    if (!AskImport(importedFile, true)) {
        importBusy.reset();
        importedFile.reset();
        return StoreImport(wxImage());
    }
    return true;
}

bool ImageEntry::AskImport(const std::shared_ptr<const Buffer>& bytes, bool mayReduce)
{
    const wxSize place(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE);
    return importing.Ask(bytes, place, ImageFit_t::Inside, [this, mayReduce](const wxImage& image) {
        // A picture past the pixel limit is refused by the decoder; it is reduced within the
        // limit as a pasted one is, then decoded again: the import stores no more than that.
        if (!image.IsOk() && mayReduce && ReduceImport())
            return;
        importBusy.reset();
        importedFile.reset();
        StoreImport(image);
    });
}

bool ImageEntry::ReduceImport()
{
    // Within what the entry stores, as AskImport decodes it.
    const auto reduced = [this](const PictureCopy_t& copy) {
        if (copy.ok && !copy.asGiven) {
            importedFile = std::make_shared<const Buffer>(copy.bytes);
            if (AskImport(importedFile, false))
                return;
        }
        importBusy.reset();
        importedFile.reset();
        StoreImport(wxImage());
    };
    return importing.AskCopy(importedFile, reduced, wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE));
}

bool ImageEntry::RefuseImport()
{
    wxMessageBox(wxString(TranslatedString("Cette image ne peut pas etre importee !")), wxString(EditCaption()), wxOK,
                 this);
    return false;
}

bool ImageEntry::StoreImport(const wxImage& image)
{
    if (!image.IsOk())
        return RefuseImport();
    const int width = parameters.width != 0 ? parameters.width : image.GetWidth();
    const int height = parameters.height != 0 ? parameters.height : image.GetHeight();
    // One side configured, the other the picture's own: the product may pass what a picture may hold.
    if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > MaxImagePixels()) {
        MyException::Log("Image", MyException::ERROR,
                         MyString("Import not scaled to %d x %d pixels, more than MaxImagePixels", width, height));
        return RefuseImport();
    }
    // Scaled and encoded on a thread of its own: a large photo holds it most of a second. The
    // worker gets a copy of its own (the toolkit's images share their pixels without locks).
    EndEncoding();
    auto own = std::make_shared<wxImage>(image.Copy());
    const bool jpeg = parameters.encoding == ENCODING_JPEG;
    const uint64_t generation = ++encodingGeneration;
    importEncoding = true;
    importBusy = std::make_unique<wxBusyCursor>();
    encoder = std::thread([this, own, width, height, jpeg, generation] {
        auto bytes = std::make_shared<Buffer>(100u);
        bool encoded = false;
        {
            wxLogNull quiet;  // the import message says it
            if (width != own->GetWidth() || height != own->GetHeight())
                own->Rescale(width, height, wxIMAGE_QUALITY_HIGH);
            // Stored compressed: a bitmap of the picture would cost its pixels in every copy of the record.
            wxMemoryOutputStream stream;
            encoded = own->SaveFile(stream, jpeg ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG);
            if (encoded)
                bytes->PushPod(static_cast<uint32_t>(stream.GetLength()),
                               stream.GetOutputStreamBuffer()->GetBufferStart());
        }
        *own = wxImage();
        // Queued to the entry: its end joins this thread first, then drops what is queued.
        CallAfter([this, bytes, encoded, generation] { StoreEncoded(generation, encoded, *bytes); });
    });
    return true;
}

void ImageEntry::EndEncoding()
{
    if (encoder.joinable())
        encoder.join();
}

void ImageEntry::StoreEncoded(uint64_t generation, bool encoded, const Buffer& bytes)
{
    // An import begun since has the last word.
    if (generation != encodingGeneration)
        return;
    EndEncoding();
    importEncoding = false;
    importBusy.reset();
    if (!encoded) {
        RefuseImport();
        return;
    }
    Store(bytes);
}

void ImageEntry::ChangeImage()
{
    if (!MayEdit())
        return;
    wxFileDialog dialog(this,
                        wxString(TranslatedString("Veuillez selectionner le fichier contenant l'image a charger :")),
                        wxEmptyString, wxEmptyString, "*.*", wxFD_OPEN);
    if (dialog.ShowModal() == wxID_OK)
        ImportImage(dialog.GetPath());
}

void ImageEntry::OnChangeMenu(wxCommandEvent&)
{
    ChangeImage();
}

void ImageEntry::OnDoubleClick(wxMouseEvent&)
{
    ChangeImage();
}

void ImageEntry::DeleteImage(wxCommandEvent&)
{
    if (!MayEdit())
        return;
    if (wxMessageBox(wxString(TranslatedString("Voulez-vous vraiment supprimer l'image ?")),
                     wxString(TranslatedString("Suppression de l'image")), wxYES_NO | wxNO_DEFAULT, this) != wxYES)
        return;
    Store(Buffer(100u));
}

void ImageEntry::ShowContextMenu(wxMouseEvent&)
{
    wxMenu menu;
    menu.Append(ChangeMenuId(), wxString(TranslatedString("Changer")), wxString(TranslatedString("Changer l'image")));
    menu.Append(DeleteMenuId(), wxString(TranslatedString("Supprimer")),
                wxString(TranslatedString("Supprimer l'image")));
    PopupMenu(&menu);
}

bool ImageEntry::DropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files)
{
    if (!owner.MayEdit())
        return false;
    if (files.IsEmpty())
        return false;
    return owner.ImportImage(files[0]);
}

// --- configuration -----------------------------------------------------------------------------

void ImageEntry::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    using Row = ViewConfigurator::ParameterEntry_t;
    const MyArray<wxString> names = GetEncodingNames();
    const uint32_t current = parameters.encoding == ENCODING_JPEG ? 1 : 0;
    rows.AddElement(Row::Number(TranslatedString("Largeur :"), parameters.width, 0, MAX_SIDE));
    rows.AddElement(Row::Number(TranslatedString("Hauteur :"), parameters.height, 0, MAX_SIDE));
    rows.AddElement(Row::Boolean(TranslatedString("Editable :"), parameters.editable));
    rows.AddElement(Row::Choice(TranslatedString("Encodage :"), names, MyString(names.GetElement(current))));
}

void ImageEntry::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    ParameterWalk walk(index);
    if (walk.Take()) {
        parameters.width = value.number;
        ApplySize();
        window->Reconfigure();
    }
    if (walk.Take()) {
        parameters.height = value.number;
        ApplySize();
        window->Reconfigure();
    }
    if (walk.Take())
        parameters.editable = value.flag;
    if (walk.Take()) {
        parameters.encoding = ENCODING_BMP;
        const MyArray<wxString> names = GetEncodingNames();
        for (uint32_t i = 0; i < names.GetSize(); ++i)
            if (MyString(names.GetElement(i)) == value.text)
                parameters.encoding = static_cast<int32_t>(i);
    }
}

void ImageEntry::OnLoadConfiguration(const Buffer& buffer)
{
    parameters = ParseParameters(buffer);
}

void ImageEntry::OnSaveConfiguration(Buffer& buffer)
{
    buffer << VERSION << parameters.width << parameters.height
           << static_cast<uint8_t>(parameters.editable ? 1 : 0) << parameters.encoding;
}

}  // namespace ConfigurableWindow
