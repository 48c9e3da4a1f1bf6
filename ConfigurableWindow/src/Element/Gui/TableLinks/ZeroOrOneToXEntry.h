#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Element/Gui/TableLinks/ZeroOrOneToXEntryTxtBase.h"
#include "Utilities/ConfigurationIds.h"

class wxWindow;

namespace ConfigurableWindow {

struct HtmlGeneratorTableLinkElementData_t;
class HtmlGeneratorGeneratedData_t;

// The relation entry of a record with at most one partner through a relation it does not
// depend on: X-to-zero-or-one (the record on the relation's table-1 side, kind -10) or
// zero-or-one-to-X (table-2 side, kind -7), in the text form. Unlike the one-to-X entry it
// reads and writes the relation rows itself: a pick is written at once (the record created
// first when it must be; a failure reported in the save's box, the pick then pending for the
// window's save), and every change of a row of its relation, made anywhere, moves the
// display. The window's own save never waits for it. GUI thread only.
class ZeroOrOneToXEntry : public ZeroOrOneToXEntryTxtBase {
public:
    // `create`: load the row's configuration, follow the relation rows and show the partner.
    ZeroOrOneToXEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent,
                      const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                      TableLinkEntryType type, TableId ownTable, TableId targetTable, bool create,
                      bool ownSideIsTable1, bool keepEditButton);
    // Stops following the relation rows.
    ~ZeroOrOneToXEntry() override;

    // Null when the row's relation has no type row.
    static TableLinkElement* InstanciateXToZeroOrOne(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                     SizerElement* parent,
                                                     const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                                     TableLinkEntryType type);
    static TableLinkElement* InstanciateZeroOrOneToX(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                                     SizerElement* parent,
                                                     const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                                     TableLinkEntryType type);
    // Each side has one form: `type` becomes ZeroOrOneToXType, respectively XToZeroOrOneType,
    // and the answer is true. Nothing is asked; `parent` is not used.
    static bool SelectZeroOrOneToXType(wxWindow* parent, TableLinkEntryType& type);
    static bool SelectXToZeroOrOneType(wxWindow* parent, TableLinkEntryType& type);
    // Both describe the entry as not supported by the exported form.
    static void HtmlGeneratorXToZeroOrOne(const HtmlGeneratorTableLinkElementData_t& data,
                                          HtmlGeneratorGeneratedData_t& generated);
    static void HtmlGeneratorZeroOrOneToX(const HtmlGeneratorTableLinkElementData_t& data,
                                          HtmlGeneratorGeneratedData_t& generated);

    void Create(const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row);

    // The link row shown (DbId::NEW_ID or DbId::INVALID_ID for none).
    DbId GetLinkRow() const { return linkRow; }
    bool IsPartnerModified() const { return modified; }
    bool OwnSideIsTable1() const { return ownSideIsTable1; }

    // Writes the pick: the previous link row goes (that row alone), a new one links the pick.
    void SaveOneToManyFromSelector() override;
    void KeepOneToManyFromSelector() override;
    void RestoreOneToManyFromSelector() override;
    // A pick the record's stored links hold is shown as that stored link.
    void TakeStoredOneToManyFromSelector() override;
    // A pick not written yet (its write failed): the window's save writes it.
    bool OneToManyFromSelectorIsModified() override { return modified; }
    // Finds the record's link and shows its partner.
    void ChangeEntry() override;
    void OnTargetWindowChanged(const DbId& target) override;

    // A change of a relation-data row (`data` a ConfigurableWindowRelationDataAccess
    // change record).
    void OnAssociationCallback(void* data, void* userData);

private:
    static void AssociationTrampoline(void* data, void* self);
    static TableLinkElement* Instanciate(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                         SizerElement* parent,
                                         const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                         TableLinkEntryType type, bool ownSideIsTable1);
    // The window's record of the own table, DbId::NEW_ID when it has none there.
    DbId RecordOrNew(bool checkAvailable);
    void ShowLink(const DbId& row, const DbId& partner);

    DbId linkRow;
    uint32_t associationCallback;
    bool registered;
    bool modified;
    DbId chosenPartner;
    bool ownSideIsTable1;
    // What KeepOneToManyFromSelector noted.
    struct Kept_t {
        DbId linkRow;
        DbId shown;
        DbId chosenPartner;
        bool modified = false;
    } kept;
};

}  // namespace ConfigurableWindow
