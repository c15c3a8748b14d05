#pragma once

#include <memory>
#include <string>

#include "host/waiter.h"
#include "serial/io_port.h"

namespace host {

// Why COM1 could not be opened, in one line that names the device.
struct Com1Error {
    std::string message;
};

// The serial line given with --com1, opened for this program alone and driven through an
// emulated 8250. Destroying it restores the line's original settings and releases its locks.
class Com1 {
  public:
    virtual ~Com1() = default;
    virtual serial::IoPort& port() = 0;
    // What a user needs to know to connect to it, e.g. "COM1: /dev/pts/7".
    virtual std::string description() const = 0;
};

// address: a tty device path, "pty", "pty:LINK" (LINK becomes a symbolic link to the new
// pseudo-terminal) or "tcp:HOST:PORT". Throws Com1Error.
std::unique_ptr<Com1> openCom1(const std::string& address, Waiter& waiter);

}  // namespace host
