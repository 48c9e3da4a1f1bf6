#pragma once

#include <cinttypes>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <vector>

#include "ConfigurableWindow/src/Database/Synchronisation/Communication.h"
#include "ConfigurableWindow/src/Database/Synchronisation/SyncValueEncoders.h"
#include "Utilities/Base64.h"
#include "Utilities/ConfigurationIds.h"
#include "Utilities/MyString.h"

// The columns of one synchronised table as its builder moves them: the wire columns (the own
// columns the schema does not compute and the server has, in table order), each with its
// encoder, its place in the local row class `Cache` (the Values_t member, the getter and the
// setter) and its merge rule. Every message of the table carries the column texts in this
// order, both ways.
//
// One SyncColumns per builder; its encoders are reused for every row (see SyncValueEncoders.h
// for which threads may use them at once).
namespace SyncColumnForms {

// The text of a value in the change log of an overridden row, before its Base64 form: the
// decimal number of an identifier (the raw number of a field type), the SQLite statement form
// of every other value.
inline MyString LogText(const ConfigurableWindow::FieldType& value)
{
    return MyString("%" PRId32, value.RawVal());
}
template <class T>
MyString LogText(const T& value)
{
    if constexpr (requires { value.Val(); }) {
        if constexpr (std::is_signed_v<decltype(value.Val())>)
            return MyString("%" PRId32, value.Val());
        else
            return MyString("%" PRIu32, value.Val());
    } else {
        return value.ToDbString(SQLITE_STATEMENT);
    }
}

// The encoder of each value type.
template <class T>
struct EncoderOf;
template <>
struct EncoderOf<MyString> {
    using type = MyStringEncoder;
};
template <>
struct EncoderOf<Buffer> {
    using type = BufferEncoder;
};
template <>
struct EncoderOf<ConfigurableWindow::RelationPath> {
    using type = RelationPathEncoder;
};
template <>
struct EncoderOf<Bool> {
    using type = BoolEncoder;
};
template <>
struct EncoderOf<Int32> {
    using type = DbIdEncoder;
};
template <>
struct EncoderOf<Int64> {
    using type = DbIdEncoder;
};
template <>
struct EncoderOf<ConfigurableWindow::FieldType> {
    using type = SignedEncoder;
};
template <class T>
    requires requires(const T& value) { value.Val(); }
struct EncoderOf<T> {
    using type = std::conditional_t<std::is_signed_v<decltype(std::declval<const T&>().Val())>, SignedEncoder,
                                    UnsignedEncoder>;
};

}  // namespace SyncColumnForms

// How an answer in which the server's values win treats a column that differs.
enum class SyncMergeRule_t {
    // The server's value is taken; a log line when it differs.
    SERVER,
    // The label rule: the longer text in bytes wins, a tie the server's; a line saying which.
    LONGER_LABEL,
    // The server's value is taken without a log line (the parts of a reference to another row).
    SILENT
};

template <class Cache>
class SyncColumnBase {
public:
    using Values_t = typename Cache::Values_t;

    SyncColumnBase(const char* name, bool isBlob, SyncMergeRule_t rule) : name(name), isBlob(isBlob), rule(rule) {}
    SyncColumnBase(const SyncColumnBase&) = delete;
    SyncColumnBase& operator=(const SyncColumnBase&) = delete;
    virtual ~SyncColumnBase() = default;

    const char* const name;
    // Read through QUOTE() by the queries of the upload.
    const bool isBlob;
    const SyncMergeRule_t rule;

    // The wire text of the column's SQLite text (null for a NULL cell).
    virtual const char* EncodeRowText(const char* text) = 0;
    // The wire text of the row object's current value.
    virtual const char* EncodeValue(const Cache& row) = 0;
    // Reads the column's encoded value into `values`.
    virtual void Extract(Communication& channel, Values_t& values) = 0;
    // Sets the row object's column to the value in `values` (the row class's own setter).
    virtual void Apply(Cache& row, const Values_t& values) const = 0;
    // The row's value and the one in `values` differ (field types without their save-history
    // flag).
    virtual bool Differs(const Cache& row, const Values_t& values) const = 0;
    // The Base64 texts of the row's and of the received value, for the change log.
    virtual MyString LocalLogText(const Cache& row) const = 0;
    virtual MyString ReceivedLogText(const Values_t& values) const = 0;
    // The byte counts of the row's and of the received text (label rule; texts only).
    virtual uint32_t LocalSize(const Cache& row) const { return 0; }
    virtual uint32_t ReceivedSize(const Values_t& values) const { return 0; }
};

template <class Cache, class T>
class SyncColumn final : public SyncColumnBase<Cache> {
public:
    using Values_t = typename Cache::Values_t;
    using Encoder_t = typename SyncColumnForms::EncoderOf<T>::type;
    using Getter_t = T (Cache::*)() const;
    using Setter_t = void (Cache::*)(const T&);

    // `nullText`: the column's default as its SQLite text (literal, outlives the column).
    SyncColumn(const char* name, T Values_t::*member, Getter_t getter, Setter_t setter, const char* nullText,
               SyncMergeRule_t rule = SyncMergeRule_t::SERVER)
        : SyncColumnBase<Cache>(name, std::is_same_v<T, Buffer>, rule), member(member), getter(getter),
          setter(setter), encoder(nullText)
    {
    }

    const char* EncodeRowText(const char* text) override { return encoder.Encode(text); }
    const char* EncodeValue(const Cache& row) override { return encoder.Encode((row.*getter)()); }
    void Extract(Communication& channel, Values_t& values) override { encoder.Extract(channel, values.*member); }
    void Apply(Cache& row, const Values_t& values) const override { (row.*setter)(values.*member); }
    bool Differs(const Cache& row, const Values_t& values) const override { return (row.*getter)() != values.*member; }
    MyString LocalLogText(const Cache& row) const override
    {
        return Base64::EncodeStr(SyncColumnForms::LogText((row.*getter)()));
    }
    MyString ReceivedLogText(const Values_t& values) const override
    {
        return Base64::EncodeStr(SyncColumnForms::LogText(values.*member));
    }
    uint32_t LocalSize(const Cache& row) const override
    {
        if constexpr (std::is_same_v<T, MyString>)
            return (row.*getter)().Size();
        return 0;
    }
    uint32_t ReceivedSize(const Values_t& values) const override
    {
        if constexpr (std::is_same_v<T, MyString>)
            return (values.*member).Size();
        return 0;
    }

private:
    T Values_t::*const member;
    const Getter_t getter;
    const Setter_t setter;
    Encoder_t encoder;
};

template <class Cache>
class SyncColumns {
public:
    using Values_t = typename Cache::Values_t;

    SyncColumns() = default;
    SyncColumns(const SyncColumns&) = delete;
    SyncColumns& operator=(const SyncColumns&) = delete;

    template <class T>
    void Add(const char* name, T Values_t::*member, T (Cache::*getter)() const, void (Cache::*setter)(const T&),
             const char* nullText, SyncMergeRule_t rule = SyncMergeRule_t::SERVER)
    {
        columns.push_back(std::make_unique<SyncColumn<Cache, T>>(name, member, getter, setter, nullText, rule));
    }

    uint32_t GetSize() const { return static_cast<uint32_t>(columns.size()); }
    SyncColumnBase<Cache>& operator[](uint32_t index) { return *columns[index]; }
    const SyncColumnBase<Cache>& operator[](uint32_t index) const { return *columns[index]; }

    // The column list of the upload's queries: "TableId,Name,QUOTE(DisplayData)".
    MyString SelectList() const
    {
        MyString list;
        for (uint32_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                list << ",";
            if (columns[i]->isBlob)
                list.Append("QUOTE(%s)", columns[i]->name);
            else
                list << columns[i]->name;
        }
        return list;
    }

    void ExtractAll(Communication& channel, Values_t& values)
    {
        for (auto& column : columns)
            column->Extract(channel, values);
    }
    void ApplyAll(Cache& row, const Values_t& values) const
    {
        for (const auto& column : columns)
            column->Apply(row, values);
    }
    bool AnyDiffers(const Cache& row, const Values_t& values) const
    {
        for (const auto& column : columns)
            if (column->Differs(row, values))
                return true;
        return false;
    }

private:
    std::vector<std::unique_ptr<SyncColumnBase<Cache>>> columns;
};
