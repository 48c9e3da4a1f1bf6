// The field entries. Needs a display (xvfb-run).
//
// EntryWindow: the configurable window of a window type whose default selector names a view
// of 1,000 field entries of mixed kinds (one row of Kinds() per kind an ordinary window
// offers: the text variants, date, optional date, hour, boolean, bitwise boolean, number,
// table, formatted text and image) in 20 box sizers, made by GetInstance on a stored record,
// each entry showing its field; beside DirectEntryControls: the same type, selector, view and
// definition reads, the record access on the same record, then the same panel, sizers and
// 1,000 controls each kind's row makes directly and fills from the same record-access reads,
// in one run.
// MoveWindow: a window of 200 entries of those kinds (but phonetic) in 4 box sizers moved by
// ChangeEntry to record after record of a table of KYL_BENCH_RECORDS records (default
// 100,000); beside MoveDirectControls: a record access on the same table moved to the same
// records and the same 200 direct controls shown the same reads with ChangeValue and its
// twins (SetValue of check boxes, spin controls and pickers, SetSelection, SetBitmap, the rich
// text's Set).
// The table search entry is left out: it exists in search windows only, which show no record.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/hyperlink.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/timectrl.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowSelectorAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowEntryAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "ConfigurableWindow/src/Element/Gui/FieldEntry.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Element/Gui/TableEntry.h"
#include "ConfigurableWindow/src/Selector/DefaultSelector.h"
#include "ConfigurableWindow/src/Window/ConfigurableWindow.h"
#include "ConfigurableWindow/src/Window/SelectedEntryWindow.h"
#include "Utilities/DateUtility.h"
#include "Utilities/wxWidgets/Widgets/Controls/RichTextControl.h"
#include "Utilities/wxWidgets/Widgets/DayFirstDatePicker.h"
#include "Utilities/wxWidgets/Widgets/ImageFromBuffer.h"
#include "bench/BenchSupport.h"
#include "bench/CacheBenchSupport.h"
#include "bench/ElementBenchSupport.h"
#include "bench/GuiBenchSupport.h"
#include "bench/LinkedRecordsBenchSupport.h"
#include "tests/ConfigurableWindow/Configuration/ConfiguredTableTypes.h"

namespace {

using namespace ConfigurableWindow;
using elementbench::Record;

constexpr int32_t kSizers = 20;
constexpr int32_t kEntriesPerSizer = 50;
const TableId kTable = TableId::From(3);
const WindowId kWindow = WindowId::From(1);
const TableId kLargeTable = TableId::From(5);
const WindowId kMoveWindow = WindowId::From(2);
constexpr int32_t kMoveSizers = 4;
constexpr int kValuesPerList = 3;

int Records()
{
    const char* value = std::getenv("KYL_BENCH_RECORDS");
    const int records = value != nullptr ? std::atoi(value) : 100000;
    return records > 0 ? records : 100000;
}

struct Kind;
// The raw counterpart of a kind: the control it makes on `panel` for a window on `table`,
// and how it shows the field of `record` (the reads the entry makes, shown without events).
using MakeControl_t = wxWindow* (*)(wxWindow* panel, const Kind& kind, const TableId& table);
using ShowValue_t = void (*)(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind);

// One kind of the mix: the entry kind, its field, what the record the first window shows
// holds there (text banks), the SQL value of the large table's row i (empty: not in the moving
// window), and its direct control and filler.
struct Kind {
    NormalEntryType type;
    DbStorageType bank;
    int32_t subTable;
    uint32_t index;
    FieldType fieldType;
    std::string sample;
    std::string sql;
    MakeControl_t make;
    ShowValue_t show;

    SubTableId Sub() const { return SubTableId::From(subTable); }
    SubTableIndex Index() const { return SubTableIndex::From(index); }
};

wxWindow* MakeText(wxWindow* panel, const Kind&, const TableId&)
{
    return new wxTextCtrl(panel, wxID_ANY);
}
wxWindow* MakeMultiLine(wxWindow* panel, const Kind&, const TableId&)
{
    return new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_MULTILINE);
}
void ShowText(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind)
{
    static_cast<wxTextCtrl*>(control)->ChangeValue(wxString(record.GetTextEntries(kind.Sub(), kind.Index())));
}
void ShowPhonetic(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind)
{
    static_cast<wxTextCtrl*>(control)->ChangeValue(
        wxString(record.GetPhoneticTextEntries(kind.Sub(), kind.Index())));
}

wxWindow* MakeDate(wxWindow* panel, const Kind& kind, const TableId&)
{
    // The entries' own picker, without the entry around it.
    return new DayFirstDatePicker(panel, wxID_ANY, wxDefaultDateTime, kind.type == NormalGuiElement::OptionalDateType);
}
void ShowDate(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind)
{
    static_cast<DayFirstDatePicker*>(control)->SetDate(
        DateUtility::FromMyDateToWxDate(record.GetDateEntries(kind.Sub(), kind.Index())));
}
void ShowOptionalDate(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind)
{
    const MyDate date = record.GetOptionalDateEntries(kind.Sub(), kind.Index());
    static_cast<DayFirstDatePicker*>(control)->SetDate(date == MyDate::INVALID_DATE ? wxDefaultDateTime
                                                                                     : DateUtility::FromMyDateToWxDate(date));
}

wxWindow* MakeHour(wxWindow* panel, const Kind&, const TableId&)
{
    return new wxTimePickerCtrl(panel, wxID_ANY);
}
void ShowHour(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind)
{
    const MyHour hour = record.GetTimeEntries(kind.Sub(), kind.Index());
    static_cast<wxTimePickerCtrl*>(control)->SetValue(
        wxDateTime(1, wxDateTime::Jan, 2012, hour.GetHour(), hour.GetMinute(), hour.GetSecond(), 0));
}

wxWindow* MakeCheckBox(wxWindow* panel, const Kind&, const TableId&)
{
    return new wxCheckBox(panel, wxID_ANY, wxEmptyString);
}
void ShowBoolean(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind)
{
    bool ticked = false;
    try {
        ticked = record.GetBooleanEntries(kind.Sub(), kind.Index()).GetValue();
    } catch (const Bool::InvalidFormat&) {
    }
    static_cast<wxCheckBox*>(control)->SetValue(ticked);
}
// Bit 0 of the mask, the bitwise entry's default bit.
void ShowBit(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind)
{
    static_cast<wxCheckBox*>(control)->SetValue((record.GetTextEntries(kind.Sub(), kind.Index()).GetUnsignedLong() & 1u) != 0);
}

// The number entry's spin control starts on the range 0 .. 100.
wxWindow* MakeSpin(wxWindow* panel, const Kind&, const TableId&)
{
    return new wxSpinCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, 0);
}
void ShowNumber(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind)
{
    static_cast<wxSpinCtrl*>(control)->SetValue(static_cast<int>(record.GetTextEntries(kind.Sub(), kind.Index()).GetLong()));
}

// A combo box listing the field's value list, read as the entry reads it.
class ChoiceBox : public wxComboBox {
public:
    ChoiceBox(wxWindow* panel, const TableId& table, const Kind& kind)
        : wxComboBox(panel, wxID_ANY), choices(LoadTableChoices(table, kind.Sub(), kind.Index()))
    {
        for (uint32_t i = 0; i < choices.GetSize(); ++i)
            Append(wxString(choices.GetElement(i).Name));
    }
    void Show(const DbId& value)
    {
        for (uint32_t i = 0; i < choices.GetSize(); ++i)
            if (choices.GetElement(i).Id == value) {
                SetSelection(static_cast<int>(i));
                return;
            }
        SetSelection(wxNOT_FOUND);
    }

private:
    TableChoices_t choices;
};
wxWindow* MakeTable(wxWindow* panel, const Kind& kind, const TableId& table)
{
    return new ChoiceBox(panel, table, kind);
}
void ShowTable(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind)
{
    static_cast<ChoiceBox*>(control)->Show(record.GetTableEntries(kind.Sub(), kind.Index()));
}

// The rich text control and, beside it, the link the formatted entry's label is.
wxWindow* MakeFormatted(wxWindow* panel, const Kind&, const TableId&)
{
    auto* text = new RichTextControl(panel);
    text->SetMinSize(wxSize(-1, 50));
    new wxHyperlinkCtrl(panel, wxID_ANY, "formate", "#", wxDefaultPosition, wxDefaultSize,
                        wxHL_ALIGN_LEFT | wxHL_CONTEXTMENU | wxNO_BORDER);
    return text;
}
void ShowFormatted(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind)
{
    static_cast<RichTextControl*>(control)->Set(Buffer(record.GetTextEntries(kind.Sub(), kind.Index())));
}

const wxBitmap& NoPicture()
{
    static const wxBitmap picture(32, 32);
    return picture;
}
wxWindow* MakeImage(wxWindow* panel, const Kind&, const TableId&)
{
    return new wxStaticBitmap(panel, wxID_ANY, NoPicture());
}
void ShowImage(wxWindow* control, const ConfigurableWindowDataAccess& record, const Kind& kind)
{
    const wxImage image = ImageFromBuffer(record.GetBufferEntries(kind.Sub(), kind.Index()));
    static_cast<wxStaticBitmap*>(control)->SetBitmap(image.IsOk() ? wxBitmap(image, -1, 1.0) : NoPicture());
}

// The stored form of a short formatted text, as the formatted entry writes it.
std::string FormattedSample()
{
    wxFrame frame(nullptr, wxID_ANY, "sample");
    RichTextControl text(&frame);
    text.WriteText("texte formate");
    const MyString stored = text.Get().ToString();
    return std::string(stored.GetCString(), stored.Size());
}

// A 16 x 16 PNG picture.
Buffer Picture()
{
    if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
        wxImage::AddHandler(new wxPNGHandler);
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), 40, 90, 200);
    wxMemoryOutputStream stream;
    image.SaveFile(stream, wxBITMAP_TYPE_PNG);
    Buffer bytes(100u);
    bytes.PushPod(static_cast<uint32_t>(stream.GetLength()), stream.GetOutputStreamBuffer()->GetBufferStart());
    return bytes;
}

std::string SqlText(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text)
        quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'";
}

std::string SqlBlob(const Buffer& bytes)
{
    std::string hex = "X'";
    const auto* data = static_cast<const unsigned char*>(bytes.GetDataPtr());
    char digits[3];
    for (uint32_t i = 0; i < bytes.GetSize(); ++i) {
        std::snprintf(digits, sizeof digits, "%02X", data[i]);
        hex += digits;
    }
    return hex + "'";
}

// Made on first use, once the toolkit runs (the formatted sample needs a control).
const std::vector<Kind>& Kinds()
{
    using C = Configuration;
    using N = NormalGuiElement;
    const auto text = [](uint32_t index) { return "'texte " + std::to_string(index) + " ' || i"; };
    static const std::string formatted = FormattedSample();
    static const std::vector<Kind> kinds{
        {N::TextType, C::TextStorageType, 0, 0, C::TextFieldType, "valeur 0", text(0), &MakeText, &ShowText},
        {N::TextType, C::PhoneticTextStorageType, 0, 0, C::PhoneticTextFieldType, "Bruxelles", "", &MakeText,
         &ShowPhonetic},
        {N::MultiLineTextType, C::TextStorageType, 0, 1, C::MultilineTextFieldType, "ligne 1\nligne 2", text(1),
         &MakeMultiLine, &ShowText},
        {N::EMailType, C::TextStorageType, 0, 2, C::EMailFieldType, "nom@example.org", text(2), &MakeText, &ShowText},
        {N::PhoneNrType, C::TextStorageType, 0, 3, C::PhoneFieldType, "02 123 45 67", text(3), &MakeText, &ShowText},
        {N::FaxNrType, C::TextStorageType, 0, 4, C::FaxFieldType, "02 765 43 21", text(4), &MakeText, &ShowText},
        {N::IntegerType, C::TextStorageType, 0, 5, C::IntegerFieldType, "42", "i", &MakeText, &ShowText},
        {N::FloatType, C::TextStorageType, 0, 6, C::FloatFieldType, "3.5", "i || '.5'", &MakeText, &ShowText},
        {N::FormattedTextType, C::TextStorageType, 0, 7, C::FormattedTextFieldType, formatted, SqlText(formatted),
         &MakeFormatted, &ShowFormatted},
        {N::DateType, C::TextStorageType, 0, 8, C::DateFieldType, "2024-03-05",
         "printf('%04d-%02d-%02d', 2000 + i % 25, 1 + i % 12, 1 + i % 28)", &MakeDate, &ShowDate},
        {N::OptionalDateType, C::TextStorageType, 0, 9, C::OptionalDateFieldType, "2024-01-02",
         "CASE WHEN i % 5 = 0 THEN '0000-00-00' ELSE printf('2024-%02d-%02d', 1 + i % 12, 1 + i % 28) END",
         &MakeDate, &ShowOptionalDate},
        {N::HourType, C::TextStorageType, 1, 0, C::TimeFieldType, "09:05:07",
         "printf('%02d:%02d:%02d', i % 24, i % 60, i * 7 % 60)", &MakeHour, &ShowHour},
        {N::BooleanType, C::TextStorageType, 1, 1, C::BoolFieldType, "1", "i % 2", &MakeCheckBox, &ShowBoolean},
        {N::BitwiseBooleanType, C::TextStorageType, 1, 2, C::BitwiseBoolFieltType, "9", "i % 16", &MakeCheckBox,
         &ShowBit},
        {N::SpinCtrlType, C::TextStorageType, 1, 3, C::IntegerFieldType, "42", "i % 100", &MakeSpin, &ShowNumber},
        {N::TableType, C::TableStorageType, 0, 0, C::TableFieldType, "",
         "1, 2, " + std::to_string(kValuesPerList + 1) + " + i % " + std::to_string(kValuesPerList), &MakeTable,
         &ShowTable},
        {N::ImageType, C::BufferStorageType, 0, 0, C::ImageFieldType, "", SqlBlob(Picture()), &MakeImage,
         &ShowImage},
    };
    return kinds;
}

const Kind& KindOf(int32_t sizer, int32_t entry)
{
    return Kinds()[static_cast<size_t>(sizer * kEntriesPerSizer + entry) % Kinds().size()];
}

// The kinds of the moving window: those the large table has values for.
const std::vector<const Kind*>& MoveKinds()
{
    static const std::vector<const Kind*> kinds = [] {
        std::vector<const Kind*> moving;
        for (const Kind& kind : Kinds())
            if (!kind.sql.empty())
                moving.push_back(&kind);
        return moving;
    }();
    return kinds;
}

const Kind& MoveKindOf(int32_t sizer, int32_t entry)
{
    return *MoveKinds()[static_cast<size_t>(sizer * kEntriesPerSizer + entry) % MoveKinds().size()];
}

// The large table's bank rows: per bank and sub-table of the moving kinds, the insert of rows
// 1 .. n with each kind's value.
std::vector<std::string> LargeTableRows(int records)
{
    struct Rows {
        const char* table;
        DbStorageType bank;
        int32_t subTable;
        std::string columns, values;
    };
    using C = Configuration;
    std::vector<Rows> rows{{"ConfigurableWindowTableDataText", C::TextStorageType, 0, "", ""},
                           {"ConfigurableWindowTableDataText", C::TextStorageType, 1, "", ""},
                           {"ConfigurableWindowTableDataTable", C::TableStorageType, 0, "", ""},
                           {"ConfigurableWindowTableDataBuffer", C::BufferStorageType, 0, "", ""}};
    for (const Kind* kind : MoveKinds())
        for (Rows& row : rows) {
            if (row.bank != kind->bank || row.subTable != kind->subTable)
                continue;
            const std::string index = std::to_string(kind->index);
            if (kind->bank == C::TableStorageType)
                row.columns += ", TableEntries_" + index + "_BV, TableEntries_" + index + "_CID, TableEntries_" +
                               index + "_CEID";
            else if (kind->bank == C::BufferStorageType)
                row.columns += ", BufferEntries_" + index;
            else
                row.columns += ", TextEntries_" + index;
            row.values += ", " + kind->sql;
        }
    std::vector<std::string> statements;
    for (const Rows& row : rows)
        statements.push_back(FillStatement(
            row.table, 1, records,
            "TableDataID_BV, TableDataID_CID, TableDataID_CEID, TableId, SubTableId" + row.columns +
                linked_records::kSyncColumns,
            "1, 2, i, " + std::to_string(kLargeTable.Val()) + ", " + std::to_string(row.subTable) + row.values +
                linked_records::kSyncValues));
    return statements;
}

// The value list of the table field of `table`: rows first .. first + kValuesPerList - 1.
std::string ValueList(const TableId& table, int first)
{
    return FillStatement("ConfigurableWindowTableContent", first, first + kValuesPerList - 1,
                         std::string("TableId, SubTableId, SubTableIndex, Name, Value, DisplayOrder") +
                             linked_records::kSyncColumns,
                         std::to_string(table.Val()) + ", 0, 0, 'valeur ' || i, 'valeur ' || i, i" +
                             linked_records::kSyncValues);
}

// The cache, the table type, the record and the window definition, made once.
class Definition {
public:
    static Definition& Get()
    {
        static Definition definition;
        return definition;
    }

    DbId record;
    DbId entry;
    DbId selectorId;
    std::vector<DbId> sizers;
    const int records = Records();

private:
    Definition() : m_folders("field-entry-bench", true)
    {
        // The large table's records 1 .. n with a value of each moving kind, and both value
        // lists, written by SQL.
        std::vector<std::string> statements{
            IdentityStatement(),
            FillStatement("ConfigurableWindowTableData", 1, records,
                          std::string("TableId") + linked_records::kSyncColumns,
                          std::to_string(kLargeTable.Val()) + linked_records::kSyncValues),
            ValueList(kTable, 1), ValueList(kLargeTable, kValuesPerList + 1)};
        for (const std::string& rows : LargeTableRows(records))
            statements.push_back(rows);
        CreateCache(KYL_TULVO_SCHEMA_SCRIPT, (m_folders.DataDir() / "Tulvo.db3").string(), statements);
        std::vector<ConfiguredTableTypes::Field> fields;
        for (const Kind& kind : Kinds())
            fields.push_back({kind.bank, kind.subTable, kind.index, "champ", kind.fieldType});
        std::vector<ConfiguredTableTypes::Field> movingFields;
        for (const Kind* kind : MoveKinds())
            movingFields.push_back({kind->bank, kind->subTable, kind->index, "champ", kind->fieldType});
        ConfiguredTableTypes::Store(kTable.Val(), "Fiches", {{0, 2}, {0, 1}, {0, 1}, {0, 1}}, fields);
        ConfiguredTableTypes::Store(kLargeTable.Val(), "Archives", {{0, 2}, {}, {0, 1}, {0, 1}}, movingFields);
        const auto describe = [](ConfigurableWindowGUIEntryAccess& row, const Kind& kind, const TableId& table) {
            row.SetNormalEntryType(kind.type);
            row.SetFieldTableId(table);
            row.SetFieldSubTableId(kind.Sub());
            row.SetFieldSubTableIndex(kind.Index());
            row.SetFieldType(kind.fieldType);
        };
        moveSelectorId = elementbench::StoreBoxedView(
                             kMoveWindow, kLargeTable, kMoveSizers, kEntriesPerSizer,
                             [&describe](ConfigurableWindowGUIEntryAccess& row, int32_t s, int32_t e) {
                                 describe(row, MoveKindOf(s, e), kLargeTable);
                             })
                             .selectorId;
        {
            ConfigurableWindowDataAccess data(kTable, DbId(DbId::NEW_ID), false);
            for (const Kind& kind : Kinds()) {
                const MyString text("%s", kind.sample.c_str());
                if (kind.bank == Configuration::PhoneticTextStorageType)
                    data.SetPhoneticTextEntries(text, kind.Sub(), kind.Index());
                else if (kind.bank == Configuration::TextStorageType)
                    data.SetTextEntries(text, kind.Sub(), kind.Index());
                else if (kind.bank == Configuration::TableStorageType)
                    data.SetTableEntries(LoadTableChoices(kTable, kind.Sub(), kind.Index()).GetElement(1).Id,
                                         kind.Sub(), kind.Index());
                else
                    data.SetBufferEntries(Picture(), kind.Sub(), kind.Index());
            }
            data.Save(true, false);
            record = data.GetConfigurableWindowData();
        }
        const elementbench::BoxedView view = elementbench::StoreBoxedView(
            kWindow, kTable, kSizers, kEntriesPerSizer,
            [&describe](ConfigurableWindowGUIEntryAccess& row, int32_t s, int32_t e) {
                describe(row, KindOf(s, e), kTable);
            });
        entry = view.entry;
        selectorId = view.selectorId;
        sizers = view.sizers;
    }

    DbId moveSelectorId;
    BenchFolders m_folders;
};

wxFrame* NewFrame()
{
    return new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, wxSize(800, 600));
}

// The field entries in `root`'s tree.
size_t EntriesIn(wxWindow* root)
{
    size_t count = 0;
    for (wxWindow* child : root->GetChildren())
        count += (dynamic_cast<FieldEntry*>(child) != nullptr ? 1 : 0) + EntriesIn(child);
    return count;
}

ConfigurableWindow::ConfigurableWindow* Open(wxFrame* frame)
{
    using Window = ConfigurableWindow::ConfigurableWindow;
    return Window::GetInstance(nullptr, false, frame, kWindow, nullptr, DbId(DbId::NEW_ID), false, DbId(DbId::NEW_ID),
                               Definition::Get().record, MyArray<TableRelation::LinkedTableInfo_t>(),
                               Window::AddCallback_t(), Window::AddCallback_t(), nullptr, RelationPath(),
                               MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
}

void EntryWindow(benchmark::State& state)
{
    Definition::Get();
    delete NewFrame();
    {
        wxFrame* frame = NewFrame();
        Open(frame);
        const size_t built = EntriesIn(frame);
        delete frame;
        if (built != static_cast<size_t>(kSizers * kEntriesPerSizer)) {
            state.SkipWithError("not every entry was built");
            return;
        }
    }
    for (auto _ : state) {
        wxFrame* frame = NewFrame();
        benchmark::DoNotOptimize(Open(frame));
        state.PauseTiming();
        delete frame;
        state.ResumeTiming();
    }
}
BENCHMARK(EntryWindow)->Unit(benchmark::kMillisecond);

// The reads the window makes of its definition: type, selector, view, then its tree's.
void ReadDefinition()
{
    const Definition& definition = Definition::Get();
    elementbench::ReadTypeSelectorAndView(kWindow, definition.selectorId, definition.entry);
    elementbench::ReadDefinitionRows(definition.entry, definition.sizers);
}

void DirectEntryControls(benchmark::State& state)
{
    Definition::Get();
    for (auto _ : state) {
        ReadDefinition();
        auto data = std::make_unique<ConfigurableWindowDataAccess>(kTable, Definition::Get().record, false);
        wxFrame* frame = NewFrame();
        elementbench::BuildBoxedControls(frame, kSizers, kEntriesPerSizer, [&data](wxWindow* panel, int32_t s, int32_t e) {
            const Kind& kind = KindOf(s, e);
            wxWindow* control = kind.make(panel, kind, kTable);
            kind.show(control, *data, kind);
            return control;
        });
        state.PauseTiming();
        delete frame;
        data.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(DirectEntryControls)->Unit(benchmark::kMillisecond);

// Record after record, spread over the whole table.
DbId NextRecord(int& step)
{
    const int n = Definition::Get().records;
    step = (step + 7919) % n;
    return DbId(step + 1, 0);
}

void MoveWindow(benchmark::State& state)
{
    Definition::Get();
    using Window = ConfigurableWindow::ConfigurableWindow;
    wxFrame* frame = NewFrame();
    Window* window = Window::GetInstance(nullptr, false, frame, kMoveWindow, nullptr, DbId(DbId::NEW_ID), false,
                                         DbId(DbId::NEW_ID), DbId(1, 0), MyArray<TableRelation::LinkedTableInfo_t>(),
                                         Window::AddCallback_t(), Window::AddCallback_t(), nullptr, RelationPath(),
                                         MyArray<ConfigurableWindowDataHandler::DefaultValueEntry_t>(), false);
    if (EntriesIn(frame) != static_cast<size_t>(kMoveSizers * kEntriesPerSizer)) {
        delete frame;
        state.SkipWithError("not every entry was built");
        return;
    }
    int step = 0;
    for (auto _ : state)
        window->ChangeEntry(NextRecord(step), MyArray<TableRelation::LinkedTableInfo_t>());
    delete frame;
}
BENCHMARK(MoveWindow)->Unit(benchmark::kMicrosecond);

void MoveDirectControls(benchmark::State& state)
{
    Definition::Get();
    wxFrame* frame = NewFrame();
    ConfigurableWindowDataAccess data(kLargeTable, DbId(1, 0), false);
    std::vector<std::pair<wxWindow*, const Kind*>> shown;
    elementbench::BuildBoxedControls(frame, kMoveSizers, kEntriesPerSizer, [&shown](wxWindow* panel, int32_t s, int32_t e) {
        const Kind& kind = MoveKindOf(s, e);
        shown.emplace_back(kind.make(panel, kind, kLargeTable), &kind);
        return shown.back().first;
    });
    int step = 0;
    for (auto _ : state) {
        data.ChangeConfigurableWindowData(NextRecord(step));
        for (const auto& [control, kind] : shown)
            kind->show(control, data, *kind);
    }
    delete frame;
}
BENCHMARK(MoveDirectControls)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return RunGuiBenchmarks(argc, argv);
}
