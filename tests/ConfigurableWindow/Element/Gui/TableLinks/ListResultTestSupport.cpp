/*
 * Puts a small result list into an opened window and turns what it shows into plain vectors that a
 * test can compare. MakeList opens the window if none is open, builds a TestList in it and loads
 * the section. Each search the list then asks for goes through PerformSearch, which records the
 * criteria before running them. DropList takes the list away again, both before a new one is made
 * and at the end of the test.
 */
#include "tests/ConfigurableWindow/Element/Gui/TableLinks/ListResultTestSupport.h"

#include <string>

#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"

namespace listresulttest {

namespace {

CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t ListRow()
{
    // The row is only built in memory, under NEW_ID, and is never saved here.
    CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t row;
    row.Id = DbId(DbId::NEW_ID);
    row.TableLinkEntryType = CW::TableLinkElement::SearchResultType;
    row.FieldRelationPath = CW::RelationPath();
    row.FieldRelationId = CW::Configuration::INVALID_RELATION_ID;
    row.DisplayOrder = Int32(0);
    row.DisplayData = Buffer(100u);
    return row;
}

}  // namespace

TestList::TestList(CW::SelectedEntryWindow* window, bool menuOnlyWithRelation, bool withCheckBoxes)
    : ListResultInterface(window, nullptr, window, false, ListRow(), entrytest::kCards, CW::RelationPath(),
                          CW::Configuration::INVALID_RELATION_ID, entrytest::kCards, CW::TableLinkElement::SearchResultType),
      view(nullptr)
{
    // The view takes the list itself as an argument, so it is made in the body, once the base is
    // constructed; until then GetListPtr returns null.
    view = new CW::ListResultBaseElement(*this, *window, this, menuOnlyWithRelation, withCheckBoxes);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(view, 1, wxEXPAND);
    SetSizer(sizer);
}

TestList::Rows_t TestList::PerformSearch(CW::SearchCriterions& criterions)
{
    ++searches;
    // Copied before the search runs, so the record keeps the criteria as they came in even if the
    // search changes them.
    criteria.push_back(criterions);
    return search ? search(criterions) : criterions.PerformSearch(false);
}

DbId TestList::GetRelationId(const DbId& entry)
{
    const auto found = relations.find(entry.GetId());
    return found != relations.end() ? found->second : DbId(DbId::INVALID_ID);
}

std::vector<std::string> Column(const CW::ListResultBaseElement& view, long column)
{
    std::vector<std::string> texts;
    for (long line = 0; line < view.GetItemCount(); ++line)
        texts.push_back(view.OnGetItemText(line, column).ToStdString());
    return texts;
}

std::vector<int64_t> Shown(CW::ListResultBaseElement& view)
{
    std::vector<int64_t> ids;
    for (long line = 0; line < view.GetItemCount(); ++line)
        ids.push_back(view.GetEntryIdFromEntryId(view.GetElementIdByListIndex(line)).GetId());
    return ids;
}

std::vector<int64_t> Ids(const MyArray<DbId>& ids)
{
    std::vector<int64_t> local;
    for (uint32_t i = 0; i < ids.GetSize(); ++i)
        local.push_back(ids.GetElement(i).GetId());
    return local;
}

TestList* ListResultTest::MakeList(const Buffer& section, bool menuOnlyWithRelation, bool withCheckBoxes)
{
    DropList();
    // A window that is already open is reused, so a second call replaces only the list.
    if (opened == nullptr)
        Open(entrytest::kOrdinary, card);
    if (opened == nullptr)
        return nullptr;
    list = new TestList(opened->GetSelectedEntryWindow(), menuOnlyWithRelation, withCheckBoxes);
    list->SetSize(600, 300);
    list->Load(section);
    return list;
}

void ListResultTest::DropList()
{
    if (list == nullptr)
        return;
    list->Destroy();
    list = nullptr;
    guitest::ProcessPendingEvents();
}

void ListResultTest::TearDown()
{
    // The list was built on the opened window, so it goes before the base fixture is torn down.
    DropList();
    entrytest::EntryTest::TearDown();
}

}  // namespace listresulttest
