#pragma once

#include <string_view>

#include "protocol/operator.h"

namespace protocol {

// What is being refused names its likely cause: the first frame of a transfer, the other kind
// of transfer or speed chosen at the far end; a later name or block, a noisy line; the end of a
// file or of a batch, a partner that has finished or left.
enum class RefusedFrame { First, Name, Block, EndOfFile, EndOfBatch };

// The notice for a frame refused again and again (pure).
std::string_view refusalNotice(RefusedFrame frame);

// Counts the repeats of one frame: after a run of them the operator is told the likely cause,
// and the notice is withdrawn once a frame is accepted.
class RefusalWatch {
  public:
    static constexpr int kRepeatsBeforeNotice = 10;

    RefusalWatch(Operator& op, RefusedFrame frame) : op_(op), frame_(frame) {}

    void repeated();
    void accepted();

  private:
    Operator& op_;
    RefusedFrame frame_;
    int run_ = 0;
    bool shown_ = false;
};

}  // namespace protocol
