#pragma once

#include <cstdint>

#include <wx/choice.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Element/ConfigurableStringConfiguration.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntryBase.h"
#include "Utilities/Buffer.h"
#include "Utilities/MyArray.h"

class wxCommandEvent;

namespace ConfigurableWindow {

// The choice form of the one-partner entries: a drop-down list of every record of the target
// table, each shown by the configured display string and sorted by it ("N/A", the invalid
// identity, first for an optional link). The target table's records are searched again when
// one is stored, removed or its removal withdrawn; a field changed on a listed record (a key
// typed into it) gives its item the text its live record access shows, reading nothing, unless
// the display string reads beyond the record's own fields or no live access holds it.
// Neither a rebuild nor a partner missing from the list ever writes on a stored record: the
// list then selects nothing; a record not stored yet takes the first item. Picks do nothing in
// design mode. The derived entry decides what a pick means. GUI thread only.
class ZeroOrOneToXEntryChoiceBase : public wxChoice, public virtual ZeroOrOneToXEntryBase {
public:
    using StringEntries_t = MyArray<ConfigurableStringConfiguration::Entry_t>;

    static constexpr uint32_t CONFIGURATION_VERSION = 0x635EFE;

    // Unregisters the target table's notification.
    ~ZeroOrOneToXEntryChoiceBase() override;

    // The display configuration of the form's section (at the read position); empty for an
    // empty, foreign, cut or damaged section.
    static StringEntries_t LoadConfigurationInternal(const Buffer& buffer);

    // The identity of each item, in the control's order.
    const MyArray<DbId>& GetListIdentities() const { return listIdentities; }
    const StringEntries_t& GetDisplayConfiguration() const { return displayConfiguration; }

    void OnChoice(wxCommandEvent& event);
    // A record of the target table changed (`data`: its change record; null rebuilds).
    void OnDatabaseChangeCallback(void* data, void* userData);
    void OnUpdateDisplayedField(const MyString&) {}

    // --- element tree ----------------------------------------------------------------------------
    wxWindow* GetWindowPtrForChildren() override { return nullptr; }
    wxWindow* GetWindowPtrForParent() override;
    void OnChangeTargetWindowDisplay(const DbId& target) override;

protected:
    // The base's arguments; the most-derived class builds the base. Hidden with a fixed target.
    ZeroOrOneToXEntryChoiceBase(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                                const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                TableId ownTable, TableId targetTable, TableLinkEntryType type, bool optionalLink,
                                bool fixedTarget, const DbId& fixedTargetId);

    void OnAppendParameters(MyArray<ViewConfigurator::ParameterEntry_t>& parameters) override;
    // Takes the display configuration at index 0; the list is rebuilt at the next load.
    void OnSetParameter(uint32_t& index, const ViewConfigurator::ParameterValue_t& value) override;
    void OnLoadConfiguration(const Buffer& buffer) override;
    void OnSaveConfiguration(Buffer& buffer) override;

private:
    static void ChangeTrampoline(void* data, void* self);
    void Reconfigure();
    // The items of `records` (their labels, sorted), then the selection of the current target.
    void ShowRecords();
    // Fields of a record changed (`change`, kind 1): its item shows its live text. False when
    // that cannot be told without reading (the caller searches again).
    bool ShowLiveLabel(const ConfigurableWindowDataAccess::CallbackData_t& change);
    // The current target is not among the items: on a stored record the list selects nothing;
    // on a new one the first item becomes the target.
    void FallBack();
    bool OwnRecordIsStored();

    uint32_t databaseCallback;
    bool callbackRegistered;
    TableId callbackTable;
    MyArray<DbId> listIdentities;
    // The records found, in the search's order, and their labels.
    MyArray<DbId> records;
    MyArray<MyString> labels;
    StringEntries_t displayConfiguration;
};

}  // namespace ConfigurableWindow
