#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "Utilities/Buffer.h"
#include "Utilities/Callback.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

namespace ConfigurableWindow {

class ConfigurableWindow;
class ConfigurableWindowDataHandlerHelper;

// A text put together at run time from a stored configuration (constant texts, record
// fields, formulas) for one window or one row of a list, announced to its owner through a
// callback whenever it changes.
//
// This form shows the constant texts only (fields and formulas add nothing yet); it already
// asks the window's data handler, through the helper and by the helper's corrected paths, to
// watch the fields its entries and formula variables read, and registers with the handler
// when it watches any, so that the handler refreshes it. It unregisters in its destructor.
// The window, the helper and the handler must outlive it. GUI thread only.
class ConfigurableString {
public:
    // The record a parent table (one whose fields the caller names directly) is to show.
    struct ParentTableInfo_t {
        TableId table;
        DbId identity;
    };

    // An unreadable configuration gives no entries. `window` and `helper` may be null; the
    // string keeps its own copy of `callback` (none for an empty one). Raises the
    // configuration's InvalidParameter ("Get", "Element not found") for a field whose type it
    // does not know, registering nothing.
    ConfigurableString(const Buffer& configuration, ConfigurableWindow* window,
                       ConfigurableWindowDataHandlerHelper* helper, MyArray<TableId> parentTables,
                       const Callback<MyString>& callback);
    ~ConfigurableString();
    ConfigurableString(const ConfigurableString&) = delete;
    ConfigurableString& operator=(const ConfigurableString&) = delete;

    // Update, then the whole text.
    MyString GetValue(bool notify, const MyArray<ParentTableInfo_t>& parents);
    // Recomputes every entry; with `notify`, announces a text that differs from the last one
    // (the first one always). A parent table not given at construction raises MyException
    // ("ConfigurableString", "Update", "Element not found") with the text unchanged.
    void Update(bool notify, const MyArray<ParentTableInfo_t>& parents);
    // A field the string may show changed (the path is the handler's, corrected).
    void OnFieldChanged(const RelationPath& path, const TableId& table, const DbStorageType& storage,
                        const SubTableId& subTable, const SubTableIndex& index);
    // A result list of the window was refreshed.
    void OnListResultRefreshed();

    bool IsRegistered() const { return registered; }

private:
    MyString GetFieldValue(uint32_t index) const;
    void InternalUpdateField(bool notify);
    // Asks the handler to watch one field, by the corrected path; true when it does.
    bool Watch(const Configuration::FieldEntry_t& field);

    MyArray<ConfigurableStringConfiguration::Entry_t> entries;
    ConfigurableWindow* window;
    ConfigurableWindowDataHandlerHelper* helper;
    MyArray<TableId> parentTables;
    Callback<MyString> callback;
    MyArray<MyString> parts;
    bool hasValue = false;
    MyString value;
    bool registered = false;
};

}  // namespace ConfigurableWindow
