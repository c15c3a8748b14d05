#include "protocol/sender_refusals.h"

#include <string_view>

namespace protocol {

namespace {

constexpr std::string_view kNotice =
    "Partner keeps refusing this frame - both ends must choose single file or batch";

}  // namespace

void RefusalWatch::repeated() {
    if (++run_ < kRepeatsBeforeNotice || shown_) {
        return;
    }
    shown_ = true;
    op_.refusalNotice(kNotice);
}

void RefusalWatch::accepted() {
    run_ = 0;
    if (!shown_) {
        return;
    }
    shown_ = false;
    op_.refusalNoticeWithdrawn();
}

}  // namespace protocol
