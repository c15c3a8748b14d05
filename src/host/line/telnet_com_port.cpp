/*
 * Speaks the client's side of telnet and its COM-PORT-OPTION, turning received bytes into line
 * data, option replies and news of the remote port. decode() is a state machine that keeps its
 * place between calls, so a command may be split over several reads. What the server must be told
 * is appended to the caller's wire buffer, which the caller has to send. start() must run for each
 * new connection, and the format goes out once the server agrees to the option, then again on each
 * change.
 */
#include "host/line/telnet_com_port.h"

namespace host {

namespace {

constexpr std::uint8_t kSe = 240;
constexpr std::uint8_t kSb = 250;
constexpr std::uint8_t kWill = 251;
constexpr std::uint8_t kWont = 252;
constexpr std::uint8_t kDo = 253;
constexpr std::uint8_t kDont = 254;
constexpr std::uint8_t kSuppressGoAhead = 3;

// The client's COM-PORT-OPTION commands; the server answers each with the code plus 100.
constexpr std::uint8_t kSetBaudRate = 1;
constexpr std::uint8_t kSetDataSize = 2;
constexpr std::uint8_t kSetParity = 3;
constexpr std::uint8_t kSetStopSize = 4;
constexpr std::uint8_t kServerOffset = 100;

// The options this end will take up. command() is stricter when the server offers one itself: the
// COM port option is then turned down.
bool wanted(std::uint8_t option) {
    return option == TelnetComPort::kBinary || option == kSuppressGoAhead ||
           option == TelnetComPort::kComPort;
}

std::uint8_t parityCode(Parity parity) {
    switch (parity) {
        case Parity::None:
            return 1;
        case Parity::Odd:
            return 2;
        case Parity::Even:
            return 3;
        case Parity::Mark:
            return 4;
        case Parity::Space:
            return 5;
    }
    // Reached only by a value outside the enumeration, which counts as no parity.
    return 1;
}

void put(std::vector<std::uint8_t>& wire, std::initializer_list<std::uint8_t> bytes) {
    wire.insert(wire.end(), bytes);
}

void subCommand(std::vector<std::uint8_t>& wire, std::uint8_t code,
                std::span<const std::uint8_t> value) {
    // Only the value is escaped, since the framing IACs must stay single. A rate of 65280 has the
    // bytes 0, 0, 255, 0 and goes out as 0, 0, 255, 255, 0; a lone 255 would be read as the start
    // of a command.
    put(wire, {TelnetComPort::kIac, kSb, TelnetComPort::kComPort, code});
    TelnetComPort::encode(value, wire);
    put(wire, {TelnetComPort::kIac, kSe});
}

}  // namespace

void TelnetComPort::start(std::vector<std::uint8_t>& wire) {
    // All but the format belongs to the old connection: what was offered, agreed or refused, and
    // any command half read.
    const auto format = format_;
    *this = TelnetComPort();
    format_ = format;
    for (const std::uint8_t option : {kBinary, kSuppressGoAhead, kComPort}) {
        put(wire, {kIac, kWill, option});
        // Marked as sent, so that the server's DO is taken as the answer to this offer and gets no
        // WILL in return.
        willSent_[option] = true;
    }
    // The COM port option is left out because the client is the one that offers it; the server
    // accepts with DO.
    for (const std::uint8_t option : {kBinary, kSuppressGoAhead}) {
        put(wire, {kIac, kDo, option});
        doSent_[option] = true;
    }
}

void TelnetComPort::setFormat(const LineFormat& format, std::vector<std::uint8_t>& wire) {
    format_ = format;
    // Before the agreement the format is only stored; command() sends it when the server's DO
    // arrives.
    if (agreed_) {
        sendFormat(wire);
    }
}

void TelnetComPort::sendFormat(std::vector<std::uint8_t>& wire) const {
    const unsigned rate = format_.bitRate;
    // High byte first: 115200 goes out as 0, 1, 194, 0.
    const std::uint8_t baud[] = {
        static_cast<std::uint8_t>(rate >> 24), static_cast<std::uint8_t>(rate >> 16),
        static_cast<std::uint8_t>(rate >> 8), static_cast<std::uint8_t>(rate)};
    subCommand(wire, kSetBaudRate, baud);
    const std::uint8_t size[] = {static_cast<std::uint8_t>(format_.dataBits)};
    subCommand(wire, kSetDataSize, size);
    const std::uint8_t parity[] = {parityCode(format_.parity)};
    subCommand(wire, kSetParity, parity);
    const std::uint8_t stop[] = {static_cast<std::uint8_t>(format_.twoStopBits ? 2 : 1)};
    subCommand(wire, kSetStopSize, stop);
}

void TelnetComPort::encode(std::span<const std::uint8_t> data, std::vector<std::uint8_t>& wire) {
    for (const auto byte : data) {
        wire.push_back(byte);
        if (byte == kIac) {
            wire.push_back(kIac);
        }
    }
}

void TelnetComPort::decode(std::span<const std::uint8_t> bytes, RxQueue& data,
                           std::vector<std::uint8_t>& wire) {
    for (const auto byte : bytes) {
        switch (state_) {
            case State::Data:
                if (byte == kIac) {
                    state_ = State::Command;
                } else {
                    data.push_back({byte});
                }
                break;
            case State::Command:
                commandByte(byte, data);
                break;
            case State::Option:
                state_ = State::Data;
                command(verb_, byte, wire);
                break;
            case State::Sub:
                if (byte == kIac) {
                    state_ = State::SubIac;
                } else {
                    keepSubByte(byte);
                }
                break;
            case State::SubIac:
                // A doubled IAC stands for one data byte of 255, so the sub-negotiation goes on.
                if (byte == kIac) {
                    keepSubByte(byte);
                    state_ = State::Sub;
                    break;
                }
                subNegotiation();
                // Any other command ends a sub-negotiation cut short, and is a command itself.
                state_ = State::Data;
                // SE is used up by the closing. A WILL, say, still has to be acted on, and
                // commandByte() then waits for its option byte.
                if (byte != kSe) {
                    commandByte(byte, data);
                }
                break;
        }
    }
}

void TelnetComPort::commandByte(std::uint8_t byte, RxQueue& data) {
    // Data is where most commands lead back to; only SB and the four option verbs move on from it
    // below.
    state_ = State::Data;
    if (byte == kIac) {
        data.push_back({byte});
    } else if (byte == kSb) {
        sub_.clear();
        subOverflow_ = false;
        state_ = State::Sub;
    } else if (byte >= kWill) {
        // With 255 taken above, these are 251 to 254: WILL, WONT, DO and DONT. The verb is kept
        // because its option may come in a later read.
        verb_ = byte;
        state_ = State::Option;
    }
    // Anything else (NOP, go-ahead, a stray SE) carries nothing for the line.
}

void TelnetComPort::keepSubByte(std::uint8_t byte) {
    // A sub-negotiation that never closes must not take the memory with it; one cut at the cap
    // means nothing and is not read.
    if (sub_.size() < kMaxSubNegotiation) {
        sub_.push_back(byte);
    } else {
        subOverflow_ = true;
    }
}

void TelnetComPort::command(std::uint8_t verb, std::uint8_t option,
                            std::vector<std::uint8_t>& wire) {
    // Answer only what changes an option's state, so that two ends never argue in a loop.
    switch (verb) {
        case kDo:
            if (!wanted(option)) {
                put(wire, {kIac, kWont, option});
                return;
            }
            if (!willSent_[option]) {
                put(wire, {kIac, kWill, option});
                willSent_[option] = true;
            }
            // Apart from the reply above: start() has already sent WILL, so the usual DO needs no
            // answer, yet it is the signal to send the format. agreed_ keeps a repeated DO from
            // sending it again, while a DO after a DONT does send it.
            if (option == kComPort && !agreed_) {
                agreed_ = true;
                refused_ = false;
                sendFormat(wire);
            }
            return;
        case kDont:
            if (willSent_[option]) {
                willSent_[option] = false;
                put(wire, {kIac, kWont, option});
            }
            // Noted even when the offer was already withdrawn. With agreed_ down, setFormat()
            // stores the format without sending it.
            if (option == kComPort) {
                agreed_ = false;
                refused_ = true;
            }
            return;
        case kWill:
            if (option == kComPort || !wanted(option)) {
                put(wire, {kIac, kDont, option});
                return;
            }
            if (!doSent_[option]) {
                put(wire, {kIac, kDo, option});
                doSent_[option] = true;
            }
            return;
        case kWont:
            if (doSent_[option]) {
                doSent_[option] = false;
                put(wire, {kIac, kDont, option});
            }
            return;
        default:
            return;
    }
}

void TelnetComPort::subNegotiation() {
    // The server's answer to the rate: the rate its port now runs at.
    if (!subOverflow_ && sub_.size() == 6 && sub_[0] == kComPort &&
        sub_[1] == kServerOffset + kSetBaudRate) {
        // Six bytes are the option, the code 101 and the rate, high byte first: 0, 0, 37, 128 is
        // 9600. The casts come before the shifts because a byte is otherwise promoted to int,
        // where 128 shifted by 24 does not fit.
        const unsigned rate = static_cast<unsigned>(sub_[2]) << 24 |
                              static_cast<unsigned>(sub_[3]) << 16 |
                              static_cast<unsigned>(sub_[4]) << 8 | sub_[5];
        // A server that settles on another rate than the one asked for counts as refusing; a later
        // answer with the right rate clears that.
        refused_ = rate != format_.bitRate;
    }
}

}  // namespace host
