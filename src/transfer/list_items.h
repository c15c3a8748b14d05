#pragma once

#include <string>
#include <string_view>

namespace transfer {

// A list-file item in listing form ("data    .txt", "B:LETTER  .   "), drive prefix kept.
// A name part of more than eight characters fails with code 5.
std::string listingFormOfItem(std::string_view item);

}  // namespace transfer
