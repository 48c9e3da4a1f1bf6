/*
 * Keeps one shared list of search-result entries, which registration appends to and the lookup
 * filters by table.
 */
#include "ConfigurableWindow/src/Element/SearchResultElement.h"

#include "Utilities/MyStaticInitialisator.h"

namespace ConfigurableWindow {

namespace {

// Set while this file's static objects are initialised; until then it is 0, so other static
// initialisers must not count on Elements.
const uint32_t kElementsId = MyStaticInitialisator::GetUniqueIdentifier();

MyArray<SearchResultElement::Entry_t>& Elements()
{
    return MyStaticInitialisator::GetContainer<MyArray<SearchResultElement::Entry_t>>(kElementsId,
                                                                                       "SearchResultElement::elements");
}

}  // namespace

void SearchResultElement::RegisterSearchResultElement(const MyString& name, const TableId& table,
                                                      const TableLinkEntryType& type)
{
    Elements().AddElement(Entry_t{name, table, type});
}

MyArray<SearchResultElement::Entry_t> SearchResultElement::GetRegisteredSearchResultElements(const TableId& table)
{
    const MyArray<Entry_t>& elements = Elements();
    MyArray<Entry_t> found(50);
    // Scans the whole list, which keeps registration order and duplicates: entries for tables A,
    // B, A give the first and third for A.
    for (uint32_t i = 0; i < elements.GetSize(); ++i) {
        if (elements.GetElement(i).table == table)
            found.AddElement(elements.GetElement(i));
    }
    return found;
}

}  // namespace ConfigurableWindow
