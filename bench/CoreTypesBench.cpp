// The core value types beside their standard counterparts: MyString against std::string,
// Buffer against std::vector<uint8_t>. Short texts (inline in MyString) and long ones (a shared
// heap block) are measured apart, since the two take different paths.

#include <benchmark/benchmark.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Utilities/Buffer.h"
#include "Utilities/DbId.h"
#include "Utilities/Int32.h"
#include "Utilities/Int64.h"
#include "Utilities/MyString.h"

namespace {

// The append benchmarks add 10 characters at a time, so both lengths must be multiples of 10 for
// the text to end at exactly this size.
constexpr int SHORT_LENGTH = 40;   // stays inside the object
constexpr int LONG_LENGTH = 1000;  // lives in a heap block

// The alphabet repeats after 26 letters, so 40 characters are a to z followed by a to n. The
// result always starts with 'a' and has only lower-case letters, which the copy-and-change and
// case benchmarks rely on.
std::string Letters(int length)
{
    std::string text;
    for (int i = 0; i < length; ++i)
        text.push_back(char('a' + i % 26));
    return text;
}

// ---- Format -------------------------------------------------------------------------------

void MyStringFormat(benchmark::State& state)
{
    // The number rises with each iteration, so the formatted text keeps changing and its digits
    // grow in number as the run goes on.
    int32_t n = 0;
    for (auto _ : state) {
        MyString text("SELECT * FROM \"%s\" WHERE entry_id = %" PRId32, "DbVersion", n++);
        benchmark::DoNotOptimize(text.GetCString());
    }
}
BENCHMARK(MyStringFormat);

void StdStringFormat(benchmark::State& state)
{
    int32_t n = 0;
    for (auto _ : state) {
        // The same two-pass measure-then-write as MyString's printf constructor.
        const char* format = "SELECT * FROM \"%s\" WHERE entry_id = %" PRId32;
        // With a null target and size 0, snprintf writes nothing and returns the length without
        // the terminator.
        const int length = std::snprintf(nullptr, 0, format, "DbVersion", n);
        std::string text(size_t(length), '\0');
        // The extra 1 makes room for the terminator, which lands on the string's own. The number
        // rises only in this second pass; if it rose in the first, a step from 9 to 10 would need
        // one character more than was measured.
        std::snprintf(text.data(), size_t(length) + 1, format, "DbVersion", n++);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(StdStringFormat);

// ---- Append -------------------------------------------------------------------------------

// Builds a text of state.range(0) characters from 10-character pieces.
void MyStringAppend(benchmark::State& state)
{
    const MyString piece("0123456789");
    for (auto _ : state) {
        MyString text;
        // A length of 40 takes 4 appends and a length of 1000 takes 100.
        for (int64_t i = 0; i < state.range(0); i += 10)
            text << piece;
        benchmark::DoNotOptimize(text.GetCString());
    }
}
BENCHMARK(MyStringAppend)->Arg(SHORT_LENGTH)->Arg(LONG_LENGTH);

void StdStringAppend(benchmark::State& state)
{
    const std::string piece("0123456789");
    for (auto _ : state) {
        // Nothing is reserved, so the cost of growing is part of the measurement.
        std::string text;
        for (int64_t i = 0; i < state.range(0); i += 10)
            text += piece;
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(StdStringAppend)->Arg(SHORT_LENGTH)->Arg(LONG_LENGTH);

void MyStringAppendFormat(benchmark::State& state)
{
    for (auto _ : state) {
        MyString text;
        // The numbers 0 to 99 with their commas make 10 × 2 + 90 × 3 = 290 characters.
        for (int32_t i = 0; i < 100; ++i)
            text.Append("%" PRId32 ",", i);
        benchmark::DoNotOptimize(text.GetCString());
    }
}
BENCHMARK(MyStringAppendFormat);

void StdStringAppendFormat(benchmark::State& state)
{
    for (auto _ : state) {
        std::string text;
        for (int32_t i = 0; i < 100; ++i)
            text += std::to_string(i) + ",";
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(StdStringAppendFormat);

// ---- Copy ---------------------------------------------------------------------------------

void MyStringCopy(benchmark::State& state)
{
    // The source is built once outside the loop, so only the copy, its release and the access to
    // its text are timed.
    const MyString source("%s", Letters(int(state.range(0))).c_str());
    for (auto _ : state) {
        MyString copy(source);
        benchmark::DoNotOptimize(copy.GetCString());
    }
}
BENCHMARK(MyStringCopy)->Arg(SHORT_LENGTH)->Arg(LONG_LENGTH);

// A copy that is then changed pays for its own block.
void MyStringCopyAndChange(benchmark::State& state)
{
    const MyString source("%s", Letters(int(state.range(0))).c_str());
    for (auto _ : state) {
        MyString copy(source);
        // The text begins with 'a', so the replacement always has something to change. The source
        // must keep its own text, or later iterations would find no 'a' left.
        copy.Replace('a', 'A');
        benchmark::DoNotOptimize(copy.GetCString());
    }
}
BENCHMARK(MyStringCopyAndChange)->Arg(SHORT_LENGTH)->Arg(LONG_LENGTH);

void StdStringCopy(benchmark::State& state)
{
    const std::string source = Letters(int(state.range(0)));
    for (auto _ : state) {
        // This copies every character, where a long MyString shares its block. The gap between the
        // two at 1000 characters therefore shows the sharing.
        std::string copy(source);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(StdStringCopy)->Arg(SHORT_LENGTH)->Arg(LONG_LENGTH);

// ---- Compare ------------------------------------------------------------------------------

// Two equal texts but for their last character: the worst case of a byte-wise comparison.
void MyStringCompare(benchmark::State& state)
{
    std::string text = Letters(int(state.range(0)));
    const MyString left("%s", text.c_str());
    // The left text is built before this change and the right one after it, so they differ only at
    // the end. The text must not be empty, since back() needs a last character.
    text.back() = '#';
    const MyString right("%s", text.c_str());
    for (auto _ : state) {
        // Each iteration makes two comparisons, Compare and ==, as does StdStringCompare, so the
        // time shown is for the pair.
        benchmark::DoNotOptimize(left.Compare(right, true));
        benchmark::DoNotOptimize(left == right);
    }
}
BENCHMARK(MyStringCompare)->Arg(SHORT_LENGTH)->Arg(LONG_LENGTH);

void MyStringCompareIgnoringCase(benchmark::State& state)
{
    std::string text = Letters(int(state.range(0)));
    const MyString left("%s", text.c_str());
    for (char& c : text)
        c = char(c - 'a' + 'A');
    const MyString right("%s", text.c_str());
    // The texts are equal apart from case, so no early difference can end the comparison.
    for (auto _ : state)
        benchmark::DoNotOptimize(left.Compare(right, false));
}
BENCHMARK(MyStringCompareIgnoringCase)->Arg(SHORT_LENGTH)->Arg(LONG_LENGTH);

void StdStringCompare(benchmark::State& state)
{
    const std::string left = Letters(int(state.range(0)));
    std::string right = left;
    // Only the copy is changed, so the lengths stay equal and == can't be settled by length alone.
    right.back() = '#';
    for (auto _ : state) {
        benchmark::DoNotOptimize(left.compare(right));
        benchmark::DoNotOptimize(left == right);
    }
}
BENCHMARK(StdStringCompare)->Arg(SHORT_LENGTH)->Arg(LONG_LENGTH);

// ---- Hash ---------------------------------------------------------------------------------

void MyStringHash(benchmark::State& state)
{
    // The same text is hashed in each iteration, so the result never changes; DoNotOptimize keeps
    // the call from being dropped.
    const MyString text("%s", Letters(int(state.range(0))).c_str());
    for (auto _ : state)
        benchmark::DoNotOptimize(MyString::Hash(text));
}
BENCHMARK(MyStringHash)->Arg(SHORT_LENGTH)->Arg(LONG_LENGTH);

void StdStringHash(benchmark::State& state)
{
    const std::string text = Letters(int(state.range(0)));
    const std::hash<std::string> hash;
    for (auto _ : state)
        benchmark::DoNotOptimize(hash(text));
}
BENCHMARK(StdStringHash)->Arg(SHORT_LENGTH)->Arg(LONG_LENGTH);

// ---- Buffer serialisation -----------------------------------------------------------------

constexpr int VALUES_PER_ROUND = 1000;

// Writes and reads back a row's worth of values: an identity, two 64-bit and one 32-bit
// number and a short text, as the synchronisation channel and the stored blobs do.
void BufferSerialiseValues(benchmark::State& state)
{
    // The values match those of the vector counterpart below. 5000000000 doesn't fit in 32 bits,
    // so it needs the 64-bit type.
    const NormalDbId id(true, 7, 3, 5000000000, 42, 9);
    const Int64 backupVersion(5000000000), clientId(42);
    const Int32 entryId(9);
    const MyString name("Patient");
    Buffer buffer;
    for (auto _ : state) {
        // The buffer outlives the iterations, so it must be emptied here, or each one would append
        // to the values of the last.
        buffer.ClearContent();
        for (int i = 0; i < VALUES_PER_ROUND; ++i) {
            id.Serialise(buffer);
            backupVersion.Serialise(buffer);
            clientId.Serialise(buffer);
            entryId.Serialise(buffer);
            name.Serialise(buffer);
        }
        NormalDbId readId;
        Int64 readBackup, readClient;
        Int32 readEntry;
        MyString readName;
        // Values carry no names, so they must be read in the order in which they were written.
        for (int i = 0; i < VALUES_PER_ROUND; ++i) {
            readId.Deserialise(buffer);
            readBackup.Deserialise(buffer);
            readClient.Deserialise(buffer);
            readEntry.Deserialise(buffer);
            readName.Deserialise(buffer);
        }
        benchmark::DoNotOptimize(readEntry.GetValue());
    }
    // Each iteration writes the same values, so the size after the last one holds for all. Bytes
    // are counted once, although they are both written and read.
    state.SetBytesProcessed(int64_t(state.iterations()) * buffer.GetSize());
}
BENCHMARK(BufferSerialiseValues);

// The same bytes through a plain vector and memcpy, without version checks or text conversion.
void VectorSerialiseValues(benchmark::State& state)
{
    // The members are pushed one at a time. Copying the whole struct would also write the padding
    // that the compiler puts after the single-byte members.
    struct Id {
        uint8_t hasNormal;
        int32_t localId;
        uint32_t userData;
        uint8_t hasSync;
        int64_t backupVersion, clientId;
        int32_t entryId;
    };
    const Id id{1, 7, 3, 1, 5000000000, 42, 9};
    const int64_t backupVersion = 5000000000, clientId = 42;
    const int32_t entryId = 9;
    const std::string name = "Patient";
    std::vector<uint8_t> buffer;
    auto push = [&buffer](const void* source, size_t count) {
        const auto* bytes = static_cast<const uint8_t*>(source);
        buffer.insert(buffer.end(), bytes, bytes + count);
    };
    // The caller's position is advanced by reference, so consecutive calls walk through the bytes.
    // The bounds check comes before memcpy and throws if too few bytes are left.
    auto pop = [&buffer](size_t& position, void* destination, size_t count) {
        if (position + count > buffer.size())
            throw std::out_of_range("read past the end");
        std::memcpy(destination, buffer.data() + position, count);
        position += count;
    };
    for (auto _ : state) {
        buffer.clear();
        // This word goes before each value, and the reading loop pops it into a variable without
        // checking it.
        const uint32_t version = 1;
        for (int i = 0; i < VALUES_PER_ROUND; ++i) {
            push(&version, 4);
            push(&id.hasNormal, 1);
            push(&id.localId, 4);
            push(&id.userData, 4);
            push(&id.hasSync, 1);
            push(&id.backupVersion, 8);
            push(&id.clientId, 8);
            push(&id.entryId, 4);
            push(&version, 4);
            push(&backupVersion, 8);
            push(&version, 4);
            push(&clientId, 8);
            push(&version, 4);
            push(&entryId, 4);
            // The length goes ahead of the characters because the reader needs it to size its
            // string. One round of all values takes 34 + 12 + 12 + 8 + 15 = 81 bytes, so an
            // iteration writes 81,000.
            const uint32_t length = uint32_t(name.size());
            push(&version, 4);
            push(&length, 4);
            push(name.data(), length);
        }
        // Reading starts again at the first byte in each iteration, since the vector was refilled
        // from its beginning.
        size_t position = 0;
        Id readId{};
        int64_t readBackup = 0, readClient = 0;
        int32_t readEntry = 0;
        std::string readName;
        uint32_t word = 0;
        for (int i = 0; i < VALUES_PER_ROUND; ++i) {
            pop(position, &word, 4);
            pop(position, &readId.hasNormal, 1);
            pop(position, &readId.localId, 4);
            pop(position, &readId.userData, 4);
            pop(position, &readId.hasSync, 1);
            pop(position, &readId.backupVersion, 8);
            pop(position, &readId.clientId, 8);
            pop(position, &readId.entryId, 4);
            pop(position, &word, 4);
            pop(position, &readBackup, 8);
            pop(position, &word, 4);
            pop(position, &readClient, 8);
            pop(position, &word, 4);
            pop(position, &readEntry, 4);
            pop(position, &word, 4);
            uint32_t length = 0;
            pop(position, &length, 4);
            // The string must have its full length before pop writes into it.
            readName.resize(length);
            pop(position, readName.data(), length);
        }
        benchmark::DoNotOptimize(readEntry);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(buffer.size()));
}
BENCHMARK(VectorSerialiseValues);

// Raw appends of 4-byte values into a buffer that grows by its own rule.
void BufferAppendWords(benchmark::State& state)
{
    for (auto _ : state) {
        // A new buffer in each iteration makes the growth from the start part of the timing.
        Buffer buffer;
        for (int32_t i = 0; i < state.range(0); ++i)
            buffer << i;
        benchmark::DoNotOptimize(buffer.GetDataPtr());
    }
}
BENCHMARK(BufferAppendWords)->Arg(1000)->Arg(100000);

void VectorAppendWords(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<uint8_t> buffer;
        // This sets only the starting capacity. Even the smaller run writes 4000 bytes, so the
        // vector still has to grow.
        buffer.reserve(100);
        for (int32_t i = 0; i < state.range(0); ++i) {
            // C++ allows any object to be read through a pointer to unsigned bytes, so this view
            // of the integer is valid; it appends its 4 bytes as they lie in memory.
            const auto* bytes = reinterpret_cast<const uint8_t*>(&i);
            buffer.insert(buffer.end(), bytes, bytes + sizeof i);
        }
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(VectorAppendWords)->Arg(1000)->Arg(100000);

}  // namespace
