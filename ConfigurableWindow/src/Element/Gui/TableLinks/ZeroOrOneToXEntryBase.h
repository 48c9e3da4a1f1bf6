#pragma once

#include "ConfigurableWindow/src/Database/Tables/CacheConfigurableWindowTableLinkEntryAccess.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinkElement.h"
#include "Utilities/DbId.h"

namespace ConfigurableWindow {

class SearchCriterions;
class SelectedEntryWindow;
class SizerElement;

// What the relation entries share in which the window's record has at most one partner: the
// own table (the window record's), the target table (the partner's), the relation and the
// current target, the partner shown (DbId::NEW_ID until one is found, DbId::INVALID_ID for
// none). With a fixed target the entry is bound to one partner: no buttons, no parameters, no
// place in the layout, and record changes are not followed.
//
// A virtual base: the most-derived entry constructs it, the forms built on it do not. GUI
// thread only.
class ZeroOrOneToXEntryBase : public TableLinkElement {
public:
    ZeroOrOneToXEntryBase(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                          const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                          TableId ownTable, TableId targetTable, TableLinkEntryType type, bool optionalLink,
                          bool fixedTarget, const DbId& fixedTargetId);
    ZeroOrOneToXEntryBase(const ZeroOrOneToXEntryBase& other) = default;

    // Makes `target` the current target (the fixed target instead of a marker when the entry
    // has one), shows it and returns it. DbId::InvalidData for an id of neither form, and
    // what stopped the display's read, with nothing changed.
    DbId ChangeTargetWindow(const DbId& target);
    // The user's pick of `target`: shown (ChangeTargetWindow), then OnTargetWindowChanged. A
    // failed read of the display is reported in the save's box with the retry; given up, the
    // previous target stays and nothing is written. Nothing raises.
    void Pick(const DbId& target);
    DbId GetCurrentTargetWindow() const { return currentTarget; }
    TableId GetOwnTable() const { return ownTable; }
    TableId GetTargetTable() const { return targetTable; }
    bool IsOptionalLink() const { return optionalLink; }
    bool HasFixedTarget() const { return fixedTarget; }

    // A real record: neither DbId::NEW_ID nor DbId::INVALID_ID.
    static bool IsStored(const DbId& id);

    // Files the button window only: tabbing never stops on the partner's display.
    void ConfigureTabOrder(TabOrderTable_t& table) override;
    void Cleanup() override {}
    void OnGetSearchCriterions(SearchCriterions&, const RelationPath&) override {}
    using TableLinkElement::ChangeEntry;
    // Nothing with a fixed target; else the record's refresh for the own table on the handled
    // path, then OnChangeTargetTable for the target table on it.
    void ChangeEntry(const RelationPath& path, TableId table) override;
    void OnElementChanged(const RelationPath&, TableId, DbStorageType, SubTableId, SubTableIndex) override {}

    // --- after GuiElement's operations ---------------------------------------------------------
    // A record of the target table changed on the entry's path.
    virtual void OnChangeTargetTable() {}
    // The user picked `target`, now the current target.
    virtual void OnTargetWindowChanged(const DbId& target) = 0;
    // Show `target` as the current target.
    virtual void OnChangeTargetWindowDisplay(const DbId& target) = 0;

protected:
    // The relation's to-name.
    MyString GetDefaultName() override;
    // The identity of the window's record of the own table on the handled path (the window
    // must handle that pair); DbId::NEW_ID in a window without records (a designer's).
    DbId CurrentRecord();
    // The window has a data handler, so records to show.
    bool HasRecords();

    SelectedEntryWindow* ownerWindow;
    TableId ownTable;
    TableId targetTable;
    RelationId relation;
    DbId currentTarget;
    bool optionalLink;
    bool fixedTarget;
    DbId fixedTargetId;
};

}  // namespace ConfigurableWindow
