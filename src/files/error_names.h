#pragma once

#include <array>
#include <string>
#include <string_view>

#include "files/error.h"

namespace files {

// What each error code is called: in words on the command line, and as the message of the
// transfer reports on the screens.
struct ErrorName {
    ErrorCode code;
    std::string_view words;    // "disk full"
    std::string_view message;  // "DISK IS FULL"; empty: the reports show the generic text
    // The transmit reports name only the failures that reading a file can meet; the others
    // get the generic text there.
    bool namedWhenSending;
};

inline constexpr auto kErrorNames = std::to_array<ErrorName>({
    {kOverflow, "more than 32,767 blocks", "", false},
    {kFileNotFound, "file not found", "", false},
    {kDeviceIoError, "device I/O error", "DEVICE I/O ERROR", true},
    {kDiskFull, "disk full", "DISK IS FULL", false},
    {kBadFileName, "bad file name", "INVALID FILENAME", true},
    {kWriteProtected, "disk write protected", "DISK IS WRITE PROTECTED", false},
    {kDiskNotReady, "drive not ready", "DISK DRIVE NOT READY", true},
    {kDiskMediaError, "disk media error", "DISK MEDIA ERROR", true},
    {kAccessRefused, "file access refused", "", false},
});

// The code's entry, or null for a code without a name of its own.
constexpr const ErrorName* errorName(int code) {
    for (const ErrorName& name : kErrorNames) {
        if (name.code == code) {
            return &name;
        }
    }
    return nullptr;
}

// A code in words as the command line says it: "disk full"; a code without a name of its own is
// a "file error".
constexpr std::string_view errorWords(int code) {
    const ErrorName* name = errorName(code);
    return name != nullptr ? name->words : "file error";
}

// The words with the code: "disk full (error 61)".
inline std::string errorWithCode(int code) {
    return std::string(errorWords(code)) + " (error " + std::to_string(code) + ")";
}

}  // namespace files
