#pragma once

#include <functional>

#include "files/error.h"

namespace testing_support {

// The error code an operation fails with, or 0 when it does not fail: compared with the code a
// test expects, a missing failure and a wrong code both show.
inline int fileErrorCode(const std::function<void()>& operation) {
    try {
        operation();
    } catch (const files::FileError& error) {
        return error.code;
    }
    return 0;
}

}  // namespace testing_support
