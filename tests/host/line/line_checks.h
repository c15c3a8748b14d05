#pragma once

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include "host/services/waiter.h"
#include "serial/io_port.h"
#include "serial/uart.h"

namespace host_tests {

// Sends the bytes as the program does, then starts waiting for a reply, which hands them on.
inline void transmit(serial::IoPort& port, std::span<const std::uint8_t> bytes) {
    for (const auto byte : bytes) {
        serial::sendDirect(port, byte);
    }
    port.in(serial::kLsr);
    port.in(serial::kLsr);
}

// Polls the line status until a byte is ready or the limit has passed.
inline bool dataArrives(serial::IoPort& port, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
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

struct SilentPolls {
    bool sawData = false;
    std::chrono::milliseconds elapsed{};
};

// Reads the line status `count` times. On a quiet line the waiter blocks after every run of
// empty polls, so this takes time; a line that spins on an error would take none.
inline SilentPolls pollSilently(serial::IoPort& port, int count) {
    SilentPolls result;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < count; ++i) {
        result.sawData |= (port.in(serial::kLsr)&serial::kLsrDataReady) != 0;
    }
    result.elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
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
bool pollUntil(serial::IoPort& port, Done done, std::chrono::milliseconds limit) {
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
