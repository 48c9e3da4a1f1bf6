#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Finds the transaction control among the statements of an SQL text, as SQLite and PostgreSQL
// read them, so that a caller can end or begin the program's transaction where the text does.
// A statement is transaction control by its leading keywords only (comments and whitespace
// before them skipped, any case): BEGIN ..., START TRANSACTION ..., COMMIT ... and END ...
// (not COMMIT PREPARED), ROLLBACK [TRANSACTION|WORK] (not ROLLBACK PREPARED) and ABORT,
// ROLLBACK [TRANSACTION|WORK] TO [SAVEPOINT] name, SAVEPOINT name, RELEASE [SAVEPOINT] name.
// A statement that merely holds such a word (in a string, a comment, a trigger's body, a
// column) is not. Statements end at a semicolon outside quotes ('...', E'...', "...", `...`,
// [...], $tag$...$tag$), comments (--, /* */), parentheses and the BEGIN/CASE ... END blocks
// of a CREATE statement (a trigger's body). Nothing is built from the text; raises nothing
// but std::bad_alloc.
namespace TransactionStatements {

enum class Kind { Other, Begin, Commit, Rollback, Savepoint, Release, RollbackTo };

struct Statement {
    Kind kind = Kind::Other;
    // Its bytes in the text: from its first byte (the first after the previous statement's
    // semicolon) to the byte after its own semicolon, or the text's end.
    size_t begin = 0;
    size_t end = 0;
    // Savepoint, Release, RollbackTo: the savepoint's name, an unquoted one in lower case;
    // empty when the statement names none (the engine refuses it).
    std::string name;
};

// Every statement of `text` (`length` bytes), in order; a text of only blanks, comments and
// semicolons gives statements of kind Other.
std::vector<Statement> Split(const char* text, size_t length);

// True when two savepoint names (Statement::name) name the same savepoint.
bool SameName(const std::string& a, const std::string& b);

}  // namespace TransactionStatements
