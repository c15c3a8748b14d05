#pragma once

#include <cstdint>
#include <span>

#include "host/line/host_line.h"

namespace host {

// Undoes the tty driver's error marking (PARMRK): FFh 00h X is X received with a parity or
// framing error, FFh 00h 00h a break, FFh FFh a plain FFh. A mark split between two reads is
// joined up.
class MarkDecoder {
  public:
    // `errorBits`: the line status bits a marked byte gets (the driver does not say which
    // error it was).
    void decode(std::span<const std::uint8_t> raw, std::uint8_t errorBits, RxQueue& into);

  private:
    enum class State { Plain, AfterFf, AfterFfZero };
    State state_ = State::Plain;
};

}  // namespace host
