#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/line/com1_error.h"
#include "host/line/line_status.h"
#include "host/services/waiter.h"
#include "serial/io_port.h"

namespace host {

// The serial line given with --com1, opened for this program alone and driven through an
// emulated 8250. Destroying it restores the line's original settings and releases its locks.
class Com1 {
  public:
    virtual ~Com1() = default;
    virtual serial::IoPort& port() = 0;
    // What a user needs to know to connect to it, e.g. "COM1: /dev/pts/7".
    virtual std::string description() const = 0;
    // The line, its state, the rate set and the bytes each way, for the status line.
    virtual LineStatus status() const = 0;
    // A note of the program's in the wire trace, when there is one.
    virtual void note(std::string_view text) = 0;
};

// For "-": whether the rate the program sets reaches the line, or the rate the terminal program
// set is kept.
enum class StdioRate { AsFound, AsSet };

// Whether the user vouches that the line's far end keeps the rate set (a line simulator's
// paced pseudo-terminal, a remote port on a real device), or the line tells for itself.
enum class LinePacing { AsFound, Vouched };

// The form of an address for openCom1: a TCP address's HOST:PORT and its port's range, a pty
// link given. Devices are not looked at. Throws Com1Error.
void checkLineAddress(const std::string& address);

// address: "-" for standard input and output (the line a terminal program hands over), a tty
// device path, "pty", "pty:LINK" (LINK becomes a symbolic link to the new
// pseudo-terminal), "tcp:HOST:PORT", "tcp-listen:[HOST:]PORT" (HOST 127.0.0.1 unless given),
// "unix:PATH[,group=NAME]" (a Unix-domain socket listened on, for this user or the group) or
// "rfc2217://HOST:PORT". With a `tracePath`, every byte through the line goes to that wire
// trace. Throws Com1Error, and trace::TraceError for a trace file that cannot be made.
std::unique_ptr<Com1> openCom1(const std::string& address, Waiter& waiter,
                               const std::string& tracePath = {},
                               StdioRate stdioRate = StdioRate::AsFound,
                               LinePacing pacing = LinePacing::AsFound);

}  // namespace host
