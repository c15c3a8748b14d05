#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <vector>

#include "harness/line_script.h"
#include "serial/io_port.h"
#include "support/fake_clock.h"

namespace fuzzing {

// How the partner's bytes reach the line.
enum class Pacing {
    // The whole script is on the line from the start; a silence lasts until this end sends
    // its next byte, a join means nothing.
    AllAtOnce,
    // Like a real partner: nothing comes before this end's first byte, and each byte this end
    // sends lets the partner send its next turn: one frame or single byte (the length its
    // first bytes give it), together with the next one after a join. A silence makes a turn
    // of nothing, or ends a turn where it stands.
    PerReply,
};

// COM1 with a scripted partner at the far end. A transmitter stall lasts until endStall() or
// six poll budgets. Every poll of the line status that shows nothing to read or a busy
// transmitter moves the clock on by 1/256 of the budget, so a wait runs out after a few
// hundred polls.
class FuzzLine : public serial::IoPort {
  public:
    FuzzLine(const std::vector<LineEvent>& script, Pacing pacing, testing_support::FakeClock& clock,
             std::chrono::milliseconds budget);

    std::uint8_t in(std::uint16_t port) override;
    void out(std::uint16_t port, std::uint8_t value) override;

    // The bytes this end sent, in order; divisor writes are not among them.
    const std::vector<std::uint8_t>& sent() const { return sent_; }
    // Bytes taken off the line, and reads of the data register with no byte waiting.
    std::size_t taken() const { return taken_; }
    std::size_t emptyReads() const { return emptyReads_; }
    // Every read or write of a register.
    long accesses() const { return accesses_; }
    // The partner has no byte left to send.
    bool usedUp() const { return taken_ == totalBytes_; }
    bool stalled() const { return stalled_; }
    void endStall() { stalled_ = false; }

  private:
    std::uint8_t lineStatus();
    void absorbStalls();
    bool frontIs(LineEvent::Kind kind) const;
    void releaseTurn();
    bool scriptAt(LineEvent::Kind kind) const;

    const std::vector<LineEvent>& script_;
    std::size_t released_ = 0;  // PerReply: the first script event not yet on the line
    Pacing pacing_;
    std::deque<LineEvent> line_;
    testing_support::FakeClock& clock_;
    std::chrono::microseconds tick_;
    std::chrono::microseconds stallLength_;
    testing_support::FakeClock::time_point stallStart_{};
    bool stalled_ = false;
    std::uint8_t lcr_ = 0x03;
    std::vector<std::uint8_t> sent_;
    std::size_t totalBytes_ = 0;
    std::size_t taken_ = 0;
    std::size_t emptyReads_ = 0;
    long accesses_ = 0;
    long quietPolls_ = 0;
};

}  // namespace fuzzing
