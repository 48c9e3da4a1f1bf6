#pragma once

#include "ConfigurableWindow/src/Element/Gui/TableLinks/XToManyEntry.h"
#include "Utilities/ConfigurationIds.h"

class wxWindow;

namespace ConfigurableWindow {

// The to-many entry seen from the relation's other end: the window's record stands on the
// relation's Table2 side and the list shows the Table1 records linked to it. Everything but
// its default name, its kind choice, its descriptions and its "Supprimer" is the to-many
// entry's. GUI thread only.
class ManyToXEntry : public XToManyEntry {
public:
    ~ManyToXEntry() override;

    // The plain and the tabbed entry of `row`'s relation, or null when the relation has no type
    // row.
    static TableLinkElement* InstanciateNormal(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                               SizerElement* parent,
                                               const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                               TableLinkEntryType type);
    static TableLinkElement* InstanciateTabbed(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                               SizerElement* parent,
                                               const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                               TableLinkEntryType type);
    // Asks the designer which form a new entry takes (modal, on `parent`): true with `type` set
    // on OK, false with `type` unchanged on Cancel. GUI thread only.
    static bool SelectType(wxWindow* parent, TableLinkEntryType& type);
    // The entry's JSON description in an exported form; none for a relation without a type row.
    static void HtmlGeneratorNormal(const HtmlGeneratorTableLinkElementData_t& data,
                                    HtmlGeneratorGeneratedData_t& generated);
    // The columns alone; reads neither the row's relation nor its type.
    static void HtmlGeneratorTabbed(const HtmlGeneratorTableLinkElementData_t& data,
                                    HtmlGeneratorGeneratedData_t& generated);

    // The relation's to-name.
    MyString GetDefaultName() override;
    // Removes the link row only: the relation's deletion rule would delete its Table2 end,
    // which here is the window's own record.
    void SuppressItem(const DbId& entry, const DbId& link) override;

protected:
    // `ownTable` is the relation's Table2 (the window's record's table), `listedTable` its
    // Table1.
    ManyToXEntry(SelectedEntryWindow* window, ViewConfigurator* configurator, SizerElement* parent, bool flag,
                 const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row, bool showAdd,
                 RelationId relation, TableId ownTable, TableId listedTable, bool tabbed, TableLinkEntryType type);

private:
    static TableLinkElement* Instanciate(SelectedEntryWindow* window, ViewConfigurator* configurator,
                                         SizerElement* parent,
                                         const CacheConfigurableWindowTableLinkEntryAccess::GetBySizerResult_t& row,
                                         TableLinkEntryType type, bool tabbed);
};

}  // namespace ConfigurableWindow
