#pragma once

#include <memory>

#include <cstdint>
#include <functional>
#include <map>

#include <wx/bitmap.h>

#include "ConfigurableWindow/src/TopLevelWindow/TopLevelWindow.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyString.h"

class wxWindow;
class wxEvtHandler;

namespace ConfigurableWindow {

// The program's icons: PNG pictures kept as records of the hidden table -1003 (text
// sub-table -1: "ID", "Name", "Size", "Data" as the local database's hex literal), loaded
// once into memory by size. Icon ids are unique over all sizes; -1 means no icon. GUI thread
// only; the singleton is built under the registry's lock.
class IconManager {
public:
    static inline const TableId ICON_TABLE_ID = TableId::From(-1003);

    // Size codes; SIZE_ANY only where an icon is chosen.
    static constexpr uint32_t SIZE_16 = 0;
    static constexpr uint32_t SIZE_24 = 1;
    static constexpr uint32_t SIZE_32 = 2;
    static constexpr uint32_t SIZE_8 = 3;
    static constexpr uint32_t SIZE_ANY = 4;

    // The label of a size code ("16x16"...), empty for another code; its side in pixels, 0
    // for another code.
    static MyString GetSizeLabel(uint32_t size);
    static int GetSizeSide(uint32_t size);

    class Builder {
    public:
        struct IconInfo_t {
            // The icon's record; a new row's id until it is saved.
            DbId recordId = DbId(DbId::NEW_ID);
            int32_t id = -1;
            uint32_t size = SIZE_16;
            MyString name;
            // Shared with the picture pool while a question of it waits: never copied there.
            std::shared_ptr<const Buffer> data = std::make_shared<const Buffer>(100u);
        };

        // Creates table -1003 when missing, masks it, loads the icons and files the
        // "Configurer les icones" command in the "Configuration" menu.
        Builder();
        Builder(const Builder&) = delete;
        Builder& operator=(const Builder&) = delete;

        // The ids of one size, in the order of that size's table (not sorted).
        MyArray<int32_t> GetIconIds(uint32_t size) const;
        // The icon's size code; 0 for an id no icon has.
        uint32_t GetIconSize(int32_t iconId) const;
        // The icon's name; the translation of "N/A" for an id no icon has.
        MyString GetIconName(int32_t iconId) const;
        // The icon's picture, no larger than its size code's side; the placeholder for an id no
        // icon has or undecodable data.
        wxBitmap GetIcon(int32_t iconId) const;
        // See IconManager::GetIconLater.
        wxBitmap GetIconLater(int32_t iconId, wxEvtHandler& owner, const std::function<void(const wxBitmap&)>& later);
        // The icon in memory; null for an id no icon has.
        const IconInfo_t* FindIcon(int32_t iconId) const;

        // Imports a picture of one of `sizes` and asks its name; the new id, or -1 when the user
        // gives up or the picture cannot be used.
        int32_t AddIcon(wxWindow* parent, const MyArray<uint32_t>& sizes);
        // Replaces the picture of `iconId` by a new one of the same size; nothing on give-up.
        void ChangeIcon(wxWindow* parent, int32_t iconId);
        // Renames `iconId` in memory and in its record; nothing for an id no icon has.
        void RenameIcon(int32_t iconId, const MyString& name);
        // Stores a new icon (record and memory) under the next id and returns the id. The data
        // layer's errors pass on; the icon is then not kept in memory either.
        int32_t CreateIcon(const MyString& name, uint32_t size, const Buffer& data);
        // Asks for an image file and brings it to one of `sizes` (asking when it does not fit);
        // its PNG bytes with `size` set to its code, or an empty buffer after a message when the
        // user gives up or the picture cannot be used.
        Buffer ImportIconImage(wxWindow* parent, const MyArray<uint32_t>& sizes, uint32_t& size);

        // Creates the definition rows of table -1003 when missing.
        void CheckAndCreateDbTables();
        // Refills the memory tables from the database. A record with an unknown size code, or
        // an id already loaded for its size, is skipped and logged: synchronised data never
        // stops start-up.
        void LoadIcons();

        // The menu command: the icon dialog, then every open configurable window reloaded.
        void OnManageIcons(const TopLevelWindow::ActionCallbackData_t& data);

    private:
        static uint32_t HashSize(const uint32_t& size) { return size; }
        static uint32_t HashId(const int32_t& id) { return static_cast<uint32_t>(id); }
        using IconTable = MyHashTable<int32_t, IconInfo_t, &HashId>;

        IconInfo_t* MutableIcon(int32_t iconId);
        // Writes one text field of the icon's record.
        static void SaveField(const IconInfo_t& icon, uint32_t index, const MyString& value);

        // Pictures decoded for GetIconLater, by icon id; emptied when the icons' data change.
        std::map<int32_t, wxBitmap> decoded;
        int32_t nextIconId = 0;
        MyArray<uint32_t> sizeList;
        MyHashTable<uint32_t, IconTable, &HashSize> iconTables;
    };

    static Builder& GetBuilder();
    // Builds the store: the start-up calls it once before the menus are built.
    static void Initialise();

    // The icon's picture decoded on the GUI thread, waiting for it; the placeholder for an id
    // no icon has or undecodable data.
    static wxBitmap GetIcon(int32_t iconId);
    // The icon's picture for a place that shows it now, never waiting for its decoding: the
    // picture when it was decoded before, the placeholder for an id no icon has or an icon of
    // no data; else a transparent picture of the icon's side, and `later` is called on the
    // GUI thread with the picture (the placeholder when it does not decode) once it is decoded
    // away from the GUI thread, unless `owner` was destroyed first.
    static wxBitmap GetIconLater(int32_t iconId, wxEvtHandler& owner, const std::function<void(const wxBitmap&)>& later);
    static MyString GetIconName(int32_t iconId);
    // The PNG bytes of `iconId` read from the database (not from memory); empty when no record
    // has that id.
    static Buffer GetIconData(int32_t iconId);
    // The picture in `data` (any format the image handlers know) at the screen's depth, within
    // LARGEST_SHOWN_SIDE; the placeholder when it does not decode.
    static wxBitmap BitmapFromData(const Buffer& data);
    // As above, reduced right after decoding to fit in `side` x `side` (proportions kept): an
    // icon is drawn no larger than its size, whatever picture a stored row holds.
    static wxBitmap BitmapFromData(const Buffer& data, int side);
    // The 16x16 no-entry sign shown for a missing or undecodable icon.
    static wxBitmap GetPlaceholder();

    // Lets the user choose an icon of `size` (SIZE_ANY: any) over `parent`, starting at
    // `iconId`; true with `iconId` set (-1: none) on OK.
    static bool SelectIcon(wxWindow* parent, int32_t& iconId, uint32_t size);
    // As SelectIcon with a caller's title and list of size codes.
    static bool ShowIconDialog(wxWindow* parent, const MyString& title, int32_t& iconId,
                               const MyArray<uint32_t>& sizes);
    // All four size codes in the order they are offered: 8x8, 16x16, 24x24, 32x32.
    static MyArray<uint32_t> AllSizes();

    class IconManagerDlg;

private:
    static const uint32_t instance_id;
};

}  // namespace ConfigurableWindow
