#pragma once

#include <cstdint>

#include "ConfigurableWindow/src/Configuration/Configuration.h"
#include "ConfigurableWindow/src/TopLevelWindow/BuiltInActionType.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/MyString.h"

class wxWindow;

namespace ConfigurableWindow {
namespace MenuAndToolBar {

// -6 "Edition des valeurs de table": opens the editor of the values associated with one value
// of a value-list field. Handler data after the version word: table, sub-table, index, value
// (4 bytes each), the editor's title (MyString form).
struct EditTableValueActionTraits {
    static constexpr uint32_t VERSION = 81397;
    struct Config_t {
        TableId table;
        SubTableId subTable;
        SubTableIndex index;
        TableValueId value;
        MyString title;
    };

    static const ActionHandlerId& Id() { return ActionHandlerManager::EditTableValueHandlerId; }
    static MyString Label();
    static bool Create(wxWindow* parent, Config_t& config);
    static void Write(Buffer& target, const Config_t& config);
    static void Read(const Buffer& source, Config_t& config);
    static void Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config);
};

// -7 "Copie d'une entree d'une table": duplicates the triggering record of the configured
// table with the chosen fields, links the copy to the same parents through the one-to-many
// and one-to-zero-or-one relations where the table is the child, and hands the copy to the
// triggering window's edit callbacks; nothing while the triggering window's save, or the save
// of a window its top-level window hosts, would be refused for a text it shows (its entry says
// why). A failure is reported in the save's box; a copy whose COMMIT's answer was lost is read
// back at the server's return and before the record is copied again, never stored twice.
// Handler data after the version word:
// table, the fields (MyArray form of Configuration::FieldEntry_t).
struct CopyTableEntryActionTraits {
    static constexpr uint32_t VERSION = 51238;
    struct Config_t {
        TableId table;
        MyArray<Configuration::FieldEntry_t> fields;
    };

    static const ActionHandlerId& Id() { return ActionHandlerManager::CopyTableEntryHandlerId; }
    static MyString Label();
    static bool Create(wxWindow* parent, Config_t& config);
    static void Write(Buffer& target, const Config_t& config);
    static void Read(const Buffer& source, Config_t& config);
    static void Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config);

    // Stores a copy of `source` (a stored record of `table`) with `fields`, and its links to
    // the parents, all in one transaction: when a step raises, nothing of the copy remains and
    // the error passes on. A field of a type no bank copies raises MyException
    // ("CopyTableEntryActionHandler", "OnAction", "Unsupported type") before anything is
    // written. Returns the copy's record id; `made`, when given, gets it as soon as the record
    // is written, before the COMMIT (for a COMMIT whose answer is lost).
    static DbId Copy(const TableId& table, const MyArray<Configuration::FieldEntry_t>& fields, const DbId& source,
                     DbId* made = nullptr);
};

// -8 "Visualisation des entrees freres": shows, in a chosen window, the records sharing a
// parent with the triggering window's record. Handler data after the version word: table,
// window, relation (4 bytes each), direction (1 byte: 1 the table is the relation's from
// side), the sort field (Configuration::FieldEntry_t form, possibly not valid).
struct ShowSiblingsActionTraits {
    static constexpr uint32_t VERSION = 91263;
    struct Config_t {
        TableId table;
        WindowId window;
        RelationId relation;
        bool fromSide = false;
        Configuration::FieldEntry_t sortField;
    };

    static const ActionHandlerId& Id() { return ActionHandlerManager::ShowSiblingsHandlerId; }
    static MyString Label();
    static bool Create(wxWindow* parent, Config_t& config);
    static void Write(Buffer& target, const Config_t& config);
    static void Read(const Buffer& source, Config_t& config);
    static void Run(const TopLevelWindow::ActionCallbackData_t& data, const Config_t& config);
};

using EditTableValueActionHandler = BuiltInActionType<EditTableValueActionTraits>;
using CopyTableEntryActionHandler = BuiltInActionType<CopyTableEntryActionTraits>;
using ShowSiblingsActionHandler = BuiltInActionType<ShowSiblingsActionTraits>;

}  // namespace MenuAndToolBar
}  // namespace ConfigurableWindow
