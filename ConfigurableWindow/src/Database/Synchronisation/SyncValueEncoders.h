#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"
#include "Utilities/Bool.h"
#include "Utilities/Buffer.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/Int32.h"
#include "Utilities/Int64.h"
#include "Utilities/MyString.h"
#include "Utilities/RelationPath.h"

// The wire form of a column value on the synchronisation channel (an "encoded value"): a
// uint32_t byte count n, n bytes of text and a zero byte, written with the channel's text
// operator and read back by Extract. Numbers travel in decimal, flags as "true"/"false",
// texts in UTF-8, buffers in PostgreSQL's bytea escape form.
//
// A builder owns one encoder per column and reuses it for every row: the text an Encode
// returns stays valid until the next Encode on the same object, so the texts of one row can
// be written in one chain. Encode and Extract use separate storage, so the sending and the
// receiving thread may use one encoder at the same time; two threads never Encode (or
// Extract) on one encoder at once.
//
// The row-text forms take the text SQLite gives for the column (a null pointer for a NULL
// cell); a NULL cell, or the "NULL" that QUOTE() gives for one, travels as the column's
// default, given at construction as its row text. A row-text form may return the row text
// itself (numbers, ASCII texts, paths), valid then as long as that text.
//
// Extract raises, leaving the target unchanged:
//   - MyException (<encoder class>, "Extract", "Unexpected size") for a numeric or flag text
//     of 100 bytes or more, before reading any of it;
//   - Communication::CommunicationError ("Read", ...) for a text or buffer longer than the
//     channel's MaxValueLength, before allocating anything for it;
//   - MyException ("MyStringEncoder" / "BufferEncoder", "Extract", "Invalid data received")
//     for a text that is not UTF-8 the program's code page can hold, and for a bad or cut
//     escape in a buffer; ("RelationPathEncoder", "Extract", "Invalid data received") for a
//     text that is not the Base64 form of one whole relation path;
//   - the channel's own errors.

namespace SyncValueEncoding {
// Every byte that is not printable ASCII becomes a backslash and three octal digits, a
// backslash becomes two; appended to `text`.
void EscapeBytes(const uint8_t* bytes, uint32_t count, std::string& text);
}  // namespace SyncValueEncoding

// The 100-byte text area of the numeric and flag encoders.
class NumericEncoderBase {
public:
    static constexpr uint32_t TEXT_AREA_SIZE = 100;

    NumericEncoderBase(const NumericEncoderBase&) = delete;
    NumericEncoderBase& operator=(const NumericEncoderBase&) = delete;

protected:
    // `nullText`: the column's default as a row text; must outlive the encoder (a literal).
    explicit NumericEncoderBase(const char* nullText) : m_nullText(nullText) {}

    const char* RowText(const char* rowText) const { return rowText != nullptr ? rowText : m_nullText; }
    // Reads one encoded value into the receive area, ending it with a zero byte; raises
    // "Unexpected size" with `className` for a length of 100 or more.
    const char* ReceiveText(Communication& channel, const char* className);
    // The same, as a text for the number parsers (never a format).
    MyString ReceiveNumberText(Communication& channel, const char* className)
    {
        const char* text = ReceiveText(channel, className);
        return MyString::OfBytes(text, static_cast<uint32_t>(std::strlen(text)));
    }

    char m_encoded[TEXT_AREA_SIZE] = {};
    char m_received[TEXT_AREA_SIZE] = {};

private:
    const char* m_nullText;
};

// The signed 32-bit identifier types (TableId, SubTableId, FieldType with its raw number, ...).
class SignedEncoder : public NumericEncoderBase {
public:
    explicit SignedEncoder(const char* nullText = "0") : NumericEncoderBase(nullText) {}

    template <class Id>
    const char* Encode(const Id& value)
    {
        return EncodeNumber(NumberOf(value));
    }
    const char* Encode(const char* rowText) { return RowText(rowText); }

    // Decimal with an optional sign; no number gives 0; saturates at the 32-bit bounds.
    template <class Id>
    int32_t Extract(Communication& channel, Id& target)
    {
        const int32_t number = ReceiveNumberText(channel, "SignedEncoder").GetLong();
        if constexpr (std::is_same_v<Id, ConfigurableWindow::FieldType>)
            target = ConfigurableWindow::FieldType::FromRaw(number);
        else
            target = Id::From(number);
        return number;
    }

private:
    static int32_t NumberOf(const ConfigurableWindow::FieldType& value) { return value.RawVal(); }
    template <class Id>
    static int32_t NumberOf(const Id& value)
    {
        return value.Val();
    }
    const char* EncodeNumber(int32_t number);
};

// The unsigned 32-bit identifier types (SubTableIndex, TableValueId).
class UnsignedEncoder : public NumericEncoderBase {
public:
    explicit UnsignedEncoder(const char* nullText = "0") : NumericEncoderBase(nullText) {}

    template <class Id>
    const char* Encode(const Id& value)
    {
        return EncodeNumber(value.Val());
    }
    const char* Encode(const char* rowText) { return RowText(rowText); }

    // strtoul in base 10 at 32 bits: "-1" gives 4294967295.
    template <class Id>
    uint32_t Extract(Communication& channel, Id& target)
    {
        const uint32_t number = ReceiveNumberText(channel, "UnsignedEncoder").GetUnsignedLong();
        target = Id::From(number);
        return number;
    }

private:
    const char* EncodeNumber(uint32_t number);
};

// Int32 and Int64 columns, and the parts of a reference (64-bit backup version and client
// unique id, 32-bit client entry id).
class DbIdEncoder : public NumericEncoderBase {
public:
    explicit DbIdEncoder(const char* nullText = "0") : NumericEncoderBase(nullText) {}

    const char* Encode(const Int32& value) { return Encode(value.GetValue()); }
    const char* Encode(const Int64& value) { return Encode(value.GetValue()); }
    const char* Encode(int32_t value);
    const char* Encode(int64_t value);
    const char* Encode(const char* rowText) { return RowText(rowText); }

    // 32-bit targets saturate at the 32-bit bounds; 64-bit ones at the 64-bit bounds.
    int32_t Extract(Communication& channel, int32_t& target);
    int64_t Extract(Communication& channel, int64_t& target);
    int32_t Extract(Communication& channel, Int32& target);
    int64_t Extract(Communication& channel, Int64& target);
};

class BoolEncoder : public NumericEncoderBase {
public:
    explicit BoolEncoder(const char* nullText = "0") : NumericEncoderBase(nullText) {}

    const char* Encode(const Bool& value) { return value.GetValue() ? "true" : "false"; }
    // "true" exactly when the row text begins with '1'.
    const char* Encode(const char* rowText) { return RowText(rowText)[0] == '1' ? "true" : "false"; }

    // True exactly when the text begins with 't'.
    bool Extract(Communication& channel, Bool& target);
};

class MyStringEncoder {
public:
    explicit MyStringEncoder(const char* nullText = "") : m_nullText(nullText) {}
    MyStringEncoder(const MyStringEncoder&) = delete;
    MyStringEncoder& operator=(const MyStringEncoder&) = delete;

    // The UTF-8 form of the text (up to its first zero byte).
    const char* Encode(const MyString& value);
    // The row text is the program's own text (code-page bytes).
    const char* Encode(const char* rowText);

    void Extract(Communication& channel, MyString& target);

private:
    const char* m_nullText;
    std::string m_encoded;
};

class BufferEncoder {
public:
    // `nullText`: the default as QUOTE() gives it, "" for an empty buffer.
    explicit BufferEncoder(const char* nullText = "") : m_nullText(nullText) {}
    BufferEncoder(const BufferEncoder&) = delete;
    BufferEncoder& operator=(const BufferEncoder&) = delete;

    const char* Encode(const Buffer& value);
    // The row text is the SQLite literal of the BLOB (X'..', as QUOTE() writes it). Raises
    // Buffer::StringConversionError for any other text.
    const char* Encode(const char* rowText);

    void Extract(Communication& channel, Buffer& target);

private:
    const char* m_nullText;
    std::string m_encoded;
    std::vector<uint8_t> m_received;
};

// Relation paths: the Base64 text of the path's binary form (the text the cache stores, so a
// row's own text travels as it is). The empty text is the empty path, both ways.
class RelationPathEncoder {
public:
    explicit RelationPathEncoder(const char* nullText = "") : m_nullText(nullText) {}
    RelationPathEncoder(const RelationPathEncoder&) = delete;
    RelationPathEncoder& operator=(const RelationPathEncoder&) = delete;

    const char* Encode(const ConfigurableWindow::RelationPath& value);
    const char* Encode(const char* rowText) { return rowText != nullptr ? rowText : m_nullText; }

    // A corrupt path is refused rather than stored as the invalid path, so that a damaged
    // message ends the phase instead of overwriting the row's path.
    void Extract(Communication& channel, ConfigurableWindow::RelationPath& target);

private:
    const char* m_nullText;
    std::string m_encoded;
    std::vector<char> m_received;
};
