#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/control.h"
#include "support/memory_port.h"
#include "support/wire.h"

namespace testing_support {

// The program sent a reply byte other than the one the script waits for.
struct ScriptMismatch : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The far end of a MemoryPort as a sending end. Each step of its script names the reply byte it
// waits for and what it puts on the line when that byte comes (nothing: silence); a different
// reply throws ScriptMismatch out of the program. Bytes sent after the script ran out are kept
// in `after`. Frames are built here from the wire format, independently of the program.
class ScriptedSender {
  public:
    using Bytes = std::vector<std::uint8_t>;
    using Block = std::array<std::uint8_t, 128>;

    explicit ScriptedSender(MemoryPort& port) : port_(port) {
        port_.partner = [this](std::uint8_t byte) { take(byte); };
    }

    // When the program next sends `reply`, `bytes` go on the line, the first of them marked
    // with `errors` (line-status bits 1 to 3).
    ScriptedSender& on(std::uint8_t reply, Bytes bytes = {}, std::uint8_t errors = 0) {
        steps_.push_back({reply, std::move(bytes), errors, {}});
        return *this;
    }
    // Runs `look` when the last step's reply comes, before its bytes go on the line.
    ScriptedSender& look(std::function<void()> look) {
        steps_.back().look = std::move(look);
        return *this;
    }
    // One whole file as a willing sender gives it: block k after the reply to block k-1
    // (`first` asks for block 1), EOT after the last one, and the ACK to it.
    ScriptedSender& file(const Bytes& contents, std::uint8_t first = protocol::kNak) {
        std::uint8_t reply = first;
        const std::size_t blocks = (contents.size() + 127) / 128;
        for (std::size_t k = 1; k <= blocks; ++k) {
            on(reply, block(static_cast<std::uint8_t>(k % 256), blockOf(contents, k)));
            reply = protocol::kAck;
        }
        return on(reply, {protocol::kEot}).on(protocol::kAck);
    }
    // A name frame, its ACK, then the file.
    ScriptedSender& namedFile(std::string_view nameBytes, const Bytes& contents) {
        return on(protocol::kNak, nameFrame(nameBytes)).on(protocol::kAck).file(contents);
    }
    ScriptedSender& endOfBatch() {
        return on(protocol::kNak, endOfBatchFrame()).on(protocol::kAck);
    }

    bool done() const { return steps_.empty(); }
    std::size_t stepsTaken() const { return taken_; }
    Bytes after;

    static Bytes block(std::uint8_t n, const Block& data) {
        Bytes frame(3 + data.size());
        frame[0] = protocol::kSoh;
        frame[1] = n;
        frame[2] = static_cast<std::uint8_t>(255 - n);
        std::copy(data.begin(), data.end(), frame.begin() + 3);
        frame.push_back(additiveCheck(data));
        frame.push_back(protocol::kNak);
        return frame;
    }
    // Block k of a file: its bytes 128(k-1) on, completed with 00h.
    static Block blockOf(const Bytes& contents, std::size_t k) {
        Block data{};
        for (std::size_t i = 0; i < 128 && (k - 1) * 128 + i < contents.size(); ++i) {
            data[i] = contents[(k - 1) * 128 + i];
        }
        return data;
    }
    // `nameBytes`: the 11 name bytes.
    static Bytes nameFrame(std::string_view nameBytes) {
        Bytes frame;
        frame.reserve(nameBytes.size() + 4);
        frame.push_back(protocol::kStx);
        frame.push_back(protocol::kNameMark);
        for (char c : nameBytes) {
            frame.push_back(static_cast<std::uint8_t>(c));
        }
        frame.push_back(additiveCheck(nameBytes));
        frame.push_back(protocol::kEot);
        return frame;
    }
    static Bytes endOfBatchFrame() {
        return {protocol::kStx, protocol::kEndBatchMark, protocol::kEot};
    }
    // A file of `size` bytes that differ from block to block.
    static Bytes contents(std::size_t size) {
        Bytes bytes(size);
        for (std::size_t i = 0; i < size; ++i) {
            bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 128 + 1);
        }
        return bytes;
    }

  private:
    struct Step {
        std::uint8_t reply;
        Bytes bytes;
        std::uint8_t errors;
        std::function<void()> look;
    };

    void take(std::uint8_t byte) {
        if (steps_.empty()) {
            after.push_back(byte);
            return;
        }
        Step step = std::move(steps_.front());
        if (step.reply != byte) {
            std::ostringstream what;
            what << "step " << taken_ + 1 << ": expected reply " << std::hex << int(step.reply)
                 << "h, got " << int(byte) << "h";
            throw ScriptMismatch(what.str());
        }
        steps_.pop_front();
        ++taken_;
        if (step.look) {
            step.look();
        }
        if (!step.bytes.empty()) {
            port_.receive(step.bytes, step.errors);
        }
    }

    MemoryPort& port_;
    std::deque<Step> steps_;
    std::size_t taken_ = 0;
};

}  // namespace testing_support
