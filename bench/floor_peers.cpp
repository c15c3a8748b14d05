/*
 * Sends or receives one file over a serial line in numbered, summed block frames, one frame and
 * one answer at a time, with blocking reads and no timeouts. The receiver's first NAK starts the
 * transfer. After that a NAK makes the sender repeat the frame, an ACK lets it go on to the next,
 * and an EOT answered with ACK ends it. Both ends count block numbers from 1 in a byte and so wrap
 * from 255 to 0 together.
 */
#include "floor_peers.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <numeric>

#include "wire/wire_format.h"

namespace bench {

namespace {

using Frame = std::array<std::uint8_t, wire::kBlockFrameSize>;

// Raw mode is needed because a frame may hold any byte value, which the terminal driver would
// otherwise translate, echo or act upon. O_NOCTTY keeps the line from becoming the controlling
// terminal.
int openRaw(const char* line) {
    const int fd = ::open(line, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios mode{};
    if (fd < 0 || ::tcgetattr(fd, &mode) != 0) {
        std::perror(line);
        return -1;
    }
    ::cfmakeraw(&mode);
    ::tcsetattr(fd, TCSANOW, &mode);
    return fd;
}

// A read on a serial line may return fewer bytes than asked for, so it is repeated until count is
// reached; an end or error gives false.
bool readFull(int fd, std::uint8_t* into, std::size_t count) {
    for (std::size_t got = 0; got < count;) {
        const ssize_t n = ::read(fd, into + got, count - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// A failed read comes back as CAN, which is neither ACK nor NAK, so the resend loop in floorSend
// stops and the transfer fails.
std::uint8_t readByte(int fd) {
    std::uint8_t byte = 0;
    return readFull(fd, &byte, 1) ? byte : wire::kCan;
}

bool put(int fd, const std::uint8_t* bytes, std::size_t count) {
    return ::write(fd, bytes, count) == static_cast<ssize_t>(count);
}

// Sums the data bytes only, without the block number and its complement, and keeps the low 8 bits.
std::uint8_t checkOf(const Frame& frame) {
    return static_cast<std::uint8_t>(std::accumulate(frame.begin() + wire::kBlockDataAt,
                                                     frame.begin() + wire::kBlockCheckAt, 0U));
}

}  // namespace

int floorSend(const char* line, const char* file) {
    const int fd = openRaw(line);
    const int in = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0 || in < 0) {
        return 1;
    }
    while (readByte(fd) != wire::kNak) {
    }
    Frame frame{};
    for (std::uint8_t number = 1;; ++number) {
        // Filled before each read, so a short last block is already padded: a file of 130 bytes
        // ends with 2 data bytes and 126 of 1Ah.
        frame.fill(0x1A);
        if (::read(in, frame.data() + wire::kBlockDataAt, wire::kBlockDataSize) <= 0) {
            break;
        }
        frame[0] = wire::kSoh;
        frame[wire::kBlockNumberAt] = number;
        frame[wire::kBlockComplementAt] = static_cast<std::uint8_t>(255 - number);
        frame[wire::kBlockCheckAt] = checkOf(frame);
        frame[wire::kBlockTrailerAt] = wire::kNak;
        std::uint8_t reply = wire::kNak;
        // The same frame goes out for as long as NAK is the answer, with no limit on the repeats.
        while (reply == wire::kNak && put(fd, frame.data(), frame.size())) {
            reply = readByte(fd);
        }
        if (reply != wire::kAck) {
            return 1;
        }
    }
    const std::uint8_t eot = wire::kEot;
    return put(fd, &eot, 1) && readByte(fd) == wire::kAck ? 0 : 1;
}

int floorReceive(const char* line, const char* file) {
    const int fd = openRaw(line);
    const int out = ::open(file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || out < 0) {
        return 1;
    }
    std::uint8_t reply = wire::kNak;
    std::uint8_t expected = 1;
    Frame frame{};
    for (;;) {
        // Sends the opening NAK on the first pass and the answer to the previous frame on later
        // ones, so an ACK leaves only after its block has been written to the file.
        if (!put(fd, &reply, 1)) {
            return 1;
        }
        // A frame usually comes in one read; an EOT comes alone.
        const ssize_t first = ::read(fd, frame.data(), frame.size());
        if (first <= 0) {
            return 1;
        }
        if (frame[0] == wire::kEot) {
            const std::uint8_t ack = wire::kAck;
            return put(fd, &ack, 1) ? 0 : 1;
        }
        const auto got = static_cast<std::size_t>(first);
        const bool whole = frame[0] == wire::kSoh && readFull(fd, &frame[got], frame.size() - got);
        reply = whole && frame[wire::kBlockNumberAt] == expected &&
                        frame[wire::kBlockCheckAt] == checkOf(frame)
                    ? wire::kAck
                    : wire::kNak;
        if (reply == wire::kAck) {
            ++expected;
            if (!put(out, &frame[wire::kBlockDataAt], wire::kBlockDataSize)) {
                return 1;
            }
        }
    }
}

}  // namespace bench
