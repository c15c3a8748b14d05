#pragma once

#include <optional>
#include <stdexcept>

#include "console/terminal.h"

namespace app {

// The console of a command: it shows nothing, and no step may wait for a key on it, since every
// question goes to the operator. A key asked for is a question the command line cannot answer.
class KeylessTerminal : public console::Terminal {
  public:
    void show(const console::Screen&) override {}
    std::optional<console::Key> pollKey() override {
        throw std::logic_error("a step waited for a key that no operator question covers");
    }
};

}  // namespace app
