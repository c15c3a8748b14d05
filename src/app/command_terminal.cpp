/*
 * Stands in for an operator at the keyboard: show() reads the question before the cursor and
 * queues the keys that answer it, and pollKey() hands them out one at a time. Once the queue is
 * empty, pollKey() compares the published progress with what it last saw and presses Escape when
 * nothing has moved for the length of the timeout. That part works only after watch(), which keeps
 * pointers, so the progress and endings must outlive the terminal's use.
 */
#include "app/command_terminal.h"

#include <array>

#include "console/key.h"

namespace app {

namespace {

constexpr std::string_view kFile = "File ";
constexpr std::string_view kExists = " already exists - overwrite (Y/N";
constexpr std::array<std::string_view, 2> kOverwriteEndings{"(Y/N): ", "(Y/N) : "};
constexpr std::string_view kReplacement = "Enter name for receive file: ? ";

bool asksOverwrite(std::string_view text) {
    for (const auto ending : kOverwriteEndings) {
        if (text.ends_with(ending) && text.find(kExists) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

// Columns count from 1: with the cursor in column 11, the ten characters before it are returned.
std::string beforeCursor(const console::Screen& screen) {
    return screen.rowText(screen.row()).substr(0, static_cast<std::size_t>(screen.col() - 1));
}

}  // namespace

std::optional<std::string> answerFor(std::string_view text, bool overwrite) {
    if (asksOverwrite(text)) {
        return std::string(overwrite ? "Y" : "N");
    }
    if (text.ends_with(kReplacement)) {
        return std::string(1, static_cast<char>(console::kEnter));
    }
    return std::nullopt;
}

std::optional<std::string> fileAskedAbout(std::string_view text) {
    if (!asksOverwrite(text)) {
        return std::nullopt;
    }
    // Searches backwards from the question's fixed words, so the nearest "File " counts: "File
    // A.TXT already exists - overwrite (Y/N): " gives A.TXT.
    const auto start = text.rfind(kFile, text.rfind(kExists));
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const auto from = start + kFile.size();
    return std::string(text.substr(from, text.rfind(kExists) - from));
}

CommandTerminal::CommandTerminal(console::Clock& clock, bool overwrite,
                                 std::optional<std::chrono::milliseconds> timeout)
    : clock_(clock), overwrite_(overwrite), timeout_(timeout), lastChange_(clock.now()) {}

void CommandTerminal::watch(const protocol::TransferProgress& progress,
                            const protocol::TransferEndings& endings,
                            std::function<void()> onLook) {
    progress_ = &progress;
    endings_ = &endings;
    onLook_ = std::move(onLook);
    seen_ = moves();
    lastChange_ = clock_.now();
}

CommandTerminal::Moves CommandTerminal::moves() const {
    return {progress_->role, progress_->bytes, endings_->files.size()};
}

void CommandTerminal::show(const console::Screen& screen) {
    if (onLook_) {
        onLook_();
    }
    // The question can still be on the screen while its keys wait to be taken; a second look must
    // not queue them again.
    if (!answer_.empty()) {
        return;
    }
    const std::string text = beforeCursor(screen);
    if (const auto keys = answerFor(text, overwrite_)) {
        answer_.assign(keys->begin(), keys->end());
        if (!overwrite_ && !keptFile_) {
            keptFile_ = fileAskedAbout(text);
        }
    }
}

console::Clock::time_point CommandTerminal::timeoutAt() const {
    if (!timeout_ || progress_ == nullptr) {
        return console::Clock::time_point::max();
    }
    return lastChange_ + *timeout_;
}

std::optional<console::Key> CommandTerminal::pollKey() {
    if (!answer_.empty()) {
        const char key = answer_.front();
        answer_.pop_front();
        return console::charKey(key);
    }
    if (progress_ == nullptr) {
        return std::nullopt;
    }
    const auto now = clock_.now();
    if (const Moves current = moves(); !(current == seen_)) {
        seen_ = current;
        lastChange_ = now;
    }
    // The wait starts again after each Escape: with a timeout of 30 s and the last change at 100
    // s, Escape comes at 130 s and, if still nothing moves, at 160 s.
    if (timeout_ && now - lastChange_ >= *timeout_) {
        timedOut_ = true;
        lastChange_ = now;
        return console::charKey(static_cast<char>(console::kEscape));
    }
    return std::nullopt;
}

}  // namespace app
