#include "protocol/sender.h"

#include <array>
#include <optional>
#include <span>
#include <string>

#include "console/title_line.h"
#include "files/error.h"
#include "protocol/abort.h"
#include "protocol/control.h"
#include "protocol/echo_watch.h"
#include "protocol/frames.h"
#include "protocol/line_times.h"
#include "protocol/sender_refusals.h"
#include "protocol/sender_texts.h"
#include "protocol/sender_waits.h"
#include "protocol/transfer_screen.h"
#include "serial/uart.h"

namespace protocol {

namespace {

enum class Stage { Done, Stopped };

enum class FrameReply { Accepted, Cancelled, Repeat, OperatorLeft };

// Sends the frame and reads its reply; a cancel that came before the frame went out is the
// reply too.
FrameReply sendForReply(Station& station, std::span<const std::uint8_t> frame, LinePace& pace) {
    if (!sendFrame(station, frame, pace)) {
        return FrameReply::Cancelled;
    }
    const auto reply = waitForReply(station, pace);
    if (!reply) {
        return FrameReply::OperatorLeft;
    }
    if (*reply == kAck) {
        return FrameReply::Accepted;
    }
    return *reply == kCan ? FrameReply::Cancelled : FrameReply::Repeat;
}

// After a reply that asks for the frame again: Repeat, or how what followed it ended the frame.
FrameReply afterRefusal(Station& station, LinePace& pace) {
    switch (settleAfterRefusal(station, pace)) {
        case Settled::Quiet:
            return FrameReply::Repeat;
        case Settled::Cancelled:
            return FrameReply::Cancelled;
        case Settled::Acknowledged:
            return FrameReply::Accepted;
    }
    return FrameReply::Repeat;
}

void cancel(Station& station, AbortKind kind, std::optional<files::Handle> file,
            TransferFlags& flags) {
    flags.abort = true;
    flags.batch = false;
    abortTransfer(station, kind, file);
}

// Ends a wait for NAK, given up at `until`; Stopped when it ended in an abort.
Stage awaitNak(Station& station, files::Handle file, TransferFlags& flags,
               std::optional<console::Clock::time_point> until = std::nullopt) {
    switch (waitForNak(station, until)) {
        case NakWait::Nak:
            return Stage::Done;
        case NakWait::Escape:
            cancel(station, AbortKind::Local, file, flags);
            return Stage::Stopped;
        case NakWait::Cancel:
        case NakWait::Silent:
            cancel(station, AbortKind::Remote, file, flags);
            return Stage::Stopped;
    }
    return Stage::Stopped;
}

// The stale bytes before a transfer are dropped. When a cancel of the partner's was among them,
// it may have ended a moment before this end looked: a partner that then does not ask within two
// poll budgets has gone, and the wait for its NAK ends there.
std::optional<console::Clock::time_point> drainBeforeTransfer(Station& station) {
    const auto looked = station.console.clock().now();
    if (!dropWaiting(station)) {
        return std::nullopt;
    }
    return looked + 2 * station.pollBudget;
}

// Sends a frame again for every reply but ACK, counting the repeats; Stopped after a CAN, when
// the operator left a silent line, or on Escape between repeats: a partner that refuses every
// frame must not hold the operator. `beforeSending` runs before every sending.
template <typename BeforeSending>
Stage sendUntilAccepted(Station& station, std::span<const std::uint8_t> frame, RefusedFrame kind,
                        std::optional<files::Handle> file, TransferFlags& flags, LinePace& pace,
                        long& repeats, BeforeSending beforeSending) {
    RefusalWatch refusals(station.op, kind, frame);
    EchoWatch echoes(station.op);
    bool echoed = false;
    for (;;) {
        beforeSending();
        FrameReply reply = sendForReply(station, frame, pace);
        if (reply == FrameReply::Repeat) {
            reply = afterRefusal(station, pace);
            echoed = reply == FrameReply::Repeat && echoes.look(frame, pace.heardSinceSent());
        }
        switch (reply) {
            case FrameReply::Accepted:
                refusals.accepted();
                return Stage::Done;
            case FrameReply::Cancelled:
                cancel(station, AbortKind::Remote, file, flags);
                return Stage::Stopped;
            case FrameReply::OperatorLeft:
                cancel(station, AbortKind::Local, file, flags);
                return Stage::Stopped;
            case FrameReply::Repeat:
                ++repeats;
                // The echo is the cause: the refusals' notice would blame another.
                if (!echoed) {
                    refusals.repeated();
                }
                break;
        }
        if (station.op.cancelRequested()) {
            cancel(station, AbortKind::Local, file, flags);
            return Stage::Stopped;
        }
    }
}

// EOT and the end-of-batch frame: sent again for every reply but ACK, CAN included, and a few
// times after a wait in silence, since the ACK may have been lost on the way to a partner that
// has ended. A partner whose last word was a cancel (a CAN that stands alone) and that then
// stays silent has gone: a remote abort. Stopped too when the operator left a silent line or
// pressed Escape between repeats.
Stage sendUntilAnswered(Station& station, std::span<const std::uint8_t> frame, RefusedFrame kind,
                        TransferFlags& flags, LinePace& pace) {
    constexpr int kResends = 3;
    RefusalWatch refusals(station.op, kind);
    auto& clock = station.console.clock();
    int resends = 0;
    bool cancelled = false;
    std::optional<console::Clock::time_point> silentSince;
    for (;;) {
        if (!sendFrame(station, frame, pace)) {
            cancelled = true;
            continue;
        }
        std::optional<console::Clock::time_point> until;
        if (resends < kResends || cancelled) {
            until = clock.now() + endResendAfter(station);
        }
        const Heeded heeded = waitForReplyUntil(station, pace, silentSince, until);
        switch (heeded.heard) {
            case Heard::OperatorLeft:
                cancel(station, AbortKind::Local, std::nullopt, flags);
                return Stage::Stopped;
            case Heard::Silent:
                if (cancelled) {
                    cancel(station, AbortKind::Remote, std::nullopt, flags);
                    return Stage::Stopped;
                }
                ++resends;
                continue;
            case Heard::Reply:
                break;
        }
        silentSince.reset();
        cancelled = heeded.reply == kCan;
        if (heeded.reply == kAck) {
            refusals.accepted();
            return Stage::Done;
        }
        switch (settleAfterRefusal(station, pace)) {
            case Settled::Acknowledged:
                refusals.accepted();
                return Stage::Done;
            case Settled::Cancelled:
                cancelled = true;
                break;
            case Settled::Quiet:
                break;
        }
        refusals.repeated();
        if (station.op.cancelRequested()) {
            cancel(station, AbortKind::Local, std::nullopt, flags);
            return Stage::Stopped;
        }
    }
}

Stage nameStage(Station& station, const Outgoing& outgoing, TransferFlags& flags, LinePace& pace,
                std::optional<console::Clock::time_point> partnerGoneAt) {
    auto& con = station.console;
    console::startScreen(con, transmitHeading(station.machine));
    con.place(kMessageRow, 1);
    con.write("Sending filename ....");
    if (awaitNak(station, outgoing.file, flags, partnerGoneAt) == Stage::Stopped) {
        return Stage::Stopped;
    }
    long repeats = 0;
    const RefusedFrame kind = outgoing.position == 1 ? RefusedFrame::First : RefusedFrame::Name;
    return sendUntilAccepted(station, buildNameFrame(outgoing.name), kind, outgoing.file, flags,
                             pace, repeats, [] {});
}

// Sends every block of the file; Done at the end of the file, Stopped after an abort or a
// failed read.
Stage sendBlocks(Station& station, const Outgoing& outgoing, TransferFlags& flags, LinePace& pace,
                 ReadFailureReport readFailure) {
    // A file whose blocks cannot all be numbered fails now, not after hours on the line.
    if (const auto size = station.dos.size(outgoing.file);
        size && *size > static_cast<std::uint64_t>(files::kLastRecord) * files::kRecordSize) {
        readFailure(station, outgoing.file, files::kOverflow);
        return Stage::Stopped;
    }
    long acknowledged = 0;
    long repeated = 0;
    std::uint8_t blockNumber = 1;
    for (long record = 1;; ++record) {
        if (station.op.cancelRequested()) {
            cancel(station, AbortKind::Local, outgoing.file, flags);
            return Stage::Stopped;
        }
        files::RecordRead read;
        try {
            read = station.dos.readRecord(outgoing.file, record);
        } catch (const files::FileError& error) {
            readFailure(station, outgoing.file, error.code);
            return Stage::Stopped;
        }
        if (read.end) {
            return Stage::Done;
        }
        // Built once from the record buffer: a repeat sends exactly these bytes again.
        const BlockFrame frame = buildBlockFrame(blockNumber, read.bytes);
        // In a single-file transfer the first block is the first frame the receiver judges.
        const RefusedFrame kind =
            record == 1 && !flags.batch ? RefusedFrame::First : RefusedFrame::Block;
        if (sendUntilAccepted(station, frame, kind, outgoing.file, flags, pace, repeated, [&] {
                showCounters(station.console, acknowledged + 1, repeated);
                station.progress.repeats = static_cast<std::uint64_t>(repeated);
            }) == Stage::Stopped) {
            return Stage::Stopped;
        }
        ++acknowledged;
        station.progress.accepted(read.bytes, station.console.clock().now());
        ++blockNumber;  // 255 wraps to 0
    }
}

// EOT until ACK; CAN is no cancel here. Stopped when the operator left a silent line or
// pressed Escape between repeats.
Stage endOfFile(Station& station, TransferFlags& flags, LinePace& pace) {
    const std::array<std::uint8_t, 1> eot{kEot};
    return sendUntilAnswered(station, eot, RefusedFrame::EndOfFile, flags, pace);
}

void sendFile(Station& station, const Outgoing& outgoing, TransferFlags& flags,
              ReadFailureReport readFailure) {
    auto& con = station.console;
    setUpLine(station);
    std::optional<console::Clock::time_point> partnerGoneAt;
    if (!flags.batch || outgoing.position == 1) {
        partnerGoneAt = drainBeforeTransfer(station);
    }
    blankMessageRow(con);
    // Named before it is on the line: the partner may refuse it while this end waits.
    station.progress.name = outgoing.name;
    LinePace pace{lineTiming(station), &station.rateDoubted};
    if (flags.batch) {
        if (nameStage(station, outgoing, flags, pace, partnerGoneAt) == Stage::Stopped) {
            return;
        }
        partnerGoneAt.reset();
    }
    con.place(kMessageRow, 1);
    con.write("File " + std::string(outgoing.name) + " open .... ready to transmit");
    con.place(kMessageRow, 1);
    if (awaitNak(station, outgoing.file, flags, partnerGoneAt) == Stage::Stopped) {
        return;
    }
    drawTransferScreen(con,
                       "Transmitting file " + std::string(outgoing.name) + " to " +
                           std::string(partnerName(station.machine)),
                       "Blocks transmitted : ");
    const ProgressScope progress(station.progress, station.endings, TransferProgress::Role::Sending,
                                 outgoing.name, station.dos.size(outgoing.file));
    if (sendBlocks(station, outgoing, flags, pace, readFailure) == Stage::Stopped) {
        return;
    }
    con.place(kEndRow, 1);
    con.write("File " + std::string(outgoing.name) + " transmitted", true);
    station.dos.close(outgoing.file);
    if (endOfFile(station, flags, pace) == Stage::Stopped) {
        return;
    }
    station.endings.add(station.progress, Outcome::Delivered);
    if (!flags.batch) {
        settleTransfer(station);
        con.standardPause();
    }
}

// The end-of-batch exchange once the partner asks with NAK. A partner whose last word was a
// cancel and that then asks no more within two poll budgets has gone: a remote abort.
void endBatch(Station& station, TransferFlags& flags) {
    LinePace pace{lineTiming(station), &station.rateDoubted};
    auto& clock = station.console.clock();
    bool cancelled = false;
    for (;;) {
        std::optional<console::Clock::time_point> silentSince;
        std::optional<console::Clock::time_point> until;
        if (cancelled) {
            until = clock.now() + 2 * station.pollBudget;
        }
        const Heeded heeded = waitForReplyUntil(station, pace, silentSince, until);
        if (heeded.heard == Heard::OperatorLeft) {
            cancel(station, AbortKind::Local, std::nullopt, flags);
            return;
        }
        if (heeded.heard == Heard::Silent) {
            cancel(station, AbortKind::Remote, std::nullopt, flags);
            return;
        }
        if (heeded.reply == kNak) {
            break;
        }
        cancelled = heeded.reply == kCan;
    }
    if (sendUntilAnswered(station, endOfBatchFrame(), RefusedFrame::EndOfBatch, flags, pace) ==
        Stage::Done) {
        settleTransfer(station);
    }
}

}  // namespace

void sendOneFile(Station& station, const Outgoing& outgoing, TransferFlags& flags,
                 ReadFailureReport readFailure) {
    duringTransfer(station, [&] { sendFile(station, outgoing, flags, readFailure); });
}

void endTheBatch(Station& station, TransferFlags& flags) {
    if (flags.abort) {
        return;
    }
    duringTransfer(station, [&] { endBatch(station, flags); });
}

}  // namespace protocol
