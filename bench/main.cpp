// benchfiles: the file work of the soak and the benchmarks.
//   benchfiles make SEED SIZE FILE        SIZE seeded bytes
//   benchfiles judge SOURCE RECEIVED      identical / prefix / different, and why
//   benchfiles watch FILE SIZE LIMIT_MS   the times at which FILE grows, until it holds SIZE
//   benchfiles soak-report WORK SKIPPED MINUTES HANG_S [LOSS...]
//                                         the soak's verdicts and figures from what it left
//   benchfiles floor-send LINE FILE       the floor's sender: FILE in block frames over LINE
//   benchfiles floor-receive LINE FILE    the floor's receiver
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "floor_peers.h"
#include "seeded_bytes.h"
#include "size_watch.h"
#include "soak_facts.h"
#include "soak_report.h"

namespace {

// Exit status for wrong arguments, and for a source that judge cannot read; 1 stays for a job that
// ran and failed.
constexpr int kUsage = 2;

// No value only when the file cannot be opened; an empty file gives an empty vector.
std::optional<std::vector<std::uint8_t>> readAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::optional<unsigned long long> number(const char* text) {
    // strtoull reports overflow through errno and does not clear it, so an old value must go
    // first.
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // end == text catches a text without digits, and the last test rejects leftovers: "12x" stops
    // at the x.
    if (errno != 0 || end == text || *end != '\0') {
        return std::nullopt;
    }
    return value;
}

int make(const char* seedText, const char* sizeText, const char* path) {
    const auto seed = number(seedText);
    const auto size = number(sizeText);
    if (!seed || !size) {
        std::cerr << "benchfiles make: SEED and SIZE are whole numbers\n";
        return kUsage;
    }
    const auto bytes = bench::seededBytes(*seed, *size);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<long>(bytes.size()));
    // The write is buffered, so only the flush shows whether the system took the bytes. A failed
    // open ends here too, since the stream stays in its failed state.
    if (!out.flush()) {
        std::cerr << "benchfiles make: " << path << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}

int judge(const char* sourcePath, const char* receivedPath) {
    // Read here only to tell an unreadable source (2) from a missing copy (1); judgeFiles opens
    // both files again.
    if (!readAll(sourcePath)) {
        std::cerr << "benchfiles judge: cannot read " << sourcePath << '\n';
        return kUsage;
    }
    const std::string judged = bench::judgeFiles(sourcePath, receivedPath);
    std::cout << judged << '\n';
    if (judged.starts_with("identical")) {
        return 0;
    }
    // The first word of the verdict decides the exit status: 0 identical, 3 prefix, 1 different or
    // missing, so a script can tell a cut copy from a wrong one.
    return judged.starts_with("prefix") ? 3 : 1;
}

int watch(const char* path, const char* sizeText, const char* limitText) {
    const auto size = number(sizeText);
    const auto limit = number(limitText);
    if (!size || !limit) {
        std::cerr << "benchfiles watch: SIZE and LIMIT_MS are whole numbers\n";
        return kUsage;
    }
    return bench::watchSize(path, *size, std::chrono::milliseconds(*limit), std::cout) ? 0 : 1;
}

int soakReport(char** argv, int argc) {
    const auto skipped = number(argv[3]);
    const auto minutes = number(argv[4]);
    const auto hang = number(argv[5]);
    if (!skipped || !minutes || !hang) {
        std::cerr << "benchfiles soak-report: SKIPPED, MINUTES and HANG_S are whole numbers\n";
        return kUsage;
    }
    // main has made sure of argc >= 6, so argv + 6 is at most the end; with no LOSS words the two
    // pointers meet and the list is empty.
    bench::SoakRun run{argv[2], static_cast<int>(*skipped), static_cast<int>(*minutes),
                       static_cast<int>(*hang), std::vector<std::string>(argv + 6, argv + argc)};
    bench::soakReport(run, std::cout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // argc counts the program and the command too: judge with its two files makes 4. A known
    // command with the wrong number of words falls through to the usage text.
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "make" && argc == 5) {
        return make(argv[2], argv[3], argv[4]);
    }
    if (command == "judge" && argc == 4) {
        return judge(argv[2], argv[3]);
    }
    if (command == "watch" && argc == 5) {
        return watch(argv[2], argv[3], argv[4]);
    }
    if (command == "soak-report" && argc >= 6) {
        return soakReport(argv, argc);
    }
    if (command == "floor-send" && argc == 4) {
        return bench::floorSend(argv[2], argv[3]);
    }
    if (command == "floor-receive" && argc == 4) {
        return bench::floorReceive(argv[2], argv[3]);
    }
    std::cerr << "usage: benchfiles make SEED SIZE FILE | judge SOURCE RECEIVED |"
                 " watch FILE SIZE LIMIT_MS | soak-report WORK SKIPPED MINUTES HANG_S [LOSS...] |"
                 " floor-send LINE FILE | floor-receive LINE FILE\n";
    return kUsage;
}
