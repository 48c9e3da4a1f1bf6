/*
 * Splits an SQL text into statements and marks the ones that control a transaction. Split drives a
 * Scanner whose one position only moves forward: each call of Next skips blanks and comments,
 * passes over tokens up to the closing semicolon and keeps the first few, from which Classify
 * picks the kind and the savepoint's name. No grammar is checked, and a quote, comment or block
 * left open runs to the end of the text. SameName compares the names found this way.
 */
#include "ConfigurableWindow/src/Database/TransactionStatements.h"

#include <cstring>

namespace TransactionStatements {

namespace {

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
// Bytes from 0x80 up count as letters, so a name written in UTF-8 stays one word. The unsigned
// parameter makes that test work where plain char is signed.
bool IsWordStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
// A dollar sign may continue a word but not start one: a$1 is a single word, while a token that
// begins with $ goes to SkipDollar.
bool IsWordChar(unsigned char c)
{
    return IsWordStart(c) || IsDigit(c) || c == '$';
}
// Changes ASCII letters only, whatever the locale; the bytes of a UTF-8 character come back as
// they are.
char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}
char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// One of the first tokens of a statement: a keyword or name (`upper` in upper case, `name`
// as a savepoint's name reads), a quoted identifier (`upper` empty), or anything else (both
// empty).
struct Token {
    std::string upper;
    std::string name;
};

// The tokens looked at to classify a statement.
constexpr size_t kLeadingTokens = 5;

// Whether the `length` bytes at `word` are `keyword` (upper case) in any case.
bool IsKeyword(const char* word, size_t length, const char* keyword)
{
    // The keyword's end is tested before its character, so a longer word such as BEGINS stops at
    // the terminator and nothing is read past it.
    for (size_t i = 0; i < length; ++i, ++keyword)
        if (*keyword == '\0' || Upper(word[i]) != *keyword)
            return false;
    // A shorter word such as BEG leaves part of BEGIN unread and fails here.
    return *keyword == '\0';
}

// Keeps a pointer to the caller's text and no copy, so the text must outlive the scanner. It need
// not end in a null character, since every read is bounded by `length`. Between calls `pos` stands
// on the first byte of the next statement.
class Scanner {
public:
    Scanner(const char* text, size_t length) : text(text), length(length) {}

    // One statement from `pos`; false once the text is used up.
    bool Next(Statement& statement)
    {
        if (pos >= length)
            return false;
        // The caller passes the same object each time. Classify leaves the kind alone for an
        // ordinary statement, so without this reset it would keep the kind and name of the one
        // before.
        statement = Statement();
        statement.begin = pos;
        // Only the leading tokens are kept; past them a token is only skipped (and, in a CREATE
        // statement, its block keywords counted), which costs no copy of its text.
        Token tokens[kLeadingTokens];
        // Counts every token, also those past the kept ones; zero at the end marks a statement
        // without content.
        size_t count = 0;
        bool create = false;
        int parentheses = 0;
        // Open BEGIN and CASE blocks of a CREATE statement. In "CREATE TRIGGER t AFTER INSERT ON a
        // BEGIN DELETE FROM b; END;" it goes to 1 at BEGIN, so the first semicolon does not end
        // the statement, and back to 0 at END, so the second one does.
        int blocks = 0;
        while (pos < length) {
            const unsigned char c = static_cast<unsigned char>(text[pos]);
            if (IsBlank(c)) {
                ++pos;
                continue;
            }
            if (c == '-' && At(pos + 1) == '-') {
                // Stops on the newline itself, which the next pass skips as a blank.
                while (pos < length && text[pos] != '\n')
                    ++pos;
                continue;
            }
            if (c == '/' && At(pos + 1) == '*') {
                SkipBlockComment();
                continue;
            }
            if (c == ';') {
                ++pos;
                // A semicolon inside parentheses or a block is passed over and is not counted as a
                // token.
                if (parentheses == 0 && blocks == 0)
                    break;
                continue;
            }
            // The token kept, or null past the leading ones.
            Token* token = count < kLeadingTokens ? &tokens[count] : nullptr;
            if (c == '\'') {
                // The token keeps both fields empty but is still counted, so a string can be
                // neither a keyword nor a savepoint's name.
                SkipQuoted('\'', false, nullptr);
            } else if (c == '"' || c == '`') {
                // Only the name is filled. With `upper` empty, a quoted "BEGIN" never matches a
                // keyword, yet it can still name a savepoint.
                SkipQuoted(static_cast<char>(c), false, token != nullptr ? &token->name : nullptr);
            } else if (c == '[') {
                // Brackets have no doubled form: the first ] closes the name.
                const size_t start = ++pos;
                while (pos < length && text[pos] != ']')
                    ++pos;
                if (token != nullptr)
                    token->name.assign(text + start, pos - start);
                // Steps over the closing bracket only when there is one, so `pos` never passes
                // `length`.
                pos = pos < length ? pos + 1 : pos;
            } else if (c == '$') {
                SkipDollar();
            } else if (IsWordStart(c)) {
                const size_t start = pos;
                while (pos < length && IsWordChar(static_cast<unsigned char>(text[pos])))
                    ++pos;
                const char* word = text + start;
                const size_t size = pos - start;
                // E'...': a string whose backslashes escape.
                if (size == 1 && Upper(*word) == 'E' && At(pos) == '\'') {
                    // The quote must touch the E, and `pos` already stands on it as SkipQuoted
                    // needs. In E 'x', with a blank between, the E is an ordinary word and the
                    // string a token of its own.
                    SkipQuoted('\'', true, nullptr);
                } else {
                    if (token != nullptr) {
                        token->upper.resize(size);
                        token->name.resize(size);
                        for (size_t i = 0; i < size; ++i) {
                            token->upper[i] = Upper(word[i]);
                            token->name[i] = Lower(word[i]);
                        }
                    }
                    // CREATE counts only as the first token. In other statements BEGIN, CASE and
                    // END leave `blocks` at 0, so a plain "BEGIN;" ends at its own semicolon.
                    if (count == 0 && IsKeyword(word, size, "CREATE"))
                        create = true;
                    else if (create && (IsKeyword(word, size, "BEGIN") || IsKeyword(word, size, "CASE")))
                        ++blocks;
                    else if (create && blocks > 0 && IsKeyword(word, size, "END"))
                        --blocks;
                }
            } else {
                // Digits, operators and other bytes are taken one at a time, so 12 makes two
                // tokens; none of the recognised forms depends on that. A closing parenthesis
                // without an opening one is ignored, which keeps the count from going below zero.
                if (c == '(')
                    ++parentheses;
                else if (c == ')' && parentheses > 0)
                    --parentheses;
                ++pos;
            }
            // Reached by tokens only: blanks, comments and semicolons have left this pass before.
            ++count;
        }
        statement.end = pos;
        // Nothing but blanks, comments and semicolons.
        if (count == 0)
            statement.begin = std::string::npos;
        // `count` may be far above the size of the array, so it is capped to the tokens really
        // stored.
        Classify(tokens, count < kLeadingTokens ? count : kLeadingTokens, statement);
        return true;
    }

private:
    // Past the end it gives a null character, which equals none of the characters it is compared
    // with, so callers can look ahead without a bounds check.
    char At(size_t at) const { return at < length ? text[at] : '\0'; }

    // From an opening quote at `pos` to past its closing one (doubled, it stands for itself;
    // after a backslash too when `backslash`); what it encloses goes to `inside` when given.
    void SkipQuoted(char quote, bool backslash, std::string* inside)
    {
        ++pos;
        while (pos < length) {
            const char c = text[pos];
            // Tested before the quote, so that \' does not close the string. A backslash that is
            // the last byte of the text is taken as an ordinary character.
            if (backslash && c == '\\' && pos + 1 < length) {
                if (inside != nullptr)
                    *inside += text[pos + 1];
                pos += 2;
                continue;
            }
            if (c == quote) {
                // In 'it''s' the second and third quotes are read as one character of the content,
                // and only the last quote closes.
                if (At(pos + 1) == quote) {
                    if (inside != nullptr)
                        *inside += quote;
                    pos += 2;
                    continue;
                }
                ++pos;
                return;
            }
            if (inside != nullptr)
                *inside += c;
            ++pos;
        }
    }

    // PostgreSQL nests block comments.
    void SkipBlockComment()
    {
        int depth = 0;
        while (pos < length) {
            if (text[pos] == '/' && At(pos + 1) == '*') {
                ++depth;
                pos += 2;
            } else if (text[pos] == '*' && At(pos + 1) == '/') {
                pos += 2;
                if (--depth == 0)
                    return;
            } else {
                ++pos;
            }
        }
    }

    // A parameter ($1, SQLite's $name) or a dollar-quoted text ($$...$$, $tag$...$tag$).
    void SkipDollar()
    {
        size_t tagEnd = pos + 1;
        // A tag cannot start with a digit, so $1 is never taken for the opening of a quoted text,
        // even in $1$.
        if (!IsDigit(static_cast<unsigned char>(At(tagEnd))))
            while (tagEnd < length && IsWordChar(static_cast<unsigned char>(text[tagEnd])) && text[tagEnd] != '$')
                ++tagEnd;
        // No second dollar sign, so this is a parameter. `pos` moves at least one byte, even for a
        // lone $ at the end of the text, which keeps the scan going forward.
        if (At(tagEnd) != '$') {
            pos = tagEnd;
            while (pos < length && IsWordChar(static_cast<unsigned char>(text[pos])))
                ++pos;
            return;
        }
        // Holds both dollar signs: "$$" for an empty tag, "$fn$" for the tag fn. The closing mark
        // must be the same bytes, so a $$ inside $fn$ ... $fn$ is content.
        const std::string tag(text + pos, tagEnd + 1 - pos);
        pos = tagEnd + 1;
        while (pos < length) {
            // The remaining length is checked before memcmp, which would otherwise read past the
            // text near its end.
            if (text[pos] == '$' && length - pos >= tag.size() && std::memcmp(text + pos, tag.data(), tag.size()) == 0) {
                pos += tag.size();
                return;
            }
            ++pos;
        }
    }

    // From the first `kept` tokens of a statement.
    static void Classify(const Token* tokens, size_t kept, Statement& statement)
    {
        // Stands in for a token that the statement does not have. It equals no keyword, so the
        // tests below can ask for a following token without checking the count.
        static const std::string none;
        const auto word = [&](size_t i) -> const std::string& { return i < kept ? tokens[i].upper : none; };
        const auto name = [&](size_t i) -> const std::string& { return i < kept ? tokens[i].name : none; };
        const std::string& first = word(0);
        size_t next = 1;
        // COMMIT PREPARED fails the next test and matches no later one, so it keeps the kind
        // Other, as does a START that is not followed by TRANSACTION.
        if (first == "BEGIN" || (first == "START" && word(1) == "TRANSACTION")) {
            statement.kind = Kind::Begin;
        } else if ((first == "COMMIT" && word(1) != "PREPARED") || first == "END") {
            statement.kind = Kind::Commit;
        } else if (first == "ABORT") {
            statement.kind = Kind::Rollback;
        } else if (first == "ROLLBACK") {
            // "ROLLBACK TRANSACTION TO SAVEPOINT sp" is the longest form: `next` goes from 1 to 2
            // here, to 3 past TO and to 4 past SAVEPOINT, so the name is the fifth and last token
            // kept. A longer form would need a larger kLeadingTokens.
            if (word(next) == "TRANSACTION" || word(next) == "WORK")
                ++next;
            // Leaves the kind at Other: this ends a prepared transaction, not the one open on the
            // connection.
            if (word(next) == "PREPARED")
                return;
            if (word(next) != "TO") {
                statement.kind = Kind::Rollback;
                return;
            }
            ++next;
            if (word(next) == "SAVEPOINT")
                ++next;
            statement.kind = Kind::RollbackTo;
            // Empty when the text stops before a name.
            statement.name = name(next);
        } else if (first == "SAVEPOINT") {
            statement.kind = Kind::Savepoint;
            statement.name = name(next);
        } else if (first == "RELEASE") {
            if (word(next) == "SAVEPOINT")
                ++next;
            statement.kind = Kind::Release;
            statement.name = name(next);
        }
    }

    const char* text;
    size_t length;
    size_t pos = 0;
};

}  // namespace

// The ranges touch one another and together cover the whole text, so a caller can run the pieces
// one by one without losing a byte. An empty text gives an empty vector.
std::vector<Statement> Split(const char* text, size_t length)
{
    std::vector<Statement> statements;
    Scanner scanner(text, length);
    Statement statement;
    while (scanner.Next(statement)) {
        const bool blank = statement.begin == std::string::npos;
        // Blanks, comments and semicolons after a statement belong to it.
        if (blank && !statements.empty()) {
            // For "BEGIN; -- x" the first statement is bytes 0 to 6; the rest has no token, so its
            // end moves to 11 and no second statement is added.
            statements.back().end = statement.end;
            continue;
        }
        // Only the first statement can get here, so its range starts at 0. ";BEGIN;" gives an
        // Other for bytes 0 to 1, then a Begin for bytes 1 to 7.
        if (blank)
            statement.begin = 0;
        statements.push_back(statement);
    }
    return statements;
}

// Folds both sides, since a quoted name keeps its own case in Statement::name: "Sp" and sp are the
// same savepoint here. Bytes outside ASCII must match exactly.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i]))
            return false;
    return true;
}

}  // namespace TransactionStatements
