// Adding tables and relations: the designer's operations. The registry itself changes only
// when the facades announce the new rows, which they do before Save returns.

#include "ConfigurableWindow/src/Configuration/TableRelation.h"
#include "ConfigurableWindow/src/Configuration/TableRelationBuilder.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowRelationTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableTypeAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowWindowTypeAccess.h"
#include "Utilities/Translation.h"

namespace ConfigurableWindow {

namespace {

// Null until SetParentChooser runs. While it is null, AssignExistingRecords refuses a one-to-many
// or one-to-zero-or-one relation whose to table already holds records.
TableRelation::ParentChooser_t parentChooser = nullptr;

// The search windows whose main table is `table`, in their display order.
MyArray<TableRelation::SearchWindow_t> SearchWindowsOf(const TableId& table)
{
    const auto rows = ConfigurableWindowWindowTypeAccess::GetBySearchAndMainTableId(Bool(true), table);
    MyArray<TableRelation::SearchWindow_t> windows(rows.GetSize());
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        windows.AddElement(TableRelation::SearchWindow_t{rows.GetElement(i).Name, rows.GetElement(i).WindowId});
    return windows;
}

// Throws on every call, so AssignExistingRecords needs no return after it. AddDependency gets here
// before it consumes a relation id or opens its transaction, so a refusal leaves nothing to undo.
[[noreturn]] void RefuseAssignment(const MyString& fromName, const MyString& toName)
{
    throw TableRelation::InvalidDependancy(
        "AddDependency",
        TranslatedString("Vous ne pouvez pas ajouter de relation de type 1->* si des entrees de la table de destination existent deja !"),
        MyString(KYL_GET_TRANSLATION("Vous essayez d'ajouter une relation de type \"1 -> *\" depuis la table %s vers la table %s.\n\n"
                                     "Cependant, des entrees existent deja dans la table %s. Si la relation est ajoutee, aucune des "
                                     "entrees ajoutees ne sera liee a la table %s, ce qui violera la nouvelle relation !"),
                 fromName.GetCString(), toName.GetCString(), toName.GetCString(), fromName.GetCString()));
}

}  // namespace

// Replaces the previous chooser; passing null brings back the plain refusal.
void TableRelation::SetParentChooser(ParentChooser_t chooser)
{
    parentChooser = chooser;
}

TableId TableRelation::AddTable(const MyString& name)
{
    Builder& builder = GetInstance();
    // The id is consumed before the write: one whose write fails is not handed out again.
    const TableId id = builder.nextTableId;
    ++builder.nextTableId;
    ConfigurableWindowTableTypeAccess row(DbId(DbId::NEW_ID));
    row.SetName(name);
    row.SetTableId(id);
    // The counter has already moved on: when it stood at 5, the table gets id 5 and display order
    // 6. Moving the increment below this line would change the stored order.
    row.SetDisplayOrder(Int32(builder.nextTableId.Val()));
    const SubTableId none = SubTableId::Zero();
    row.SetNbReadOnlyBufferTables(none);
    row.SetNbReadOnlyTableTables(none);
    row.SetNbReadOnlyTextTables(none);
    row.SetNbWReadOnlyPhoneticTextTables(none);
    row.SetNbWritableBufferTables(none);
    row.SetNbWritablePhoneticTextTables(none);
    row.SetNbWritableTableTables(none);
    row.SetNbWritableTextTables(none);
    // The new row is announced during this call, so the caller can look the returned id up in the
    // registry at once.
    row.Save(true);
    return id;
}

// Writes no row: the table exists only in the registry, under an id the caller picks. An id
// already registered raises InvalidParameter.
void TableRelation::AddVirtualTable(const MyString& name, const TableId& table)
{
    GetInstance().RegisterVirtualTable(table, name);
}

// Fills `records` with the ids of the to table's rows and returns the one from record they will
// all be linked to. An empty to table gives INVALID_ID and leaves `records` empty, so
// AddDependency writes no link. Nothing is stored here.
DbId TableRelation::AssignExistingRecords(const Dependency_t& dependency, MyArray<DbId>& records)
{
    const auto rows = ConfigurableWindowTableDataAccess::GetAll(dependency.toTable);
    if (rows.GetSize() == 0)
        return DbId(DbId::INVALID_ID);
    for (uint32_t i = 0; i < rows.GetSize(); ++i)
        records.AddElement(rows.GetElement(i).Id);
    const MyString& fromName = GetTableName(dependency.fromTable);
    const MyString& toName = GetTableName(dependency.toTable);
    // One from record keeps at most one to record: linking them all to one parent would
    // leave all but one without a parent once the link upkeep ran.
    if (dependency.type == OneToZeroOrOne && rows.GetSize() > 1)
        RefuseAssignment(fromName, toName);
    // Output of the chooser, meaningful only when it returns true.
    DbId parent(DbId::INVALID_ID);
    // The null test comes first, so without a chooser the search windows are not even read.
    const bool chosen =
        parentChooser != nullptr &&
        parentChooser(TranslatedString("Ajout d'une relation"),
                      MyString(KYL_GET_TRANSLATION("Des entrees existent deja dans la table %s.\n\nVous devez assigner ces entrees a "
                                                   "une entree de la table %s pour pouvoir creer cette relation.\n\nVeuillez "
                                                   "choisir l'ecran de recherche qui vous permettra d'effectuer ce choix :"),
                               toName.GetCString(), fromName.GetCString()),
                      SearchWindowsOf(dependency.fromTable),
                      TranslatedString("Selection du parent des entrees existantes"), parent);
    // A missing chooser and a declined choice end the same way: existing records without a parent
    // would break the new relation from the start.
    if (!chosen)
        RefuseAssignment(fromName, toName);
    return parent;
}

// Checks the relation, settles the parent of existing records, then writes the relation row and
// its links together. The chooser is called before the transaction opens, so no transaction waits
// on its answer.
RelationId TableRelation::AddDependency(const Dependency_t& dependency)
{
    Builder& builder = GetInstance();
    // Raises before an id is consumed or the chooser is called, so an impossible relation costs
    // nothing.
    builder.CheckNewDependency(dependency);
    ConfigurableWindowRelationTypeAccess row(dependency.rowId);
    MyArray<DbId> records;
    DbId parent(DbId::INVALID_ID);
    if (Builder::IsOneToManyFamily(dependency.type))
        parent = AssignExistingRecords(dependency, records);

    // Taken outside the transaction, and the rollback handler does not give it back: if relation 8
    // fails, the next one gets 9.
    const RelationId id = builder.nextRelationId;
    ++builder.nextRelationId;
    InTransaction<ConfigurableWindowRelationTypeAccess>(
        [&] {
            row.SetRelationFromName(dependency.fromName);
            row.SetRelationToName(dependency.toName);
            row.SetRelationId(id);
            row.SetRelationType(dependency.type);
            row.SetTable1Id(dependency.fromTable);
            row.SetTable2Id(dependency.toTable);
            // Must come before the links. Saving the row registers the relation, and the link
            // upkeep looks up its type there; for an unregistered relation it would only remove
            // duplicates.
            row.Save(true);
            // With records 11, 12 and 13 and parent 4, this writes the links 4-11, 4-12 and 4-13.
            // The loop does nothing for relation types outside the one-to-many family, whose
            // `records` stays empty.
            for (uint32_t i = 0; i < records.GetSize(); ++i) {
                ConfigurableWindowRelationDataAccess link(DbId(DbId::NEW_ID));
                link.SetRelationId(id);
                // Table1 is the from end (the parent) and Table2 the to end; the upkeep and the
                // climbing walks both rely on that.
                link.SetTable1(parent);
                link.SetTable2(records.GetElement(i));
                link.Save(true);
            }
        },
        // The row announced before the failure is gone with the rollback.
        [&] { builder.ForgetRolledBack(id); });
    return id;
}

}  // namespace ConfigurableWindow
