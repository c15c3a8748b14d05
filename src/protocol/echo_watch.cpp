/*
 * Compares a refused frame with the bytes heard since and, the first time they show it coming
 * back, tells the operator whether a byte value was changed or the frame returned as sent.
 */
#include "protocol/echo_watch.h"

#include "wire/byte_map.h"

namespace protocol {

namespace {

constexpr const char* kEchoNotice = "Frames come back as sent - something on the line echoes them";
constexpr const char* kEchoWords =
    "the frames sent come back as they were sent: something on the line echoes them (a "
    "loopback plug, a terminal program's local echo)";

}  // namespace

bool EchoWatch::look(std::span<const std::uint8_t> sent, std::span<const std::uint8_t> heard) {
    // After the first report the answer stays true without another comparison, whatever was heard
    // this time.
    if (told_) {
        return true;
    }
    const auto echo = wire::echoOf(sent, heard);
    if (!echo) {
        return false;
    }
    told_ = true;
    if (echo->change) {
        op_.bytesChanged(*echo->change);
    } else {
        op_.refusalNotice(kEchoNotice, kEchoWords);
    }
    return true;
}

}  // namespace protocol
