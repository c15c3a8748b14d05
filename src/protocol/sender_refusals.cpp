/*
 * Tells the operator why a frame keeps being refused. The sending loops hold one RefusalWatch per
 * frame, call repeated() for a refusal and accepted() on the ACK. A long enough run picks a text
 * by the kind of frame, and by whether its bytes include one that a path may change; acceptance
 * then withdraws it.
 */
#include "protocol/sender_refusals.h"

#include "wire/byte_map.h"

namespace protocol {

namespace {

// What the frame is called in the notice, and what holds the byte.
struct Named {
    const char* notice;
    const char* holder;
};

Named named(RefusedFrame frame) {
    switch (frame) {
        case RefusedFrame::Name:
            return {"File name refused again and again", "the name frame"};
        case RefusedFrame::Block:
            return {"Block refused again and again", "the block"};
        // The first frame takes only the holder from here, since its wording comes from
        // refusalNotice; the two end frames are watched without bytes, so the empty notice is not
        // shown for them.
        case RefusedFrame::First:
        case RefusedFrame::EndOfFile:
        case RefusedFrame::EndOfBatch:
            break;
    }
    return {"", "the frame"};
}

}  // namespace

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

std::string mappableRefusalNotice(RefusedFrame frame, std::uint8_t byte) {
    if (frame == RefusedFrame::First) {
        return std::string(refusalNotice(frame));  // the row holds no more
    }
    return std::string(named(frame).notice) + " - a noisy line, or a path that changes " +
           wire::hexByte(byte);
}

std::string mappableRefusalWords(RefusedFrame frame, std::uint8_t byte) {
    const std::string cause = "something on the path changes byte " + wire::hexByte(byte) +
                              ", which " + named(frame).holder + " holds " + wire::kByteMapCauses;
    if (frame == RefusedFrame::First) {
        return std::string(refusalNotice(frame)) + "; or " + cause;
    }
    return std::string(named(frame).notice) + " - the line may be noisy, or " + cause;
}

void RefusalWatch::repeated() {
    // Counts before testing: calls 1 to 9 return here, the tenth shows the notice, and from the
    // eleventh on shown_ keeps it from being issued again.
    if (++run_ < kRepeatsBeforeNotice || shown_) {
        return;
    }
    shown_ = true;
    // The end of a file or of a batch holds no such byte.
    if (const auto byte = wire::mappableByte(bytes_)) {
        op_.refusalNotice(mappableRefusalNotice(frame_, *byte),
                          mappableRefusalWords(frame_, *byte));
        return;
    }
    op_.refusalNotice(refusalNotice(frame_), refusalNotice(frame_));
}

void RefusalWatch::accepted() {
    // A run must be unbroken, so acceptance restarts the count even when no notice was due yet;
    // only a shown one is withdrawn.
    run_ = 0;
    if (!shown_) {
        return;
    }
    shown_ = false;
    op_.refusalNoticeWithdrawn();
}

}  // namespace protocol
