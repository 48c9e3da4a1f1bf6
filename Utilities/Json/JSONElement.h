#pragma once

#include <cstdint>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "Utilities/MyArray.h"
#include "Utilities/MyDictionary.h"
#include "Utilities/MyException.h"
#include "Utilities/MyString.h"

namespace JSON {

// The program's one JSON value. A value never changes once built, so copies share it.
//
// Texts cross this class in two encodings: every MyString given to a constructor, used as an
// object key or returned by GetString / GetAllObjectIndices is in the program's 8-bit code
// page (Windows-1252); the document text of Encode and Decode is UTF-8.
//
// Copies may go to other threads (the sharing count is atomic).
class Element {
public:
    enum Type_t {
        STRING = 0,
        BOOLEAN = 1,
        NUMBER = 2,    // every integer width and signedness, and doubles
        ARRAY = 3,
        OBJECT = 4,
        INVALID = 5,   // a default-built element, null, or a missing entry
    };

    // Raised by an accessor used on a value of another kind. Class name "JSON::Element".
    class InvalidOperation : public MyException {
    public:
        InvalidOperation(const MyString& functionName, const MyString& description);
    };

    // An invalid value (kind 5).
    Element();
    explicit Element(const MyString& text);
    // Integers of those widths and signedness. `long` and `long long` are both signed 64-bit.
    explicit Element(int32_t number);
    explicit Element(uint32_t number);
    explicit Element(long number);
    explicit Element(long long number);
    // A double equal to the float.
    explicit Element(float number);
    explicit Element(bool value);
    // A pointer would otherwise silently become a boolean; pass a MyString.
    Element(const char*) = delete;
    // The value parsed from `text`, exactly Decode(text, false); the flag only selects this
    // constructor.
    Element(bool parse, const MyString& text);
    // An array of copies of the elements, in index order.
    explicit Element(const MyArray<Element>& items);
    // An object with one member per entry, named by the key.
    explicit Element(const MyDictionary<MyString, Element>& members);

    Element(const Element&) = default;
    Element(Element&&) noexcept = default;
    Element& operator=(const Element&) = default;
    Element& operator=(Element&&) noexcept = default;
    ~Element();

    // Parses a document, tolerantly: /* */ and // comments, the keywords true, false and null
    // in any letter case, missing closing brackets at the end, a string continued over several
    // quoted pieces ("ab" "cd"), text before the first '{' or '[' skipped. The document's root
    // is an object or an array. Text that is not valid UTF-8 is read as Windows-1252, as it is
    // always when `noUtf8` is true. Never raises: bad input gives whatever the reader could
    // build, often an invalid element. Containers nested more than 512 deep end the reading
    // there.
    static Element Decode(const MyString& text, bool noUtf8);
    // The styled document: one member or item per line, nested levels indented by 3 spaces,
    // members as "name" : value, a line feed at the end; UTF-8 (also when `noUtf8` is true:
    // the text is held as Unicode before it is written).
    MyString Encode(bool noUtf8) const;

    Type_t GetType() const;

    // Each raises InvalidOperation for a value of another kind (texts in the .cpp).
    MyString GetString() const;
    bool GetBoolean() const;
    // Numbers outside the result's range are clamped to it; doubles are truncated toward zero.
    int32_t GetInt32() const;
    int64_t GetInt64() const;
    // Whether the number, truncated toward zero, lies in the range of the result, so that the
    // getter above gives it unclamped; false for a value of another kind.
    bool FitsInt32() const;
    bool FitsInt64() const;
    float GetFloat32() const;
    uint32_t GetArraySize() const;
    // A copy of the item; an index at or beyond the size gives an invalid element.
    Element GetArrayEntry(uint32_t index) const;
    bool HasObjectEntry(const MyString& key) const;
    // A copy of the member; a missing member gives an invalid element.
    Element GetObjectEntry(const MyString& key) const;
    // The member names, in the library's (sorted) order.
    MyArray<MyString> GetAllObjectIndices() const;

private:
    explicit Element(nlohmann::json&& value);
    // Shares `value` (possibly a part of a larger document that it keeps alive).
    explicit Element(std::shared_ptr<const nlohmann::json> value);
    const nlohmann::json& Value() const;

    std::shared_ptr<const nlohmann::json> m_value;  // null for the invalid value
};

}  // namespace JSON
