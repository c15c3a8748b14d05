/*
 * Keeps the chip's registers as plain fields and the incoming bytes in a queue. While the DLAB bit
 * is set in lcr, the data and IER addresses reach the divisor halves instead. Polling the line
 * status is what drives a silent line: it moves the clock and lets the far end act.
 */
#include "support/memory_port.h"

namespace testing_support {

std::uint8_t MemoryPort::in(std::uint16_t port) {
    const bool dlab = (lcr & serial::kLcrDlab) != 0;
    switch (port) {
        case serial::kData: {
            if (dlab) {
                return divisorLow;
            }
            if (rx_.empty()) {
                return 0;
            }
            auto byte = rx_.front().value;
            rx_.pop_front();
            return byte;
        }
        case serial::kIer:
            return dlab ? divisorHigh : ier;
        case serial::kLcr:
            return lcr;
        case serial::kMcr:
            return mcr;
        case serial::kLsr: {
            std::uint8_t status = transmitterBusy ? 0 : serial::kLsrTransmitEmpty | 0x40;
            if (!rx_.empty()) {
                idle_ = 0;
                status =
                    static_cast<std::uint8_t>(status | serial::kLsrDataReady | rx_.front().errors);
                // Reading the line status clears the error bits; the byte stays.
                rx_.front().errors = 0;
                return status;
            }
            // The count restarts whenever a poll finds a byte waiting. With the default tick, the
            // 5,000,000 polls allowed amount to 500 seconds on the fake clock.
            if (++idle_ > kPatience) {
                throw LineExhausted{};
            }
            if (clock_ != nullptr) {
                clock_->advance(pollTick);
            }
            // The status was worked out above, so bytes queued by this call show up at the next
            // poll.
            if (onIdle) {
                onIdle();
            }
            return status;
        }
        default:
            return 0xFF;
    }
}

void MemoryPort::out(std::uint16_t port, std::uint8_t value) {
    writes.emplace_back(port, value);
    const bool dlab = (lcr & serial::kLcrDlab) != 0;
    switch (port) {
        case serial::kData:
            if (dlab) {
                divisorLow = value;
                return;
            }
            sent.push_back(value);
            // The partner runs inside out(), so its reply can already be queued when the program's
            // write returns. The byte is in `sent` even if the partner throws.
            if (partner) {
                partner(value);
            }
            return;
        case serial::kIer:
            (dlab ? divisorHigh : ier) = value;
            return;
        case serial::kLcr:
            lcr = value;
            return;
        case serial::kMcr:
            mcr = value;
            return;
        default:
            return;
    }
}

// With no bytes there is nothing to carry the error bits, and they are dropped.
void MemoryPort::receive(const std::vector<std::uint8_t>& bytes, std::uint8_t lineStatusErrors) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        rx_.push_back({bytes[i], i == 0 ? lineStatusErrors : std::uint8_t{0}});
    }
}

}  // namespace testing_support
