#include "protocol/sender_refusals.h"

namespace protocol {

std::string_view refusalNotice(RefusedFrame frame) {
    switch (frame) {
        case RefusedFrame::First:
            return "First frame refused - both ends must choose single file or batch, and one "
                   "speed";
        case RefusedFrame::Name:
            return "File name refused again and again - the line may be noisy";
        case RefusedFrame::Block:
            return "Block refused again and again - the line may be noisy";
        case RefusedFrame::EndOfFile:
            return "End of file refused - the partner may have finished or left: Escape ends it";
        case RefusedFrame::EndOfBatch:
            return "End of batch refused - the partner may have finished or left: Escape ends it";
    }
    return {};
}

void RefusalWatch::repeated() {
    if (++run_ < kRepeatsBeforeNotice || shown_) {
        return;
    }
    shown_ = true;
    op_.refusalNotice(refusalNotice(frame_));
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
