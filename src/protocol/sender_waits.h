#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "protocol/line_pace.h"
#include "protocol/station.h"

namespace protocol {

enum class NakWait { Nak, Escape, Cancel, Silent };

// Waits for NAK, dropping other bytes and keys: Escape and CAN end the wait as well, and the
// clock reaching `until` (Silent).
NakWait waitForNak(Station& station,
                   std::optional<console::Clock::time_point> until = std::nullopt);

// Drops every byte that is waiting; true as soon as one is a partner's cancel: a CAN with
// nothing behind it but more CANs or backspaces. Another CAN is kept in `pace`, when given.
bool dropWaiting(Station& station, LinePace* pace = nullptr);

// Polls the line until a byte arrives that may be the reply to the frame sent last (`pace`
// drops what came while the frame was still going out); keys are not read. A partner's cancel
// is the reply whenever it comes, while the frame is still going out too; so is a CAN that was
// dropped with other bytes (`pace` keeps it) when nothing comes within two poll budgets after
// it. Only after the line
// has been silent for station.silentReplyEscape is the keyboard looked at, so that the operator
// can leave a partner that went away with Escape (nullopt).
std::optional<std::uint8_t> waitForReply(Station& station, LinePace& pace);

enum class Heard { Reply, Silent, OperatorLeft };
struct Heeded {
    Heard heard = Heard::Reply;
    std::uint8_t reply = 0;
};

// The same wait, with the silence counted from `silentSince` (kept by the caller across waits,
// set at the first clock reading) and given up as Silent once the clock reaches `until`.
Heeded waitForReplyUntil(Station& station, LinePace& pace,
                         std::optional<console::Clock::time_point>& silentSince,
                         std::optional<console::Clock::time_point> until);

// Writes the bytes back to back, each as soon as the transmitter is free.
void sendBytes(Station& station, std::span<const std::uint8_t> bytes);

// Sends a frame or signal that asks for a reply. What arrived before it went out cannot answer
// it (the second byte of a doubled reply, the rest of a burst of noise) and is dropped first;
// a partner's cancel among it is not: then nothing is sent and the result is false.
bool sendFrame(Station& station, std::span<const std::uint8_t> frame, LinePace& pace);

enum class Settled { Quiet, Cancelled, Acknowledged };

// After a reply that asks for the frame again: drops what follows it closely (the rest of a
// doubled reply or of noise) until the line is quiet. A partner's cancel among it is
// Cancelled. When all that came was ACK, the byte taken as the reply came before the real one
// (a doubled NAK while the frame was still going out) and the ACK answers the frame:
// Acknowledged, so that the last frame of a transfer is not sent to a partner that has ended.
// A CAN dropped among the rest is kept in `pace`.
Settled settleAfterRefusal(Station& station, LinePace& pace);

}  // namespace protocol
