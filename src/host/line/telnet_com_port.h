#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "host/line/host_line.h"
#include "host/line/line_format.h"

namespace host {

// The client side of a telnet connection to a remote serial port (the COM-PORT-OPTION): binary
// mode both ways, the line's rate and format sent to the server, FFh data bytes doubled out and
// undoubled in, the server's commands and sub-negotiations answered or set aside and never
// taken for data. Pure: bytes in, bytes out.
class TelnetComPort {
  public:
    static constexpr std::uint8_t kIac = 0xFF;
    static constexpr std::uint8_t kBinary = 0;
    static constexpr std::uint8_t kComPort = 44;
    // The longest sub-negotiation kept; the option's longest is a signature text.
    static constexpr std::size_t kMaxSubNegotiation = 256;

    // What a new connection starts with: the options this end asks for.
    void start(std::vector<std::uint8_t>& wire);
    // The line set-up for the server (9600 bit/s, 8N1 until set: what the UART's registers
    // show at first); sent at once when the server has agreed to the option, otherwise as it
    // agrees.
    void setFormat(const LineFormat& format, std::vector<std::uint8_t>& wire);
    // Data for the wire, FFh doubled.
    static void encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& wire);
    // Bytes from the server: the data among them appended to `data`, this end's answers to
    // `wire`.
    void decode(std::span<const std::uint8_t> bytes, RxQueue& data,
                std::vector<std::uint8_t>& wire);
    // The server has turned the option down, or set another rate than the one asked for.
    bool refused() const { return refused_; }
    // The server has answered the option, either way.
    bool answered() const { return agreed_ || refused_; }

  private:
    enum class State { Data, Command, Option, Sub, SubIac };

    // The byte after an IAC outside a sub-negotiation.
    void commandByte(std::uint8_t byte, RxQueue& data);
    void keepSubByte(std::uint8_t byte);
    void command(std::uint8_t verb, std::uint8_t option, std::vector<std::uint8_t>& wire);
    void subNegotiation();
    void sendFormat(std::vector<std::uint8_t>& wire) const;

    State state_ = State::Data;
    std::uint8_t verb_ = 0;
    std::vector<std::uint8_t> sub_;
    bool subOverflow_ = false;
    std::array<bool, 256> willSent_{};  // this end offered (or agreed to do) the option
    std::array<bool, 256> doSent_{};    // this end asked (or agreed) that the server do it
    bool agreed_ = false;
    bool refused_ = false;
    LineFormat format_;
};

}  // namespace host
