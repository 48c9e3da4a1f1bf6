#pragma once

#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntryBase.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntryChoiceBase.h"
#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntryTxtBase.h"
#include "Utilities/ConfigurationIds.h"

class wxWindow;

namespace ConfigurableWindow {

struct HtmlGeneratorTableLinkElementData_t;
class HtmlGeneratorGeneratedData_t;

// The relation entry of the one record (table 1) that the window's record (table 2) depends
// on, as a selection button (text form, kind -4) or a choice list (kind -8). The partner is the
// window's own: its data handler loads it with the record along the extended path (the handled
// path and one step back through the relation), the window refuses to save without it, and
// the window's save writes the relation row. A pick on a stored record is written at once; on
// a record not stored yet it is parked in the data handler until the save. GUI thread only.
class OneToXEntry : public virtual ZeroOrOneToXEntryBase {
public:
    class OneToXEntryText;
    class OneToXEntryChoice;

    // Null when the row's relation has no type row; the choice form for OneToXChoiceType, else
    // the text form.
    static TableLinkElement* Instanciate(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                         SizerElement* parent,
                                         const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                         TableLinkEntryType type);
    // Asks the designer which form a new entry takes (modal, on `parent`): true with `type` set
    // on OK, false with `type` unchanged on Cancel. GUI thread only.
    static bool SelectType(wxWindow* parent, TableLinkEntryType& type);
    // The exported form has no such entry: both write nothing.
    static void HtmlGeneratorTxt(const HtmlGeneratorTableLinkElementData_t& data,
                                 HtmlGeneratorGeneratedData_t& generated);
    static void HtmlGeneratorChoice(const HtmlGeneratorTableLinkElementData_t& data,
                                    HtmlGeneratorGeneratedData_t& generated);

    // The handled path followed by one backward step through the relation.
    RelationPath GetExtendedPath() const;
    DbId GetStoredPartner() const { return storedPartner; }
    bool IsPartnerModified() const { return modified; }

    bool OneToManyFromSelectorIsHandled(RelationId relation) override;
    bool OneToManyFromSelectorIsModified() override;
    // Answers for the entry's relation and takes the partner the data handler loaded.
    void ResetOneToManyFromSelector(MyArray<RelationId>& relations,
                                    const TableRelation::LinkedTablesInfo_t& info) override;
    // False without a partner, telling the user unless `quiet`.
    bool CanSaveOneToManyFromSelector(bool quiet) override;
    // Writes the partner into the record's first relation row (removing the others), or a new
    // row; nothing when nothing changed.
    void SaveOneToManyFromSelector() override;
    void KeepOneToManyFromSelector() override;
    void RestoreOneToManyFromSelector() override;
    // The record's first relation row is the stored partner; the shown one equal to it is no
    // change any more.
    void TakeStoredOneToManyFromSelector() override;
    void ChangeEntry() override;
    void OnChangeTargetTable() override;
    void OnTargetWindowChanged(const DbId& target) override;

protected:
    // The most-derived class builds the base.
    OneToXEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row, TableLinkEntryType type,
                TableId ownTable, TableId targetTable, bool fixedTarget, const DbId& fixedTargetId);

private:
    // The extended path as the data handler names it (from the root window's main table).
    RelationPath HandlerExtendedPath() const;
    // SaveOneToManyFromSelector would write a relation row.
    bool WritesPartner() const;

    DbId storedPartner;
    bool modified;
    // What KeepOneToManyFromSelector noted.
    DbId keptStoredPartner;
    DbId keptTarget;
    bool keptModified = false;
};

class OneToXEntry::OneToXEntryText : public ZeroOrOneToXEntryTxtBase, public OneToXEntry {
public:
    OneToXEntryText(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                    const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                    TableLinkEntryType type, TableId ownTable, TableId targetTable, bool fixedTarget,
                    const DbId& fixedTargetId);
};

class OneToXEntry::OneToXEntryChoice : public ZeroOrOneToXEntryChoiceBase, public OneToXEntry {
public:
    OneToXEntryChoice(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                      const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                      TableLinkEntryType type, TableId ownTable, TableId targetTable, bool fixedTarget,
                      const DbId& fixedTargetId);
};

}  // namespace ConfigurableWindow
