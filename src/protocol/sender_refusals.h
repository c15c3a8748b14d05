#pragma once

#include "console/console.h"

namespace protocol {

// Counts the repeats of one frame. A partner that refuses a frame again and again has most
// likely been set for the other kind of transfer: after a run of repeats a line says so, and it
// goes again once a frame is accepted.
class RefusalWatch {
  public:
    static constexpr int kRepeatsBeforeNotice = 10;
    // An empty row of the sender's screens.
    static constexpr int kRow = 16;

    explicit RefusalWatch(console::Console& console) : console_(console) {}

    void repeated();
    void accepted();

  private:
    console::Console& console_;
    int run_ = 0;
    bool shown_ = false;
};

}  // namespace protocol
