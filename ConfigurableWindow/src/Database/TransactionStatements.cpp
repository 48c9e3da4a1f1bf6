#include "ConfigurableWindow/src/Database/TransactionStatements.h"

#include <cstring>

namespace TransactionStatements {

namespace {

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}
bool IsWordStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}
bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}
bool IsWordChar(unsigned char c)
{
    return IsWordStart(c) || IsDigit(c) || c == '$';
}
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

class Scanner {
public:
    Scanner(const char* text, size_t length) : text(text), length(length) {}

    // One statement from `pos`; false once the text is used up.
    bool Next(Statement& statement)
    {
        if (pos >= length)
            return false;
        statement = Statement();
        statement.begin = pos;
        std::vector<Token> tokens;
        size_t count = 0;
        bool create = false;
        int parentheses = 0;
        int blocks = 0;
        while (pos < length) {
            const unsigned char c = static_cast<unsigned char>(text[pos]);
            if (IsBlank(c)) {
                ++pos;
                continue;
            }
            if (c == '-' && At(pos + 1) == '-') {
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
                if (parentheses == 0 && blocks == 0)
                    break;
                continue;
            }
            Token token;
            if (c == '\'') {
                SkipQuoted('\'', false);
            } else if (c == '"' || c == '`') {
                token.name = SkipQuoted(static_cast<char>(c), false);
            } else if (c == '[') {
                const size_t start = ++pos;
                while (pos < length && text[pos] != ']')
                    ++pos;
                token.name.assign(text + start, pos - start);
                pos = pos < length ? pos + 1 : pos;
            } else if (c == '$') {
                SkipDollar();
            } else if (IsWordStart(c)) {
                const size_t start = pos;
                while (pos < length && IsWordChar(static_cast<unsigned char>(text[pos])))
                    ++pos;
                for (size_t i = start; i < pos; ++i) {
                    token.upper += Upper(text[i]);
                    token.name += Lower(text[i]);
                }
                // E'...': a string whose backslashes escape.
                if (pos - start == 1 && token.upper == "E" && At(pos) == '\'') {
                    SkipQuoted('\'', true);
                    token = Token();
                }
            } else {
                if (c == '(')
                    ++parentheses;
                else if (c == ')' && parentheses > 0)
                    --parentheses;
                ++pos;
            }
            if (count == 0 && token.upper == "CREATE")
                create = true;
            else if (create && (token.upper == "BEGIN" || token.upper == "CASE"))
                ++blocks;
            else if (create && token.upper == "END" && blocks > 0)
                --blocks;
            if (tokens.size() < kLeadingTokens)
                tokens.push_back(std::move(token));
            ++count;
        }
        statement.end = pos;
        // Nothing but blanks, comments and semicolons.
        if (count == 0)
            statement.begin = std::string::npos;
        Classify(tokens, statement);
        return true;
    }

private:
    char At(size_t at) const { return at < length ? text[at] : '\0'; }

    // From an opening quote at `pos` to past its closing one (doubled, it stands for itself;
    // after a backslash too when `backslash`); returns what it encloses.
    std::string SkipQuoted(char quote, bool backslash)
    {
        std::string inside;
        ++pos;
        while (pos < length) {
            const char c = text[pos];
            if (backslash && c == '\\' && pos + 1 < length) {
                inside += text[pos + 1];
                pos += 2;
                continue;
            }
            if (c == quote) {
                if (At(pos + 1) == quote) {
                    inside += quote;
                    pos += 2;
                    continue;
                }
                ++pos;
                return inside;
            }
            inside += c;
            ++pos;
        }
        return inside;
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
        if (!IsDigit(static_cast<unsigned char>(At(tagEnd))))
            while (tagEnd < length && IsWordChar(static_cast<unsigned char>(text[tagEnd])) && text[tagEnd] != '$')
                ++tagEnd;
        if (At(tagEnd) != '$') {
            pos = tagEnd;
            while (pos < length && IsWordChar(static_cast<unsigned char>(text[pos])))
                ++pos;
            return;
        }
        const std::string tag(text + pos, tagEnd + 1 - pos);
        pos = tagEnd + 1;
        while (pos < length) {
            if (text[pos] == '$' && length - pos >= tag.size() && std::memcmp(text + pos, tag.data(), tag.size()) == 0) {
                pos += tag.size();
                return;
            }
            ++pos;
        }
    }

    static void Classify(const std::vector<Token>& tokens, Statement& statement)
    {
        const auto word = [&](size_t i) { return i < tokens.size() ? tokens[i].upper : std::string(); };
        const auto name = [&](size_t i) { return i < tokens.size() ? tokens[i].name : std::string(); };
        const std::string first = word(0);
        size_t next = 1;
        if (first == "BEGIN" || (first == "START" && word(1) == "TRANSACTION")) {
            statement.kind = Kind::Begin;
        } else if ((first == "COMMIT" && word(1) != "PREPARED") || first == "END") {
            statement.kind = Kind::Commit;
        } else if (first == "ABORT") {
            statement.kind = Kind::Rollback;
        } else if (first == "ROLLBACK") {
            if (word(next) == "TRANSACTION" || word(next) == "WORK")
                ++next;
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

std::vector<Statement> Split(const char* text, size_t length)
{
    std::vector<Statement> statements;
    Scanner scanner(text, length);
    Statement statement;
    while (scanner.Next(statement)) {
        const bool blank = statement.begin == std::string::npos;
        // Blanks, comments and semicolons after a statement belong to it.
        if (blank && !statements.empty()) {
            statements.back().end = statement.end;
            continue;
        }
        if (blank)
            statement.begin = 0;
        statements.push_back(statement);
    }
    return statements;
}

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
