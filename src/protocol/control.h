#pragma once

#include "wire/wire_format.h"

// The protocol speaks the line's alphabet under its own names (protocol::kAck, ...).
namespace protocol {
using namespace wire;  // NOLINT(google-build-using-namespace)
}  // namespace protocol
