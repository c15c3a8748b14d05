#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "host/line/host_line.h"
#include "host/services/host_time.h"
#include "posix/unique_fd.h"

namespace host {

enum class ReadOutcome { Data, Nothing, Closed };

struct ReadResult {
    ReadOutcome outcome;
    std::size_t count = 0;
};

// One read of what is waiting on a nonblocking descriptor. End of file, a hang-up and any
// error but "try again" count as Closed.
ReadResult readAvailable(int fd, std::span<std::uint8_t> buffer) noexcept;

// Reads what is waiting and appends it as bytes without line errors.
ReadOutcome receivePlain(int fd, RxQueue& into);

enum class FdKind { Device, Socket };
enum class WriteOutcome { Written, Stalled, Failed };

// Whether the other end hung up, seen without reading what is still there to read: a device
// that hung up with nothing left to read, a socket whose peer closed it.
bool hungUp(int fd, FdKind kind) noexcept;
// Whether bytes are waiting to be read, without reading them.
bool bytesWaiting(int fd) noexcept;

// Writes all of the bytes to a nonblocking descriptor. While the device's buffer is full it
// waits, but only so long: a line that takes nothing for seconds drops the rest (Stalled). A
// pending signal also ends the wait, so that the program can unwind at once. The time is read
// from `now`.
WriteOutcome writeAll(int fd, std::span<const std::uint8_t> bytes, FdKind kind,
                      const Now& now) noexcept;

}  // namespace host
