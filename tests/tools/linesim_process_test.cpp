// The real linesim between two pseudo-terminals (and a TCP port), as a station sees it.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

// Handed to posix_spawn in start(), so linesim runs with the same environment as the test program.
extern char** environ;

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

// Reads linesim's ready and stats files. Only the first '=' splits a line, so "ab_in=4" gives the
// key "ab_in" and the value "4", and a value may itself contain '='. Lines without '=' are
// skipped, and a repeated key keeps its last value.
std::map<std::string, std::string> keyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

// A file that cannot be opened reads as empty text, so the tests can poll a file or print it in a
// failure message without checking first that it is there.
std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A station's side of a line: a pty slave (or a socket) opened raw.
class Station {
  public:
    explicit Station(const std::string& path) {
        // O_NOCTTY keeps the pty from becoming the controlling terminal of the test program.
        // O_NONBLOCK is what lets hangsUp() tell a quiet line (EAGAIN) from one that has ended.
        fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) {
            ADD_FAILURE() << "cannot open " << path;
            return;
        }
        // Without raw mode the terminal layer would echo input, translate line ends and act on
        // control bytes such as 0x15, so the bytes compared would not be the ones linesim passed
        // on.
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    // Takes ownership of a connected socket: the destructor closes it. The descriptor is used as
    // it comes, with no terminal settings.
    explicit Station(int fd) : fd_(fd) {}
    ~Station() { close(); }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // May be called more than once: fd_ goes back to -1, so the destructor does nothing after an
    // explicit close. One test closes its station early in order to open the replacement.
    void close() {
        if (fd_ >= 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    // Returns only when every byte has been written. A write may take just part of the data, so
    // `done` marks where the next one goes on; when nothing is taken, poll waits up to 100 ms for
    // room before another try.
    void send(const Bytes& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        }
    }
    // Everything that arrives until `count` bytes are in or nothing more comes for `quiet`.
    Bytes receive(std::size_t count, std::chrono::milliseconds quiet = 3000ms) {
        Bytes got;
        // The quiet time starts afresh with each chunk, so a long transfer may take longer than
        // `quiet` in total. One read takes up to 4096 bytes, so the result can hold more than
        // `count`; surplus bytes then make the caller's comparison fail instead of being hidden.
        while (got.size() < count) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(quiet.count())) <= 0) {
                break;
            }
            std::uint8_t buffer[4096];
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            got.insert(got.end(), buffer, buffer + n);
        }
        return got;
    }
    // Whether the line hangs up (read gives an end or an error) within the time.
    bool hangsUp(std::chrono::milliseconds within) {
        // Reads one byte at a time and throws it away, so data still waiting is drained before the
        // end shows up. EAGAIN means the line is open but silent, and the loop tries again after
        // 10 ms.
        const auto until = Clock::now() + within;
        while (Clock::now() < until) {
            std::uint8_t byte;
            const ssize_t n = ::read(fd_, &byte, 1);
            if (n == 0 || (n < 0 && errno != EAGAIN)) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

  private:
    int fd_ = -1;
};

// Repeatable test data. 131 is odd, so each block of 256 bytes holds every byte value once,
// control bytes included. The XOR with i >> 8 makes the blocks differ: with seed 1, byte 0 is 1
// but byte 256 is 1 ^ 1 = 0, so a lost or repeated block is noticed.
Bytes pattern(std::size_t count, unsigned seed) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) ^ (i >> 8));
    }
    return bytes;
}

// Two upper-case digits, as the trace prints them: 10 gives "0A". The third char of the buffer is
// for the terminating zero.
std::string hexPair(std::uint8_t byte) {
    char text[3];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// Runs one linesim process per test. A test calls start() first, opens stations on the names in
// ends_, and calls stop() for the counts. If a test leaves early, the destructor kills and reaps
// the process; that happens before dir_ is destroyed, because members go after the destructor
// body.
class LinesimProcess : public testing::Test {
  protected:
    ~LinesimProcess() override {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Starts linesim with the ends and options, and waits until both ends are up.
    void start(std::vector<std::string> args) {
        // argv[0] is also the path that posix_spawn runs. The loop below adds the ready and stats
        // options to every run, with the bare words "ready" and "stats" replaced by paths in the
        // test's own directory.
        args.insert(args.begin(), TAVREN_LINESIM_PATH);
        for (const char* option : {"--ready-file", "ready", "--stats", "stats"}) {
            args.push_back(std::string(option) == "ready"   ? (dir_ / "ready").string()
                           : std::string(option) == "stats" ? (dir_ / "stats").string()
                                                            : option);
        }
        // These pointers refer to the strings inside args, so args must not change from here until
        // the spawn.
        std::vector<char*> argv;
        for (auto& arg : args) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Descriptors 1 and 2 of the child go to files, which tests compare or search and which
        // failure messages quote.
        posix_spawn_file_actions_addopen(&actions, 1, (dir_ / "out").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, (dir_ / "err").c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        const auto until = Clock::now() + 5s;
        // The ready file is the signal that the ends exist. The wait ends after 5 s, and the
        // assertion below then shows what linesim wrote to its error output.
        while (!dir_.exists("ready") && Clock::now() < until) {
            std::this_thread::sleep_for(5ms);
        }
        ASSERT_TRUE(dir_.exists("ready")) << readText(dir_ / "err");
        ends_ = keyValues(readText(dir_ / "ready"));
    }

    // Ends linesim with the signal (none: waits for it to end by itself) and gives its counts.
    std::map<std::string, std::string> stop(int signal = SIGTERM) {
        if (signal != 0) {
            ::kill(pid_, signal);
        }
        int status = 0;
        const auto until = Clock::now() + 10s;
        // waitpid gives 0 while the process still runs. On a timeout pid_ keeps its value, so the
        // destructor still kills the process.
        while (::waitpid(pid_, &status, WNOHANG) == 0) {
            if (Clock::now() > until) {
                ADD_FAILURE() << "linesim did not end";
                return {};
            }
            std::this_thread::sleep_for(5ms);
        }
        // The process has been reaped and its number may be given to another one, so the
        // destructor must not signal it any more.
        pid_ = 0;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readText(dir_ / "err");
        // Read only after the exit, when linesim can no longer be writing the file.
        return keyValues(readText(dir_ / "stats"));
    }

    testing_support::TempDir dir_;
    pid_t pid_ = 0;
    std::map<std::string, std::string> ends_;
};

// The program's own answers, without ends: its version, and an unknown option named as such.
TEST(LinesimProgram, AnswersVersionAndNamesAnUnknownOption) {
    // The arguments pass through a shell, and 2>&1 brings the error output into the same pipe.
    // Only the start of the output is compared, so the version number after "linesim " is left
    // open.
    const struct {
        const char* args;
        std::string output;
        int status;
    } cases[] = {
        {"--version 2>&1", "linesim ", 0},
        {"-V 2>&1", "linesim ", 0},
        {"--foo 2>&1", "linesim: unknown option --foo\n", 2},
    };
    for (const auto& c : cases) {
        FILE* program = ::popen((std::string(TAVREN_LINESIM_PATH) + " " + c.args).c_str(), "r");
        ASSERT_NE(program, nullptr);
        std::string output;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, program) != nullptr) {
            output += buffer;
        }
        // pclose gives a wait status, not the exit code itself, hence WEXITSTATUS below.
        const int status = ::pclose(program);
        EXPECT_EQ(output.substr(0, c.output.size()), c.output) << c.args;
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.args;
    }
}

TEST_F(LinesimProcess, BytesPassBothWaysBetweenTwoPtys) {
    start({"--a", "pty:" + (dir_ / "com-a").string(), "--b", "pty"});
    EXPECT_EQ(std::filesystem::read_symlink(dir_ / "com-a").string(), ends_["a"]);
    // The whole output is compared, so at this point the endpoints line must be the only one. The
    // summary is looked for after the stop.
    EXPECT_EQ(readText(dir_ / "out"), "endpoints a=" + ends_["a"] + " b=" + ends_["b"] + "\n");
    Station a((dir_ / "com-a").string());
    Station b(ends_["b"]);
    // The first check for a newly opened end comes within a few milliseconds.
    std::this_thread::sleep_for(100ms);

    const Bytes frames = pattern(64 * 1024, 1);
    // 64 KiB is more than a pty buffers, so the writing has to go on while this thread reads.
    // Sending it all first would block with nobody emptying the other side.
    std::thread sender([&] { a.send(frames); });
    const Bytes got = b.receive(frames.size());
    sender.join();
    EXPECT_EQ(got, frames);
    b.send(Bytes{0x06, 0x15, 0x18});
    EXPECT_EQ(a.receive(3), (Bytes{0x06, 0x15, 0x18}));

    const auto stats = stop();
    EXPECT_EQ(stats.at("ab_in"), "65536");
    EXPECT_EQ(stats.at("ab_out"), "65536");
    EXPECT_EQ(stats.at("ba_in"), "3");
    EXPECT_EQ(stats.at("ba_out"), "3");
    EXPECT_EQ(stats.at("ended"), "signal");
    EXPECT_FALSE(std::filesystem::is_symlink(dir_ / "com-a")) << "the link goes at exit";
    EXPECT_FALSE(dir_.exists("ready"));
    EXPECT_NE(readText(dir_ / "out").find("linesim: ended (signal)"), std::string::npos);
}

TEST_F(LinesimProcess, StationMayCloseAndReopenItsEnd) {
    start({"--a", "pty", "--b", "pty"});
    Station b(ends_["b"]);
    {
        Station a(ends_["a"]);
        std::this_thread::sleep_for(100ms);
        a.send(Bytes{1, 2, 3});
        EXPECT_EQ(b.receive(3), (Bytes{1, 2, 3}));
        // Left unread when the station goes: the next one must not see it.
        b.send(Bytes{0xEE, 0xEE});
        std::this_thread::sleep_for(100ms);
    }
    // Gives linesim time to notice that the end was closed before the next station opens it.
    std::this_thread::sleep_for(100ms);
    Station again(ends_["a"]);
    std::this_thread::sleep_for(100ms);
    b.send(Bytes{0x15});
    // Asks for two bytes though one is expected: the call then waits out the 500 ms, and a stale
    // 0xEE would show up beside or instead of the 0x15.
    EXPECT_EQ(again.receive(2, 500ms), Bytes{0x15});
    again.send(Bytes{0x06});
    EXPECT_EQ(b.receive(1), Bytes{0x06});
    stop();
}

TEST_F(LinesimProcess, PacedLineDeliversNoEarlierThanTheWireAllows) {
    start({"--a", "pty", "--b", "pty", "--bps", "9600", "--latency-ms", "20"});
    Station a(ends_["a"]);
    Station b(ends_["b"]);
    std::this_thread::sleep_for(100ms);
    const Bytes bytes = pattern(96, 2);
    // Taken before the write, so the measured time covers the whole transfer. Only a lower limit
    // is checked, because a busy machine may deliver later but never earlier.
    const auto sent = Clock::now();
    a.send(bytes);
    const Bytes got = b.receive(bytes.size());
    // 96 bytes of 10 bits at 9600 bit/s are 100 ms on the wire, and 20 ms of latency.
    EXPECT_GE(Clock::now() - sent, 120ms);
    EXPECT_EQ(got, bytes);
    stop();
}

TEST_F(LinesimProcess, FaultsFromTheCommandLineReachTheBytes) {
    const std::string trace = (dir_ / "trace").string();
    start({"--a", "pty", "--b", "pty", "--flip", "1", "--dup", "1", "--trace", trace});
    Station a(ends_["a"]);
    Station b(ends_["b"]);
    std::this_thread::sleep_for(100ms);
    const Bytes bytes = pattern(100, 3);
    a.send(bytes);
    const Bytes got = b.receive(2 * bytes.size());
    ASSERT_EQ(got.size(), 2 * bytes.size());
    // Each sent byte comes out as two equal copies, so byte i is found at 2i and 2i + 1. The XOR
    // with the original leaves exactly the flipped bit.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        EXPECT_EQ(got[2 * i], got[2 * i + 1]);
        EXPECT_EQ(__builtin_popcount(got[2 * i] ^ bytes[i]), 1) << "byte " << i;
    }
    const auto stats = stop();
    // 100 and not 200: the flip is counted once for each byte sent, and both copies carry it.
    EXPECT_EQ(stats.at("ab_flipped"), "100");
    EXPECT_EQ(stats.at("ab_duplicated"), "100");
    EXPECT_EQ(stats.at("ab_out"), "200");
    // Each fault beside its byte in the trace: a flipped byte, then its flipped second copy.
    const std::string text = readText(trace);
    EXPECT_NE(text.find(" A>B " + hexPair(got[0]) + "~" + hexPair(got[1]) + "*"), std::string::npos)
        << text;
    EXPECT_NE(text.find("! ~ flipped bit x"), std::string::npos) << text;
}

// A loopback plug at end b: a's bytes come back to a, through the map both ways.
TEST_F(LinesimProcess, AnEchoEndSendsBackWhatReachesIt) {
    start({"--a", "pty", "--b", "echo", "--map", "0A:0D,FF:FFFF"});
    EXPECT_EQ(ends_["b"], "echo");
    Station a(ends_["a"]);
    std::this_thread::sleep_for(100ms);
    // Towards b, 41 0A FF 0D becomes 41 0D FF FF 0D, five bytes. On the way back each FF doubles
    // again, which gives the seven bytes expected. The 0D made from 0A stays, as the map has no
    // entry for 0D.
    a.send(Bytes{0x41, 0x0A, 0xFF, 0x0D});
    EXPECT_EQ(a.receive(7), (Bytes{0x41, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0x0D}));
    const auto stats = stop();
    EXPECT_EQ(stats.at("ab_in"), "4");
    EXPECT_EQ(stats.at("ab_out"), "5");
    EXPECT_EQ(stats.at("ba_in"), "5");
    EXPECT_EQ(stats.at("ba_out"), "7");
}

TEST_F(LinesimProcess, PulledCableHangsUpThatEndAndLeavesTheOtherSilent) {
    start({"--a", "pty", "--b", "pty"});
    Station a(ends_["a"]);
    Station b(ends_["b"]);
    std::this_thread::sleep_for(100ms);
    ::kill(pid_, SIGUSR2);
    EXPECT_TRUE(b.hangsUp(2000ms));
    // With b gone this byte has nowhere to go: a gets nothing back, and ab_out below stays 0.
    a.send(Bytes{0x15});
    EXPECT_TRUE(a.receive(1, 200ms).empty());
    EXPECT_FALSE(a.hangsUp(200ms)) << "the other end stays open";
    const auto stats = stop();
    EXPECT_EQ(stats.at("pulls"), "1");
    EXPECT_EQ(stats.at("ab_out"), "0");
}

TEST_F(LinesimProcess, APulledEndIsPluggedInAgainBehindTheSameLink) {
    const auto link = dir_ / "com-a";
    start({"--a", "pty:" + link.string(), "--b", "pty", "--restore-after-ms", "300"});
    Station a(link.string());
    Station b(ends_["b"]);
    std::this_thread::sleep_for(100ms);
    ::kill(pid_, SIGUSR1);
    EXPECT_TRUE(a.hangsUp(2000ms));
    a.close();
    const auto until = Clock::now() + 3s;
    // The restore is seen only through linesim's error output, so the file is read again until the
    // message appears or 3 s are over.
    while (readText(dir_ / "err").find("cable restored at end a") == std::string::npos &&
           Clock::now() < until) {
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::is_symlink(link)) << readText(dir_ / "err");
    // Opens the link and not ends_["a"], which was read before the pull and names the terminal of
    // that time.
    Station again(link.string());
    std::this_thread::sleep_for(100ms);
    const Bytes there = pattern(50, 5), back = pattern(40, 6);
    b.send(there);
    EXPECT_EQ(again.receive(there.size()), there);
    again.send(back);
    EXPECT_EQ(b.receive(back.size()), back);
    const auto stats = stop();
    EXPECT_EQ(stats.at("pulls"), "1");
    EXPECT_FALSE(std::filesystem::is_symlink(link)) << "the link goes at the end";
}

TEST_F(LinesimProcess, EndsByItselfAfterItsDuration) {
    start({"--a", "pty", "--b", "pty", "--duration-ms", "200"});
    // Signal 0 sends nothing: stop() just waits for the process to end, for 10 s at the most.
    const auto stats = stop(0);
    EXPECT_EQ(stats.at("ended"), "duration");
    EXPECT_GE(std::stoi(stats.at("elapsed_ms")), 200);
}

TEST_F(LinesimProcess, TcpListeningEndMeetsAPty) {
    // Port 0 lets the system choose a free port, so the real one has to be taken from the address
    // in the ready file.
    start({"--a", "pty", "--b", "tcp-listen:0"});
    const std::string address = ends_["b"];
    // rfind with position 0 can match only at the start, so this tests the prefix. The port is
    // what follows the last colon.
    ASSERT_EQ(address.rfind("tcp:127.0.0.1:", 0), 0u) << address;
    const int port = std::stoi(address.substr(address.rfind(':') + 1));
    ASSERT_GT(port, 0);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    Station b(socket);
    Station a(ends_["a"]);
    std::this_thread::sleep_for(100ms);
    const Bytes frame = pattern(133, 4);
    a.send(frame);
    EXPECT_EQ(b.receive(frame.size()), frame);
    b.send(Bytes{0x06});
    EXPECT_EQ(a.receive(1), Bytes{0x06});
    stop();
}

}  // namespace
