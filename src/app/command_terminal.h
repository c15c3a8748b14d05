#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "console/terminal.h"
#include "protocol/progress.h"

namespace app {

// The keys that answer the question that stands before the cursor, from the options: the
// overwrite questions get Y with --overwrite and N without, the replacement-name question an
// empty line (which ends the transfer as a local abort). Nothing when no question stands there.
std::optional<std::string> answerFor(std::string_view beforeCursor, bool overwrite);

// The file that an overwrite question names, if `beforeCursor` ends with one.
std::optional<std::string> fileAskedAbout(std::string_view beforeCursor);

// The console of a command: it shows nothing, answers the ends' questions from the options,
// and, with a timeout, presses Escape once the transfer has not got on for that long (the
// partner has not started, stopped answering, or refuses every frame).
class CommandTerminal : public console::Terminal {
  public:
    CommandTerminal(console::Clock& clock, bool overwrite,
                    std::optional<std::chrono::milliseconds> timeout);

    // What the ends publish, for the timeout; every look is passed on to `onLook`, which draws
    // the progress. Until then the terminal only answers questions.
    void watch(const protocol::TransferProgress& progress, const protocol::TransferEndings& endings,
               std::function<void()> onLook);

    void show(const console::Screen& screen) override;
    std::optional<console::Key> pollKey() override;

    bool timedOut() const { return timedOut_; }
    // When Escape is pressed unless the transfer gets on first; time_point::max() for never.
    console::Clock::time_point timeoutAt() const;
    // The existing file that was kept when an overwrite question was answered N.
    const std::optional<std::string>& keptFile() const { return keptFile_; }

  private:
    // What changes whenever the transfer gets on: a file on or off the line, a block accepted,
    // a file ended. Repeats are no progress: a partner that refuses every frame (it chose the
    // other kind of transfer) is as stuck as a silent one.
    struct Moves {
        protocol::TransferProgress::Role role = protocol::TransferProgress::Role::None;
        std::uint64_t bytes = 0;
        std::size_t endings = 0;
        bool operator==(const Moves&) const = default;
    };
    Moves moves() const;

    const protocol::TransferProgress* progress_ = nullptr;
    const protocol::TransferEndings* endings_ = nullptr;
    console::Clock& clock_;
    bool overwrite_;
    std::optional<std::chrono::milliseconds> timeout_;
    std::function<void()> onLook_;
    std::deque<char> answer_;
    Moves seen_;
    console::Clock::time_point lastChange_;
    bool timedOut_ = false;
    std::optional<std::string> keptFile_;
};

}  // namespace app
