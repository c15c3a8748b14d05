#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/clock.h"
#include "protocol/operator.h"
#include "protocol/progress.h"

namespace app {

// The operator of a command, answered from its options: an existing file is replaced with
// --overwrite and kept without (an arriving file then gets no other name, which ends the
// transfer as a local abort); the selection is the one given. With a timeout, a cancel once the
// transfer has not got on for that long: the partner has not started, stopped answering, or
// refuses every frame. A line that is gone for good (it is not opened again) cancels at once:
// nothing can cross it any more.
class CommandOperator : public protocol::Operator {
  public:
    CommandOperator(bool overwrite, std::optional<std::chrono::milliseconds> timeout);

    // What the ends publish, for the timeout; every look for a cancel is passed on to
    // `onLook`, which draws the progress, and every notice to `onNotice`; `lineGoneForGood`
    // tells whether the line is gone for good. Until then no cancel comes.
    void watch(console::Clock& clock, const protocol::TransferProgress& progress,
               const protocol::TransferEndings& endings, std::function<void()> onLook,
               std::function<void(std::string_view)> onNotice,
               std::function<bool()> lineGoneForGood = {});

    bool replaceExisting(std::string_view name, protocol::ExistingFile asked) override;
    std::string replacementName() override { return {}; }
    bool selectionCorrect() override { return true; }
    void refusalNotice(std::string_view rowText, std::string_view fullText) override;
    void refusalNoticeWithdrawn() override {}
    void bytesChanged(const wire::ByteMap& map) override;
    bool cancelRequested() override;

    // Why a cancel came: the time-out ran out, or the line was gone for good.
    bool timedOut() const { return timedOut_; }
    bool lineLost() const { return lineLost_; }
    // When the time-out cancels unless the transfer gets on first; time_point::max() for never.
    console::Clock::time_point timeoutAt() const;
    // What the path was seen to change, once a frame arrived damaged alike twice.
    const std::optional<wire::ByteMap>& changedBytes() const { return changedBytes_; }
    // The existing file that was kept when --overwrite was not given.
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

    bool overwrite_;
    std::optional<std::chrono::milliseconds> timeout_;
    console::Clock* clock_ = nullptr;
    const protocol::TransferProgress* progress_ = nullptr;
    const protocol::TransferEndings* endings_ = nullptr;
    std::function<void()> onLook_;
    std::function<void(std::string_view)> onNotice_;
    // The question asked at each look; lineLost_ below is its answer once it was yes.
    std::function<bool()> lineGoneForGood_;
    Moves seen_;
    console::Clock::time_point lastChange_;
    bool timedOut_ = false;
    bool lineLost_ = false;
    bool noticeGiven_ = false;
    std::optional<wire::ByteMap> changedBytes_;
    std::optional<std::string> keptFile_;
};

}  // namespace app
