/*
 * Turns the command line into a checked Options value, or throws UsageError at the first thing it
 * cannot accept. parseOptions works in two passes: the first pairs option names with their raw
 * text, the second walks the kOptions table and lets each row convert its text and store the
 * result. The numeric helpers build on one another, so a stricter rule in number() or rate()
 * reaches their callers too. Direction rates wait in Parsed until the walk is over, because a rate
 * for one direction overrides the common one.
 */
#include "linesim/options.h"

#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <string_view>

#include "text/word_wrap.h"

namespace linesim {

namespace {

// Takes the whole text or refuses it: from_chars stops at the first character it cannot use, so
// "12x" leaves stop short of end. It skips no leading spaces and accepts no plus sign, nor a minus
// sign for an unsigned Number. A value too large for Number sets error and gets the same message.
template <typename Number>
Number number(const std::string& option, const std::string& text) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end) {
        throw UsageError{option + ": not a number: '" + text + "'"};
    }
    return value;
}

double rate(const std::string& option, const std::string& text) {
    const double value = number<double>(option, text);
    // from_chars reads "inf" and "nan" as doubles, and a NaN would get past value < 0, which is
    // false for it.
    if (!std::isfinite(value) || value < 0) {
        throw UsageError{option + ": must be 0 or more: '" + text + "'"};
    }
    return value;
}

double probability(const std::string& option, const std::string& text) {
    const double value = rate(option, text);
    // The lower bound and finiteness are already settled by rate().
    if (value > 1) {
        throw UsageError{option + ": a probability from 0 to 1: '" + text + "'"};
    }
    return value;
}

Time milliseconds(const std::string& option, const std::string& text) {
    const double ms = rate(option, text);
    // Keeps the conversion below within 64 bits: 1e12 ms is 1e18 ns, and a signed 64-bit count
    // ends near 9.2e18.
    if (ms > 1e12) {
        throw UsageError{option + ": too long: '" + text + "'"};
    }
    // Fractions of a millisecond are kept to the nearest nanosecond: "1.5" gives 1500000 ns, while
    // "0.0000004" rounds to 0.
    return Time{static_cast<Time::rep>(std::llround(ms * 1e6))};
}

std::uint16_t port(const std::string& text, const std::string& whole) {
    // Read wider than a port, so that 70000 is reported as out of range instead of being cut to
    // 4464 by the cast.
    const auto value = number<std::uint32_t>("port in '" + whole + "'", text);
    if (value > 65535) {
        throw UsageError{"port out of range in '" + whole + "'"};
    }
    return static_cast<std::uint16_t>(value);
}

// "A:B" as its two parts; the second is empty when there is no colon.
std::pair<std::string, std::string> split(const std::string& text, char at) {
    // The last separator counts, so a host may hold colons itself: "::1:4000" gives "::1" and
    // "4000". A text that ends in the separator also has an empty second part, so callers that
    // must tell the two cases apart look for the colon themselves.
    const auto colon = text.rfind(at);
    if (colon == std::string::npos) {
        return {text, ""};
    }
    return {text.substr(0, colon), text.substr(colon + 1)};
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// Fixed words are compared whole and the other forms by their prefix, so "ptyx" matches no branch
// and is refused at the end. Fields that the chosen kind does not use keep their defaults. Only
// the spelling is checked; nothing is opened or looked up here.
EndAddress parseEnd(const std::string& text) {
    EndAddress address;
    if (text == "echo") {
        address.kind = EndKind::Echo;
    } else if (text == "pty") {
        address.kind = EndKind::Pty;
    } else if (startsWith(text, "pty:")) {
        address.kind = EndKind::Pty;
        address.path = text.substr(4);
        if (address.path.empty()) {
            throw UsageError{"pty:LINK needs a link path: '" + text + "'"};
        }
    } else if (startsWith(text, "tcp-listen:")) {
        address.kind = EndKind::TcpListen;
        const std::string rest = text.substr(11);
        const auto [host, portText] = split(rest, ':');
        // Without a colon split() puts the port in the first part, as with "tcp-listen:4000", so
        // the port is then taken from rest and the host is the loopback address. A colon with
        // nothing before it leaves the host empty rather than giving it the default.
        const bool hostGiven = rest.find(':') != std::string::npos;
        address.host = hostGiven ? host : "127.0.0.1";
        address.port = port(hostGiven ? portText : rest, text);
    } else if (startsWith(text, "tcp:")) {
        address.kind = EndKind::TcpConnect;
        const auto [host, portText] = split(text.substr(4), ':');
        // The colon is looked for separately because "tcp:somehost" would otherwise pass as a host
        // and fail later with a message about an empty number.
        if (host.empty() || text.substr(4).find(':') == std::string::npos) {
            throw UsageError{"tcp:HOST:PORT expected: '" + text + "'"};
        }
        address.host = host;
        address.port = port(portText, text);
        // port() lets 0 through because a listening end may use it to have a free port picked; a
        // connection needs a real one.
        if (address.port == 0) {
            throw UsageError{"tcp: port 0 cannot be connected to: '" + text + "'"};
        }
    } else if (startsWith(text, "unix:")) {
        address.kind = EndKind::UnixConnect;
        address.path = text.substr(5);
        if (address.path.empty()) {
            throw UsageError{"unix:PATH needs a socket path: '" + text + "'"};
        }
    } else if (startsWith(text, "/")) {
        address.kind = EndKind::Tty;
        // "/dev/ttyS0@19200" gives that path and 19200. Without an '@' the position is npos,
        // substr takes the whole text and the rate stays at its default of 9600. As the last '@'
        // always starts a rate, a device whose path contains one must be given with its rate as
        // well.
        const auto at = text.rfind('@');
        address.path = text.substr(0, at);
        if (at != std::string::npos) {
            address.bitsPerSecond =
                number<std::uint32_t>("rate in '" + text + "'", text.substr(at + 1));
        }
    } else {
        throw UsageError{"unknown end '" + text +
                         "' (pty, pty:LINK, /dev/DEVICE[@BPS], tcp-listen:[HOST:]PORT, "
                         "tcp:HOST:PORT, unix:PATH, echo)"};
    }
    return address;
}

namespace {

// Two hex digits; nothing when they are not.
std::optional<std::uint8_t> hexByte(std::string_view digits) {
    unsigned value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, 16);
    // The length test refuses a lone digit such as "A", which from_chars would accept. A "0x"
    // prefix is not understood in base 16, so "0x" stops at the x and is refused too.
    if (digits.size() != 2 || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

}  // namespace

// Takes one entry off the front of rest in each round. For "0A:0D0A,11:" the first round maps 0A
// to the two bytes 0D 0A and the second maps 11 to no bytes; values not named stay unset and pass
// unchanged.
ByteMap parseMap(const std::string& option, const std::string& text) {
    ByteMap map{};
    std::string_view rest = text;
    while (true) {
        const std::string_view entry = rest.substr(0, rest.find(','));
        const auto colon = entry.find(':');
        const auto from = hexByte(entry.substr(0, colon));
        // Kept apart from the test for a missing colon: "11:" is a valid mapping to nothing, while
        // "11" is an error, though both leave this empty.
        const std::string_view to =
            colon == std::string_view::npos ? std::string_view{} : entry.substr(colon + 1);
        // An empty text or a trailing comma leaves an empty entry, which fails here for want of a
        // first value. Lengths are in hex digits, two to a byte, so at most 4 are taken.
        // FaultInjector::pass relies on that limit: its array has room for two copies of the
        // longest mapping.
        if (!from || colon == std::string_view::npos || to.size() % 2 != 0 ||
            to.size() > 2 * kLongestMapping) {
            throw UsageError{option + ": XX:[YY[ZZ]] in hex expected, not '" + std::string(entry) +
                             "'"};
        }
        // Asks whether the optional is set, not whether it holds bytes, so "11:,11:0D" is a repeat
        // although the first entry maps to nothing.
        if (map[*from]) {
            throw UsageError{option + ": " + std::string(entry.substr(0, 2)) + " given twice"};
        }
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < to.size(); i += 2) {
            const auto byte = hexByte(to.substr(i, 2));
            if (!byte) {
                throw UsageError{option + ": not hex: '" + std::string(entry) + "'"};
            }
            bytes.push_back(*byte);
        }
        map[*from] = std::move(bytes);
        // An entry as long as what remains had no comma after it, so it was the last.
        if (entry.size() == rest.size()) {
            return map;
        }
        rest.remove_prefix(entry.size() + 1);
    }
}

namespace {

// What the options set as they are read; the directions' rates are settled once all are in.
struct Parsed {
    // Refers to the caller's Options, which must outlive this. The rates are optional so that a
    // given 0, meaning unpaced, differs from an option left out.
    Options& options;
    std::optional<std::uint32_t> bps;
    std::optional<std::uint32_t> bpsAb;
    std::optional<std::uint32_t> bpsBa;
};

using Apply = void (*)(Parsed& parsed, const std::string& name, const std::string& value);

// The handler is a plain function pointer, so the lambdas in the table must capture nothing and
// reach their target through Parsed.
struct OptionRow {
    std::string_view name;
    Apply apply;
};

// Once this returns, value is one of the two words, so callers need compare it with only one of
// them.
void oneOf(const std::string& name, const std::string& value, const char* first,
           const char* second) {
    if (value != first && value != second) {
        throw UsageError{name + ": " + first + " or " + second};
    }
}

void garbage(Faults& faults, const std::string& name, const std::string& value) {
    const auto [perSecond, maxLength] = split(value, ':');
    const bool lengthGiven = value.find(':') != std::string::npos;
    faults.garbagePerSecond = rate(name, lengthGiven ? perSecond : value);
    if (lengthGiven) {
        faults.garbageMaxLength = number<std::size_t>(name, maxLength);
    }
    // Checked for the default length as well as a given one. The lower bound matters to
    // takeGarbage, which draws a number below this limit and adds 1 to get a burst's length.
    if (faults.garbageMaxLength < 1 || faults.garbageMaxLength > 4096) {
        throw UsageError{name + ": the longest burst is 1 to 4096 bytes"};
    }
}

void silence(Faults& faults, const std::string& name, const std::string& value) {
    // Unlike garbage(), this has no default for the second part. "0.1:200" gives a spell rate of
    // 0.1 a second and a length of 200000000 ns; in "1:2:3" the rate part is "1:2", which number()
    // refuses.
    if (value.find(':') == std::string::npos) {
        throw UsageError{name + ": RATE:MS expected"};
    }
    const auto [perSecond, length] = split(value, ':');
    faults.silencesPerSecond = rate(name, perSecond);
    faults.silenceLength = milliseconds(name, length);
}

// Every option that takes a value, and what it sets.
constexpr OptionRow kOptions[] = {
    {"--a",
     [](Parsed& p, const std::string&, const std::string& v) { p.options.ends[0] = parseEnd(v); }},
    {"--b",
     [](Parsed& p, const std::string&, const std::string& v) { p.options.ends[1] = parseEnd(v); }},
    {"--bps",
     [](Parsed& p, const std::string& n, const std::string& v) {
         // Leaves bps unset, so the common rate falls back to 0 when the directions are settled.
         // Only one value of an option is kept, so "follow" and a number never meet here.
         if (v == "follow") {
             p.options.cable.followRates = true;
         } else {
             p.bps = number<std::uint32_t>(n, v);
         }
     }},
    {"--bps-ab", [](Parsed& p, const std::string& n,
                    const std::string& v) { p.bpsAb = number<std::uint32_t>(n, v); }},
    {"--bps-ba", [](Parsed& p, const std::string& n,
                    const std::string& v) { p.bpsBa = number<std::uint32_t>(n, v); }},
    {"--latency-ms", [](Parsed& p, const std::string& n,
                        const std::string& v) { p.options.cable.latency = milliseconds(n, v); }},
    {"--drop", [](Parsed& p, const std::string& n,
                  const std::string& v) { p.options.cable.faults.drop = probability(n, v); }},
    {"--flip", [](Parsed& p, const std::string& n,
                  const std::string& v) { p.options.cable.faults.flip = probability(n, v); }},
    {"--dup", [](Parsed& p, const std::string& n,
                 const std::string& v) { p.options.cable.faults.duplicate = probability(n, v); }},
    {"--garbage", [](Parsed& p, const std::string& n,
                     const std::string& v) { garbage(p.options.cable.faults, n, v); }},
    {"--silence", [](Parsed& p, const std::string& n,
                     const std::string& v) { silence(p.options.cable.faults, n, v); }},
    {"--map", [](Parsed& p, const std::string& n,
                 const std::string& v) { p.options.cable.faults.map = parseMap(n, v); }},
    {"--seed", [](Parsed& p, const std::string& n,
                  const std::string& v) { p.options.cable.seed = number<std::uint64_t>(n, v); }},
    {"--pull-after-ms", [](Parsed& p, const std::string& n,
                           const std::string& v) { p.options.pullAfter = milliseconds(n, v); }},
    {"--pull-end",
     [](Parsed& p, const std::string& n, const std::string& v) {
         oneOf(n, v, "a", "b");
         p.options.pullEnd = v == "a" ? End::A : End::B;
     }},
    {"--restore-after-ms",
     [](Parsed& p, const std::string& n, const std::string& v) {
         p.options.restoreAfter = milliseconds(n, v);
     }},
    {"--pull-mode",
     [](Parsed& p, const std::string& n, const std::string& v) {
         oneOf(n, v, "close", "cut");
         p.options.pullMode = v == "close" ? PullMode::Close : PullMode::Cut;
     }},
    {"--duration-ms", [](Parsed& p, const std::string& n,
                         const std::string& v) { p.options.duration = milliseconds(n, v); }},
    {"--stats",
     [](Parsed& p, const std::string&, const std::string& v) { p.options.statsFile = v; }},
    {"--ready-file",
     [](Parsed& p, const std::string&, const std::string& v) { p.options.readyFile = v; }},
    {"--trace",
     [](Parsed& p, const std::string&, const std::string& v) { p.options.traceFile = v; }},
    {"--live",
     [](Parsed& p, const std::string& n, const std::string& v) {
         oneOf(n, v, "on", "off");
         p.options.live = v == "on";
     }},
};

// Matches the full name only; abbreviations are not found. The pointer leads into kOptions itself,
// which lets parseOptions use it as a key and find it again by the row's address.
const OptionRow* optionNamed(const std::string& name) {
    for (const OptionRow& row : kOptions) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

}  // namespace

Options parseOptions(const std::vector<std::string>& args) {
    Options options;
    // The last value given for an option counts.
    std::map<const OptionRow*, std::string> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        // Only the first '=' separates, so "--stats=a=b" names the file "a=b", and "--stats="
        // gives an empty value without taking the next argument.
        const auto equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
        }
        // Returns before any collected value is converted or the ends are required, so help works
        // on an incomplete command line. An unknown option standing earlier has already thrown by
        // then.
        if (name == "--help" || name == "-h") {
            options.help = true;
            return options;
        }
        if (name == "--version" || name == "-V") {
            options.version = true;
            return options;
        }
        if (!startsWith(name, "--")) {
            throw UsageError{"unexpected argument '" + args[i] + "'"};
        }
        const OptionRow* row = optionNamed(name);
        if (row == nullptr) {
            throw UsageError{"unknown option " + name};
        }
        if (equals == std::string::npos) {
            if (i + 1 == args.size()) {
                throw UsageError{name + " needs a value"};
            }
            // Takes the next argument whatever it looks like, even one starting with "--", and
            // steps over it so that the loop does not read it as an option.
            value = args[++i];
        }
        // Kept as text for now, so a value that a later one replaces is never converted: "--drop x
        // --drop 0.1" is accepted.
        given[row] = value;
    }

    Parsed parsed{options, {}, {}, {}};
    // Runs in the table's order, not the command line's, so which of several bad values is
    // reported first depends on the table. Handlers must not count on the order in which the
    // options were typed.
    for (const OptionRow& row : kOptions) {
        if (const auto found = given.find(&row); found != given.end()) {
            row.apply(parsed, std::string(row.name), found->second);
        }
    }
    if (!given.contains(optionNamed("--a")) || !given.contains(optionNamed("--b"))) {
        throw UsageError{"both ends are needed: --a END --b END"};
    }
    CableConfig& cable = options.cable;
    // Can be tested only after the walk, when both kinds of rate option have had their turn.
    if (cable.followRates && (parsed.bpsAb || parsed.bpsBa)) {
        throw UsageError{"--bps follow sets both directions: no --bps-ab or --bps-ba with it"};
    }
    // A direction's own rate wins over the common one: "--bps 9600 --bps-ab 0" leaves a to b
    // unpaced and b to a at 9600. The pair below is in the order of index(Direction), a to b
    // first.
    const std::uint32_t both = parsed.bps.value_or(0);
    cable.bitsPerSecond = {parsed.bpsAb.value_or(both), parsed.bpsBa.value_or(both)};
    for (const End e : {End::A, End::B}) {
        // Copied into the cable's settings by end, so the addresses must have been parsed before
        // this.
        cable.echoes[index(e)] = options.ends[index(e)].kind == EndKind::Echo;
    }
    return options;
}

// Written by hand, apart from kOptions and the defaults in the structs: a new option, a new kind
// of end or a changed default needs its line altered here too. The list of ends in parseEnd's last
// error message is another copy to keep in step.
std::string helpText() {
    // One line an option; wrapped at its words to the terminal's width.
    return text::wrapLines(
        R"(linesim: a null-modem cable between two stations, with a speed and faults of your choosing

usage: linesim --a END --b END [options]

Ends:
  pty                     a new pseudo-terminal; its path is printed (give it to a station as --com1 PATH). A station may close and reopen it at will.
  pty:LINK                the same, and LINK is made a symbolic link to it (removed at exit)
  /dev/DEVICE[@BPS]       a serial device, raw 8N1 without flow control, at BPS (default 9600)
  tcp-listen:[HOST:]PORT  waits for one TCP connection at a time (default host 127.0.0.1; port 0 picks a free port, printed)
  tcp:HOST:PORT           connects to a raw TCP serial port
  unix:PATH               connects to a Unix-domain socket (a station's --com1 unix:PATH)
  echo                    a loopback plug: what reaches this end goes back the other way at once, the way back not paced a second time

Speed:
  --bps N                 paces both directions to N bit/s, 10 bits a byte as on an 8N1 line; 0 = as fast as the ends go (default 0)
  --bps follow            paces each direction at the rate its sending end set on its pseudo-terminal (a device end: its @BPS); where the two ends' rates differ, the far end gets the bytes its receiver would misread
  --bps-ab N, --bps-ba N  the rate of one direction only (a to b, b to a)
  --latency-ms MS         one-way delay added to every byte (default 0)

Faults (decided from --seed: the same seed and the same traffic give the same faults):
  --drop P                probability that a byte is lost
  --flip P                probability that one bit of a byte is inverted
  --dup P                 probability that a byte arrives twice
  --garbage RATE[:MAX]    RATE bursts of 1 to MAX random bytes a second in each direction (default MAX 16)
  --silence RATE:MS       RATE spells a second in which nothing passes either way, MS long
  --map XX:[YY[ZZ]],...   every byte XX becomes YY, or YY ZZ, or nothing, in both directions, after the faults above (hex; as a program in the middle might: 0A:0D0A a text-mode copy, FF:FFFF a telnet, 11: a swallowed XON)
  --seed N                (default 1)
  --pull-after-ms MS      pulls the cable at one end MS after the start
  --pull-end a|b          the end pulled by --pull-after-ms (default b)
  --pull-mode close|cut   close: the pulled end is closed, a station on it sees its line hang up (default); cut: it stays open, and nothing passes SIGUSR1 pulls end a, SIGUSR2 end b, at any time.
  --restore-after-ms MS   a pulled end is plugged in again MS after its pull: a closed end is opened again as at the start (a new pty at the same link, the same tcp port listened on or dialled)

Run:
  --help, -h              this text; --version, -V: the version
  --duration-ms MS        ends after MS; otherwise at SIGINT or SIGTERM, or when an end that cannot come back closes (a device, a tcp: or unix: connection)
  --ready-file FILE       written once both ends are up: a=ADDRESS and b=ADDRESS lines
  --stats FILE            written at the end: key=value lines (ab_in, ab_out, ab_dropped, ..., ba_..., silences, pulls, seed, elapsed_ms, ended)
  --trace FILE            every byte delivered, both ways, as a wire trace: one row a burst (A>B, B>A), time in microseconds, hex and text side by side
  --live on|off           on: the counts so far, redrawn on standard output twice a second

On start it prints one line "endpoints a=ADDRESS b=ADDRESS" (a pty's path, tcp:HOST:PORT for a listening end); at the end the counts of each direction.
)");
}

}  // namespace linesim
