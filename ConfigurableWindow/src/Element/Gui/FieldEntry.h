#pragma once

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <utility>

#include "ConfigurableWindow/src/Database/SearchCriterions.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Gui/NormalGuiElement.h"
#include "ConfigurableWindow/src/Window/HtmlGenerator.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyException.h"

class ConfigurableWindowDataAccess;
class wxWindow;

namespace ConfigurableWindow {

class ParameterWalk;

// The frame every field entry kind stands on: a toolkit control that is also the element of
// one field of the window's record. What the kinds share lives here once; what differs (the
// control, the bank access, the own section, the rows, the criteria, the texts) is the kind's.
//
// How a kind plugs in (TextEntry is the model):
//   class XEntry : public wxSomeControl, public FieldEntry
//   - Instanciator (static, the registry's GuiInstanciator_t): returns
//       FieldEntry::Instanciate<XEntry>(window, configurator, parent, row, bank, {accepted types}, extra...)
//     which gives null, building nothing, when the window refuses the row's field (wrong
//     type, unused, outside the bank's labels, table not handled, no data handler). The
//     kind's row of BuiltInElementKinds names this instanciator and the HTML generator.
//   - Constructor: the control first, on parent->GetWindowPtrForChildren(); then
//     FieldEntry(window, configurator, parent, row, extendable, control); then, in the body,
//     LoadConfiguration(row.DisplayData) (which ends in OnLoadConfiguration), the extra control,
//     the Bind of the control's change event, and ChangeEntry() once.
//   - ChangeEntry(): nothing while IsWritingOwnValue(); otherwise, with ShowsRecord() true, read
//     the field from HandledRecord() and show it without raising the control's change event
//     (ChangeValue, SetValue of check boxes, spin controls and pickers). Showing never writes:
//     a default for a new record goes through ApplyDefaultToNewRecord only.
//   - The control's change handler: WriteOwnValue([&](ConfigurableWindowDataAccess& record) {...}).
//   - OnGetSearchCriterions: AddCriterion(criterions, prefix, criterion) for each criterion;
//     none when the user set nothing.
//   - OnLoadConfiguration: ReadOwnSection (defaults for an empty, foreign or cut section).
//   - OnAppendParameters / OnSetParameter: the rows in one order, OnSetParameter walking them
//     with ParameterWalk.
//   - static HtmlGenerator (GuiHtmlGenerator_t): a FieldEntryDescription, then the kind's JSON
//     and HTML.
//   - Destructor: per-user state first (only in a running window: no view configurator), in
//     UserSection("XEntry"); then Unbind what the constructor bound.
// Read-only is GuiElement::CheckReadOnly on GetWindowPtrForParent (the control) and the extra
// control (GetButtonPtr); a kind whose control has no plain Enable semantics overrides it.
// GUI thread only.
class FieldEntry : public NormalGuiElement {
public:
    // `control` is the kind's control (this very object seen through its other base); it must
    // outlive the element part, which the shared destruction guarantees.
    FieldEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, const Row_t& row,
               bool extendable, wxWindow* control);

    // Whether the window accepts the row's field in `bank` for one of `accepted` (compared
    // without the save-history flag). False without a configurable window; never raises.
    static bool IsValidRow(SelectedEntryWindow* window, const Row_t& row, DbStorageType bank,
                           std::initializer_list<FieldType> accepted);

    // The instanciator of a kind: a new Entry(window, configurator, parent, row, extra...) or
    // null when IsValidRow refuses the row.
    template <class Entry, class... Extra>
    static NormalGuiElement* Instanciate(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                         SizerElement* parent, const Row_t& row, DbStorageType bank,
                                         std::initializer_list<FieldType> accepted, Extra&&... extra)
    {
        if (!IsValidRow(window, row, bank, accepted))
            return nullptr;
        return new Entry(window, configurator, parent, row, std::forward<Extra>(extra)...);
    }

    // The field type without the save-history flag.
    static int32_t PlainType(const FieldType& type) { return type.ParsedVal(); }

    // Entries have no children.
    wxWindow* GetWindowPtrForChildren() override { return nullptr; }
    wxWindow* GetWindowPtrForParent() override { return control; }

protected:
    // While set, the change notification the entry's own write causes is ignored.
    bool IsWritingOwnValue() const { return writingOwnValue; }

    // Whether the handled record is available in the window (a search window's always is):
    // when it is not, the entry shows its empty state.
    bool ShowsRecord();
    // The record the entry shows, reached through the window by the handled path and table.
    // The window's "No data handler !" passes through.
    ConfigurableWindowDataAccess& HandledRecord();
    // Whether the window's main record is new (not stored yet).
    bool MainRecordIsNew();

    // Runs `write` on the handled record with the in-element-edition and writing-own-value
    // flags set, both cleared again however `write` ends. Nothing while the record is not
    // available (ShowsRecord false: an always-writable entry may still take input then).
    // Nothing raises out of it: the control keeps what was typed, and a failure is reported
    // once, after the control's handler has returned, by the event loop's error handler (as a
    // save's failure is); the failures that follow it are not, until a write passes again.
    template <class Write>
    void WriteOwnValue(Write&& write)
    {
        if (!ShowsRecord())
            return;
        try {
            const OwnWrite scope(*this);
            write(HandledRecord());
            failureQueued = false;
        } catch (...) {
            QueueFailure(std::current_exception());
        }
    }

    // A default for a new record: only while the main record is new and `isEmpty(record)`
    // says the field holds nothing yet, `write(record)` puts the default in (as an own
    // write). The record's modification flags are reset afterwards only when it was
    // unmodified before, so the default alone does not count as a change and the user's other
    // edits keep theirs. A stored record or an entered value is never overwritten. True when
    // it wrote.
    template <class IsEmpty, class Write>
    bool ApplyDefaultToNewRecord(IsEmpty&& isEmpty, Write&& write)
    {
        if (!MainRecordIsNew() || !ShowsRecord())
            return false;
        ConfigurableWindowDataAccess& record = HandledRecord();
        if (!isEmpty(record))
            return false;
        const bool wasModified = RecordIsModified(record);
        WriteOwnValue(std::forward<Write>(write));
        if (!wasModified)
            ResetRecordModifications(record);
        return true;
    }

    // Reads a default search value (a Bool, a MyString) into `read`: false, `read` unchanged,
    // for an unreadable one, which then changes nothing rather than failing the search.
    template <class T>
    static bool ReadSearchValue(const Buffer& value, T& read)
    {
        T candidate = read;
        try {
            candidate.Deserialise(value);
        } catch (const Buffer::InvalidIndex&) {
            return false;
        } catch (const DeserialiseError&) {
            return false;
        }
        read = candidate;
        return true;
    }

    // The text of the configurable string `entries` for the window's record (a field entry's
    // default value).
    MyString ComputeDefaultText(const MyArray<ConfigurableStringConfiguration::Entry_t>& entries);

    // The rows of a configurable-string default value: the flag "A une valeur par defaut",
    // then, while it is set, the string "Valeur par defaut" on the window's main table.
    void AppendDefaultValueRows(MyArray<ViewConfigurator::ParameterEntry_t>& rows, bool hasDefaultValue,
                                const MyArray<ConfigurableStringConfiguration::Entry_t>& defaultValue);
    // Walks the same rows for OnSetParameter (the string counted at once when the flag row
    // switches it on).
    static void TakeDefaultValueRows(ParameterWalk& walk, const ViewConfigurator::ParameterValue_t& value,
                                     bool& hasDefaultValue,
                                     MyArray<ConfigurableStringConfiguration::Entry_t>& defaultValue);

    // Adds `criterion` on the entry's field: the path `prefix` followed by the handled path,
    // the handled table, the entry's bank, sub-table and index.
    void AddCriterion(SearchCriterions& criterions, const RelationPath& prefix,
                      const SearchCriterions::Criterion& criterion) const;

    // "<className>_<local id of the definition row>": the entry's per-user section of the
    // configuration file.
    MyString UserSection(const char* className) const;

    wxWindow* control;

private:
    class OwnWrite {
    public:
        explicit OwnWrite(FieldEntry& entry) : entry(entry)
        {
            entry.EnterElementEdition();
            entry.writingOwnValue = true;
        }
        ~OwnWrite()
        {
            entry.writingOwnValue = false;
            entry.LeaveElementEdition();
        }
        OwnWrite(const OwnWrite&) = delete;
        OwnWrite& operator=(const OwnWrite&) = delete;

    private:
        FieldEntry& entry;
    };

    static bool RecordIsModified(const ConfigurableWindowDataAccess& record);
    static void ResetRecordModifications(ConfigurableWindowDataAccess& record);
    // Hands `failure` to the event loop from a call queued on the control (none while one is
    // queued or was shown since the last write that passed).
    void QueueFailure(std::exception_ptr failure);

    bool writingOwnValue = false;
    bool failureQueued = false;
};

// A kind's own section of the element configuration, read at the buffer's read position:
// the u32 version word, then `read(buffer, version)` when the word is one of `versions`. An
// empty or short section, another word, or Buffer::InvalidIndex / DeserialiseError out of
// `read` give `defaults`, with the read position put back where the section began. Nothing
// is reported; other exceptions pass through.
template <class T, class Read>
T ReadOwnSection(const Buffer& buffer, std::initializer_list<uint32_t> versions, const T& defaults, Read&& read)
{
    const uint32_t start = buffer.GetSeekPosition();
    try {
        if (buffer.GetRemainingReadSize() >= 4) {
            uint32_t version = 0;
            buffer >> version;
            for (uint32_t accepted : versions)
                if (version == accepted)
                    return read(buffer, version);
        }
    } catch (const Buffer::InvalidIndex&) {
    } catch (const DeserialiseError&) {
    }
    buffer.SetSeekPosition(start);
    return defaults;
}

// The row walk of OnSetParameter: call Take() once per own row, in the order
// OnAppendParameters appends them (conditional rows only when present). It is true for the
// changed row, and counts every row off `index`, so that the caller can pass the rest on.
class ParameterWalk {
public:
    explicit ParameterWalk(uint32_t& index) : index(index) {}
    bool Take()
    {
        const bool changed = index == 0;
        --index;  // wraps below 0 on purpose: no later row matches
        return changed;
    }

private:
    uint32_t& index;
};

// What every field entry's HTML generator starts with, working from the definition row
// alone: the common section parsed into the generated data (the read position then at the
// kind's own section), the field address read from the GUI entry row, and the input numbers.
// The GUI entry row's facade errors pass through.
class FieldEntryDescription {
public:
    FieldEntryDescription(const HtmlGeneratorGuiElementData_t& data, HtmlGeneratorGeneratedData_t& generated);

    // The own section starts at its read position.
    const Buffer& Section() const { return data.configuration; }
    const Configuration::FieldEntry_t& Field() const { return field; }
    // ExportField of the field under the description's path.
    MyString ExportedField() const { return generated.globalData.ExportField(field); }
    // The element's common record as JSON.
    MyString ElementJson() const { return HtmlGeneratorGeneratedData_t::ConvertToJson(generated.elementConfiguration); }
    // The window text of the inputs (window='%s').
    const MyString& WindowText() const { return generated.globalData.currentWindowHtmlId; }

    // The next input number of the description (then counted).
    uint32_t TakeInputNumber() { return generated.globalData.nextHtmlId++; }
    // Takes the next input number and sets the label "<label for='input_<n>'><name></label>"
    // (the name HTML-escaped) and the has-label flag. Returns n.
    uint32_t TakeLabelledInput();

private:
    const HtmlGeneratorGuiElementData_t& data;
    HtmlGeneratorGeneratedData_t& generated;
    Configuration::FieldEntry_t field;
};

}  // namespace ConfigurableWindow
