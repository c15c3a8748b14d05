#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "protocol/line_pace.h"
#include "protocol/station.h"

namespace protocol {

enum class NakWait { Nak, Escape, Cancel };

// Waits for NAK, dropping other bytes and keys: Escape and CAN end the wait as well.
NakWait waitForNak(Station& station);

// Polls the line until a byte arrives that may be the reply to the frame sent last (`pace`
// drops what came while the frame was still going out); keys are not read. Only after the line
// has been silent for station.silentReplyEscape is the keyboard looked at, so that the operator
// can leave a partner that went away with Escape (nullopt).
std::optional<std::uint8_t> waitForReply(Station& station, LinePace& pace);

// Writes the bytes back to back, each as soon as the transmitter is free.
void sendBytes(Station& station, std::span<const std::uint8_t> bytes);

// Sends a frame or signal that asks for a reply. What arrived before it went out cannot answer
// it (the second byte of a doubled reply, the rest of a burst of noise) and is dropped first.
void sendFrame(Station& station, std::span<const std::uint8_t> frame, LinePace& pace);

}  // namespace protocol
