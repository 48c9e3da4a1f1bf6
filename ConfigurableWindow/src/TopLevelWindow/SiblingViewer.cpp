#include "ConfigurableWindow/src/TopLevelWindow/SiblingViewer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <wx/log.h>

#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/TopLevelWindow/TargetWindow.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SaveFailures.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/MyException.h"

namespace ConfigurableWindow {

namespace {

// Sorts the indexes of the zero-terminated texts at `starts` in `texts` by strcmp into `order`
// and returns true when no two texts are equal: their order is then the only one, the one
// SortingMatrix gives. False (`order` unspecified) when some are equal. Each text's first 16
// bytes are compared as two numbers, most texts being distinguished there without reading them.
bool SortDistinctTexts(const std::string& texts, const std::vector<size_t>& starts, std::vector<uint32_t>& order)
{
    constexpr size_t kHead = 16;
    struct Key {
        // Bytes 0 to 7 and 8 to 15, each word big-endian, zero after the text's end.
        uint64_t high;
        uint64_t low;
        uint32_t index;
        bool shorter;  // the text ends within them
    };
    std::vector<Key> keys(starts.size());
    for (size_t i = 0; i < starts.size(); ++i) {
        const char* text = texts.data() + starts[i];
        size_t length = 0;
        while (length < kHead && text[length] != '\0')
            ++length;
        uint64_t head[2] = {0, 0};
        for (size_t b = 0; b < kHead; ++b)
            head[b / 8] = head[b / 8] << 8 | (b < length ? static_cast<unsigned char>(text[b]) : 0u);
        keys[i] = Key{head[0], head[1], static_cast<uint32_t>(i), length < kHead};
    }
    // <0, 0, >0 as strcmp of the two texts.
    const auto compare = [&](const Key& left, const Key& right) {
        if (left.high != right.high)
            return left.high < right.high ? -1 : 1;
        if (left.low != right.low)
            return left.low < right.low ? -1 : 1;
        if (left.shorter)
            return 0;  // both end at the same byte within the head
        return std::strcmp(texts.data() + starts[left.index] + kHead, texts.data() + starts[right.index] + kHead);
    };
    std::sort(keys.begin(), keys.end(), [&](const Key& left, const Key& right) { return compare(left, right) < 0; });
    for (size_t i = 1; i < keys.size(); ++i)
        if (compare(keys[i - 1], keys[i]) == 0)
            return false;
    order.resize(keys.size());
    for (size_t i = 0; i < keys.size(); ++i)
        order[i] = keys[i].index;
    return true;
}

}  // namespace

void SiblingViewer::Show(wxWindow* parent, const WindowId& view, const RelationId& relation, bool siblingsOnTable1,
                         const DbId& entry, const Configuration::FieldEntry_t& sortField)
{
    // Shows itself, or destroys itself when there is no sibling.
    new SiblingViewer(parent, view, relation, siblingsOnTable1, entry, sortField);
}

SiblingViewer::SiblingViewer(wxWindow* parent, const WindowId& view, const RelationId& relation,
                             bool siblingsOnTable1, const DbId& entry, const Configuration::FieldEntry_t& sortField)
    : RegisteringFrame(MyString(), MyString("SiblingViewer_%d", static_cast<int>(view.Val())), parent,
                       wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT),
      TopLevelWindow(false), relation(relation), siblingsOnTable1(siblingsOnTable1), originEntry(entry),
      sortField(sortField)
{
    const MyArray<TableRelation::LinkedTableInfo_t> noLinks;
    const MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t> noDefaults;
    hosted = ConfigurableWindow::GetInstance(this, true, this, view, nullptr, DbId(DbId::NEW_ID), false,
                                             DbId(DbId::NEW_ID), entry, noLinks, ConfigurableWindow::AddCallback_t(),
                                             ConfigurableWindow::AddCallback_t(), nullptr, RelationPath(), noDefaults,
                                             false);
    if (SelectedEntryWindow* root = hosted->GetSelectedEntryWindow())
        root->OnTopLevelWindowInitialised();
    Bind(wxEVT_CLOSE_WINDOW, &SiblingViewer::OnClose, this);

    const MyArray<DbId> siblings = GetSiblings();
    if (siblings.GetSize() == 0) {
        Destroy();
        return;
    }
    MoveTo(siblings.GetElement(siblings.GetSize() - 1));
    wxFrame::Show(true);
}

MyArray<DbId> SiblingViewer::GetSiblings() const
{
    MyArray<DbId> siblings(50u);
    const auto parentRows = siblingsOnTable1 ? ConfigurableWindowRelationDataAccess::GetByTable1(relation, originEntry)
                                             : ConfigurableWindowRelationDataAccess::GetByTable2(relation, originEntry);
    if (parentRows.GetSize() != 1)
        return siblings;
    const DbId parentEntry = siblingsOnTable1 ? parentRows.GetElement(0).Table2 : parentRows.GetElement(0).Table1;

    // The parent's children through the relation, in one search: a list of their identities
    // would cost a look-up of each one's local id.
    RelationPath toParent;
    toParent.AddElement(RelationPathStep_t(relation, siblingsOnTable1));
    SearchCriterions::Criterion linked(SearchCriterions::IdEquals);
    linked.Id = ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataID(parentEntry);
    SearchCriterions search(hosted->GetMainTableId());
    search.AddCriterion(toParent, ConfigurableWindowTableDataAccess::GetTableId(parentEntry),
                        Configuration::NoStorageType, SubTableId::From(0x7FFFFFFF), SubTableIndex::Max(), linked);
    uint32_t sortColumn = 0;
    try {
        const DbStorageType storage = Configuration::GetFielTypeInfoById(sortField.type).storageType;
        sortColumn = search.AddResult(sortField.path, sortField.tableId, storage, sortField.subTableId,
                                      sortField.subTableIndex);
    } catch (const MyException& e) {
        // A field the search cannot show (unknown type, a picture): the search's own order.
        wxLogDebug("Sibling sort field left out: %s", e.GetDescription().GetCString());
        sortColumn = 0;
    }
    std::vector<DbId> found;
    // The sort texts one after the other, each with its zero, read from the engine's rows:
    // sorting pointers into them by strcmp gives the order MyString's own comparison gives.
    std::string sortTexts;
    std::vector<size_t> starts;
    // The origin in both forms, whichever a result row carries.
    const DbId origin = ConfigurableWindowTableDataAccess::GetConfigurableWindowTableDataFK(originEntry);
    const bool complete = search.PerformSearch(true, [&](const SearchCriterions::ResultRow& row) {
        const DbId id = row.GetIdentity();
        if (id == origin)
            return;
        found.push_back(id);
        if (sortColumn == 0)
            return;
        uint32_t length = 0;
        const char* text = row.GetText(sortColumn, length);
        starts.push_back(sortTexts.size());
        sortTexts.append(text, length);
        sortTexts.push_back('\0');
    });
    if (!complete || found.empty())
        return siblings;
    MyArray<DbId> ordered(static_cast<uint32_t>(found.size()));
    if (sortColumn == 0) {
        for (const DbId& id : found)
            ordered.AddElement(id);
        return ordered;
    }
    std::vector<uint32_t> order;
    if (!SortDistinctTexts(sortTexts, starts, order)) {
        // Equal texts keep the order SortingMatrix gives them.
        MyArray<const char*> texts(static_cast<uint32_t>(found.size()));
        for (size_t start : starts)
            texts.AddElement(sortTexts.data() + start);
        const MyArray<uint32_t> matrix = texts.SortingMatrix(
            [](const char* const& left, const char* const& right) { return std::strcmp(left, right); });
        order.assign(&matrix.GetElement(0), &matrix.GetElement(0) + matrix.GetSize());
    }
    for (uint32_t i : order)
        ordered.AddElement(found[i]);
    return ordered;
}

void SiblingViewer::MoveTo(const DbId& entry)
{
    currentEntry = entry;
    hosted->ChangeEntry(currentEntry, MyArray<TableRelation::LinkedTableInfo_t>());
}

void SiblingViewer::HandleId(int id)
{
    switch (id) {
    case wxID_OK:
        // The edits stay on screen until they can be saved.
        if (SaveTellingFailures(this, *hosted, true))
            Destroy();
        break;
    case wxID_CANCEL:
        Destroy();
        break;
    case wxID_FORWARD:
    case wxID_BACKWARD: {
        const MyArray<DbId> siblings = GetSiblings();
        const uint32_t count = siblings.GetSize();
        if (count == 0)
            break;
        uint32_t position = count;
        for (uint32_t i = 0; i < count && position == count; ++i)
            if (siblings.GetElement(i) == currentEntry)
                position = i;
        if (id == wxID_FORWARD)
            MoveTo(siblings.GetElement(position < count - 1 ? position + 1 : count - 1));
        else
            MoveTo(siblings.GetElement(position < count && position > 0 ? position - 1 : 0));
        break;
    }
    default:
        break;
    }
}

void SiblingViewer::SetIcon(const wxBitmap& icon)
{
    wxIcon converted;
    converted.CopyFromBitmap(icon);
    RegisteringFrame::SetIcon(converted);
}

void SiblingViewer::OnClose(wxCloseEvent& event)
{
    // A close that cannot be refused leaves the saving to the window's quiet destructor save.
    MyArray<MyString> stored;
    if (event.CanVeto() && !TargetWindow::SaveAll(*this, false, false, nullptr, &stored)) {
        if (!ConfigurableWindow::AskToLoseUnsavedChanges(this, stored)) {
            event.Veto();
            return;
        }
        TargetWindow::DiscardAll(*this);
    }
    Destroy();
}

}  // namespace ConfigurableWindow
