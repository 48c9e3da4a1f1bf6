/*
 * Turns a formula's text into a tree of nodes once, then evaluates that tree as often as needed.
 * Initialise pulls tokens from the Scanner and builds the nodes, which m_nodes owns and m_tree
 * enters at the root; after a syntax error m_tree stays null and EvaluateExpression gives the
 * invalid value. Both keep their pending work in vectors, so deep nesting does not use up the call
 * stack. Functions and variables are looked up by name during evaluation, in a function table
 * shared by the parsers and in the variables the caller passes.
 */
#include "ConfigurableWindow/src/Element/Formula/MathFormulaParser.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

#include "ConfigurableWindow/src/Element/Formula/MathFormulaFunctions.h"
#include "Utilities/MyStaticInitialisator.h"

namespace ConfigurableWindow {

namespace {

const uint32_t kInternalId = MyStaticInitialisator::GetUniqueIdentifier();

// The operator values are stored as they are in Node::op, which Unary and Binary compare with
// MathFormulaParser::PLUS, MINUS and the others, so the two sets have to agree. None of them may
// be 0, which means "no operator" in Frame::pendingOperator.
enum Token : int32_t {
    END_OF_TEXT = 0,
    IDENTIFIER = 258,
    LITERAL = 259,
    PLUS_TOKEN = 260,
    MINUS_TOKEN = 261,
    TIMES_TOKEN = 262,
    DIVIDE_TOKEN = 263,
    POWER_TOKEN = 264,
    LPAREN = 265,
    RPAREN = 266,
    COMMA = 267,
};

// The value of a number token (plain ASCII), as the C library reads it whatever the process
// locale: past the range of a double an overflow is infinity and an underflow the nearest
// double (0 or a subnormal), where from_chars would leave the value unset.
double NumberLiteral(const char* begin, const char* end)
{
    double value = 0.0;
    if (std::from_chars(begin, end, value).ec != std::errc::result_out_of_range)
        return value;
    // Created once and kept for the life of the process. Passing it to strtod_l leaves the process
    // locale alone, so a decimal comma there does not change how "1.5e400" is read.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    // strtod_l needs a terminated string, while the token is a slice of the formula, hence the
    // copy.
    const std::string token(begin, end);
    return strtod_l(token.c_str(), nullptr, cLocale);
}

// Plain ASCII tests, independent of the locale. An accented letter is therefore no letter and ends
// a name: "prénom" is read as "pr" and "nom", two operands in a row, which is a syntax error.
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Longest-match scanner over the formula's bytes; skips what starts no token.
class Scanner {
public:
    // Keeps a pointer into the text and does not own it, so the string must outlive the scanner
    // and stay unchanged while it is used.
    explicit Scanner(const MyString& text) : m_text(text.GetCString()), m_size(text.Size()) {}

    // The next token; `start`/`length` give its text for identifiers and literals.
    Token Next(uint32_t& start, uint32_t& length, bool& isNumber)
    {
        while (m_position < m_size) {
            const char c = m_text[m_position];
            start = m_position;
            if (IsLetter(c)) {
                uint32_t end = m_position + 1;
                while (end < m_size && (IsLetter(m_text[end]) || IsDigit(m_text[end])))
                    ++end;
                return Take(end, length, IDENTIFIER);
            }
            const uint32_t numberEnd = NumberEnd(m_position);
            if (numberEnd != m_position) {
                isNumber = true;
                return Take(numberEnd, length, LITERAL);
            }
            if (c == '"') {
                // There is no escape character, so a quoted text cannot contain a quote. The token
                // includes both quotes; Literal takes them off.
                uint32_t end = m_position + 1;
                while (end < m_size && m_text[end] != '"')
                    ++end;
                if (end < m_size) {
                    isNumber = false;
                    return Take(end + 1, length, LITERAL);
                }
                ++m_position;  // no closing quote: the quote alone is skipped
                continue;
            }
            ++m_position;
            switch (c) {
            case '+': return PLUS_TOKEN;
            case '-': return MINUS_TOKEN;
            case '*': return TIMES_TOKEN;
            case '/': return DIVIDE_TOKEN;
            case '^': return POWER_TOKEN;
            case '(': return LPAREN;
            case ')': return RPAREN;
            case ',': return COMMA;
            default: break;  // skipped
            }
        }
        return END_OF_TEXT;
    }

    // The token after the current position, without consuming anything.
    Token Peek() const
    {
        // Scans on a copy, so m_position stays put. Skipped characters are passed over here as
        // well, which is why "abs (x)" is still seen as a call.
        Scanner copy(*this);
        uint32_t start = 0, length = 0;
        bool isNumber = false;
        return copy.Next(start, length, isNumber);
    }

private:
    Token Take(uint32_t end, uint32_t& length, Token token)
    {
        length = end - m_position;
        m_position = end;
        return token;
    }

    // digits | digits? "." digits, then an optional exponent with at least one digit.
    uint32_t NumberEnd(uint32_t at) const
    {
        uint32_t end = at;
        while (end < m_size && IsDigit(m_text[end]))
            ++end;
        const bool integral = end != at;
        // The point belongs to the number only if a digit follows: ".5" is a number, while in "3."
        // the token is "3" and the point is skipped later.
        if (end + 1 < m_size && m_text[end] == '.' && IsDigit(m_text[end + 1])) {
            end += 1;
            while (end < m_size && IsDigit(m_text[end]))
                ++end;
        } else if (!integral) {
            return at;
        }
        if (end < m_size && (m_text[end] == 'e' || m_text[end] == 'E')) {
            uint32_t exponent = end + 1;
            if (exponent < m_size && (m_text[exponent] == '+' || m_text[exponent] == '-'))
                ++exponent;
            // An exponent without a digit is not taken: "2em" gives the number 2 and then the name
            // "em".
            if (exponent < m_size && IsDigit(m_text[exponent])) {
                while (exponent < m_size && IsDigit(m_text[exponent]))
                    ++exponent;
                end = exponent;
            }
        }
        return end;
    }

    const char* m_text;
    uint32_t m_size;
    uint32_t m_position = 0;
};

using Node = MathFormulaParser::Node;
using Value = MathFormulaParser::VariableValue_t;

}  // namespace

struct MathFormulaParser::Internal {
    // The built-in functions enter the table as it is constructed, so they are there before
    // GetInternal hands it out, and before RegisterFunction can add to it.
    Internal() : functions(79, 1.0f) { RegisterBuiltInFormulaFunctions(functions); }

    FunctionTable_t functions;
};

MathFormulaParser::Internal& MathFormulaParser::GetInternal()
{
    static const MyString name("%s", "MathFormulaParser::Internal");
    return MyStaticInitialisator::GetContainer<Internal>(kInternalId, name);
}

// Also affects parsers that already exist: a call node holds the function's name, which is looked
// up at each evaluation.
void MathFormulaParser::RegisterFunction(const MyString& name, Function_t function)
{
    GetInternal().functions.Insert(name, function);
}

MathFormulaParser::MathFormulaParser(const MyString& formula) { Initialise(formula); }

// Parses the text again instead of copying the nodes: they refer to one another by raw pointers,
// and copies of these would still lead into the nodes owned by `other`.
MathFormulaParser::MathFormulaParser(const MathFormulaParser& other) { Initialise(other.m_formula); }

MathFormulaParser& MathFormulaParser::operator=(const MathFormulaParser& other)
{
    if (this != &other)
        Initialise(other.m_formula);
    return *this;
}

MathFormulaParser::~MathFormulaParser() = default;

void MathFormulaParser::Initialise(const MyString& formula)
{
    m_formula = formula;
    m_nodes.clear();
    // Set to null before parsing, as each early return below relies on it to leave the formula
    // invalid. The nodes built up to then are in the local vector and are freed with it.
    m_tree = nullptr;

    // A shift-reduce parse with the pending work on explicit stacks. Each frame is the
    // expression inside one pair of parentheses, one call's argument list, or the whole text.
    enum FrameKind { TOP, PARENTHESES, CALL };
    struct Frame {
        explicit Frame(FrameKind kind, Node* call = nullptr) : kind(kind), call(call) {}
        FrameKind kind;
        Node* call;                      // CALL: the node being filled
        const Node* left = nullptr;      // the expression read so far at this level
        int32_t pendingOperator = 0;     // a binary operator waiting for its right operand
        std::vector<int32_t> unaries;    // unary operators waiting for their operand
    };
    std::vector<Frame> frames;
    frames.emplace_back(TOP);
    // Counts the pending symbols, to be held against MAXIMUM_STACK_ENTRIES: one for the start, one
    // for each waiting operator, parenthesis, comma or expression, and two for a call's name and
    // parenthesis. Each step that opens or closes something has to keep it in balance.
    uint32_t entries = 1;
    std::vector<std::unique_ptr<Node>> nodes;
    // The nodes are allocated one by one, so the returned pointer stays good when the vector
    // grows.
    auto newNode = [&nodes](int32_t kind) {
        nodes.push_back(std::make_unique<Node>());
        nodes.back()->kind = kind;
        return nodes.back().get();
    };
    // Places a complete operand at the current level: its unary operators, innermost first,
    // then the pending binary operator.
    auto complete = [&](const Node* operand) {
        Frame& frame = frames.back();
        // The sign read last stands next to the operand and is applied first: "-+x" becomes -(+x).
        // As signs come before the pending operator, -2 ^ 2 is (-2) ^ 2 = 4.
        for (auto op = frame.unaries.rbegin(); op != frame.unaries.rend(); ++op) {
            Node* unary = newNode(UNARY_NODE);
            unary->op = *op;
            unary->operand = operand;
            operand = unary;
        }
        entries -= static_cast<uint32_t>(frame.unaries.size());
        frame.unaries.clear();
        if (frame.pendingOperator != 0) {
            Node* binary = newNode(BINARY_NODE);
            binary->op = frame.pendingOperator;
            binary->operand = frame.left;
            binary->right = operand;
            operand = binary;
            frame.pendingOperator = 0;
            entries -= 1;  // the operator; the left operand's entry now holds the result
        } else if (frame.left == nullptr) {
            ++entries;
        }
        frame.left = operand;
    };

    Scanner scanner(m_formula);
    const char* text = m_formula.GetCString();
    // Tells the two states of the parse apart: an operand is due, or an operator, comma, closing
    // parenthesis or the end. This is also what makes a minus a sign in the first state and a
    // subtraction in the second.
    bool expectOperand = true;
    for (;;) {
        if (entries > MAXIMUM_STACK_ENTRIES)
            return;  // memory exhausted
        uint32_t start = 0, length = 0;
        bool isNumber = false;
        const Token token = scanner.Next(start, length, isNumber);
        if (expectOperand) {
            switch (token) {
            case PLUS_TOKEN:
            case MINUS_TOKEN:
                frames.back().unaries.push_back(token);
                ++entries;
                continue;
            case LITERAL: {
                Node* literal = newNode(LITERAL_NODE);
                literal->text = MyString::OfBytes(text + start, length);
                if (isNumber) {
                    // Locale-independent: the token is plain ASCII digits with a point.
                    literal->isNumber = true;
                    literal->number = NumberLiteral(text + start, text + start + length);
                }
                complete(literal);
                expectOperand = false;
                continue;
            }
            case IDENTIFIER: {
                const MyString name = MyString::OfBytes(text + start, length);
                if (scanner.Peek() != LPAREN) {
                    Node* variable = newNode(VARIABLE_NODE);
                    variable->text = name;
                    complete(variable);
                    expectOperand = false;
                    continue;
                }
                uint32_t ignoredStart = 0, ignoredLength = 0;
                scanner.Next(ignoredStart, ignoredLength, isNumber);  // the parenthesis
                Node* call = newNode(CALL_NODE);
                call->text = name;
                // A call without arguments is completed here, because a CALL frame expects at
                // least one operand. After a comma an operand is due as well, so "f(a,)" is a
                // syntax error.
                if (scanner.Peek() == RPAREN) {
                    scanner.Next(ignoredStart, ignoredLength, isNumber);
                    complete(call);
                    expectOperand = false;
                    continue;
                }
                frames.emplace_back(CALL, call);
                entries += 2;
                continue;
            }
            case LPAREN:
                frames.emplace_back(PARENTHESES);
                entries += 1;
                continue;
            default:
                return;  // syntax error
            }
        }
        switch (token) {
        case PLUS_TOKEN:
        case MINUS_TOKEN:
        case TIMES_TOKEN:
        case DIVIDE_TOKEN:
        case POWER_TOKEN:
            // The binary operators have equal rank and group from left to right, since `complete`
            // joins the pending operator as soon as its right operand is there: 1 + 2 * 3 is (1 +
            // 2) * 3 = 9, and 1 + (2 * 3) gives 7.
            frames.back().pendingOperator = token;
            ++entries;
            expectOperand = true;
            continue;
        case COMMA:
            if (frames.back().kind != CALL)
                return;
            frames.back().call->arguments.push_back(frames.back().left);
            frames.back().left = nullptr;  // its entry now counts as the argument's
            ++entries;
            expectOperand = true;
            continue;
        case RPAREN: {
            Frame& frame = frames.back();
            if (frame.kind == TOP)
                return;
            const Node* done = frame.left;
            // For a call: its name, parenthesis and last argument make 3, and each earlier
            // argument counts 2 with its comma. In "f(a,b)" one argument is stored by now, so 3 +
            // 2 = 5 entries go. Otherwise it is the parenthesis and its expression. `complete`
            // then counts the result where needed.
            uint32_t released = frame.kind == CALL ? 3 + 2 * static_cast<uint32_t>(frame.call->arguments.size()) : 2;
            if (frame.kind == CALL) {
                frame.call->arguments.push_back(frame.left);
                done = frame.call;
            }
            entries -= released;
            // Ends the life of `frame`, so `done` and `released` are taken from it beforehand.
            // `complete` must come after, to place the result in the enclosing frame.
            frames.pop_back();
            complete(done);
            continue;
        }
        case END_OF_TEXT:
            // More than one frame means an unclosed parenthesis, as in "2 * (3".
            if (frames.size() != 1)
                return;
            // Moving the vector does not move the nodes, so the pointers between them and the root
            // taken next stay good.
            m_nodes = std::move(nodes);
            m_tree = frames.back().left;
            return;
        default:
            return;  // two operands in a row
        }
    }
}

namespace {

Value Literal(const Node& node)
{
    if (node.isNumber)
        return Value(node.number);
    return Value(node.text.Strip('"'));
}

// The operations work in place on the evaluation stack: numbers stay where they are.
void Unary(int32_t op, Value& operand)
{
    if (operand.type != Value::NUMBER)
        operand = Value();
    else if (op == MathFormulaParser::MINUS)
        operand.number = -operand.number;
}

void Binary(int32_t op, Value& left, const Value& right)
{
    // Texts are not joined or converted: a text or date on either side makes the result invalid.
    if (left.type != Value::NUMBER || right.type != Value::NUMBER) {
        left = Value();
        return;
    }
    switch (op) {
    case MathFormulaParser::PLUS: left.number += right.number; break;
    case MathFormulaParser::MINUS: left.number -= right.number; break;
    case MathFormulaParser::TIMES: left.number *= right.number; break;
    // Dividing by zero is not caught here: the result is whatever floating-point division gives,
    // infinity for 1 / 0, and its type stays NUMBER.
    case MathFormulaParser::DIVIDE: left.number /= right.number; break;
    case MathFormulaParser::POWER: left.number = std::pow(left.number, right.number); break;
    default: left = Value(); break;
    }
}

}  // namespace

MathFormulaParser::VariableValue_t MathFormulaParser::EvaluateExpression(const VariableTable_t& variables,
                                                                         ConfigurableWindow* window,
                                                                         ConfigurableWindowDataHandlerHelper& helper,
                                                                         MathFormula& formula) const
{
    if (m_tree == nullptr)
        return Value();
    // A post-order walk on explicit stacks: `step` counts the children already evaluated.
    struct Work {
        const Node* node;
        uint32_t step;
    };
    std::vector<Work> work;
    std::vector<Value> values;
    work.reserve(16);
    values.reserve(16);
    work.push_back({m_tree, 0});
    while (!work.empty()) {
        const Node& node = *work.back().node;
        // `step` is copied and `node` refers to the tree, not to the stack entry, so both remain
        // usable when the cases below push to `work` or pop from it. Each node ends by leaving
        // exactly one value on `values`.
        const uint32_t step = work.back().step++;
        switch (node.kind) {
        case LITERAL_NODE:
            if (node.isNumber)
                values.emplace_back(node.number);
            else
                values.push_back(Literal(node));
            work.pop_back();
            break;
        case VARIABLE_NODE: {
            VariableTable_t::Node** found = nullptr;
            if (!variables.Find(node.text, found))
                values.emplace_back();
            else if ((*found)->value.type == Value::NUMBER)
                values.emplace_back((*found)->value.number);  // texts are large to copy; numbers are not
            else
                values.push_back((*found)->value);
            work.pop_back();
            break;
        }
        case UNARY_NODE:
            if (step == 0) {
                work.push_back({node.operand, 0});
            } else {
                Unary(node.op, values.back());
                work.pop_back();
            }
            break;
        case BINARY_NODE:
            if (step < 2) {
                work.push_back({step == 0 ? node.operand : node.right, 0});
            } else {
                // The left operand was evaluated first and so lies below the right one. The result
                // overwrites it, and dropping the right value leaves one for the node.
                Binary(node.op, values[values.size() - 2], values.back());
                values.pop_back();
                work.pop_back();
            }
            break;
        case CALL_NODE: {
            const uint32_t done = step;
            // Looks at the argument evaluated last, before starting the next. In f(a, b) with an
            // invalid a, b is not evaluated, f is not called and the call's value is invalid.
            const bool lastInvalid = done > 0 && !values.back().IsValid();
            if (!lastInvalid && done < node.arguments.size()) {
                work.push_back({node.arguments[done], 0});
                break;
            }
            work.pop_back();
            if (lastInvalid) {
                values.resize(values.size() - done);
                values.emplace_back();
                break;
            }
            MyArray<Value> arguments(done);
            // The last `done` values are the arguments in written order. With the values 7, a, b
            // and done = 2, indexes 1 and 2 are copied and 7 stays for the enclosing operation.
            for (uint32_t i = 0; i < done; ++i)
                arguments.AddElement(values[values.size() - done + i]);
            values.resize(values.size() - done);
            Internal& internal = GetInternal();
            if (!internal.functions.Exists(node.text)) {
                values.emplace_back();
                break;
            }
            values.push_back(internal.functions.Get(node.text)(arguments, window, helper, formula));
            break;
        }
        default:
            values.emplace_back();
            work.pop_back();
            break;
        }
    }
    return values.back();
}

}  // namespace ConfigurableWindow
