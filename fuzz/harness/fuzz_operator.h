#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "console/terminal.h"
#include "harness/fuzz_line.h"

namespace fuzzing {

// Thrown when the operator is asked again and again while nothing happens on the line: the
// program waits for a person who has gone, which is where a run ends.
struct OperatorGone {};

// The operator at the receiving end: types the entry and Enter, answers "y" to every key
// wait while the partner still has bytes to send, presses Escape once the line has nothing
// more to give, and Enter after that. Shows nothing.
class FuzzOperator : public console::Terminal {
  public:
    FuzzOperator(std::string entry, const FuzzLine& line) : entry_(std::move(entry)), line_(line) {}

    void show(const console::Screen&) override {}
    std::optional<console::Key> pollKey() override;

    bool pressedEscape() const { return escaped_; }

  private:
    std::string entry_;
    std::size_t typed_ = 0;
    bool enterTyped_ = false;
    bool escaped_ = false;
    const FuzzLine& line_;
    long lastAccesses_ = -1;
    int idlePolls_ = 0;
};

}  // namespace fuzzing
