/*
 * Turns an address into a running COM1. The address is checked, its prefix picks the kind of host
 * line, and the line is wrapped in a tap that holds the optional wire trace; the emulated UART
 * sits on top of the tap. Port accesses therefore go through the UART to the tap and on to the
 * line, while notes go straight to the tap. The waiter is kept by reference throughout, so it must
 * outlive the returned object.
 */
#include "host/line/com1.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "host/line/emulated_uart.h"
#include "host/line/line_tap.h"
#include "host/line/pty_line.h"
#include "host/line/stdio_line.h"
#include "host/line/tcp_line.h"
#include "host/line/tty_line.h"
#include "host/line/unix_listener.h"
#include "host/services/host_clock.h"
#include "trace/trace_file.h"

namespace host {

namespace {

class LineCom1 final : public Com1 {
  public:
    LineCom1(std::unique_ptr<HostLine> line, std::unique_ptr<trace::WireTrace> wireTrace,
             Waiter& waiter, LinePacing pacing)
        : clock_(waiter),
          line_(std::make_unique<LineTap>(std::move(line), std::move(wireTrace), clock_)),
          uart_(*line_, waiter, clock_) {
        if (pacing == LinePacing::Vouched) {
            line_->vouchPaced();
        }
    }

    serial::IoPort& port() override { return uart_; }
    std::string description() const override { return "COM1: " + line_->description(); }
    // The rate is the one the program set, not the one the line was found at.
    LineStatus status() const override {
        // The tap fills in everything, then the rate is replaced, so it reads 0 until the program
        // has set a divisor.
        LineStatus status = line_->status();
        status.bitRate = uart_.programmedRate();
        return status;
    }
    void note(std::string_view text) override { line_->note(text); }

  private:
    // Declared first, so built first and destroyed last: the tap is given this clock and the UART
    // keeps a reference to it.
    HostClock clock_;
    // The UART sends what it still holds before the line gives back its settings.
    std::unique_ptr<LineTap> line_;
    EmulatedUart uart_;
};

constexpr std::string_view kRfc2217 = "rfc2217://";

// The line, and the files it is, which its trace must never be.
struct OpenedLine {
    std::unique_ptr<HostLine> line;
    std::vector<trace::FileId> files;
};

void addFile(std::vector<trace::FileId>& files, std::optional<trace::FileId> file) {
    if (file) {
        files.push_back(*file);
    }
}

// Every line reads the time from the waiter, as the emulated UART above it does.
OpenedLine openLine(const std::string& address, StdioRate stdioRate, Waiter& waiter) {
    // Malformed addresses throw here, before anything is opened; a bare "pty:" would otherwise
    // reach the branch below with an empty link path.
    checkLineAddress(address);
    const Now now = [&waiter] { return waiter.now(); };
    OpenedLine opened;
    if (address == "-") {
        opened.line = std::make_unique<StdioLine>(
            STDIN_FILENO, STDOUT_FILENO,
            stdioRate == StdioRate::AsSet ? StdioLine::Rate::AsSet : StdioLine::Rate::AsFound, now);
        addFile(opened.files, trace::fileIdOfFd(STDIN_FILENO));
        addFile(opened.files, trace::fileIdOfFd(STDOUT_FILENO));
    } else if (address == "pty" || address.starts_with("pty:")) {
        // The prefix is cut off by its length: "pty:/tmp/com1" less 4 characters leaves the link
        // "/tmp/com1".
        auto pty = address == "pty"
                       ? std::make_unique<PtyLine>(std::nullopt, now)
                       : std::make_unique<PtyLine>(std::filesystem::path(address.substr(4)), now);
        // The path is asked for before the move, which leaves the pointer null.
        addFile(opened.files, trace::fileIdOfPath(pty->slavePath()));
        opened.line = std::move(pty);
    } else if (address.starts_with("tcp:")) {
        opened.line =
            std::make_unique<TcpLine>(std::make_unique<TcpDialer>("tcp:", address.substr(4), now),
                                      TcpLine::Framing::Raw, now);
    } else if (address.starts_with("tcp-listen:")) {
        opened.line = std::make_unique<TcpLine>(std::make_unique<TcpListener>(address.substr(11)),
                                                TcpLine::Framing::Raw, now);
    } else if (address.starts_with("unix:")) {
        auto listener = std::make_unique<UnixListener>(address.substr(5));
        // The path comes from the listener, since the address may still carry a ",group=NAME"
        // after it.
        addFile(opened.files, trace::fileIdOfPath(listener->path()));
        opened.line = std::make_unique<TcpLine>(std::move(listener), TcpLine::Framing::Raw, now);
    } else if (address.starts_with(kRfc2217)) {
        opened.line = std::make_unique<TcpLine>(
            std::make_unique<TcpDialer>(std::string(kRfc2217), address.substr(kRfc2217.size()),
                                        now),
            TcpLine::Framing::TelnetComPort, now);
    } else {
        // Whatever matches no prefix is taken as a device path, a mistyped prefix included.
        opened.line =
            std::make_unique<TtyLine>(address, std::make_unique<DeviceSerialFlags>(), now);
        addFile(opened.files, trace::fileIdOfPath(address));
    }
    return opened;
}

}  // namespace

void checkLineAddress(const std::string& address) {
    if (address.empty()) {
        throw Com1Error{"no serial line given"};
    }
    if (address == "pty:") {
        throw Com1Error{"pty: give the link as pty:LINK"};
    }
    if (address.starts_with("tcp:")) {
        // Called only for its check; the endpoint it gives is dropped, and openLine passes the
        // same text on again.
        dialledEndpoint("tcp:", address.substr(4));
    } else if (address.starts_with("tcp-listen:")) {
        listeningEndpoint(address.substr(11));
    } else if (address.starts_with("unix:")) {
        unixEndpoint(address.substr(5));
    } else if (address.starts_with(kRfc2217)) {
        dialledEndpoint(std::string(kRfc2217), address.substr(kRfc2217.size()));
    }
}

std::unique_ptr<Com1> openCom1(const std::string& address, Waiter& waiter,
                               const std::string& tracePath, StdioRate stdioRate,
                               LinePacing pacing) {
    // The line comes first because the trace needs its description and file ids. Should making the
    // trace throw, the opened line is destroyed on the way out.
    OpenedLine opened = openLine(address, stdioRate, waiter);
    std::unique_ptr<trace::WireTrace> wireTrace;
    if (!tracePath.empty()) {
        wireTrace = std::make_unique<trace::WireTrace>(
            tracePath,
            "tavren wire trace, COM1 " + opened.line->description() + ": TX sent, RX received",
            opened.files);
    }
    // Without a trace path the tap is handed a null trace.
    return std::make_unique<LineCom1>(std::move(opened.line), std::move(wireTrace), waiter, pacing);
}

}  // namespace host
