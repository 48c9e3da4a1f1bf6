/*
 * Keeps the program's icons in memory, one table per size, backed by records of a hidden database
 * table, and turns their stored bytes into bitmaps. The static functions reach one registry-held
 * Builder, whose constructor makes the table, loads the records and adds a menu command. Imports
 * bring a chosen image file to a size, encode it as PNG, write the record and then update memory.
 * Pictures are decoded either at once or in the background; the background ones are kept in a
 * cache. A file-wide version number, raised whenever icon data change, stops a late background
 * answer from putting an old picture in that cache.
 */
#include "ConfigurableWindow/src/Element/IconManager.h"

#include <algorithm>
#include <functional>

#include <utility>

#include <wx/utils.h>
#include <wx/choicdlg.h>
#include <wx/filedlg.h>
#include <wx/wfstream.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Configuration/HiddenTableType.h"
#include "ConfigurableWindow/src/Configurator/TablesConfigurator.h"
#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/TopLevelWindow/MainWindow.h"
#include "Utilities/MyStaticInitialisator.h"
#include "Utilities/RelationPath.h"
#include "Utilities/Translation.h"
#include "Utilities/wxWidgets/Widgets/ChoiceDialog.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "Utilities/wxWidgets/Widgets/MyMessageDialog.h"
#include "Utilities/wxWidgets/Widgets/PictureLater.h"

namespace ConfigurableWindow {

namespace {

const char* const kClassName = "ConfigurableWindow::IconManager";
const SubTableId kIconSubTable = SubTableId::From(-1);
// These indexes follow the order of the labels in CheckAndCreateDbTables and are the positions
// under which stored records hold their texts. Renumbering them would make existing records read
// wrongly, for instance a name taken for a size.
constexpr uint32_t kIdField = 0;
constexpr uint32_t kNameField = 1;
constexpr uint32_t kSizeField = 2;
constexpr uint32_t kDataField = 3;
// Counts the changes of the icons' data, in every store: a picture decoded for older data is
// shown where it was asked, not kept.
uint64_t g_iconDataVersion = 0;

MyString ImportCaption()
{
    return TranslatedString("Ajout d'une icone");
}

// Takes the untranslated source text and translates it here, so callers pass the plain literal.
void ShowImportMessage(wxWindow* parent, const char* text)
{
    wxMessageBox(TranslatedString(text), ImportCaption(), wxOK, parent);
}

}  // namespace

const uint32_t IconManager::instance_id = MyStaticInitialisator::GetUniqueIdentifier();

MyString IconManager::GetSizeLabel(uint32_t size)
{
    switch (size) {
    case SIZE_16:
        return MyString("16x16");
    case SIZE_24:
        return MyString("24x24");
    case SIZE_32:
        return MyString("32x32");
    case SIZE_8:
        return MyString("8x8");
    default:
        return MyString();
    }
}

int IconManager::GetSizeSide(uint32_t size)
{
    // Indexed by size code, so the order must follow the SIZE_ constants: code 1 gives 24, code 3
    // gives 8. SIZE_ANY is 4 and gives 0, which callers treat as having no side of its own.
    static const int sides[] = {16, 24, 32, 8};
    return size < 4 ? sides[size] : 0;
}

MyArray<uint32_t> IconManager::AllSizes()
{
    MyArray<uint32_t> sizes;
    // Ordered by side and not by code: the codes come out as 3, 0, 1, 2.
    for (uint32_t size : {SIZE_8, SIZE_16, SIZE_24, SIZE_32})
        sizes.AddElement(size);
    return sizes;
}

IconManager::Builder& IconManager::GetBuilder()
{
    return MyStaticInitialisator::GetContainer<Builder>(instance_id, MyString("%s", "IconManager::Builder"));
}

void IconManager::Initialise()
{
    GetBuilder();
}

// The order of the steps matters. The table must exist before LoadIcons searches it, and LoadIcons
// must have filled iconTables before its keys are copied into sizeList.
IconManager::Builder::Builder()
{
    // The PNG handler serves as the sign that the image handlers are registered. Without it
    // neither decoding stored icons nor encoding imported ones as PNG would work.
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxInitAllImageHandlers();
    CheckAndCreateDbTables();
    TablesConfigurator::AppendToMaskedTables(ICON_TABLE_ID);
    LoadIcons();
    // Copied once: LoadIcons puts the same four keys back at each reload, so the list stays valid
    // afterwards.
    sizeList = iconTables.GetAllKeys();

    MainWindow::MenuEntry entry;
    entry.orderNumber = 502;
    entry.minimumMenuMode = 2;
    entry.label = TranslatedString("Configurer les icones");
    entry.helpText = TranslatedString("Configuration des icones du programme");
    entry.callback = Callback<TopLevelWindow::ActionCallbackData_t>(this, &Builder::OnManageIcons);
    MyArray<MainWindow::MenuEntry> entries;
    entries.AddElement(entry);
    MainWindow::AppendMenuCategory(MainWindow::ConfigMenuCategory, entries);
}

void IconManager::Builder::CheckAndCreateDbTables()
{
    EnsureHiddenTableType(ICON_TABLE_ID, TranslatedString("IconManager"), {"ID", "Name", "Size", "Data"},
                          kClassName);
}

// Starts from four empty tables, one for each known size code, so that a code without a table can
// be recognised as unknown while the rows are read. Reloading replaces the tables, so a pointer
// obtained earlier from FindIcon must not be used after it.
void IconManager::Builder::LoadIcons()
{
    decoded.clear();
    // Background decodings asked for before this point carry the old number and will not be put
    // back into the cache just emptied.
    ++g_iconDataVersion;
    iconTables = MyHashTable<uint32_t, IconTable, &HashSize>();
    for (uint32_t size : {SIZE_8, SIZE_16, SIZE_24, SIZE_32})
        iconTables.Insert(size, IconTable());

    SearchCriterions search(ICON_TABLE_ID);
    for (uint32_t field : {kIdField, kNameField, kSizeField, kDataField})
        search.AddResult(RelationPath(), ICON_TABLE_ID, Configuration::TextStorageType, kIconSubTable,
                         SubTableIndex::From(field));
    // Each picture is decoded from the engine's row: its hex text is never copied.
    const int32_t firstNextId = nextIconId;
    const bool complete = search.PerformSearch(false, [&](const SearchCriterions::ResultRow& row) {
        IconInfo_t icon;
        icon.recordId = row.GetIdentity();
        // Column 0 is not one of the requested fields, hence the 1 added to each index: the size,
        // field 2, is read from column 3.
        icon.id = static_cast<int32_t>(row.GetUnsignedLong(1 + kIdField));
        icon.name = row.GetString(1 + kNameField);
        icon.size = row.GetUnsignedLong(1 + kSizeField);
        try {
            icon.data = std::make_shared<const Buffer>(row.GetBuffer(1 + kDataField, DatabaseType_t(0)));
        } catch (const Buffer::StringConversionError&) {
            // Kept with no picture: GetIcon shows the placeholder.
        }
        MyHashTable<uint32_t, IconTable, &HashSize>::Node** slot = nullptr;
        if (!iconTables.Find(icon.size, slot)) {
            MyException::Log(kClassName, MyException::ERROR,
                             MyString("LoadIcons : icon %d skipped, unknown size code %lu", static_cast<int>(icon.id),
                                      static_cast<unsigned long>(icon.size)));
            return;
        }
        IconTable& table = (*slot)->value;
        // The first row read for an id in this size is the one kept.
        if (table.Exists(icon.id)) {
            MyException::Log(kClassName, MyException::ERROR,
                             MyString("LoadIcons : icon %d skipped, id already loaded for size %lu",
                                      static_cast<int>(icon.id), static_cast<unsigned long>(icon.size)));
            return;
        }
        // Copied first because the next line moves the icon into the table, while the id is still
        // needed to raise the counter.
        const int32_t id = icon.id;
        table.Insert(id, std::move(icon));
        // Leaves the counter one above the highest id loaded: from 0, ids 3, 7 and 5 take it to 4,
        // 8 and 8.
        if (id >= nextIconId)
            nextIconId = id + 1;
    });
    // The callback may already have filed some rows when the search reports failure. They are
    // dropped again, and the four tables stay present but empty, so lookups by size keep working.
    if (!complete) {
        // A refused search loads no icon at all.
        for (uint32_t size : {SIZE_8, SIZE_16, SIZE_24, SIZE_32})
            iconTables.Get(size) = IconTable();
        nextIconId = firstNextId;
    }
}

// Goes through the size tables one after another, since callers know the id but not the size. The
// pointer leads into the table's own entry, not to a copy.
const IconManager::Builder::IconInfo_t* IconManager::Builder::FindIcon(int32_t iconId) const
{
    for (uint32_t i = 0; i < sizeList.GetSize(); ++i) {
        const IconTable& table = iconTables.Get(sizeList.GetElement(i));
        IconTable::Node** slot = nullptr;
        if (table.Find(iconId, slot))
            return &(*slot)->value;
    }
    return nullptr;
}

IconManager::Builder::IconInfo_t* IconManager::Builder::MutableIcon(int32_t iconId)
{
    // Casting const away is allowed here because this method runs on a Builder that is not const;
    // it lets both forms share one lookup.
    return const_cast<IconInfo_t*>(static_cast<const Builder*>(this)->FindIcon(iconId));
}

MyArray<int32_t> IconManager::Builder::GetIconIds(uint32_t size) const
{
    return iconTables.Get(size).GetAllKeys();
}

uint32_t IconManager::Builder::GetIconSize(int32_t iconId) const
{
    // The 0 for an unknown id equals SIZE_16, so the result alone does not tell whether the icon
    // exists; FindIcon does.
    const IconInfo_t* icon = FindIcon(iconId);
    return icon != nullptr ? icon->size : 0;
}

MyString IconManager::Builder::GetIconName(int32_t iconId) const
{
    const IconInfo_t* icon = FindIcon(iconId);
    return icon != nullptr ? icon->name : TranslatedString("N/A");
}

// Decodes again at each call, without reading or filling the cache that GetIconLater uses. The
// data pointer can be dereferenced without a test because it is set to a buffer from the start and
// is replaced only by another one.
wxBitmap IconManager::Builder::GetIcon(int32_t iconId) const
{
    const IconInfo_t* icon = FindIcon(iconId);
    if (icon == nullptr)
        return GetPlaceholder();
    const int side = GetSizeSide(icon->size);
    return BitmapFromData(*icon->data, side > 0 ? side : GetSizeSide(SIZE_32));
}

// Answers from what is known at once, in this order: placeholder for an unknown id, cached bitmap,
// then a background request with a blank picture to show meanwhile. The request shares the icon's
// buffer, so replacing the icon's data later does not disturb a decoding under way.
wxBitmap IconManager::Builder::GetIconLater(int32_t iconId, wxEvtHandler& owner,
                                           const std::function<void(const wxBitmap&)>& later)
{
    const IconInfo_t* icon = FindIcon(iconId);
    if (icon == nullptr)
        return GetPlaceholder();
    const auto found = decoded.find(iconId);
    if (found != decoded.end())
        return found->second;
    const int side = GetSizeSide(icon->size) > 0 ? GetSizeSide(icon->size) : GetSizeSide(SIZE_32);
    // Taken when asking and compared when the answer comes. If it is 5 now and ChangeIcon raises
    // it to 6 before the answer, the caller still gets the bitmap but the cache does not.
    const uint64_t version = g_iconDataVersion;
    const bool asked = PictureLater::AskFor(owner, icon->data, wxSize(side, side), ImageFit_t::Inside,
                                            [iconId, version, later](const wxImage& image) {
                                                // The lambda captures no `this`, because it may run
                                                // after the Builder has gone. The version is a
                                                // file-level variable for the same reason, and the
                                                // registry is questioned before GetBuilder is
                                                // called.
                                                const wxBitmap bitmap =
                                                    image.IsOk() ? wxBitmap(image, -1, 1.0) : GetPlaceholder();
                                                // The store may have gone with the registry.
                                                if (g_iconDataVersion == version && MyStaticInitialisator::IsAvailable() &&
                                                    MyStaticInitialisator::IsBuilt(instance_id))
                                                    GetBuilder().decoded[iconId] = bitmap;
                                                later(bitmap);
                                            });
    if (!asked)
        return GetPlaceholder();
    // The blank has the final side, so the place showing it need not change size when the picture
    // arrives. InitAlpha makes the image opaque, so the alpha has to be filled with 0 to make it
    // transparent.
    wxImage blank(side, side);
    blank.InitAlpha();
    std::fill_n(blank.GetAlpha(), static_cast<size_t>(side) * static_cast<size_t>(side), 0);
    return wxBitmap(blank, -1, 1.0);
}

void IconManager::Builder::SaveField(const IconInfo_t& icon, uint32_t index, const MyString& value)
{
    ConfigurableWindowDataAccess record(ICON_TABLE_ID, icon.recordId, false);
    record.SetTextEntries(value, kIconSubTable, SubTableIndex::From(index));
    record.Save(true, false);
}

// Writes the record first and touches memory only afterwards. If saving throws, neither the table
// nor nextIconId has changed, and the next attempt uses the same id.
int32_t IconManager::Builder::CreateIcon(const MyString& name, uint32_t size, const Buffer& data)
{
    IconTable& table = iconTables.Get(size);
    IconInfo_t icon;
    icon.id = nextIconId;
    icon.size = size;
    icon.name = name;
    icon.data = std::make_shared<const Buffer>(data);
    {
        ConfigurableWindowDataAccess record(ICON_TABLE_ID, DbId(DbId::NEW_ID), false);
        // Written as an unsigned decimal, the form LoadIcons reads back before converting to
        // int32_t. The outer cast is there because %lu expects an unsigned long.
        record.SetTextEntries(MyString("%lu", static_cast<unsigned long>(static_cast<uint32_t>(icon.id))), kIconSubTable,
                              SubTableIndex::From(kIdField));
        record.SetTextEntries(name, kIconSubTable, SubTableIndex::From(kNameField));
        record.SetTextEntries(MyString("%lu", static_cast<unsigned long>(size)), kIconSubTable,
                              SubTableIndex::From(kSizeField));
        // The same DatabaseType_t(0) is used by LoadIcons and GetIconData when they turn this text
        // back into bytes; writing and reading must agree on it.
        record.SetTextEntries(data.ToDbString(DatabaseType_t(0)), kIconSubTable, SubTableIndex::From(kDataField));
        record.Save(true, false);
        // Read after Save, when the new row has its identity. SaveField needs it to reopen this
        // record for a later rename or picture change.
        icon.recordId = record.GetConfigurableWindowData();
    }
    const int32_t id = icon.id;
    table.Insert(id, std::move(icon));
    ++nextIconId;
    return id;
}

void IconManager::Builder::RenameIcon(int32_t iconId, const MyString& name)
{
    IconInfo_t* icon = MutableIcon(iconId);
    if (icon == nullptr)
        return;
    // The record goes first, so an error thrown while saving leaves the old name in memory as
    // well.
    SaveField(*icon, kNameField, name);
    icon->name = name;
}

void IconManager::Builder::ChangeIcon(wxWindow* parent, int32_t iconId)
{
    IconInfo_t* icon = MutableIcon(iconId);
    if (icon == nullptr)
        return;
    MyArray<uint32_t> sizes;
    // Offering the current size alone makes the import insist on it, so the icon can stay in the
    // table where it is already filed.
    sizes.AddElement(icon->size);
    uint32_t size = icon->size;
    const Buffer data = ImportIconImage(parent, sizes, size);
    if (data.GetSize() == 0)
        return;
    SaveField(*icon, kDataField, data.ToDbString(DatabaseType_t(0)));
    // A new buffer is put in place instead of altering the old one, which a waiting background
    // decoding may still share.
    icon->data = std::make_shared<const Buffer>(data);
    // Both steps are needed: erasing removes the old bitmap already cached, and raising the
    // version keeps out one that is still being decoded.
    decoded.erase(iconId);
    ++g_iconDataVersion;
}

int32_t IconManager::Builder::AddIcon(wxWindow* parent, const MyArray<uint32_t>& sizes)
{
    // Just a starting value: whenever ImportIconImage returns bytes, it has set the size. Nothing
    // is stored until the name dialog has been accepted too.
    uint32_t size = SIZE_16;
    const Buffer data = ImportIconImage(parent, sizes, size);
    if (data.GetSize() == 0)
        return -1;
    wxTextEntryDialog dialog(parent, TranslatedString("Veuillez entrer le nom de l'icone"), ImportCaption(),
                             wxEmptyString, wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return -1;
    return CreateIcon(MyString(dialog.GetValue()), size, data);
}

// Works in four steps: read and decode the file, compare its dimensions with the known sizes,
// settle the size with the user, then encode as PNG. Each way of giving up or failing returns an
// empty buffer, which callers detect by GetSize() being 0; `size` may already have been changed by
// then.
Buffer IconManager::Builder::ImportIconImage(wxWindow* parent, const MyArray<uint32_t>& sizes, uint32_t& size)
{
    wxFileDialog files(parent, TranslatedString("Veuillez choisir un fichier contenant l'icone a charger"),
                       wxEmptyString, wxEmptyString,
                       TranslatedString(
                           "All icons (*.bmp;*.png;*.gif;*.tif;*.tiff;*.xpm;*.ico)|*.bmp;*.png;*.gif;*.tif;*.tiff;*.xpm;"
                           "*.ico|BMP files (*.bmp)|*.bmp|PNG files (*.png)|*.png|GIF files (*.gif)|*.gif|TIFF files "
                           "(*.tif;*.tiff)|*.tif;*.tiff|XPM files (*.xpm)|*.xpm|ICO files (*.ico)|*.ico"),
                       wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (files.ShowModal() != wxID_OK)
        return Buffer(100);
    // Read as stored pictures are (the toolkit's IFF reader crashes on some sound files), within
    // what a screen shows: a few bytes may announce a picture of the whole pixel limit.
    wxImage image;
    {
        // The busy cursor and the log silence last for this block, so both have ended before any
        // message is shown.
        const wxBusyCursor busy;
        wxLogNull quiet;  // the message below says it
        wxFFileInputStream file(files.GetPath());
        wxMemoryOutputStream bytes;
        // The length must fit in 32 bits because Buffer takes a uint32_t size; a larger file would
        // be cut by the cast. An empty, oversized or unreadable file leaves `image` invalid and so
        // leads to the message after the block.
        if (file.IsOk() && file.GetLength() > 0 && file.GetLength() <= UINT32_MAX &&
            bytes.Write(file).GetLastError() == wxSTREAM_NO_ERROR) {
            Buffer stored(static_cast<uint32_t>(bytes.GetLength()));
            stored.PushPod(static_cast<uint32_t>(bytes.GetLength()), bytes.GetOutputStreamBuffer()->GetBufferStart());
            image = ImageFromBuffer(stored, wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE), ImageFit_t::Inside);
        }
    }
    if (!image.IsOk()) {
        ShowImportMessage(parent, "Le fichier fourni est invalide ou son format n'est pas supporte !");
        return Buffer(100);
    }
    const int width = image.GetWidth();
    const int height = image.GetHeight();
    bool matches = false;
    uint32_t matchedCode = 0;
    // Only a square picture can match a size: 24x24 gives code 1, while 24x16 matches none.
    if (width == height) {
        for (uint32_t code = 0; code < 4; ++code) {
            if (GetSizeSide(code) == width) {
                matches = true;
                matchedCode = code;
            }
        }
    }
    if (matches)
        size = matchedCode;

    // With one size allowed, a picture already matching it passes without a question. For SIZE_32,
    // a 48x48 file matches no code, so the user is asked and it becomes 32x32.
    if (sizes.GetSize() == 1) {
        const uint32_t expected = sizes.GetElement(0);
        const int side = GetSizeSide(expected);
        if (!matches || matchedCode != expected) {
            const MyString question(
                KYL_GET_TRANSLATION("La taille de votre icone est de %dx%d, or une taille de %dx%d est attendue.\n\n"
                                    "Voulez-vous redimentionner cette icone ?"),
                width, height, side, side);
            // The side is tested first: a code with no side, such as SIZE_ANY alone in the list,
            // is refused without asking, since there is nothing to scale to.
            if (side == 0 || MyMessageDialog::Box(wxString(question), ImportCaption(), wxYES_NO, parent) != wxYES) {
                ShowImportMessage(parent, "L'icone n'a pas pu etre importee");
                return Buffer(100);
            }
            // Both dimensions are forced to the side, so a picture that is not square is
            // stretched.
            image.Rescale(side, side, wxIMAGE_QUALITY_HIGH);
            size = expected;
        }
    } else {
        wxArrayString labels;
        // Runs parallel to the labels. Codes without a label are left out, so the chosen position
        // must be looked up here and not in `sizes`: with SIZE_ANY, SIZE_8, SIZE_16, position 0
        // means SIZE_8.
        MyArray<uint32_t> codes;
        for (uint32_t i = 0; i < sizes.GetSize(); ++i) {
            const uint32_t code = sizes.GetElement(i);
            if (code < 4) {
                labels.Add(GetSizeLabel(code));
                codes.AddElement(code);
            }
        }
        const MyString message(KYL_GET_TRANSLATION("La taille de votre icone est de %dx%d\n\nVeuillez choisir la taille "
                                                   "a laquelle vous souhaitez la redimentionner :"),
                               width, height);
        ChoiceDialog choice(parent, message, ImportCaption(), labels, nullptr, wxCHOICEDLG_STYLE);
        if (choice.ShowModal() != wxID_OK || choice.GetSelection() < 0)
            return Buffer(100);
        const uint32_t chosen = codes.GetElement(static_cast<uint32_t>(choice.GetSelection()));
        // When the choice equals the matched code, the pixels are left untouched and `size`
        // already holds that code.
        if (!matches || matchedCode != chosen) {
            size = chosen;
            image.Rescale(GetSizeSide(chosen), GetSizeSide(chosen), wxIMAGE_QUALITY_HIGH);
        }
    }

    // Whatever format the file had, the icon is stored as PNG.
    wxMemoryOutputStream stream;
    if (!image.SaveFile(stream, wxBITMAP_TYPE_PNG) || stream.GetLength() == 0) {
        ShowImportMessage(parent, "Une erreur est survenue pendant le traitement de votre image !");
        return Buffer(100);
    }
    Buffer bytes(static_cast<uint32_t>(stream.GetLength()));
    const wxStreamBuffer* written = stream.GetOutputStreamBuffer();
    bytes.PushPod(static_cast<uint32_t>(stream.GetLength()), written->GetBufferStart());
    return bytes;
}

wxBitmap IconManager::GetIcon(int32_t iconId)
{
    return GetBuilder().GetIcon(iconId);
}

wxBitmap IconManager::GetIconLater(int32_t iconId, wxEvtHandler& owner,
                                   const std::function<void(const wxBitmap&)>& later)
{
    return GetBuilder().GetIconLater(iconId, owner, later);
}

MyString IconManager::GetIconName(int32_t iconId)
{
    return GetBuilder().GetIconName(iconId);
}

Buffer IconManager::GetIconData(int32_t iconId)
{
    SearchCriterions search(ICON_TABLE_ID);
    search.AddCriterion(RelationPath(), ICON_TABLE_ID, Configuration::TextStorageType, kIconSubTable,
                        SubTableIndex::From(kIdField),
                        SearchCriterions::Criterion(SearchCriterions::Equals,
                                                    MyString("%d", static_cast<int>(iconId)).ToDbString(DatabaseType_t(0))));
    search.AddResult(RelationPath(), ICON_TABLE_ID, Configuration::TextStorageType, kIconSubTable,
                     SubTableIndex::From(kDataField));
    const MyArray<MyArray<MyString>> rows = search.PerformSearch(false);
    if (rows.GetSize() == 0)
        return Buffer(100);
    try {
        // Element 1 is the one requested field, after the leading column that LoadIcons skips too.
        // Text that cannot be converted gives an empty buffer, just as an absent record does.
        return Buffer::GetFromDbString(rows.GetElement(0).GetElement(1), DatabaseType_t(0));
    } catch (const Buffer::StringConversionError&) {
        return Buffer(100);
    }
}

namespace {

// Receives the decoding as a function so that it runs inside the scope where logging is silenced,
// and so that both BitmapFromData overloads share the same fallback.
wxBitmap BitmapOrPlaceholder(const std::function<wxImage()>& decode)
{
    wxImage image;
    {
        wxLogNull quiet;  // undecodable stored data shows the placeholder, not a message
        image = decode();
    }
    if (!image.IsOk())
        return IconManager::GetPlaceholder();
    return wxBitmap(image, -1, 1.0);
}

}  // namespace

wxBitmap IconManager::BitmapFromData(const Buffer& data)
{
    return BitmapOrPlaceholder(
        [&] { return ImageFromBuffer(data, wxSize(LARGEST_SHOWN_SIDE, LARGEST_SHOWN_SIDE), ImageFit_t::Inside); });
}

wxBitmap IconManager::BitmapFromData(const Buffer& data, int side)
{
    return BitmapOrPlaceholder([&] { return ImageFromBuffer(data, wxSize(side, side), ImageFit_t::Inside); });
}

wxBitmap IconManager::GetPlaceholder()
{
    // A red ring crossed by a diagonal bar on a transparent background. Made each time: a
    // static bitmap would outlive the toolkit.
    {
        wxImage image(16, 16);
        image.InitAlpha();
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                // Distances are measured from the pixel's centre to the image's centre at (8, 8).
                // Pixel (1, 8) gives dx -6.5 and dy 0.5, a squared distance of 42.5, which lies
                // between 25 and 56.25 and so belongs to the ring.
                const double dx = x + 0.5 - 8.0;
                const double dy = y + 0.5 - 8.0;
                const double distance = dx * dx + dy * dy;
                const bool ring = distance <= 7.5 * 7.5 && distance >= 5.0 * 5.0;
                // Keeps the pixels within 1.6 of the line dx = dy, which runs from top left to
                // bottom right. Squared, the limit for dx - dy is 5.12: pixel (6, 8) has 4 and is
                // drawn, pixel (5, 8) has 9 and is not.
                const bool bar = distance < 5.0 * 5.0 && (dx - dy) * (dx - dy) <= 2.0 * 1.6 * 1.6;
                // Every pixel gets the red; the alpha alone decides which ones are seen.
                image.SetRGB(x, y, 220, 0, 0);
                image.SetAlpha(x, y, ring || bar ? 255 : 0);
            }
        }
        return wxBitmap(image, -1, 1.0);
    }
}

}  // namespace ConfigurableWindow
