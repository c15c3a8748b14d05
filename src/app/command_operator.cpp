/*
 * Stands in for a person during a transfer: it answers the overwrite question from a fixed
 * setting, passes on at most one notice, and decides when to give up. watch() must come first,
 * since until then cancelRequested() refuses nothing and no time limit runs. Each later look
 * compares the transfer's progress with the last one seen.
 */
#include "app/command_operator.h"

namespace app {

CommandOperator::CommandOperator(bool overwrite, std::optional<std::chrono::milliseconds> timeout)
    : overwrite_(overwrite), timeout_(timeout) {}

// Keeps pointers to the clock, progress and endings, so all three must outlive the polling.
void CommandOperator::watch(console::Clock& clock, const protocol::TransferProgress& progress,
                            const protocol::TransferEndings& endings, std::function<void()> onLook,
                            std::function<void(std::string_view)> onNotice,
                            std::function<bool()> lineGoneForGood) {
    clock_ = &clock;
    progress_ = &progress;
    endings_ = &endings;
    onLook_ = std::move(onLook);
    onNotice_ = std::move(onNotice);
    lineGoneForGood_ = std::move(lineGoneForGood);
    seen_ = moves();
    lastChange_ = clock.now();
}

CommandOperator::Moves CommandOperator::moves() const {
    return {progress_->role, progress_->bytes, endings_->files.size()};
}

bool CommandOperator::replaceExisting(std::string_view name, protocol::ExistingFile) {
    // Only the first file kept is remembered; later ones leave the name as it is.
    if (!overwrite_ && !keptFile_) {
        keptFile_ = std::string(name);
    }
    return overwrite_;
}

void CommandOperator::refusalNotice(std::string_view, std::string_view fullText) {
    // Once a run: a partner that refuses file after file would only repeat it.
    if (noticeGiven_ || !onNotice_) {
        return;
    }
    noticeGiven_ = true;
    onNotice_(fullText);
}

void CommandOperator::bytesChanged(const wire::ByteMap& map) {
    if (changedBytes_) {
        return;
    }
    changedBytes_ = map;
    // The path is the cause of any refusals: their own notice would blame another.
    noticeGiven_ = true;
    if (onNotice_) {
        onNotice_(wire::byteMapWords(map));
    }
}

// Counts from the last change a look has noticed, so it moves only when cancelRequested() runs.
console::Clock::time_point CommandOperator::timeoutAt() const {
    if (!timeout_ || clock_ == nullptr) {
        return console::Clock::time_point::max();
    }
    return lastChange_ + *timeout_;
}

bool CommandOperator::cancelRequested() {
    if (clock_ == nullptr) {
        return false;
    }
    if (onLook_) {
        onLook_();
    }
    if (lineGoneForGood_ && lineGoneForGood_()) {
        lineLost_ = true;
        return true;
    }
    const auto now = clock_->now();
    // Movement is noted before the time limit is tested, so progress since the last look restarts
    // the wait even if that look was long ago.
    if (const Moves current = moves(); !(current == seen_)) {
        seen_ = current;
        lastChange_ = now;
    }
    if (timeout_ && now - lastChange_ >= *timeout_) {
        timedOut_ = true;
        // Starts a fresh period, so the next look does not report the same time-out again at once.
        lastChange_ = now;
        return true;
    }
    return false;
}

}  // namespace app
