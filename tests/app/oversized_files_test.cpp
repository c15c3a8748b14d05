#include "app/oversized_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

constexpr std::uintmax_t kLargest = 32'767U * 128;

// A send that names a file of more blocks than a transfer can number is refused before the
// line is opened; patterns, list files and files that cannot be opened are the transfer's.
TEST(OversizedFiles, TheFirstPlainNameBeyondTheLastBlockIsFound) {
    testing_support::TempDir drive;
    const auto sized = [&](const std::string& name, std::uintmax_t size) {
        drive.write(name, std::string());
        std::filesystem::resize_file(drive / name, size);  // sparse: no real bytes written
    };
    sized("LARGEST.BIN", kLargest);
    sized("HUGE.BIN", kLargest + 1);
    sized("HUGE2.BIN", kLargest * 2);
    struct Case {
        std::vector<std::string> names;
        std::optional<std::string> found;
    };
    const std::vector<Case> cases = {
        {{"LARGEST.BIN"}, std::nullopt},
        {{"HUGE.BIN"}, "HUGE.BIN"},
        {{"LARGEST.BIN", "NOSUCH.BIN", "A:HUGE2.BIN", "HUGE.BIN"}, "A:HUGE2.BIN"},
        {{"HUGE*.BIN"}, std::nullopt},
        {{"@HUGE.BIN"}, std::nullopt},
    };
    for (const auto& c : cases) {
        app::CommandOptions options;
        options.host.drives['A'] = drive.path().string();
        options.names = c.names;
        EXPECT_EQ(app::firstOversizedFile(options), c.found) << c.names.front();
    }
    EXPECT_FALSE(drive.exists("NOSUCH.BIN"));
}

}  // namespace
