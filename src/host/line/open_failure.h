#pragma once

#include <filesystem>
#include <string>

namespace host {

// "cannot open DEVICE: REASON", and what the usual cause is and what to do about it: a device
// that is not there (the adapters plugged in, from the by-id directory), a group the user is
// not in (dialout), a device another program has.
std::string cannotOpenMessage(const std::string& device, int error,
                              const std::filesystem::path& byIdDirectory = "/dev/serial/by-id");

}  // namespace host
