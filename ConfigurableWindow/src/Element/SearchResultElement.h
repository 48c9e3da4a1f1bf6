#pragma once

#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

// The kinds of search-result element that plug-ins offer for the search windows of a table,
// in place of the two built-in result lists, when a designer adds a special element. The
// program registers none. The list only grows and lives as long as the singleton registry.
// GUI thread only, no lock.
class SearchResultElement {
public:
    struct Entry_t {
        MyString name;  // shown as registered, not translated
        TableId table;
        TableLinkEntryType type;
    };

    // Appends a copy; duplicates are kept, each offered on its own.
    static void RegisterSearchResultElement(const MyString& name, const TableId& table, const TableLinkEntryType& type);
    // Copies of the entries of `table`, in registration order; none for a table without.
    static MyArray<Entry_t> GetRegisteredSearchResultElements(const TableId& table);

    SearchResultElement() = delete;
};

}  // namespace ConfigurableWindow
