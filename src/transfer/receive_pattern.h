#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace transfer {

// A batch entry taken apart: the drive prefix put before every received name and the
// 12-character receive pattern laid over each name's listing form.
struct ReceivePattern {
    std::string drivePrefix;
    std::string pattern;

    bool operator==(const ReceivePattern&) const = default;
};

// Builds the receive pattern from a batch entry (one holding "*" or "?"); nothing when the
// entry has no "." or begins with it. A part longer than its field is cut to the field.
std::optional<ReceivePattern> receivePatternOf(std::string_view entry);

}  // namespace transfer
