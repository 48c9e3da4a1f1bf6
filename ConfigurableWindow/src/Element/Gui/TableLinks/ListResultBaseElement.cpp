#include "ConfigurableWindow/src/Element/Gui/TableLinks/ListResultBaseElement.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <wx/dcclient.h>
#include <wx/font.h>
#include <wx/hashmap.h>
#include <wx/imaglist.h>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/Database/DataBase.h"
#include "ConfigurableWindow/src/Database/DataTypes/DbTableAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableContentAccess.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/ConfigurationManager.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyException.h"
#include "Utilities/MyHour.h"
#include "Utilities/MyTimestamp.h"
#include "Utilities/PartsOnThreads.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

wxDEFINE_EVENT(EVT_RESULT_LIST_MEASURED, wxCommandEvent);

uint32_t ListResultBaseElement::rowsSortedInRuns = 8192;

namespace {

using C = Configuration;

// What a column's rows are ordered by: the value or the text each cell shows. A type whose
// cell is its stored text as it is compares that text; the others the text the list shows.
enum class SortRule { StoredText, Number, Date, Hour, Flag, Timestamp, ShownText, Identity };

SortRule SortRuleOf(const FieldType& t)
{
    if (t == C::TextFieldType || t == C::PhoneticTextFieldType || t == C::FormattedTextFieldType ||
        t == C::EMailFieldType || t == C::PhoneFieldType || t == C::FaxFieldType)
        return SortRule::StoredText;
    if (t == C::IntegerFieldType || t == C::FloatFieldType || t == C::BitwiseBoolFieltType)
        return SortRule::Number;
    if (t == C::DateFieldType || t == C::OptionalDateFieldType)
        return SortRule::Date;
    if (t == C::TimeFieldType)
        return SortRule::Hour;
    if (t == C::BoolFieldType)
        return SortRule::Flag;
    if (t == C::DateTimeFieltType)
        return SortRule::Timestamp;
    // Multi-line texts, value lists and the plug-ins' types.
    return SortRule::ShownText;
}

// The bank the column's field is read from: its type's, or for a type nobody registered (its
// plug-in gone) the bank the table's type keeps the field in; false when there is none.
bool ColumnBank(const C::FieldEntry_t& field, DbStorageType& storage)
{
    if (const C::FieldTypeInfo* info = C::FindFielTypeInfoById(field.type)) {
        storage = info->storageType;
        return true;
    }
    return C::FindStoredBank(field.tableId, field.type, field.subTableId, field.subTableIndex, storage);
}

// Whether a search returns the fields of the bank (a buffer field it does not: its column is
// empty).
bool Searched(const DbStorageType& storage)
{
    return storage == C::NoStorageType || storage == C::TextStorageType || storage == C::PhoneticTextStorageType ||
           storage == C::TableStorageType;
}

// The whole text as a number; false for an empty text or one with anything after the number.
bool ReadNumber(const MyString& text, double& value)
{
    const char* start = text.GetCString();
    char* end = nullptr;
    errno = 0;
    value = std::strtod(start, &end);
    if (end == start)
        return false;
    while (*end == ' ')
        ++end;
    return *end == '\0';
}

// The key of `text` whose byte order (std::string's compare) is the order of
// MyString::Compare(other, false): 'a'-'z' folded onto 'A'-'Z', each byte then flipped in its
// top bit so that unsigned bytes order as the signed ones Compare reads; the text ends at its
// first zero byte, as Compare's does.
std::string FoldedKey(const MyString& text);

// One byte of a FoldedKey.
unsigned char FoldedByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    const unsigned char folded = byte >= 'a' && byte <= 'z' ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
    return static_cast<unsigned char>(folded ^ 0x80u);
}

std::string FoldedKey(const MyString& text)
{
    const char* c = text.GetCString();
    std::string key(std::strlen(c), '\0');
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<char>(FoldedByte(c[i]));
    return key;
}

// The sort key of a stored date or hour (the order of their Compare); an unreadable text (a
// script's, an import's, a peer's) counts as the empty one.
int64_t TemporalKey(const MyString& text, bool date, SearchCriterions::StoredTemporals& temporals)
{
    if (date) {
        MyDate read;
        temporals.ReadDate(text, read);
        return int64_t(read.GetYear()) * 10000 + read.GetMonth() * 100 + read.GetDay();
    }
    MyHour read;
    temporals.ReadHour(text, read);
    return int64_t(read.GetHour()) * 10000 + read.GetMinute() * 100 + read.GetSecond();
}

// The stored date and time `text` as the number YYYYMMDDHHMMSS; false for an empty text or
// one that does not read (the cell shows the text as stored).
bool ReadTimestamp(const MyString& text, double& value)
{
    if (text.IsEmpty())
        return false;
    MyTimestamp read;
    try {
        read = MyTimestamp::GetFromDbString(text, SQLITE_STATEMENT);
    } catch (const MyException&) {
        return false;
    }
    const MyDate& date = read.GetDate();
    const MyHour& hour = read.GetHour();
    value = double(date.GetYear()) * 1e10 + date.GetMonth() * 1e8 + date.GetDay() * 1e6 + hour.GetHour() * 1e4 +
            hour.GetMinute() * 100 + hour.GetSecond();
    return true;
}

// The widths of texts drawn in one font on one screen, as the toolkit measured them, kept for
// the process: a list opened again measures only the texts it never showed. Keyed by the
// font's description and the screen's resolution and scale; past kKeptWidths texts in all,
// every kept width is let go and measured again when next shown. GUI thread only.
class TextWidths {
public:
    explicit TextWidths(wxDC& dc) : m_dc(dc), m_widths(Kept().byScreenFont[Key(dc)]) {}

    int Of(const wxString& text)
    {
        const auto found = m_widths.find(text);
        if (found != m_widths.end())
            return found->second;
        const int width = m_dc.GetTextExtent(text).x;
        Store& kept = Kept();
        if (kept.total >= kKeptWidths) {
            for (auto& font : kept.byScreenFont)
                font.second.clear();
            kept.total = 0;
        }
        m_widths.emplace(text, width);
        ++kept.total;
        return width;
    }

private:
    static constexpr size_t kKeptWidths = 20000;
    using Widths_t = std::unordered_map<wxString, int, wxStringHash, wxStringEqual>;
    struct Store {
        std::unordered_map<wxString, Widths_t, wxStringHash, wxStringEqual> byScreenFont;
        size_t total = 0;
    };

    static Store& Kept()
    {
        static Store store;
        return store;
    }
    static wxString Key(wxDC& dc)
    {
        const wxSize ppi = dc.GetPPI();
        return wxString::Format("%d %d %g ", ppi.x, ppi.y, dc.GetContentScaleFactor()) +
               dc.GetFont().GetNativeFontInfoDesc();
    }

    wxDC& m_dc;
    Widths_t& m_widths;
};

// work(part) for every part in [0, parts), part 0 on the calling thread, the others on the
// threads RunInParts keeps. The first error a part raised reaches the caller once every part
// is done.
template <typename Work>
void InParts(uint32_t parts, const Work& work)
{
    std::vector<std::exception_ptr> errors(parts);
    RunInParts(parts, [&work, &errors](uint32_t part) {
        try {
            work(part);
        } catch (...) {
            errors[part] = std::current_exception();
        }
    });
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

// The number of rows of `a` (of `m`) among the first k rows std::merge gives from `a` and `b`
// (of `n`), where a row of `a` goes first on a tie.
template <typename Before>
uint32_t RowsTakenFromFirst(uint32_t k, const uint32_t* a, uint32_t m, const uint32_t* b, uint32_t n,
                            const Before& before)
{
    uint32_t low = k > n ? k - n : 0;
    uint32_t high = std::min(k, m);
    while (low < high) {
        const uint32_t taken = low + (high - low + 1) / 2;
        if (before(b[k - taken], a[taken - 1]))
            high = taken - 1;
        else
            low = taken;
    }
    return low;
}

// The sorted runs [bounds[r], bounds[r + 1]) of `rows` merged into one order, left in `rows`:
// runs merged in pairs as std::merge merges them (the earlier run's row first on a tie),
// level by level, each level's rows written in `parts` parts of equal size at once (a part's
// share of a pair found by a binary search in its two runs). `spare` is the other level's
// buffer, of the same size.
template <typename Before>
void MergeRuns(std::vector<uint32_t>& rows, std::vector<uint32_t>& spare, std::vector<uint32_t> bounds,
               uint32_t parts, const Before& before)
{
    const auto count = static_cast<uint32_t>(rows.size());
    while (bounds.size() > 2) {
        const size_t runs = bounds.size() - 1;
        const uint32_t* from = rows.data();
        uint32_t* to = spare.data();
        InParts(parts, [&bounds, runs, count, parts, from, to, &before](uint32_t part) {
            const auto first = static_cast<uint32_t>(uint64_t(count) * part / parts);
            const auto last = static_cast<uint32_t>(uint64_t(count) * (part + 1) / parts);
            for (size_t r = 0; r < runs; r += 2) {
                const uint32_t start = bounds[r];
                const uint32_t middle = bounds[std::min(r + 1, runs)];
                const uint32_t end = bounds[std::min(r + 2, runs)];
                if (end <= first || start >= last)
                    continue;
                const uint32_t k0 = std::max(first, start) - start;
                const uint32_t k1 = std::min(last, end) - start;
                const uint32_t* a = from + start;
                const uint32_t* b = from + middle;
                const uint32_t m = middle - start;
                const uint32_t n = end - middle;
                const uint32_t i0 = RowsTakenFromFirst(k0, a, m, b, n, before);
                const uint32_t i1 = RowsTakenFromFirst(k1, a, m, b, n, before);
                std::merge(a + i0, a + i1, b + (k0 - i0), b + (k1 - i1), to + start + k0, before);
            }
        });
        rows.swap(spare);
        std::vector<uint32_t> merged;
        for (size_t r = 0; r < runs; r += 2)
            merged.push_back(bounds[r]);
        merged.push_back(count);
        bounds = std::move(merged);
    }
}

}  // namespace

ListResultBaseElement::ListResultBaseElement(ListResultInterface& owner, SelectedEntryWindow& window,
                                             wxWindow* parent, bool menuOnlyWithRelation, bool withCheckBoxes)
    : wxCheckedListCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, LIST_STYLE, wxDefaultValidator,
                        wxListCtrlNameStr, withCheckBoxes),
      ResultCollection(owner), displayOrder(50), sortColumn(0), sortDirection(1), ownerWindow(window),
      parameters{GridCellFieldsSelector::DatabaseValue_t(Configuration::INVALID_TABLE_ID), MyArray<MyString>()},
      menuOnlyWithRelation(menuOnlyWithRelation), withCheckBoxes(withCheckBoxes)
{
    Bind(wxEVT_LIST_COL_CLICK, &ListResultBaseElement::OnColumnClicked, this);
    Bind(wxEVT_LIST_COL_END_DRAG, &ListResultBaseElement::OnColumnDragged, this);
    Bind(wxEVT_SIZE, &ListResultBaseElement::OnSize, this);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &ListResultBaseElement::OnItemActivated, this);
    Bind(wxEVT_LIST_ITEM_SELECTED, &ListResultBaseElement::OnItemClicked, this);
    Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &ListResultBaseElement::OnItemRightClick, this);
}

ListResultBaseElement::~ListResultBaseElement()
{
    Unbind(wxEVT_LIST_COL_CLICK, &ListResultBaseElement::OnColumnClicked, this);
    Unbind(wxEVT_LIST_COL_END_DRAG, &ListResultBaseElement::OnColumnDragged, this);
    Unbind(wxEVT_SIZE, &ListResultBaseElement::OnSize, this);
    Unbind(wxEVT_LIST_ITEM_ACTIVATED, &ListResultBaseElement::OnItemActivated, this);
    Unbind(wxEVT_LIST_ITEM_SELECTED, &ListResultBaseElement::OnItemClicked, this);
    Unbind(wxEVT_LIST_ITEM_RIGHT_CLICK, &ListResultBaseElement::OnItemRightClick, this);
    const MyString section = GetUserSection();
    for (int i = 0; i < GetColumnCount(); ++i)
        ConfigurationManager::WriteLong(section, MyString("clolumn_%d_width", i), GetColumnWidth(i));
    ConfigurationManager::WriteLong(section, MyString("sorted_column"), static_cast<int32_t>(sortColumn));
    ConfigurationManager::WriteLong(section, MyString("sorted_column_direction"), static_cast<int32_t>(sortDirection));
}

wxSize ListResultBaseElement::DoGetBestSize() const
{
    // The header and the rows are about a line and its padding high each.
    constexpr int kShownRows = 6;
    const int line = TextHeight() + 8;
    wxSize best = wxCheckedListCtrl::DoGetBestSize();
    // As wide as the texts need, not as the columns are: the last one takes what the list is given.
    best.x = GetNeededWidth();
    best.y = std::max(best.y, (kShownRows + 1) * line);
    return best;
}

int ListResultBaseElement::TextHeight() const
{
    const wxFont font = GetFont();
    const double scale = GetContentScaleFactor();
    if (!measuredFont.IsOk() || !(font == measuredFont) || scale != measuredScale) {
        measuredHeight = GetCharHeight();
        measuredFont = font;
        measuredScale = scale;
    }
    return measuredHeight;
}

MyString ListResultBaseElement::GetUserSection() const
{
    return MyString("ListResultBaseElement_%d", static_cast<int>(owner.GetHandledId().GetId()));
}

// --- rows and lines -------------------------------------------------------------------------------

uint32_t ListResultBaseElement::RowAt(long line, const MyArray<uint32_t>& order, uint32_t count) const
{
    const uint32_t position = sortDirection == 1 ? static_cast<uint32_t>(line) : count - 1 - static_cast<uint32_t>(line);
    return order.GetElement(position);
}

uint32_t ListResultBaseElement::ShownLines() const
{
    return GetColumnCount() > 0 ? displayOrder.GetSize() : 0;
}

const MyArray<MyString>& ListResultBaseElement::GetElementByListIndex(long line) const
{
    return GetElementByListIndex(line, displayOrder);
}

const MyArray<MyString>& ListResultBaseElement::GetElementByListIndex(long line, const MyArray<uint32_t>& order) const
{
    return results.GetElement(GetElementIdByListIndex(line, order));
}

uint32_t ListResultBaseElement::GetElementIdByListIndex(long line) const
{
    return GetElementIdByListIndex(line, displayOrder);
}

uint32_t ListResultBaseElement::GetElementIdByListIndex(long line, const MyArray<uint32_t>& order) const
{
    return RowAt(line, order, order.GetSize());
}

const MyArray<MyString>& ListResultBaseElement::GetElementByID(const DbId& id) const
{
    return results.GetElement(index.Get(IndexKey(id), ids));
}

wxString ListResultBaseElement::OnGetItemText(long item, long column) const
{
    if (item < 0 || static_cast<uint32_t>(item) >= ShownLines() || column < 0 ||
        static_cast<uint32_t>(column) >= parameters.columns.fields.GetSize())
        return wxString();
    return wxString(ShownText(GetElementByListIndex(item), static_cast<uint32_t>(column)));
}

MyString ListResultBaseElement::ShownText(const MyArray<MyString>& row, uint32_t column) const
{
    return SearchCriterions::GetDisplayableField(row, column, parameters.columns.fields.GetElement(column).type,
                                                 tableValueLabels, storedTemporals);
}

// --- sorting --------------------------------------------------------------------------------------

int ListResultBaseElement::Compare(const SortKeys_t& keys, uint32_t a, uint32_t b)
{
    int result = 0;
    switch (keys.kind) {
    case SortKeys_t::ByKey:
        result = keys.keys[a] < keys.keys[b] ? -1 : (keys.keys[a] > keys.keys[b] ? 1 : 0);
        break;
    case SortKeys_t::ByNumber: {
        const bool x = keys.isNumber[a] != 0;
        const bool y = keys.isNumber[b] != 0;
        if (x && y)
            result = keys.numbers[a] < keys.numbers[b] ? -1 : (keys.numbers[a] > keys.numbers[b] ? 1 : 0);
        else if (x != y)
            result = x ? -1 : 1;
        else
            result = keys.texts[a].compare(keys.texts[b]);
        break;
    }
    case SortKeys_t::ByText:
        // Padded heads that differ order as the keys do (a key ended before the first
        // difference is a prefix of the other). Equal ones: a key of at most kHeadBytes is a
        // prefix of the other key (whose bytes after it are zeros), the shorter first; two
        // longer keys compare in whole.
        if (keys.heads[a] != keys.heads[b])
            return keys.heads[a] < keys.heads[b] ? -1 : 1;
        if (keys.tails[a] != keys.tails[b])
            return keys.tails[a] < keys.tails[b] ? -1 : 1;
        if (keys.lengths[a] > SortKeys_t::kHeadBytes && keys.lengths[b] > SortKeys_t::kHeadBytes)
            result = keys.texts[a].compare(keys.texts[b]);
        else
            result = keys.lengths[a] < keys.lengths[b] ? -1 : (keys.lengths[a] > keys.lengths[b] ? 1 : 0);
        break;
    case SortKeys_t::ByIdentity:
        break;
    }
    if (result != 0)
        return result;
    if (keys.ids.empty())
        return keys.idKeys[a] < keys.idKeys[b] ? -1 : (keys.idKeys[a] > keys.idKeys[b] ? 1 : 0);
    return keys.ids[a].Compare(keys.ids[b]);
}

ListResultBaseElement::SortKeys_t ListResultBaseElement::MakeSortKeys()
{
    // Everything a comparison reads is read here, once per row: nothing raises inside the
    // sort, the display order always follows the rows in place, and the comparisons of a
    // large list read plain arrays.
    SortKeys_t keys;
    const uint32_t count = results.GetSize();
    const uint32_t parts = count >= rowsSortedInRuns ? kSortRuns : 1;
    const bool byColumn = sortColumn < parameters.columns.fields.GetSize();
    const SortRule rule =
        byColumn ? SortRuleOf(parameters.columns.fields.GetElement(sortColumn).type) : SortRule::Identity;
    // Stored texts and numbers are read in the parts below; the other keys (whose readers keep
    // state: the unreadable dates and hours, the value lists, the plug-ins' converters) here,
    // after the identities.
    const bool keysInParts = rule == SortRule::StoredText || rule == SortRule::Number;
    const bool number = rule == SortRule::Number || rule == SortRule::Timestamp;
    if (number) {
        keys.kind = SortKeys_t::ByNumber;
        keys.texts.resize(count);
        keys.numbers.resize(count);
        keys.isNumber.resize(count);
    } else if (rule == SortRule::StoredText || rule == SortRule::ShownText) {
        keys.kind = SortKeys_t::ByText;
        keys.heads.resize(count);
        keys.tails.resize(count);
        keys.lengths.resize(count);
    }
    const Results_t& cells = results;
    const uint32_t column = sortColumn + 1;
    // Whether some text key is longer than its heads (those are made in a second pass, into
    // texts sized only then). Each part writes its own flag.
    std::vector<uint8_t> longKeys(parts, 0);
    // textOf(row): the text row `row` is ordered by.
    const auto readKeys = [&keys, &cells, column, rule](uint32_t from, uint32_t to, const auto& textOf) {
        bool longer = false;
        for (uint32_t row = from; row < to; ++row) {
            if (rule == SortRule::Number || rule == SortRule::Timestamp) {
                const MyString& text = cells.GetElement(row).GetElement(column);
                keys.texts[row] = FoldedKey(text);
                const bool read = rule == SortRule::Number ? ReadNumber(text, keys.numbers[row])
                                                           : ReadTimestamp(text, keys.numbers[row]);
                keys.isNumber[row] = read ? 1 : 0;
                continue;
            }
            const MyString& shown = textOf(row);
            const char* c = shown.GetCString();
            const size_t length = strnlen(c, SortKeys_t::kHeadBytes + 1);
            uint64_t head = 0;
            uint64_t tail = 0;
            for (size_t i = 0; i < SortKeys_t::kHeadBytes; ++i) {
                const uint64_t byte = i < length ? FoldedByte(c[i]) : 0u;
                if (i < 8)
                    head = (head << 8) | byte;
                else
                    tail = (tail << 8) | byte;
            }
            keys.heads[row] = head;
            keys.tails[row] = tail;
            keys.lengths[row] = static_cast<uint8_t>(length);
            longer = longer || length > SortKeys_t::kHeadBytes;
        }
        return longer;
    };
    const auto readLongKeys = [&keys](uint32_t from, uint32_t to, const auto& textOf) {
        for (uint32_t row = from; row < to; ++row)
            if (keys.lengths[row] > SortKeys_t::kHeadBytes)
                keys.texts[row] = FoldedKey(textOf(row));
    };
    // The identities the search filed compare by a key of their normal part (local id, then
    // user data: DbId::Compare's order of two such), made in the parts. When a row has no such
    // key (an identity not made yet, which the new-record identity stands for, or one without
    // the normal part) the identities themselves are compared, made in row order as
    // GetEntryIdFromEntryId makes them. Each part writes its own rows' keys and only reads
    // the cells and identities (through the const arrays, which leave the shared blocks'
    // counts alone).
    const MyArray<DbId>& filed = ids;
    const bool allFiled = filed.GetSize() >= count;
    keys.idKeys.resize(allFiled ? count : 0);
    std::vector<uint8_t> keyed(parts, 1);
    const auto storedText = [&cells, column](uint32_t row) -> const MyString& {
        return cells.GetElement(row).GetElement(column);
    };
    InParts(parts, [&](uint32_t part) {
        const DbId unset(DbId::NEW_ID);
        const auto from = static_cast<uint32_t>(uint64_t(count) * part / parts);
        const auto to = static_cast<uint32_t>(uint64_t(count) * (part + 1) / parts);
        for (uint32_t row = from; allFiled && row < to; ++row) {
            const DbId& id = filed.GetElement(row);
            if (!id.HasNormal() || id == unset) {
                keyed[part] = 0;
                break;
            }
            keys.idKeys[row] = (uint64_t(static_cast<uint32_t>(id.GetId()) ^ 0x80000000u) << 32) | id.GetUserData();
        }
        if (keysInParts)
            longKeys[part] = readKeys(from, to, storedText) ? 1 : 0;
    });
    if (keysInParts && std::find(longKeys.begin(), longKeys.end(), 1) != longKeys.end()) {
        keys.texts.resize(count);
        InParts(parts, [&](uint32_t part) {
            readLongKeys(static_cast<uint32_t>(uint64_t(count) * part / parts),
                         static_cast<uint32_t>(uint64_t(count) * (part + 1) / parts), storedText);
        });
    }
    if (!allFiled || std::find(keyed.begin(), keyed.end(), 0) != keyed.end()) {
        keys.idKeys.clear();
        keys.ids.reserve(count);
        for (uint32_t row = 0; row < count; ++row)
            keys.ids.push_back(GetEntryIdFromEntryId(row));
    }
    switch (rule) {
    case SortRule::StoredText:
    case SortRule::Number:
    case SortRule::Identity:
        break;
    case SortRule::Date:
    case SortRule::Hour:
    case SortRule::Flag:
        keys.kind = SortKeys_t::ByKey;
        keys.keys.reserve(count);
        for (uint32_t row = 0; row < count; ++row) {
            const MyString& text = cells.GetElement(row).GetElement(column);
            // A flag shows "oui" for "1" alone, "non" for any other text.
            keys.keys.push_back(rule == SortRule::Flag ? (text == "1" ? 1 : 0)
                                                       : TemporalKey(text, rule == SortRule::Date, storedTemporals));
        }
        break;
    case SortRule::Timestamp:
        readKeys(0, count, storedText);
        break;
    case SortRule::ShownText: {
        // Made once: a key longer than its heads reads its text again.
        std::vector<MyString> shown;
        shown.reserve(count);
        for (uint32_t row = 0; row < count; ++row)
            shown.push_back(ShownText(cells.GetElement(row), sortColumn));
        const auto shownText = [&shown](uint32_t row) -> const MyString& { return shown[row]; };
        if (readKeys(0, count, shownText)) {
            keys.texts.resize(count);
            readLongKeys(0, count, shownText);
        }
        break;
    }
    }
    return keys;
}

void ListResultBaseElement::PerformSort()
{
    const SortKeys_t keys = MakeSortKeys();
    const uint32_t count = results.GetSize();
    const auto before = [&keys](uint32_t a, uint32_t b) { return Compare(keys, a, b) < 0; };
    // A large list is sorted in runs, each on a thread of its own (the keys are only read),
    // then the runs merged on the same threads. The identity ends every comparison, so the
    // order is the one sort's.
    const uint32_t runs = count >= rowsSortedInRuns ? kSortRuns : 1;
    std::vector<uint32_t> bounds(runs + 1);
    for (uint32_t r = 0; r <= runs; ++r)
        bounds[r] = static_cast<uint32_t>(uint64_t(count) * r / runs);
    std::vector<uint32_t> rows(count);
    std::vector<uint32_t> spare(runs > 1 ? count : 0);
    // An identity that cannot be compared raises: the error reaches the caller as the one sort's.
    InParts(runs, [&rows, &bounds, &before](uint32_t r) {
        for (uint32_t row = bounds[r]; row < bounds[r + 1]; ++row)
            rows[row] = row;
        std::sort(rows.begin() + bounds[r], rows.begin() + bounds[r + 1], before);
    });
    MergeRuns(rows, spare, bounds, runs, before);
    MyArray<uint32_t> order = MyArray<uint32_t>::WithExactCapacity(count);
    for (const uint32_t row : rows)
        order.AddElement(row);
    displayOrder = order;
}

void ListResultBaseElement::OnColumnClicked(wxListEvent& event)
{
    const int column = event.GetColumn();
    if (column < 0)
        return;
    // The highlight stays on its records, wherever the new order puts them (read in the
    // order shown until now).
    MyArray<DbId> selected = TakeSelection();
    if (static_cast<uint32_t>(column) == sortColumn) {
        sortDirection = sortDirection == 1 ? 0 : 1;
    } else {
        // A newly chosen column first shows ascending, as the header's arrow says.
        sortColumn = static_cast<uint32_t>(column);
        sortDirection = 1;
    }
    ShowSort();
    PerformSort();
    const uint32_t count = ShownLines();
    SetItemCount(count);
    if (count != 0)
        RefreshItems(0, count - 1);
    Reselect(selected);
}

void ListResultBaseElement::ShowSort()
{
    if (static_cast<int>(sortColumn) < GetColumnCount())
        ShowSortIndicator(static_cast<int>(sortColumn), sortDirection == 1);
    else
        RemoveSortIndicator();
}

MyArray<DbId> ListResultBaseElement::TakeSelection()
{
    MyArray<DbId> selected(50);
    for (uint32_t k = 0; k < heldSelection.GetSize(); ++k)
        selected.AddElement(heldSelection.GetElement(k));
    heldSelection.Clear();
    highlighting = true;
    for (long line = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); line != -1;
         line = GetNextItem(line, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED)) {
        if (static_cast<uint32_t>(line) < ShownLines())
            selected.AddElement(GetEntryIdFromEntryId(GetElementIdByListIndex(line)));
        SetItemState(line, 0, wxLIST_STATE_SELECTED);
    }
    highlighting = false;
    return selected;
}

void ListResultBaseElement::Reselect(MyArray<DbId> selected)
{
    const uint32_t shown = ShownLines();
    // Rows held but not shown (no column yet): their highlight waits for the lines.
    if (shown < displayOrder.GetSize()) {
        heldSelection = selected;
        return;
    }
    highlighting = true;
    bool first = true;
    for (uint32_t p = 0; p < shown && selected.GetSize() != 0; ++p) {
        const DbId id = GetEntryIdFromEntryId(GetElementIdByListIndex(p));
        for (uint32_t k = 0; k < selected.GetSize(); ++k) {
            if (selected.GetElement(k) == id) {
                const long line = static_cast<long>(p);
                SetItemState(line, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                if (first) {
                    SetItemState(line, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
                    EnsureVisible(line);
                    first = false;
                }
                selected.RemoveElement(k);
                break;
            }
        }
    }
    highlighting = false;
}

void ListResultBaseElement::ShowAsCurrent(const DbId& id)
{
    TakeSelection();
    MyArray<DbId> current(1);
    if (!(id == DbId(DbId::NEW_ID)))
        current.AddElement(id);
    Reselect(current);
}

// --- refresh --------------------------------------------------------------------------------------

bool ListResultBaseElement::DisplayedElementsAreDifferent(const MyArray<MyString>& previous,
                                                          const MyArray<MyString>& current)
{
    for (uint32_t i = 0; i < current.GetSize(); ++i) {
        if (i >= previous.GetSize() || !(current.GetElement(i) == previous.GetElement(i)))
            return true;
    }
    return false;
}

void ListResultBaseElement::RefreshContent()
{
    MyArray<DbId> selected = TakeSelection();
    const Results_t previousRows = results;
    const MyArray<uint32_t> previousOrder = displayOrder;

    PerformSearch();
    PerformSort();
    // The toolkit draws no line of a list without columns (a designer's list before its first
    // column or after its last): the rows are held, none is shown.
    const uint32_t count = ShownLines();
    SetItemCount(count);

    uint32_t first = 0;
    const uint32_t previousCount = previousRows.GetSize();
    if (previousCount != 0 && count != 0 &&
        previousRows.GetElement(previousOrder.GetElement(0)).GetSize() == results.GetElement(displayOrder.GetElement(0)).GetSize()) {
        for (uint32_t p = 0; p < previousCount && p < count; ++p) {
            first = p;
            const MyArray<MyString>& before = previousRows.GetElement(RowAt(p, previousOrder, previousCount));
            if (DisplayedElementsAreDifferent(before, GetElementByListIndex(p)))
                break;
        }
    }
    if (count != 0)
        RefreshItems(first, count - 1);
    else
        Refresh(true);
    FitColumns(true);
    Reselect(selected);
    // The toolkit's list places its lines only at its next idle time and draws nothing before:
    // placed now, the window's first paint shows the rows instead of an empty list a frame
    // before them.
    Update();
}

void ListResultBaseElement::RefreshElement(const ConfigurableWindowDataAccess::CallbackData_t& data)
{
    // A record edited while its row cannot be looked up (removed by another connection, the
    // server out of reach) has nothing to refresh here: its save reports the failure.
    DbId id;
    try {
        id = IndexKey(data.id);
    } catch (const DbTableAccess::InvalidUsage&) {
        return;
    } catch (const DataBase::Failure&) {
        return;
    }
    if (!index.Exists(id, ids))
        return;
    const uint32_t row = index.Get(id, ids);
    bool changed = false;
    const MyArray<Configuration::FieldEntry_t>& fields = parameters.columns.fields;
    for (uint32_t f = 0; f < data.modifiedFields.GetSize(); ++f) {
        const ConfigurableWindowDataAccess::ModifiedField_t& modified = data.modifiedFields.GetElement(f);
        for (uint32_t c = 0; c < fields.GetSize(); ++c) {
            const Configuration::FieldEntry_t& field = fields.GetElement(c);
            if (!(field.type == modified.type) || !(field.subTableId == modified.subTableId) ||
                !(field.subTableIndex == modified.subTableIndex))
                continue;
            DbStorageType storage = C::NoStorageType;
            ColumnBank(field, storage);
            MyString text;
            bool read = true;
            if (storage == C::TextStorageType)
                text = ConfigurableWindowDataAccess::GetTextValue(field.tableId, data.id, modified.subTableId,
                                                                  modified.subTableIndex);
            else if (storage == C::PhoneticTextStorageType)
                text = ConfigurableWindowDataAccess::GetPhoneticTextValue(field.tableId, data.id, modified.subTableId,
                                                                          modified.subTableIndex);
            else if (storage == C::TableStorageType)
                text = ConfigurableWindowDataAccess::GetTableValue(field.tableId, data.id, modified.subTableId,
                                                                   modified.subTableIndex);
            else if (storage == C::BufferStorageType)
                text = ConfigurableWindowDataAccess::GetBufferValue(field.tableId, data.id, modified.subTableId,
                                                                    modified.subTableIndex);
            else
                read = false;
            if (read) {
                results.GetElement(row).GetElement(c + 1) = text;
                changed = true;
            }
            break;
        }
    }
    if (!changed)
        return;
    for (uint32_t p = 0; p < ShownLines(); ++p) {
        if (GetElementIdByListIndex(p) == row) {
            RefreshItem(p);
            break;
        }
    }
    FitColumns(true);
}

// --- configuration --------------------------------------------------------------------------------

ListResultBaseElement::Parameters_t ListResultBaseElement::ParseParameters(const MyString& text)
{
    Parameters_t result;
    result.columns = GridCellFieldsSelector::FromStringToDbValue(text);
    result.titles = result.columns.names;
    return result;
}

ListResultBaseElement::Parameters_t ListResultBaseElement::ParseParameters(const Buffer& buffer, const TableId& table)
{
    if (buffer.GetRemainingReadSize() != 0) {
        try {
            MyString text;
            text.Deserialise(buffer);
            return ParseParameters(text);
        } catch (const MyException&) {
            // An unreadable section: the defaults below.
        }
    }
    return ParseParameters(GridCellFieldsSelector::FromDbValueToString(GridCellFieldsSelector::DatabaseValue_t(table)));
}

void ListResultBaseElement::ParseParametersCallback(const Buffer& buffer, ParametersCallback_t& data)
{
    data.parameters = ParseParameters(buffer, data.table);
}

void ListResultBaseElement::SaveConfiguration(Buffer& buffer)
{
    SaveConfiguration().Serialise(buffer);
}

MyString ListResultBaseElement::SaveConfiguration() const
{
    return GridCellFieldsSelector::FromDbValueToString(parameters.columns);
}

void ListResultBaseElement::LoadConfiguration(const Buffer& buffer)
{
    parameters = ParseParameters(buffer, owner.GetListedTable());
    ReconfigureColumns();
}

void ListResultBaseElement::LoadConfiguration(const MyString& text)
{
    parameters = ParseParameters(text);
    // The designer's change: the records are listed again under the new columns, searched
    // again even when none was held (a search that lists no row under no column).
    ReconfigureColumns();
    RefreshContent();
}

void ListResultBaseElement::OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& rows)
{
    rows.AddElement(ViewConfigurator::ParameterEntry_t::MultipleFields(TranslatedString("Resultats"),
                                                                        parameters.columns, true));
}

void ListResultBaseElement::OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value)
{
    if (index == 0)
        LoadConfiguration(GridCellFieldsSelector::FromDbValueToString(value.fieldSelection));
    --index;
}

bool ListResultBaseElement::ReconfigureColumns()
{
    // The rows held were read for the former columns (one text per column after the id):
    // measured, drawn or sorted under the new ones they would be read past their end.
    const bool dropped = results.GetSize() != 0;
    if (dropped) {
        // The highlighted records stay highlighted once listed again.
        heldSelection = TakeSelection();
        results.Clear();
        ids.Clear();
        index = Index_t();
        displayOrder.Clear();
        SetItemCount(0);
    }
    tableValueLabels = SearchCriterions::ReadValueLabels(parameters.columns.fields);
    for (uint32_t c = 0; c < parameters.columns.fields.GetSize(); ++c) {
        const FieldType& type = parameters.columns.fields.GetElement(c).type;
        if (C::FindFielTypeInfoById(type) == nullptr)
            MyException::Log("ListResultBaseElement", MyException::ERROR,
                             MyString("Column %u: the field type %d is not registered, its stored text is shown",
                                      static_cast<unsigned>(c), static_cast<int>(type.RawVal())));
    }
    const wxSize minimum = GetMinSize();
    if (static_cast<uint32_t>(GetColumnCount()) != parameters.titles.GetSize()) {
        ClearAll();
        for (uint32_t i = 0; i < parameters.titles.GetSize(); ++i)
            InsertColumn(static_cast<long>(i), wxString(parameters.titles.GetElement(i)), wxLIST_FORMAT_LEFT, -1);
    }
    const MyString section = GetUserSection();
    // An unreadable value keeps what the list has.
    chosenWidths.assign(static_cast<size_t>(GetColumnCount()), false);
    for (int i = 0; i < GetColumnCount(); ++i) {
        const MyString key("clolumn_%d_width", i);
        if (ConfigurationManager::KeyExists(section, key)) {
            SetColumnWidth(i, ConfigurationManager::ReadLongOr(section, key, GetColumnWidth(i)));
            chosenWidths[static_cast<size_t>(i)] = true;
        }
    }
    const int32_t stored =
        ConfigurationManager::ReadLongOr(section, MyString("sorted_column"), static_cast<int32_t>(sortColumn));
    sortColumn = stored < 0 ? 0u : static_cast<uint32_t>(stored);
    sortDirection = ConfigurationManager::ReadLongOr(section, MyString("sorted_column_direction"),
                                                     static_cast<int32_t>(sortDirection)) == 0
                        ? 0u
                        : 1u;
    ShowSort();
    SetMinSize(minimum);
    FitColumns(true);
    return dropped;
}

void ListResultBaseElement::FitColumns(bool measure)
{
    const int columns = GetColumnCount();
    if (columns <= 0)
        return;
    chosenWidths.resize(static_cast<size_t>(columns), false);
    if (measure || contentWidths.size() != static_cast<size_t>(columns)) {
        // What the list draws around a text (its margins, and the ellipsis's threshold), and
        // the rows measured: a list of thousands is sized by its first ones.
        constexpr int kMargin = 16;
        constexpr uint32_t kMeasuredRows = 500;
        const uint32_t rows = std::min(ShownLines(), kMeasuredRows);
        wxClientDC dc(this);
        dc.SetFont(GetFont());
        TextWidths widths(dc);
        contentWidths.assign(static_cast<size_t>(columns), 0);
        for (int c = 0; c < columns; ++c) {
            wxListItem header;
            header.SetMask(wxLIST_MASK_TEXT);
            GetColumn(c, header);
            int widest = widths.Of(header.GetText());
            for (uint32_t row = 0; row < rows; ++row)
                widest = std::max(widest, widths.Of(OnGetItemText(static_cast<long>(row), c)));
            contentWidths[static_cast<size_t>(c)] = widest + kMargin;
        }
        // The check box drawn before the first column's text.
        int boxWidth = 0;
        int boxHeight = 0;
        if (withCheckBoxes && GetImageList(wxIMAGE_LIST_SMALL) != nullptr &&
            GetImageList(wxIMAGE_LIST_SMALL)->GetSize(0, boxWidth, boxHeight))
            contentWidths[0] += boxWidth + kMargin / 2;
        InvalidateBestSize();
        auto* measured = new wxCommandEvent(EVT_RESULT_LIST_MEASURED, GetId());
        measured->SetEventObject(this);
        QueueEvent(measured);
    }
    const int available = GetClientSize().x;
    int used = 0;
    for (int c = 0; c < columns; ++c) {
        const auto i = static_cast<size_t>(c);
        int width = chosenWidths[i] ? GetColumnWidth(c) : contentWidths[i];
        if (c + 1 == columns)
            width = std::max(chosenWidths[i] ? contentWidths[i] : width, available - used);
        if (GetColumnWidth(c) != width)
            SetColumnWidth(c, width);
        used += width;
    }
}

int ListResultBaseElement::GetNeededWidth() const
{
    const int columns = GetColumnCount();
    int needed = GetSize().x - GetClientSize().x;
    for (int c = 0; c < columns; ++c) {
        const auto i = static_cast<size_t>(c);
        const int content = i < contentWidths.size() ? contentWidths[i] : GetColumnWidth(c);
        const bool chosen = i < chosenWidths.size() && chosenWidths[i];
        needed += chosen && c + 1 < columns ? GetColumnWidth(c) : content;
    }
    return needed;
}

void ListResultBaseElement::OnSize(wxSizeEvent& event)
{
    event.Skip();
    FitColumns(false);
}

void ListResultBaseElement::OnColumnDragged(wxListEvent& event)
{
    event.Skip();
    const int column = event.GetColumn();
    if (column >= 0 && static_cast<size_t>(column) < chosenWidths.size())
        chosenWidths[static_cast<size_t>(column)] = true;
    // The width is the dragged one once the drag's event is handled: the last column then
    // takes what is left.
    CallAfter([this] { FitColumns(false); });
}

void ListResultBaseElement::AppendSearchResults(SearchCriterions& criterions)
{
    const MyArray<Configuration::FieldEntry_t>& fields = parameters.columns.fields;
    for (uint32_t c = 0; c < fields.GetSize(); ++c) {
        const Configuration::FieldEntry_t& field = fields.GetElement(c);
        DbStorageType storage = C::NoStorageType;
        if (ColumnBank(field, storage) && Searched(storage))
            criterions.AddResult(field.path, field.tableId, storage, field.subTableId, field.subTableIndex);
        else
            criterions.AddEmptyResult();
    }
}

// --- menu, activation, choice ---------------------------------------------------------------------

void ListResultBaseElement::AssignMenu(const ListResultInterface::Menu& assigned)
{
    menu = assigned;
    ConstructMenu(menu);
}

void ListResultBaseElement::PopupMenu(wxMenu* shown)
{
    wxWindow::PopupMenu(shown);
}

void ListResultBaseElement::OnItemActivated(wxListEvent& event)
{
    if (withCheckBoxes)
        return;
    const long line = event.GetIndex();
    if (line < 0 || static_cast<uint32_t>(line) >= ShownLines())
        return;
    owner.OnItemSelected(GetEntryIdFromEntryId(GetElementIdByListIndex(line)));
}

void ListResultBaseElement::OnItemClicked(wxListEvent& event)
{
    event.Skip();
    if (!showsOnClick || highlighting || withCheckBoxes)
        return;
    const long line = event.GetIndex();
    if (line < 0 || static_cast<uint32_t>(line) >= ShownLines())
        return;
    owner.OnItemSelected(GetEntryIdFromEntryId(GetElementIdByListIndex(line)));
}

void ListResultBaseElement::OnItemRightClick(wxListEvent& event)
{
    const long line = event.GetIndex();
    if (line < 0 || static_cast<uint32_t>(line) >= ShownLines())
        return;
    const DbId entry = GetEntryIdFromEntryId(GetElementIdByListIndex(line));
    const DbId relation = owner.GetRelationId(entry);
    if (menuOnlyWithRelation && relation == DbId(DbId::INVALID_ID))
        return;
    OpenMenu(menu, entry, relation);
}

void ListResultBaseElement::GetMultipleSelection(MyArray<DbId>& selection)
{
    for (uint32_t p = 0; p < ShownLines(); ++p) {
        const bool chosen = withCheckBoxes ? IsChecked(static_cast<long>(p))
                                           : (GetItemState(static_cast<long>(p), wxLIST_STATE_SELECTED) & wxLIST_STATE_SELECTED) != 0;
        if (chosen)
            selection.AddElement(GetEntryIdFromEntryId(GetElementIdByListIndex(p)));
    }
}

}  // namespace ConfigurableWindow
