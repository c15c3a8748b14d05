#pragma once

#include <string>

namespace files {

// The system's error codes: every file or text failure is reported as one of these.
enum ErrorCode : int {
    kArgumentOutOfRange = 5,
    kOverflow = 6,
    kBadFileNumber = 52,  // a handle that is not open
    kFileNotFound = 53,
    kBadFileMode = 54,  // an operation the file was not opened for
    kDeviceIoError = 57,
    kDiskFull = 61,
    kInputPastEnd = 62,
    kBadFileName = 64,
    kTooManyFiles = 67,
    kWriteProtected = 70,
    kDiskNotReady = 71,
    kDiskMediaError = 72,
    kAccessRefused = 75,  // a file that may not be read (path/file access error)
};

// Thrown by a failing operation; the guarded step around it catches it and runs its report.
// `cause` names what the host found in words where the code alone would mislead (a link or a
// FIFO at a name, a name from the line that is no DOS name); the screens show the code.
struct FileError {
    int code;
    std::string cause{};
};

}  // namespace files
