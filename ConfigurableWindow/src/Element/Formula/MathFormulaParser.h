#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Utilities/MyArray.h"
#include "Utilities/MyDate.h"
#include "Utilities/MyHashTable.h"
#include "Utilities/MyHour.h"
#include "Utilities/MyString.h"

namespace ConfigurableWindow {

class ConfigurableWindow;
class ConfigurableWindowDataHandlerHelper;
class MathFormula;

// One parsed formula of the designers' expression language and its evaluation.
//
// Language: numbers (12, 1.5, .5, 3e8), double-quoted texts without escapes, ASCII
// identifiers, the operators + - * / ^ on one level grouping from the left (1+2*3 is 9), unary
// + and - binding tighter, parentheses, and calls of registered functions by exact name.
// Characters that start no token are skipped one at a time. A text that does not parse, or
// that nests deeper than the parser's fixed limit, leaves no tree, and every evaluation of it
// is invalid. Neither parsing, evaluation nor destruction recurses on the tree, so any depth
// the parser accepts is safe.
//
// GUI thread only (the function registry has no lock of its own).
class MathFormulaParser {
public:
    // A formula value: text, number, date, hour or invalid. The fields not of its type keep
    // their defaults (empty text, 0.0, 1 January 2000, 00:00:00).
    struct VariableValue_t {
        static constexpr int32_t INVALID = 0;
        static constexpr int32_t TEXT = 1;
        static constexpr int32_t NUMBER = 2;
        static constexpr int32_t DATE = 3;
        static constexpr int32_t HOUR = 4;

        VariableValue_t() = default;
        explicit VariableValue_t(const MyString& value) : type(TEXT), text(value) {}
        explicit VariableValue_t(double value) : type(NUMBER), number(value) {}
        explicit VariableValue_t(const MyDate& value) : type(DATE), date(value) {}
        explicit VariableValue_t(const MyHour& value) : type(HOUR), hour(value) {}

        bool IsValid() const { return type != INVALID; }

        int32_t type = INVALID;
        MyString text;
        double number = 0.0;
        MyDate date;
        MyHour hour;
    };

    using VariableTable_t = MyHashTable<MyString, VariableValue_t, &MyString::Hash>;
    // A formula function: the call's argument values in source order (all valid), the window
    // (may be null), its data-handler helper and the formula being evaluated. What it raises
    // passes through the evaluation.
    using Function_t = VariableValue_t (*)(const MyArray<VariableValue_t>& arguments, ConfigurableWindow* window,
                                           ConfigurableWindowDataHandlerHelper& helper, MathFormula& formula);
    using FunctionTable_t = MyHashTable<MyString, Function_t, &MyString::Hash>;

    // Node kinds and operator codes of the tree (the operators' token codes).
    static constexpr int32_t LITERAL_NODE = 0;
    static constexpr int32_t VARIABLE_NODE = 1;
    static constexpr int32_t UNARY_NODE = 2;
    static constexpr int32_t BINARY_NODE = 3;
    static constexpr int32_t CALL_NODE = 4;
    static constexpr int32_t PLUS = 260;
    static constexpr int32_t MINUS = 261;
    static constexpr int32_t TIMES = 262;
    static constexpr int32_t DIVIDE = 263;
    static constexpr int32_t POWER = 264;

    // The parser gives up ("memory exhausted") once its pending work would need more entries
    // than this: deep nesting of parentheses, calls or unary operators. A long chain of
    // operators grouping from the left needs only a few.
    static constexpr uint32_t MAXIMUM_STACK_ENTRIES = 10000;

    // One node; the tree's nodes belong to the parser that built them.
    struct Node {
        int32_t kind = LITERAL_NODE;
        int32_t op = 0;                       // unary and binary nodes
        const Node* operand = nullptr;        // unary: the operand; binary: the left operand
        const Node* right = nullptr;          // binary
        MyString text;                        // literal as scanned (quotes kept), variable or function name
        std::vector<const Node*> arguments;   // call, in source order
        bool isNumber = false;                // literal: a number token (its value below)
        double number = 0.0;
    };

    // Keeps a copy of `formula` and parses it.
    explicit MathFormulaParser(const MyString& formula = MyString());
    // Parses the other's text again: each object owns its own tree.
    MathFormulaParser(const MathFormulaParser& other);
    MathFormulaParser& operator=(const MathFormulaParser& other);
    ~MathFormulaParser();

    // The value of the formula for `variables`, invalid when there is no tree. Functions
    // receive `window`, `helper` and `formula` unchanged.
    VariableValue_t EvaluateExpression(const VariableTable_t& variables, ConfigurableWindow* window,
                                       ConfigurableWindowDataHandlerHelper& helper, MathFormula& formula) const;

    // Adds a function under `name` (exact, case-sensitive). A name already registered raises
    // MyHashTable's InvalidParameter ("Insert", "Element already exists") and replaces nothing.
    static void RegisterFunction(const MyString& name, Function_t function);

    const MyString& GetFormula() const { return m_formula; }
    // The root of the tree, or null when the text did not parse.
    const Node* GetTree() const { return m_tree; }

private:
    struct Internal;
    static Internal& GetInternal();

    // Parses the text, replacing any previous tree; leaves a tree or none.
    void Initialise(const MyString& formula);

    MyString m_formula;
    std::vector<std::unique_ptr<Node>> m_nodes;  // every node of the tree, so freeing is flat
    const Node* m_tree = nullptr;
};

}  // namespace ConfigurableWindow
