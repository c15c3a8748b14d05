#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// What the host line is doing, as the operator is shown it outside the 80 x 25 screen.
enum class LineState {
    Open,
    Down,          // hung up or gone: the UART sees a silent line
    Reconnecting,  // down, and being opened or dialled again
    SpeedRefused,  // open, but the remote end would not take the rate set
    Lost,          // gone, and not opened again: its name may be another line's now
};

std::string_view lineStateName(LineState state);

// COM1 as the host status line tells it: filled in by the line and the UART beneath it.
struct LineStatus {
    std::string address;  // the device or address, e.g. "/dev/ttyUSB0", "tcp:host:4000"
    LineState state = LineState::Open;
    unsigned bitRate = 0;  // the rate the program set; 0 until it sets one
    std::uint64_t bytesIn = 0;
    std::uint64_t bytesOut = 0;
    std::string traceError;  // why the wire trace stopped, when it did
    // A serial device's low-latency mode while held; empty where the driver has none.
    std::optional<bool> lowLatency;
    // A byte seen alone where a reply was due, as a NAK or ACK at another line speed would be
    // read at the rate set, in words; empty when none was.
    std::string speedGuess;
};

inline std::string_view lineStateName(LineState state) {
    switch (state) {
        case LineState::Open:
            return "open";
        case LineState::Down:
            return "down";
        case LineState::Reconnecting:
            return "reconnecting";
        case LineState::SpeedRefused:
            return "remote speed refused";
        case LineState::Lost:
            return "lost";
    }
    return "open";
}

}  // namespace host
