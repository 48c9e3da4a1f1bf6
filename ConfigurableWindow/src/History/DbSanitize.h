#pragma once

#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"

// The start-up check of the record-field banks: every live record of a table owns exactly one
// live row per sub-table of each bank. It walks every table type's sub-tables of the four
// banks (text, phonetic text, table link, buffer) on the local database, lists the records
// without a row and those with several in a report ("Errors found :\n", then one line per
// fault and per repair), and repairs the faults of the one sub-table ShallSanitize admits: a
// missing row is created (saved at once, entries at their defaults), surplus live rows are
// removed (the facade's soft delete), keeping the one with the highest synchronised identity.
// An identity read from the database that is not a number of its column's width is reported
// and its record left alone.
//
// Local mode only, GUI thread, during start-up. Takes no lock of its own. Query and facade
// errors end the walk and pass to the caller; repairs already made stay, no warning is sent.

// Runs the check; after the walk, when anything was found, hands the report to
// Application::PublishWarning under the subject "DbSanitize" (sent only when online services
// are configured).
void DbSanitize();

// The start-up's step: DbSanitize, unless the program is launched in remote mode (key
// "ENABLE_REMOTE" of section "General" exists and reads 1). A configuration that cannot be
// read raises its error.
void DbSanitizeAtStartUp();

// Whether the walk repairs the sub-table `subTableId` of table `tableId` in the bank
// `bankTableName`: only the text bank's ("ConfigurableWindowTableDataText") sub-table -2 of
// table -1025.
bool ShallSanitize(const MyString& bankTableName, const ConfigurableWindow::TableId& tableId,
                   const ConfigurableWindow::SubTableId& subTableId);

// One sub-table of one bank, for the bank's facade class `Facade` (instantiated for the four
// ConfigurableWindowTableData...AccessImpl facades): nothing unless ShallSanitize admits it;
// then the missing rows, then the surplus rows. Sets `errors` and appends to `report` for
// every fault; `typeName` is the table type's display name, for the report.
template <class Facade>
void SanitizeSubTable(const MyString& bankTableName, bool& errors, MyString& report, const MyString& typeName,
                      const ConfigurableWindow::TableId& tableId, const ConfigurableWindow::SubTableId& subTableId);
