#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include <wx/timer.h>

#include "ConfigurableWindow/src/Database/Tables/HistoryDbVersionAccess.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/DbId.h"
#include "Utilities/MyArray.h"
#include "Utilities/EventGuard.h"
#include "Utilities/MyString.h"
#include "Utilities/MyTimestamp.h"

// What the history-keeping record fields ask whenever they record a change: which fields of a
// table and sub-table keep history, who makes the change and which time stamp it carries; and
// whether the history file may be written.
//
// One Builder per process, made on first use (GetBuilder); making it does not touch the
// history file, so a damaged or refused file never stops a record object from being made or
// saved. CheckHistoryFile opens the history database (creating it when missing) and checks its
// version row: written with the OS code "1" and, in local mode, for the local database's
// online account; an older file is raised to version 2, a later one refused untouched.
//
// GUI thread only: the time stamp moves on a 60 s timer of the event loop, and nothing here
// takes a lock.
class HistoryManagerCache {
public:
    class Builder;

    // The Builder, made on the first call (under the singleton registry's lock).
    static Builder& GetBuilder();

    // Checks the history file as the class comment says, each time it is called (the
    // recording scopes call it once per flush until it passes). Raises MyException
    // ("HistoryManagerCache", "Builder", ...) with "Invalid History DB version" (not exactly
    // one version row, or a version above 2, the file then left as it is), "Invalid History
    // client id" or "Invalid History OS", and the history database's errors.
    static void CheckHistoryFile();

    // The save-history flags of the fields of a bank in a table's sub-table, one per field
    // index (10 text, 5 phonetic-text, 5 table-link, 1 buffer fields), read once from the
    // table type's field definitions and kept for the process; the empty array while the
    // table type has no definition row for the sub-table. That answer is kept too, until the
    // bank's definitions next change (any row of the bank's definition facade, heard as its
    // class listener), when the sub-table is asked again. The definitions' errors pass
    // through.
    static const MyArray<bool>& GetTextHistoryFlags(const ConfigurableWindow::TableId& tableId,
                                                    const ConfigurableWindow::SubTableId& subTableId);
    static const MyArray<bool>& GetPhoneticTextHistoryFlags(const ConfigurableWindow::TableId& tableId,
                                                            const ConfigurableWindow::SubTableId& subTableId);
    static const MyArray<bool>& GetTableHistoryFlags(const ConfigurableWindow::TableId& tableId,
                                                     const ConfigurableWindow::SubTableId& subTableId);
    static const MyArray<bool>& GetBufferHistoryFlags(const ConfigurableWindow::TableId& tableId,
                                                      const ConfigurableWindow::SubTableId& subTableId);

    // The user recorded as making every change: what the user plug-in (PluginId -1, symbol 1)
    // gave when the Builder was made, else the new-row identity.
    static const DbId& GetChangeUser();
    // Today's date and the hour and minute of the last tick (seconds 0).
    static const MyTimestamp& GetChangeTimestamp();
};

class HistoryManagerCache::Builder : public GuardedTimer {
public:
    // Reads the change user, sets the time stamp and starts the minute timer.
    Builder();
    ~Builder() override = default;
    Builder(const Builder&) = delete;
    Builder& operator=(const Builder&) = delete;

    // The timer's tick: the time stamp takes the current date, hour and minute.
    void Expired() override;

    const MyArray<bool>& TextFlags(const ConfigurableWindow::TableId& tableId, const ConfigurableWindow::SubTableId& subTableId);
    const MyArray<bool>& PhoneticTextFlags(const ConfigurableWindow::TableId& tableId,
                                           const ConfigurableWindow::SubTableId& subTableId);
    const MyArray<bool>& TableFlags(const ConfigurableWindow::TableId& tableId, const ConfigurableWindow::SubTableId& subTableId);
    const MyArray<bool>& BufferFlags(const ConfigurableWindow::TableId& tableId, const ConfigurableWindow::SubTableId& subTableId);

    MyTimestamp changeTimestamp;
    DbId changeUser;

    // The period of the time stamp's timer.
    static constexpr int kTickMilliseconds = 60000;

private:
    using Key_t = std::pair<int32_t, int32_t>;
    // One bank's answers: the flags read from a definition row, and the sub-tables found
    // without one, valid while the bank's change count is `changes`.
    struct Flags_t {
        std::map<Key_t, MyArray<bool>> read;
        std::set<Key_t> missing;
        uint32_t changes = 0;
    };

    // The flags of bank `Bank` (a FieldBanks bank) for the sub-table, as the getters say.
    template <class Bank>
    const MyArray<bool>& Flags(Flags_t& flags, const ConfigurableWindow::TableId& tableId,
                               const ConfigurableWindow::SubTableId& subTableId);

    MyArray<bool> emptyFlags;
    Flags_t textFlags;
    Flags_t phoneticTextFlags;
    Flags_t tableFlags;
    Flags_t bufferFlags;
};
