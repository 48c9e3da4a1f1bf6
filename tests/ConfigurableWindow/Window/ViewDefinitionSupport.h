/*
 * Serialises configuration records into buffers and saves them as database rows, so that a test
 * can set up a whole window definition. The record helpers nest: an element record opens each
 * blob, and a view blob continues with the view record, which has a box record inside it. The
 * storing helpers fill a new row, save it and return its id, which the caller hands on as the view
 * or parent of later rows. A view or sizer therefore has to be stored before its children, while a
 * view finds its type through the shared window id.
 */
#pragma once

// Window types, views and their element rows written straight through the facades (rows of
// the top level have DbId::NEW_ID as parent sizer), and the stored forms of a view.

#include <string>
#include <vector>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUIEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISizerAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowGUISpecialEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/Element.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace viewdef {

namespace CW = ConfigurableWindow;

// Passed as `parent` for a child that sits directly in the view; a child of a sizer takes the id
// returned by StoreSizer instead.
inline const DbId kTop = DbId(DbId::NEW_ID);

// The element record every blob starts with, in its current form.
inline Buffer WriteElementRecord(const CW::Element::ElementConfiguration_t& record)
{
    Buffer buffer(100u);
    // Fields carry no names or tags, so their position is the format: one moved or dropped here
    // shifts whatever the parser reads after it.
    buffer << CW::Element::CONFIGURATION_VERSION;
    record.name.Serialise(buffer);
    buffer << record.extendable << record.nb_cols << record.nb_rows << record.margin
           << static_cast<uint32_t>(record.label_position) << record.read_write_status;
    for (const MyString* script : {&record.pre_value_change_script, &record.post_value_change_script,
                                   &record.pre_entry_change_script, &record.post_entry_change_script})
        script->Serialise(buffer);
    buffer << record.min_width << record.min_height;
    // These scripts are stored after the minimum sizes, so they can't be merged into the loop
    // above.
    for (const MyString* script :
         {&record.search_criteria_script, &record.pre_creation_script, &record.post_creation_script})
        script->Serialise(buffer);
    buffer << record.tab_order;
    return buffer;
}

// The element record named `name` (the rest at its defaults).
inline Buffer ElementRecord(const char* name)
{
    CW::Element::ElementConfiguration_t record;
    // The name goes through "%s" so that a percent sign in it stays plain text.
    record.name = MyString("%s", name);
    return WriteElementRecord(record);
}

// A box record: orientation, stretching rows and their proportions.
inline Buffer BoxRecord(int32_t orientation, const std::vector<int32_t>& rows = {},
                        const std::vector<int32_t>& props = {})
{
    Buffer buffer(100u);
    // Each array is written as a word 1, its count, then its elements: rows {2, 5} become 1, 2, 2,
    // 5, and an empty list becomes 1, 0.
    buffer << CW::BaseBoxSizer::CONFIGURATION_VERSION << orientation << uint32_t{1}
           << static_cast<uint32_t>(rows.size());
    for (int32_t row : rows)
        buffer << row;
    // The proportions have their own count, and nothing here requires it to equal the number of
    // rows.
    buffer << uint32_t{1} << static_cast<uint32_t>(props.size());
    for (int32_t prop : props)
        buffer << prop;
    return buffer;
}

// A view's DisplayData: the element record `name`, then the view record of `config` around a
// box record.
inline Buffer ViewBlob(const char* name, const CW::SelectedEntryWindow::Config_t& config, int32_t orientation = 8,
                       const std::vector<int32_t>& rows = {}, const std::vector<int32_t>& props = {})
{
    Buffer buffer = ElementRecord(name);
    // Appends to the element record already in the buffer. The default orientation 8 is also what
    // the tests expect from a blob that can't be read.
    CW::SelectedEntryWindow::WriteConfiguration(buffer, config, BoxRecord(orientation, rows, props));
    return buffer;
}

// Views refer to a type by `windowId`, not by the row id returned here, so callers may ignore the
// result.
inline DbId StoreType(int32_t windowId, const char* name, int32_t mainTable, bool forSearch = false)
{
    ConfigurableWindowWindowTypeAccess row;
    row.SetWindowId(CW::WindowId::From(windowId));
    row.SetName(MyString("%s", name));
    row.SetIsForSearch(Bool(forSearch));
    row.SetMainTableId(CW::TableId::From(mainTable));
    row.Save(true);
    return row.GetConfigurableWindowWindowTypeID();
}

// Several calls with one `windowId` give that type several views. The type's existence is not
// checked here.
inline DbId StoreView(int32_t windowId, const Buffer& blob)
{
    ConfigurableWindowWindowEntryAccess row;
    row.SetWindowId(CW::WindowId::From(windowId));
    row.SetDisplayData(blob);
    row.Save(true);
    return row.GetConfigurableWindowWindowEntryID();
}

// `order` ranks the child among all its siblings, including entries, special entries and links,
// although each family has its own table.
inline DbId StoreSizer(const DbId& view, const DbId& parent, const CW::SizerType& type, int32_t order,
                       const Buffer& blob)
{
    ConfigurableWindowGUISizerAccess row;
    row.SetWindowEntryID(view);
    row.SetParentGUISizerID(parent);
    row.SetSizerType(type);
    row.SetDisplayOrder(Int32(order));
    row.SetDisplayData(blob);
    row.Save(true);
    return row.GetConfigurableWindowGUISizerID();
}

// A field entry on field (sub-table 0, index `order`, or 0 below 0) of type `fieldType` of
// table 3.
inline DbId StoreEntry(const DbId& view, const DbId& parent, const CW::NormalEntryType& type, int32_t order,
                       const Buffer& blob, const CW::FieldType& fieldType = CW::FieldType::From(0))
{
    ConfigurableWindowGUIEntryAccess row;
    row.SetWindowEntryID(view);
    row.SetParentGUISizerID(parent);
    row.SetNormalEntryType(type);
    row.SetFieldRelationPath(CW::RelationPath());
    row.SetFieldTableId(CW::TableId::From(3));
    row.SetFieldSubTableId(CW::SubTableId::From(0));
    // Order 5 gives index 5, and order -1 gives 0, because a plain cast would wrap it to
    // 4294967295. The display order below keeps the negative value.
    row.SetFieldSubTableIndex(CW::SubTableIndex::From(order >= 0 ? static_cast<uint32_t>(order) : 0u));
    row.SetFieldType(fieldType);
    row.SetDisplayOrder(Int32(order));
    row.SetDisplayData(blob);
    row.Save(true);
    return row.GetConfigurableWindowGUIEntryID();
}

inline DbId StoreSpecial(const DbId& view, const DbId& parent, const CW::SpecialEntryType& type, int32_t order,
                         const Buffer& blob)
{
    ConfigurableWindowGUISpecialEntryAccess row;
    row.SetWindowEntryID(view);
    row.SetParentGUISizerID(parent);
    row.SetSpecialEntryType(type);
    row.SetDisplayOrder(Int32(order));
    row.SetDisplayData(blob);
    row.Save(true);
    return row.GetConfigurableWindowGUISpecialEntryID();
}

// Links stored here share an empty path and relation 5, so tests tell them apart by type, order
// and blob.
inline DbId StoreLink(const DbId& view, const DbId& parent, const CW::TableLinkEntryType& type, int32_t order,
                      const Buffer& blob)
{
    ConfigurableWindowTableLinkEntryAccess row;
    row.SetWindowEntryID(view);
    row.SetParentGUISizerID(parent);
    row.SetTableLinkEntryType(type);
    row.SetFieldRelationPath(CW::RelationPath());
    row.SetFieldRelationId(CW::RelationId::From(5));
    row.SetDisplayOrder(Int32(order));
    row.SetDisplayData(blob);
    row.Save(true);
    return row.GetConfigurableWindowTableLinkEntryID();
}

}  // namespace viewdef
