#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace transfer {

// A list-file item in listing form ("data    .txt", "B:LETTER  .   "), drive prefix kept.
// A name part of more than eight characters fails with code 5.
std::string listingFormOfItem(std::string_view item);

// The item's listing form when it is a DOS name; nothing when it cannot be one (a name part
// of more than eight characters, an empty name, a character DOS does not allow).
std::optional<std::string> listEntryOf(std::string_view item);

}  // namespace transfer
