// benchfiles: the file work of the soak and the benchmarks.
//   benchfiles make SEED SIZE FILE        SIZE seeded bytes
//   benchfiles judge SOURCE RECEIVED      identical / prefix / different, and why
//   benchfiles watch FILE SIZE LIMIT_MS   the times at which FILE grows, until it holds SIZE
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

#include "delivery.h"
#include "seeded_bytes.h"
#include "size_watch.h"

namespace {

constexpr int kUsage = 2;

std::optional<std::vector<std::uint8_t>> readAll(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::optional<unsigned long long> number(const char* text) {
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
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
    if (!out.flush()) {
        std::cerr << "benchfiles make: " << path << ": " << std::strerror(errno) << '\n';
        return 1;
    }
    return 0;
}

int judge(const char* sourcePath, const char* receivedPath) {
    const auto source = readAll(sourcePath);
    if (!source) {
        std::cerr << "benchfiles judge: cannot read " << sourcePath << '\n';
        return kUsage;
    }
    const auto received = readAll(receivedPath);
    if (!received) {
        std::cout << "missing\n";
        return 1;
    }
    const auto d = bench::judgeDelivery(*source, *received);
    const auto counts =
        std::to_string(d.blocksReceived) + " of " + std::to_string(d.blocksExpected) + " blocks";
    switch (d.kind) {
        case bench::DeliveryKind::Identical:
            std::cout << "identical " << counts << '\n';
            return 0;
        case bench::DeliveryKind::Prefix:
            std::cout << "prefix " << counts << '\n';
            return 3;
        case bench::DeliveryKind::Different:
            std::cout << "different " << counts << '\n';
            for (const auto& finding : d.findings) {
                std::cout << "  " << finding << '\n';
            }
            return 1;
    }
    return 1;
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

}  // namespace

int main(int argc, char** argv) {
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
    std::cerr << "usage: benchfiles make SEED SIZE FILE | judge SOURCE RECEIVED |"
                 " watch FILE SIZE LIMIT_MS\n";
    return kUsage;
}
