#pragma once

// A script's own transaction around a save that joins it (Save's noTransaction), sent as a
// script sends its SQL (EngineTransaction::Execute), with another live access on the record
// (a window's): what the record layer shows once the transaction ended, in both modes.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/ConfigurableWindowDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/ConfigurableWindowTableDataAccess.h"
#include "ConfigurableWindow/src/Database/Facades/EngineTransaction.h"
#include "ConfigurableWindow/src/Database/Facades/TransactionEnd.h"

namespace ScriptTransactionCases {

struct Case {
    std::vector<const char*> before;
    std::vector<const char*> after;
    // The save is stored once the texts after it ran.
    bool stored;
};

inline std::vector<Case> All()
{
    return {
        {{"BEGIN TRANSACTION"}, {"ROLLBACK TRANSACTION"}, false},
        {{"BEGIN TRANSACTION"}, {"COMMIT TRANSACTION"}, true},
        {{"begin"}, {"commit"}, true},
        {{"START TRANSACTION"}, {"END"}, true},
        {{" -- the script's own\n/* transaction */ Begin Work;"}, {"rollback work; "}, false},
        {{"SAVEPOINT a"}, {"ROLLBACK TO a", "RELEASE a"}, false},
        {{"SAVEPOINT a"}, {"RELEASE SAVEPOINT a"}, true},
        {{"BEGIN", "SAVEPOINT b"}, {"ROLLBACK TO SAVEPOINT b", "COMMIT"}, false},
        {{"BEGIN", "SAVEPOINT b"}, {"RELEASE b", "COMMIT"}, true},
        {{"BEGIN; SAVEPOINT b"}, {"RELEASE b; ROLLBACK"}, false},
    };
}

inline std::string Texts(const std::vector<const char*>& texts)
{
    std::string all;
    for (const char* text : texts)
        all += std::string(all.empty() ? "" : " / ") + text;
    return all;
}

// Runs every case on a stored record that holds `before` in entry (subTable, index), made by
// `stored`; `value` reads the entry as the database file holds it.
inline void Run(const ConfigurableWindow::TableId& table, const ConfigurableWindow::SubTableId& subTable,
                const ConfigurableWindow::SubTableIndex& index, const std::function<DbId()>& stored,
                const std::function<std::string(const DbId&)>& value)
{
    using Access = ConfigurableWindowDataAccess;
    for (const Case& c : All()) {
        SCOPED_TRACE(Texts(c.before) + " ... " + Texts(c.after));
        const DbId record = stored();
        const std::string old = value(record);
        Access window(table, record, false);
        {
            Access script(table, record, false);
            for (const char* text : c.before)
                EngineTransaction::Execute(MyString("%s", text));
            EXPECT_TRUE(TransactionEnd::IsOpen());
            script.SetTextEntries(MyString("%s", "Durand"), subTable, index);
            script.Save(false, true, Access::Gate::Passed);
            for (const char* text : c.after)
                EngineTransaction::Execute(MyString("%s", text));
            EXPECT_FALSE(TransactionEnd::IsOpen());
            EXPECT_FALSE(ConfigurableWindowTableDataAccess::IsInTransaction());
            EXPECT_FALSE(EngineTransaction::IsOpen());

            const std::string expected = c.stored ? "Durand" : old;
            EXPECT_EQ(value(record), expected);
            // Every other reader reads what is stored; the script's access keeps its typing.
            EXPECT_EQ(window.GetTextEntries(subTable, index).GetCString(), expected);
            EXPECT_FALSE(window.IsModified());
            EXPECT_EQ(Access::GetTextValue(table, record, subTable, index).GetCString(), expected);
            EXPECT_EQ(script.GetTextEntries(subTable, index).GetCString(), std::string("Durand"));
            EXPECT_EQ(script.IsModified(), !c.stored);
            EXPECT_EQ(window.GetRecordState(),
                      c.stored ? Access::RecordState::Clean : Access::RecordState::KeptApartAfterSave);
            {
                Access later(table, record, false);
                EXPECT_EQ(later.GetTextEntries(subTable, index).GetCString(), expected);
            }
            // The change given back is written by the next save.
            if (!c.stored) {
                script.Save(false, false, Access::Gate::Passed);
                EXPECT_EQ(value(record), "Durand");
                EXPECT_EQ(window.GetTextEntries(subTable, index).GetCString(), std::string("Durand"));
                EXPECT_EQ(window.GetRecordState(), Access::RecordState::Clean);
            }
        }
        EXPECT_EQ(window.GetTextEntries(subTable, index).GetCString(), std::string("Durand"));
        EXPECT_FALSE(window.IsModified());
    }
}

}  // namespace ScriptTransactionCases
