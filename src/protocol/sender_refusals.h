#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "protocol/operator.h"

namespace protocol {

// What is being refused names its likely cause: the first frame of a transfer, the other kind
// of transfer or speed chosen at the far end; a later name or block, a noisy line; the end of a
// file or of a batch, a partner that has finished or left.
enum class RefusedFrame { First, Name, Block, EndOfFile, EndOfBatch };

// The notice for a frame refused again and again (pure).
std::string_view refusalNotice(RefusedFrame frame);

// The same for a first frame, a name or a block that holds `byte`, which programs on a path
// are known to change: the notice row's text, and the whole of it (pure).
std::string mappableRefusalNotice(RefusedFrame frame, std::uint8_t byte);
std::string mappableRefusalWords(RefusedFrame frame, std::uint8_t byte);

// Counts the repeats of one frame: after a run of them the operator is told the likely cause,
// and the notice is withdrawn once a frame is accepted. The frame's bytes, when given, tell
// whether a path that changes bytes is a cause too.
class RefusalWatch {
  public:
    static constexpr int kRepeatsBeforeNotice = 10;

    RefusalWatch(Operator& op, RefusedFrame frame, std::span<const std::uint8_t> bytes = {})
        : op_(op), frame_(frame), bytes_(bytes) {}

    void repeated();
    void accepted();

  private:
    Operator& op_;
    RefusedFrame frame_;
    std::span<const std::uint8_t> bytes_;
    int run_ = 0;
    bool shown_ = false;
};

}  // namespace protocol
