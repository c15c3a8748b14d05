#pragma once

#include <optional>

#include "console/terminal.h"

namespace fuzzing {

// A terminal for code that only writes: it shows nothing and has no keys.
class QuietTerminal : public console::Terminal {
  public:
    void show(const console::Screen&) override {}
    std::optional<console::Key> pollKey() override { return std::nullopt; }
};

}  // namespace fuzzing
