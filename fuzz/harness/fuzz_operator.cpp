#include "harness/fuzz_operator.h"

namespace fuzzing {

namespace {

// Polls in a row without a single access to the line before the operator counts as gone.
constexpr int kPatience = 1000;

}  // namespace

std::optional<console::Key> FuzzOperator::pollKey() {
    if (typed_ < entry_.size()) {
        return console::charKey(entry_[typed_++]);
    }
    if (!enterTyped_) {
        enterTyped_ = true;
        return console::Key{console::kEnter, 0};
    }
    if (line_.accesses() != lastAccesses_) {
        lastAccesses_ = line_.accesses();
        idlePolls_ = 0;
    } else if (++idlePolls_ > kPatience) {
        throw OperatorGone{};
    }
    if (!line_.usedUp()) {
        return console::charKey('y');
    }
    if (!escaped_) {
        escaped_ = true;
        return console::Key{console::kEscape, 0};
    }
    return console::Key{console::kEnter, 0};
}

}  // namespace fuzzing
