#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "linesim/cable.h"
#include "linesim/line_types.h"

namespace linesim {

enum class EndKind { Pty, Tty, TcpListen, TcpConnect, UnixConnect, Echo };

// One end of the cable as named on the command line. An Echo end is a loopback plug: what
// reaches it goes back on the cable the other way.
struct EndAddress {
    EndKind kind = EndKind::Pty;
    std::string path;  // Pty: the symbolic link to make (may be empty); Tty: the device;
                       // UnixConnect: the socket
    std::string host;  // TcpListen, TcpConnect
    std::uint16_t port = 0;
    std::uint32_t bitsPerSecond = 9600;  // Tty: the device's own rate
};

// What is done to an end when its cable is pulled.
enum class PullMode {
    Close,  // the end is closed: a station on a pty sees its line hang up
    Cut,    // the end stays open, but nothing reaches it and what it sends goes nowhere
};

struct Options {
    std::array<EndAddress, 2> ends;  // by End
    CableConfig cable;
    std::optional<Time> pullAfter;
    End pullEnd = End::B;
    PullMode pullMode = PullMode::Close;
    std::optional<Time> restoreAfter;  // a pulled end comes back this long after its pull
    std::optional<Time> duration;
    std::string statsFile;
    std::string readyFile;
    std::string traceFile;  // --trace: every byte delivered, as a wire trace
    bool live = false;      // --live: the counts redrawn on standard output as they change
    bool help = false;
    bool version = false;  // --version or -V: the version only
};

struct UsageError {
    std::string message;
};

// The arguments after the program name. Throws UsageError.
Options parseOptions(const std::vector<std::string>& args);
EndAddress parseEnd(const std::string& text);
// "0A:0D,FF:FFFF,11:": each value in two hex digits, then what it becomes, none to two bytes.
ByteMap parseMap(const std::string& option, const std::string& text);
std::string helpText();

}  // namespace linesim
