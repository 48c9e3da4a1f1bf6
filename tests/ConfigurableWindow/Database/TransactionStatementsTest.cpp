// Transaction control found among the statements of a text as the engines read them.

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigurableWindow/src/Database/TransactionStatements.h"

namespace {

using TransactionStatements::Kind;
using TransactionStatements::Split;

// Each statement as "kind name|text", the kind a letter: o other, b begin, c commit,
// r rollback, s savepoint, l release, t rollback to.
std::vector<std::string> Read(const char* text)
{
    std::vector<std::string> read;
    // The length comes from strlen, so a case's text ends at its first NUL byte. The empty text
    // has to give an empty vector, without even an "o" entry.
    for (const auto& statement : Split(text, std::strlen(text))) {
        // The enumerator's value indexes this string, so Kind must count from 0 in the order
        // other, begin, commit, rollback, savepoint, release, rollback to. Reordering Kind without
        // reordering the letters would mislabel the entries.
        const char kinds[] = "obcrslt";
        std::string entry(1, kinds[static_cast<int>(statement.kind)]);
        if (!statement.name.empty())
            entry += " " + statement.name;
        // Both offsets count from the start of the text and the end is exclusive. In "BEGIN;
        // UPDATE t SET a = 1; SELECT 2;COMMIT;" the second statement runs from 6 to 26, so it
        // keeps its leading space and its semicolon.
        entry += "|" + std::string(text + statement.begin, statement.end - statement.begin);
        read.push_back(entry);
    }
    return read;
}

// The expected strings are whole entries in the form Read builds, so one comparison checks kind,
// name and exact extent.
struct Case {
    const char* text;
    std::vector<std::string> statements;
};

TEST(TransactionStatements, ControlIsFoundByItsLeadingKeywordsOnly)
{
    // In these cases the expected texts joined together give back the input: leading blanks and
    // comments belong to the statement after them, a comment after the last semicolon stays with
    // the last statement, and a second semicolon joins the statement before it. An unquoted name
    // is expected in lower case (Point_1 gives point_1), a quoted one as written.
    const Case cases[] = {
        {"BEGIN TRANSACTION", {"b|BEGIN TRANSACTION"}},
        {"begin", {"b|begin"}},
        {"Begin Immediate Transaction;", {"b|Begin Immediate Transaction;"}},
        {"  -- why\n /* a /* nested */ note */ BEGIN WORK ; ", {"b|  -- why\n /* a /* nested */ note */ BEGIN WORK ; "}},
        {"START TRANSACTION ISOLATION LEVEL SERIALIZABLE", {"b|START TRANSACTION ISOLATION LEVEL SERIALIZABLE"}},
        {"COMMIT", {"c|COMMIT"}},
        {"commit work", {"c|commit work"}},
        {"END", {"c|END"}},
        {"end transaction;", {"c|end transaction;"}},
        {"ROLLBACK TRANSACTION", {"r|ROLLBACK TRANSACTION"}},
        {"Abort", {"r|Abort"}},
        {"ROLLBACK TO a", {"t a|ROLLBACK TO a"}},
        {"rollback work to savepoint Point_1", {"t point_1|rollback work to savepoint Point_1"}},
        {"ROLLBACK TRANSACTION TO \"Mixed Case\"", {"t Mixed Case|ROLLBACK TRANSACTION TO \"Mixed Case\""}},
        {"SAVEPOINT a", {"s a|SAVEPOINT a"}},
        {"RELEASE a", {"l a|RELEASE a"}},
        {"release savepoint [b]", {"l b|release savepoint [b]"}},
        // Not the session's transaction.
        {"COMMIT PREPARED 'x'", {"o|COMMIT PREPARED 'x'"}},
        {"ROLLBACK PREPARED 'x'", {"o|ROLLBACK PREPARED 'x'"}},
        {"START", {"o|START"}},
        // The word inside a statement of another kind.
        {"SELECT 'BEGIN; COMMIT'", {"o|SELECT 'BEGIN; COMMIT'"}},
        {"UPDATE t SET \"commit\" = 1 -- ROLLBACK\n", {"o|UPDATE t SET \"commit\" = 1 -- ROLLBACK\n"}},
        {"SELECT $$;ROLLBACK;$$, $1", {"o|SELECT $$;ROLLBACK;$$, $1"}},
        {"SELECT $q$ ; END; $q$", {"o|SELECT $q$ ; END; $q$"}},
        {"SELECT E'it\\'s; COMMIT'", {"o|SELECT E'it\\'s; COMMIT'"}},
        {"INSERT INTO t VALUES ('a'';ROLLBACK')", {"o|INSERT INTO t VALUES ('a'';ROLLBACK')"}},
        {"CREATE TRIGGER g AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN 1 THEN 2 END; END; COMMIT",
         {"o|CREATE TRIGGER g AFTER INSERT ON t BEGIN UPDATE t SET a = CASE WHEN 1 THEN 2 END; END;",
          "c| COMMIT"}},
        {"CREATE FUNCTION f() RETURNS int BEGIN ATOMIC SELECT 1; END; ROLLBACK",
         {"o|CREATE FUNCTION f() RETURNS int BEGIN ATOMIC SELECT 1; END;", "r| ROLLBACK"}},
        {"SELECT 1; -- end\n", {"o|SELECT 1; -- end\n"}},
        {"", {}},
        {" ; ", {"o| ; "}},
        // Several statements, each as written.
        {"BEGIN; UPDATE t SET a = 1; SELECT 2;COMMIT;",
         {"b|BEGIN;", "o| UPDATE t SET a = 1;", "o| SELECT 2;", "c|COMMIT;"}},
        {"SAVEPOINT s1;;ROLLBACK TO s1", {"s s1|SAVEPOINT s1;;", "t s1|ROLLBACK TO s1"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Read(c.text), c.statements) << c.text;
}

TEST(TransactionStatements, SavepointNamesCompareWithoutCase)
{
    EXPECT_TRUE(TransactionStatements::SameName("point_1", "POINT_1"));
    EXPECT_FALSE(TransactionStatements::SameName("a", "b"));
    // One name is the start of the other here, so a comparison that stopped at the shorter length
    // would wrongly accept them.
    EXPECT_FALSE(TransactionStatements::SameName("a", "ab"));
}

}  // namespace
