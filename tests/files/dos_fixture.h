#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "files/dos.h"
#include "files/error.h"
#include "support/file_error.h"
#include "support/temp_dir.h"
#include "support/test_disk.h"

namespace files_test {

using Call = testing_support::TestDisk::Call;

// Drive A: and B: on fresh directories, over a disk that counts calls and can fail them.
struct DosFixture : testing::Test {
    testing_support::TempDir a;
    testing_support::TempDir b;
    testing_support::TestDisk disk;
    files::Dos dos{disk, files::DriveMap{{'A', a.path().string()}, {'B', b.path().string()}}};
};

using testing_support::fileErrorCode;

inline std::vector<std::uint8_t> bytes(const std::string& text) {
    return {text.begin(), text.end()};
}

}  // namespace files_test
