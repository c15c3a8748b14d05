/*
 * Explains an unexpected byte as a NAK or ACK sent at another line speed. guessSpeeds plays both
 * replies through misread at every other speed and keeps those whose first byte matches;
 * speedGuessWords merges the matches into one question for the user.
 */
#include "trace/speed_guess.h"

#include <algorithm>

#include "trace/misread.h"
#include "wire/line_speeds.h"
#include "wire/wire_format.h"

namespace trace {

std::vector<SpeedGuess> guessSpeeds(std::uint8_t seen, std::uint32_t ownRate) {
    std::vector<SpeedGuess> guesses;
    if (seen == wire::kNak || seen == wire::kAck ||
        std::find(wire::kLineSpeeds.begin(), wire::kLineSpeeds.end(), ownRate) ==
            wire::kLineSpeeds.end()) {
        return guesses;
    }
    for (const std::uint8_t reply : {wire::kNak, wire::kAck}) {
        for (const std::uint32_t rate : wire::kLineSpeeds) {
            if (rate == ownRate) {
                continue;
            }
            const std::vector<std::uint8_t> read = misread(reply, rate, ownRate);
            // A much faster sender's start bit can be too short to be seen, so read may be empty.
            // A NAK (15h) sent at 9600 and read at 2400 gives FEh: the start sample and first data
            // sample hit zero bits, the others the idle line.
            if (!read.empty() && read.front() == seen) {
                guesses.push_back({reply, rate});
            }
        }
    }
    return guesses;
}

std::string speedGuessWords(std::uint8_t seen, std::uint32_t ownRate) {
    const std::vector<SpeedGuess> guesses = guessSpeeds(seen, ownRate);
    if (guesses.empty()) {
        return {};
    }
    const auto sent = [&](std::uint8_t reply) {
        return std::any_of(guesses.begin(), guesses.end(),
                           [&](const SpeedGuess& g) { return g.reply == reply; });
    };
    const std::string replies = sent(wire::kNak) && sent(wire::kAck) ? "a NAK or ACK"
                                : sent(wire::kNak)                   ? "a NAK"
                                                                     : "an ACK";
    std::vector<std::uint32_t> rates;
    for (const SpeedGuess& g : guesses) {
        rates.push_back(g.rate);
    }
    // NAK and ACK may both match at one speed. unique drops only neighbours, so the sort must come
    // first; it also puts the lowest and highest speeds at the ends for the range.
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    std::string likely;
    // The range names only its ends, so speeds between them need not have matched.
    if (rates.size() > 3) {
        likely = std::to_string(rates.front()) + " to " + std::to_string(rates.back());
    } else {
        for (const std::uint32_t rate : rates) {
            likely += (likely.empty() ? "" : " or ") + std::to_string(rate);
        }
    }
    return replies + " sent at " + likely + " bit/s read at " + std::to_string(ownRate) +
           "? the partner likely uses " + (rates.size() > 3 ? "a speed of " : "") + likely +
           " bit/s";
}

}  // namespace trace
