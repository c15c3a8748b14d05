#pragma once

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "host/services/waiter.h"
#include "serial/io_port.h"
#include "serial/uart.h"

namespace host_tests {

// Two terminal settings alike in every field a line sets, speeds included.
inline bool sameTermios(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// Sends the bytes as the program does, then starts waiting for a reply, which hands them on;
// the wait gives up at once.
inline void transmit(serial::IoPort& port, host::Waiter& waiter,
                     std::span<const std::uint8_t> bytes) {
    for (const auto byte : bytes) {
        serial::sendDirect(port, byte);
    }
    waiter.wakeBy(std::chrono::steady_clock::now());
    port.in(serial::kLsr);
    port.in(serial::kLsr);
}

// Polls the line status until a byte is ready or the limit has passed.
inline bool dataArrives(serial::IoPort& port, host::Waiter& waiter,
                        std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    waiter.wakeBy(end);
    while (std::chrono::steady_clock::now() < end) {
        if ((port.in(serial::kLsr)&serial::kLsrDataReady) != 0) {
            return true;
        }
    }
    return false;
}

inline std::vector<std::uint8_t> receiveAll(serial::IoPort& port) {
    std::vector<std::uint8_t> bytes;
    while ((port.in(serial::kLsr)&serial::kLsrDataReady) != 0) {
        bytes.push_back(port.in(serial::kData));
    }
    return bytes;
}

// Reads the line status `count` times.
inline bool pollSilently(serial::IoPort& port, int count) {
    bool sawData = false;
    for (int i = 0; i < count; ++i) {
        sawData |= (port.in(serial::kLsr)&serial::kLsrDataReady) != 0;
    }
    return sawData;
}

struct SilentPolls {
    bool sawData = false;
    std::uint64_t blocks = 0;  // the waiter's
};

// A line that needs no attention sleeps through a wait of this span in a block or two; one
// that spins on an error (a descriptor that is always readable) wakes at every run of polls.
inline constexpr std::chrono::milliseconds kQuietSpan{200};
inline constexpr std::uint64_t kMostQuietBlocks = 12;

// Reads the line status for `span`, as a wait with that deadline does.
inline SilentPolls pollAwhile(serial::IoPort& port, host::Waiter& waiter,
                              std::chrono::milliseconds span = kQuietSpan) {
    SilentPolls result;
    const auto end = std::chrono::steady_clock::now() + span;
    waiter.wakeBy(end);
    const auto before = waiter.blocks();
    while (std::chrono::steady_clock::now() < end) {
        result.sawData |= (port.in(serial::kLsr)&serial::kLsrDataReady) != 0;
    }
    result.blocks = waiter.blocks() - before;
    return result;
}

// Does `step` again and again until `done` holds or the limit has passed.
template <typename Step, typename Done>
bool stepUntil(Step step, Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        step();
    }
    return true;
}

// Polls the line status as a waiting program does (so that the waiter blocks now and then and
// the line may come back) until `done` holds or the limit has passed.
template <typename Done>
bool pollUntil(serial::IoPort& port, host::Waiter& waiter, Done done,
               std::chrono::milliseconds limit) {
    waiter.wakeBy(std::chrono::steady_clock::now() + limit);
    return stepUntil([&] { port.in(serial::kLsr); }, done, limit);
}

// Lets the waiter block, as at a menu where nobody reads the line, until `done` holds or the
// limit has passed.
template <typename Done>
bool idleUntil(host::Waiter& waiter, Done done, std::chrono::milliseconds limit) {
    return stepUntil([&] { waiter.blockNow(-1); }, done, limit);
}

// Reads from a descriptor until `count` bytes came or a second passed without any.
inline std::vector<std::uint8_t> readFrom(int fd, std::size_t count) {
    std::vector<std::uint8_t> bytes;
    while (bytes.size() < count) {
        pollfd in{fd, POLLIN, 0};
        if (::poll(&in, 1, 1000) <= 0) {
            break;
        }
        std::uint8_t buffer[512];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

}  // namespace host_tests
