#pragma once

// What the program and its picture reader (PictureReaderMain.cpp) say to each other over their
// stream socket: a request, the stored picture's bytes; the reader's word that it took them
// (TAKEN); its reservation of memory, if any (RESERVE); an answer, then the kept picture's colours and alpha, or the reason of a refusal,
// then the library's warnings. Both ends are built from the same sources and
// run on the same machine: the structures go as they are in memory.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace picturereader {

// The reader's file name, beside the late libraries.
constexpr char PROGRAM[] = "kyl-picture-reader";
// The reader's descriptor of its end of the socket.
constexpr int CHANNEL = 3;

// What one picture may cost the reader: processor time, after which the system ends it; and
// time on the clock without a byte and without processor time taken (a reader stuck, not a
// loaded machine's slow one), after which the program kills it. A sound picture at the default
// pixel limit takes about a second of processor time.
constexpr int CPU_SECONDS = 5;
constexpr int CLOCK_SECONDS = 10;
// The reader's exit status when the system stopped it at its processor limit (the kernel's
// SIGXCPU); a SIGXCPU that another process sends ends it on that signal, as any other.
constexpr int CPU_LIMIT_STATUS = 124;
// Both grow by a second for every BYTES_A_SECOND of the stored picture: reading its bytes is
// work no crafted header can add to (a sound ASCII PNM of 4000 x 3000 holds about 140 MB of
// digits, which the toolkit's reader reads one character at a time).
constexpr uint64_t BYTES_A_SECOND = 8ull << 20;
constexpr int64_t ExtraSeconds(uint64_t storedBytes)
{
    return static_cast<int64_t>(storedBytes / BYTES_A_SECOND);
}
// The reader's data (heap and private mappings), sized from the pixel limit: the picture with
// alpha, the largest of the toolkit readers' own buffers (a run-length TGA decodes its pixels
// apart first) and the stored bytes, over what the toolkit itself takes.
constexpr uint64_t DATA_BYTES_PER_PIXEL = 8;
constexpr uint64_t DATA_BYTES_BASE = 256ull << 20;

// A bounded copy (Request_t::copy): a picture of up to COPY_STORED_PIXELS is read reduced,
// as it is read, to the request's `keptPixels` and inside its box, and encoded again; its sides
// within COPY_SIDE.
// The encoding is work the stored bytes do not measure: its time grows by a second for every
// COPY_PIXELS_A_SECOND kept. An encoded copy is at most EncodedBytes(kept) long.
constexpr uint64_t COPY_STORED_PIXELS = 1ull << 32;
constexpr int COPY_SIDE = 1 << 20;
constexpr uint64_t COPY_PIXELS_A_SECOND = 4ull << 20;
constexpr int64_t CopySeconds(uint64_t keptPixels)
{
    return static_cast<int64_t>(keptPixels / COPY_PIXELS_A_SECOND);
}
constexpr uint64_t EncodedBytes(uint64_t keptPixels)
{
    return 5 * keptPixels + (1ull << 20);
}
// wxBitmapType's values of the two, which both ends check.
constexpr uint32_t BMP_TYPE = 1;
constexpr uint32_t TIFF_TYPE = 11;
// True for the types whose copy within the bound is the bytes as given: the compressed
// formats. A BMP or a TIFF (`type` a wxBitmapType's value) within it is encoded as PNG.
constexpr bool CopiedAsGiven(uint32_t type)
{
    return type != BMP_TYPE && type != TIFF_TYPE;
}

// The word the reader sends once it holds a request whole and has set its limits for it, before
// it decodes: a reader that ends before it ended for no cost of that picture.
constexpr uint32_t TAKEN = 0x6b61745a;
// After it, the reader's words before its answer: ANSWER, then the answer; or RESERVE and the
// bytes (uint64_t) a picture needs on top of its own bound (a progressive JPEG's coefficients),
// which the program counts against the memory every reader shares, answered GRANTED once they
// fit (the reader waits its turn meanwhile) or REFUSED when they never can. One RESERVE a
// request at most; what is granted is the request's until its answer is read.
constexpr uint32_t ANSWER = 0x736e615a;
constexpr uint32_t RESERVE = 0x7365725a;
constexpr uint32_t GRANTED = 0x6e72675a;
constexpr uint32_t REFUSED = 0x6665725a;

struct Request_t {
    uint32_t type = 0;           // wxBitmapType of the toolkit's handler; TIFF goes to libtiff
    // The place, 0 or less for the picture's own size; for a copy, the box it fits inside
    // (1 to COPY_SIDE each).
    int32_t width = 0, height = 0;
    uint32_t exactly = 0;        // ImageFit_t::Exactly
    uint64_t size = 0;           // the stored bytes that follow
    // A bounded copy: nonzero for a copy reduced to `keptPixels` and encoded again, in the
    // stored format for JPEG, else as PNG.
    uint32_t copy = 0;
    uint64_t keptPixels = 0;
    // The picture of a file of several to read (0: the first); a later one is read by the
    // toolkit's reader of `type`, TIFF too.
    uint32_t frame = 0;
};

struct Answer_t {
    uint32_t refused = 0;        // then `reasonLength` bytes of text follow
    uint32_t reasonLength = 0;
    int32_t storedWidth = 0, storedHeight = 0;  // 0 when the picture could not be read
    int32_t keptWidth = 0, keptHeight = 0;      // then 3 bytes a pixel, and 1 more with alpha
    uint32_t alpha = 0;
    uint32_t mask = 0;           // the toolkit's mask colour, for a picture at its own size
    uint8_t maskRed = 0, maskGreen = 0, maskBlue = 0, unused = 0;
    uint32_t warningLength = 0;  // bytes of the library's warnings, after the rest
    // A bounded copy: the stored picture is within `keptPixels` (nothing follows for it), or
    // `encodedLength` bytes of the copy (of type `encodedType`) follow in place of the pixels.
    uint32_t asGiven = 0;
    uint32_t encodedType = 0;
    uint64_t encodedLength = 0;
    // A refusal of a request's `frame` that the file does not hold.
    uint32_t noFrame = 0;
};
static_assert(std::is_trivially_copyable_v<Request_t> && std::is_trivially_copyable_v<Answer_t>);

// The longest reason, and the longest warning, the program reads.
constexpr uint32_t MAX_REASON = 1000;

// Asked about every HALT_CHECK_MILLISECONDS while a transfer waits: true when the other end
// can no longer answer (a process stopped), which ends the wait.
using Halted_t = std::function<bool()>;
constexpr int HALT_CHECK_MILLISECONDS = 100;

// Now on the clock of the deadlines.
int64_t Now();

// A wait bounded by the other end's silence: it fails once `window` milliseconds pass with no
// byte moved and `working` (may be empty) answering false each time it is asked, about every
// HALT_CHECK_MILLISECONDS, as it does for an end that took no processor time since it was last
// asked. Restart() opens the window, and so do every byte moved and every `working` that
// answers true. A negative window never moves `deadline`.
struct Silence_t {
    int64_t window = -1;
    std::function<bool()> working;
    int64_t deadline = -1;  // milliseconds of the steady clock; negative: none
    void Restart() { deadline = window < 0 ? deadline : Now() + window; }
};

// All `size` bytes to, or from, `socket`, waiting at most until `deadline` (milliseconds of
// the steady clock; negative: no deadline), or as `silence` bounds it. False when the other
// end is gone, on an error, past the deadline (`late` set) or once `halted` answers true.
// Writing to an ended reader raises no signal.
bool Send(int socket, const void* data, size_t size, int64_t deadline, bool& late, const Halted_t& halted = {});
bool Receive(int socket, void* data, size_t size, int64_t deadline, bool& late, const Halted_t& halted = {});
bool Send(int socket, const void* data, size_t size, Silence_t& silence, bool& late, const Halted_t& halted = {});
bool Receive(int socket, void* data, size_t size, Silence_t& silence, bool& late, const Halted_t& halted = {});

}  // namespace picturereader
