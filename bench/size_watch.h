#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <ostream>

namespace bench {

// Follows a file as a transfer writes it: a line "NANOSECONDS SIZE" (wall clock, so that a
// script can set it beside `date +%s%N`) each time its size is seen to change. Ends once the
// size has reached `until`, or after `limit`; false when the limit came first.
bool watchSize(const std::filesystem::path& file, std::uintmax_t until,
               std::chrono::milliseconds limit, std::ostream& out);

}  // namespace bench
