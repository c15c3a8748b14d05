#pragma once

#include <string_view>

#include "console/console.h"

namespace protocol {

// What is being refused names its likely cause: the first frame of a transfer, the other kind
// of transfer or speed chosen at the far end; a later name or block, a noisy line; the end of a
// file or of a batch, a partner that has finished or left.
enum class RefusedFrame { First, Name, Block, EndOfFile, EndOfBatch };

// The notice for a frame refused again and again (pure).
std::string_view refusalNotice(RefusedFrame frame);

// Counts the repeats of one frame: after a run of them a line names the likely cause, and it
// goes again once a frame is accepted.
class RefusalWatch {
  public:
    static constexpr int kRepeatsBeforeNotice = 10;
    // An empty row of the sender's screens.
    static constexpr int kRow = 16;

    RefusalWatch(console::Console& console, RefusedFrame frame)
        : console_(console), frame_(frame) {}

    void repeated();
    void accepted();

  private:
    console::Console& console_;
    RefusedFrame frame_;
    int run_ = 0;
    bool shown_ = false;
};

}  // namespace protocol
