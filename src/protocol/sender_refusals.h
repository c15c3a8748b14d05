#pragma once

#include "protocol/operator.h"

namespace protocol {

// Counts the repeats of one frame. A partner that refuses a frame again and again has most
// likely been set for the other kind of transfer: after a run of repeats the operator is told
// so, and the notice is withdrawn once a frame is accepted.
class RefusalWatch {
  public:
    static constexpr int kRepeatsBeforeNotice = 10;

    explicit RefusalWatch(Operator& op) : op_(op) {}

    void repeated();
    void accepted();

  private:
    Operator& op_;
    int run_ = 0;
    bool shown_ = false;
};

}  // namespace protocol
