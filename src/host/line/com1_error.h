#pragma once

#include <string>

namespace host {

// Why COM1 could not be opened, in one line that names the device. Every line below the opener
// throws it, so it lives beneath them all.
struct Com1Error {
    std::string message;
};

}  // namespace host
