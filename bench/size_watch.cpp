#include "size_watch.h"

#include <sys/stat.h>

#include <thread>

namespace bench {

namespace {

// Short against a block at 9600 bit/s (140 ms) and against the 10 ms a clean unpaced block
// takes at the slowest, so that a rate between two changes is exact to a fraction of a percent.
constexpr std::chrono::microseconds kPollEvery{200};

long long wallNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

bool watchSize(const std::filesystem::path& file, std::uintmax_t until,
               std::chrono::milliseconds limit, std::ostream& out) {
    const auto end = std::chrono::steady_clock::now() + limit;
    long long last = -1;
    while (std::chrono::steady_clock::now() < end) {
        struct stat st {};
        const long long size = ::stat(file.c_str(), &st) == 0 ? st.st_size : -1;
        if (size != last) {
            out << wallNanoseconds() << ' ' << size << '\n' << std::flush;
            last = size;
        }
        if (size >= 0 && static_cast<std::uintmax_t>(size) >= until) {
            return true;
        }
        std::this_thread::sleep_for(kPollEvery);
    }
    return false;
}

}  // namespace bench
