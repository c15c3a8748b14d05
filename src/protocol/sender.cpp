#include "protocol/sender.h"

#include <array>
#include <optional>
#include <span>
#include <string>

#include "console/title_line.h"
#include "files/error.h"
#include "protocol/abort.h"
#include "protocol/control.h"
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

// What a CAN in reply to a frame means: after EOT and the end-of-batch frame it is no cancel.
enum class OnCan { Cancel, Repeat };

FrameReply replyToFrame(Station& station, LinePace& pace, OnCan onCan) {
    const auto reply = waitForReply(station, pace);
    if (!reply) {
        return FrameReply::OperatorLeft;
    }
    if (*reply == kAck) {
        return FrameReply::Accepted;
    }
    return *reply == kCan && onCan == OnCan::Cancel ? FrameReply::Cancelled : FrameReply::Repeat;
}

void cancel(Station& station, AbortKind kind, std::optional<files::Handle> file,
            TransferFlags& flags) {
    flags.abort = true;
    flags.batch = false;
    abortTransfer(station, kind, file);
}

// Ends a wait for NAK; Stopped when it ended in an abort.
Stage awaitNak(Station& station, files::Handle file, TransferFlags& flags) {
    switch (waitForNak(station)) {
        case NakWait::Nak:
            return Stage::Done;
        case NakWait::Escape:
            cancel(station, AbortKind::Local, file, flags);
            return Stage::Stopped;
        case NakWait::Cancel:
            cancel(station, AbortKind::Remote, file, flags);
            return Stage::Stopped;
    }
    return Stage::Stopped;
}

// Sends a frame again for every reply but ACK, counting the repeats; Stopped after a CAN, when
// the operator left a silent line, or on Escape between repeats: a partner that refuses every
// frame must not hold the operator. `beforeSending` runs before every sending.
template <typename BeforeSending>
Stage sendUntilAccepted(Station& station, std::span<const std::uint8_t> frame, RefusedFrame kind,
                        std::optional<files::Handle> file, TransferFlags& flags, LinePace& pace,
                        long& repeats, BeforeSending beforeSending, OnCan onCan = OnCan::Cancel) {
    RefusalWatch refusals(station.console, kind);
    for (;;) {
        beforeSending();
        sendFrame(station, frame, pace);
        switch (replyToFrame(station, pace, onCan)) {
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
                settle(station);
                refusals.repeated();
                break;
        }
        if (station.console.escapePressed()) {
            cancel(station, AbortKind::Local, file, flags);
            return Stage::Stopped;
        }
    }
}

// EOT and the end-of-batch frame: sent again for every reply but ACK.
Stage sendUntilAnswered(Station& station, std::span<const std::uint8_t> frame, RefusedFrame kind,
                        TransferFlags& flags, LinePace& pace) {
    long repeats = 0;
    return sendUntilAccepted(
        station, frame, kind, std::nullopt, flags, pace, repeats, [] {}, OnCan::Repeat);
}

Stage nameStage(Station& station, const Outgoing& outgoing, TransferFlags& flags, LinePace& pace) {
    auto& con = station.console;
    console::startScreen(con, transmitHeading(station.machine));
    if (outgoing.position == 1) {
        serial::drain(station.port);
    }
    con.place(kMessageRow, 1);
    con.write("Sending filename ....");
    if (awaitNak(station, outgoing.file, flags) == Stage::Stopped) {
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
    long acknowledged = 0;
    long repeated = 0;
    std::uint8_t blockNumber = 1;
    for (long record = 1;; ++record) {
        if (station.console.escapePressed()) {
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
        station.progress.moved(files::kRecordSize, station.console.clock().now());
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
    if (!flags.batch || outgoing.position == 1) {
        serial::drain(station.port);
    }
    blankMessageRow(con);
    LinePace pace;
    if (flags.batch && nameStage(station, outgoing, flags, pace) == Stage::Stopped) {
        return;
    }
    con.place(kMessageRow, 1);
    con.write("File " + std::string(outgoing.name) + " open .... ready to transmit");
    con.place(kMessageRow, 1);
    if (awaitNak(station, outgoing.file, flags) == Stage::Stopped) {
        return;
    }
    drawTransferScreen(con,
                       "Transmitting file " + std::string(outgoing.name) + " to " +
                           std::string(partnerName(station.machine)),
                       "Blocks transmitted : ");
    const ProgressScope progress(station.progress, TransferProgress::Role::Sending, outgoing.name,
                                 station.dos.size(outgoing.file));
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
        con.standardPause();
    }
}

// The end-of-batch exchange once the partner asks with NAK.
void endBatch(Station& station, TransferFlags& flags) {
    LinePace pace;
    for (;;) {
        const auto reply = waitForReply(station, pace);
        if (!reply) {
            cancel(station, AbortKind::Local, std::nullopt, flags);
            return;
        }
        if (*reply == kNak) {
            break;
        }
    }
    sendUntilAnswered(station, endOfBatchFrame(), RefusedFrame::EndOfBatch, flags, pace);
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
