#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace trace {

struct FileId;

using Micros = std::chrono::microseconds;

// Why a trace file could not be written, in one line that names it.
struct TraceError {
    std::string message;
};

// What the line simulator did to a byte, or just before it, as bits of a mark: shown beside
// the byte's hex, and named below its burst.
namespace mark {
inline constexpr std::uint8_t kFlipped = 1;         // one bit inverted
inline constexpr std::uint8_t kDoubled = 2;         // the second copy of a byte
inline constexpr std::uint8_t kGarbage = 4;         // made up by the line
inline constexpr std::uint8_t kDroppedBefore = 8;   // a byte before it was lost
inline constexpr std::uint8_t kSilenceBefore = 16;  // bytes before it went in a silent spell
inline constexpr std::uint8_t kPulledBefore = 32;   // bytes before it went with a pulled cable
}  // namespace mark

// One traced line of bytes: a burst's first row or a continuation row. Pure, for the writer
// and for tests. `direction` is three characters ("TX ", "RX ", "A>B", "B>A"); an empty
// direction makes a continuation row, whose time and direction columns stay blank. `marks`,
// when given, holds one mark for each byte; a marked byte's hex is followed by its sign
// instead of a blank.
std::string traceRow(Micros at, std::string_view direction, std::span<const std::uint8_t> bytes,
                     std::span<const std::uint8_t> marks = {});
// The sign after a byte's hex: a blank, the mark's sign, or "*" for a byte with several.
char markSign(std::uint8_t marks);
// The row below a burst that names the marks in it, e.g. "! ~ flipped bit x1"; empty for none.
std::string marksRow(std::span<const std::uint8_t> marks);
// The name of a control character (NUL..US, DEL) in angle brackets; the character itself when
// printable; "." for a byte of 80h and up.
std::string shownByte(std::uint8_t byte);

// A wire trace: every byte that passed a serial line in either direction, with its time in
// microseconds from the start, in rows a person reads. Bytes in one direction with no gap
// longer than the burst gap between them are one burst; a burst begins a row with its time
// and direction, and goes on in rows of 16 bytes, hex and printable text side by side; a row
// that begins with "=" names the frames in it, one that begins with "!" the faults the line
// made. A "=" row of its own, with no burst above it, is a note of the end that wrote the trace.
class WireTrace {
  public:
    static constexpr std::size_t kBytesPerRow = 16;
    static constexpr Micros kShortestGap{2000};

    // Opens the file as openTraceFile() does, never one of `lines`. Throws TraceError.
    WireTrace(const std::string& path, std::string_view heading,
              std::span<const FileId> lines = {});
    // Writes the burst in hand.
    ~WireTrace();
    WireTrace(const WireTrace&) = delete;
    WireTrace& operator=(const WireTrace&) = delete;

    // Bytes that passed at `at` in `direction`, and what the line did to each (none, or one
    // mark a byte).
    void record(Micros at, std::string_view direction, std::span<const std::uint8_t> bytes,
                std::span<const std::uint8_t> marks = {});
    // The burst in hand is written once `at` is past its gap.
    void idle(Micros at);
    // A row that begins with "=" and says something of the transfer the bytes carry (a file's
    // end and its CRC), written after the burst in hand.
    void note(std::string_view text);
    // When the burst in hand is due to be written; Micros::max() when none is held.
    Micros dueAt() const;
    using ByteTime = std::chrono::duration<double>;
    // Three bytes' time at the line's rate (0 = unpaced), at least kShortestGap.
    void setByteTime(ByteTime byteTime);
    // The rate the program set the line to (bit/s): the byte time at it, a note when it
    // changes, and a received burst of a few bytes read where a reply was due matched against
    // the replies sent at other line speeds ("= RX FEh: a NAK sent at 9600 bit/s ...").
    void setLineRate(std::uint32_t bitRate);
    // False once a write failed; the message says why.
    bool failed() const { return !error_.empty(); }
    const std::string& error() const { return error_; }

  private:
    void writeBurst();
    void put(const std::string& text);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string error_;
    Micros gap_ = kShortestGap;
    std::uint32_t lineRate_ = 0;  // 0 until the program sets one
    std::string direction_;
    Micros burstAt_{0};
    Micros lastAt_{0};
    std::vector<std::uint8_t> burst_;
    std::vector<std::uint8_t> marks_;  // one a byte once any byte of the burst is marked
};

}  // namespace trace
