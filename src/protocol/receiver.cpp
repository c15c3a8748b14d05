#include "protocol/receiver.h"

#include <algorithm>
#include <array>
#include <optional>

#include "console/title_line.h"
#include "files/error.h"
#include "protocol/abort.h"
#include "protocol/block_judging.h"
#include "protocol/cancel_watch.h"
#include "protocol/control.h"
#include "protocol/frames.h"
#include "protocol/line_times.h"
#include "protocol/name_judging.h"
#include "protocol/path_watch.h"
#include "protocol/receive_texts.h"
#include "protocol/received_name.h"
#include "protocol/transfer_screen.h"
#include "serial/frame_reader.h"
#include "serial/line_quiet.h"
#include "serial/uart.h"

namespace protocol {

namespace {

using serial::FrameStatus;

// A CAN where a frame begins cancels, unless a block frame's complement of 18h comes right
// behind it: then it is the number of block 24 (or 280, ...) whose SOH was lost. Any other byte
// after it, further CANs included, leaves it a cancel.
bool cancelled(Station& station) {
    constexpr std::uint8_t kComplementOfCan = 0xFF - kCan;
    const auto next =
        serial::nextByteWithin(station.port, station.console.clock(), standAloneWindow(station));
    return next != kComplementOfCan;
}

// The reply buffer is built afresh for every exchange: 00h bytes, the reply at offset 0.
FrameStatus exchange(Station& station, serial::ReplyBuffer& buffer, std::uint8_t reply) {
    buffer.fill(0);
    buffer[0] = reply;
    return serial::exchange(station.port, station.console.clock(), station.pollBudget, buffer,
                            longestPauseInFrame(station));
}

enum class FileEnd { EndOfFile, LocalAbort, RemoteAbort, SyncLost };

// Where a receiving loop goes after an exchange: straight to the next one with ACK, to the key
// check with NAK, or before that to the drain of what is waiting, or to the purge of what a
// damaged frame left.
enum class Next { Exchange, Ask, Drain, Purge };

// Clears the line before the next exchange; false when a partner's cancel was among what the
// purge dropped (a sender that left while the receiver purged). What the purge drops goes to
// `kept`, when given.
bool clearLine(Station& station, Next next, KeptBytes* kept = nullptr) {
    if (next == Next::Drain) {
        serial::drain(station.port);
    } else if (next == Next::Purge) {
        // What a damaged frame leaves behind, such as the last byte of a frame that a doubled
        // byte made too long, goes before the NAK, however it trickles in: two NAKs for one
        // frame would make the sender send it twice and run a reply ahead of the receiver.
        return !settleWatchingForCancel(station, kept).cancel;
    }
    return true;
}

// One file's block loop and its endings. Everything that allocates is done before the loop.
class FileReceiver {
  public:
    FileReceiver(Station& station, PathWatch& paths, std::string name, files::Handle file)
        : station_(station),
          paths_(paths),
          con_(station.console),
          name_(std::move(name)),
          file_(file),
          progress_(station.progress, station.endings, TransferProgress::Role::Receiving, name_,
                    std::nullopt),
          receivingLine_("Receiving file " + name_ + " from " +
                         std::string(receiveMachineName(station.machine))) {}

    FileEnd run();
    void endOfFile();
    void syncLoss();
    files::Handle file() const { return file_; }

  private:
    // Where a step of the block loop leaves it: on to the loop's next step, round again for
    // the next frame, or with the file's end.
    struct Step {
        bool goesOn = false;
        std::optional<FileEnd> end;
        bool on() const { return goesOn; }
        static Step goOn() { return {true, std::nullopt}; }
        static Step again() { return {false, std::nullopt}; }
        static Step ended(FileEnd fileEnd) { return {false, fileEnd}; }
    };
    Step askForFrame();
    Step takeFrame();
    Step lookAtFrame();
    Step judgeFrame();
    void firstFrameSetUp();
    void showCounters();
    void store();
    std::span<const std::uint8_t, kBlockFrameSize> frame() const {
        return std::span<const std::uint8_t, kBlockFrameSize>(buffer_.data(), kBlockFrameSize);
    }

    Station& station_;
    PathWatch& paths_;
    console::Console& con_;
    std::string name_;
    files::Handle file_;
    ProgressScope progress_;
    std::string receivingLine_;
    serial::ReplyBuffer buffer_{};
    KeptBytes dropped_;
    bool damaged_ = false;  // the frame in buffer_ failed its test
    files::RecordBytes record_{};
    int blocksReceived_ = 0;
    int blocksRepeated_ = 0;
    int expected_ = 1;  // 0..256; 256 turns into 0 when the next block frame is judged
    long recordNumber_ = 1;
    Next next_ = Next::Drain;
    std::uint8_t reply_ = kNak;
};

FileEnd FileReceiver::run() {
    con_.write("Ready to receive file .....");
    blocksReceived_ = 0;
    next_ = Next::Drain;
    reply_ = kNak;
    for (;;) {
        Step step = askForFrame();
        if (step.on()) {
            step = takeFrame();
        }
        if (step.on()) {
            step = lookAtFrame();
        }
        if (step.on()) {
            step = judgeFrame();
        }
        if (step.end) {
            return *step.end;
        }
    }
}

// The line cleared as the last frame left it, and the operator's cancel looked for unless the
// reply goes straight out.
FileReceiver::Step FileReceiver::askForFrame() {
    dropped_.clear();
    if (!clearLine(station_, next_, &dropped_)) {
        return Step::ended(FileEnd::RemoteAbort);
    }
    if (damaged_) {
        damaged_ = false;
        paths_.damaged(frame(), dropped_.bytes());
    }
    if (next_ != Next::Exchange) {
        if (station_.op.cancelRequested()) {
            return Step::ended(FileEnd::LocalAbort);
        }
        reply_ = kNak;
    }
    return Step::goOn();
}

// The reply out and a frame in; what came instead of a whole frame sends the loop round again.
FileReceiver::Step FileReceiver::takeFrame() {
    switch (exchange(station_, buffer_, reply_)) {
        case FrameStatus::Complete:
            return Step::goOn();
        case FrameStatus::Cancelled:
            if (cancelled(station_)) {
                return Step::ended(FileEnd::RemoteAbort);
            }
            next_ = Next::Purge;
            return Step::again();
        case FrameStatus::NoReply:
            next_ = reply_ == kNak ? Next::Ask : Next::Drain;
            return Step::again();
        case FrameStatus::CutShort:
            next_ = Next::Purge;
            return Step::again();
        case FrameStatus::EndOfFile:
            // A sender waits for the reply to its EOT. A 04h that more bytes follow is a
            // byte of a damaged frame that fell where a frame begins.
            if (serial::staysQuiet(station_.port, con_.clock(), standAloneWindow(station_))) {
                return Step::ended(FileEnd::EndOfFile);
            }
            next_ = Next::Purge;
            return Step::again();
        case FrameStatus::LineError:
        case FrameStatus::Unexpected:
            next_ = Next::Purge;
            return Step::again();
    }
    return Step::again();
}

// A whole frame: the screen set up at the first, the counters shown, the operator's cancel,
// and a frame that is no block or that a sender's cancel ends.
FileReceiver::Step FileReceiver::lookAtFrame() {
    if (blocksReceived_ == 0) {
        firstFrameSetUp();
    }
    showCounters();
    if (station_.op.cancelRequested()) {
        return Step::ended(FileEnd::LocalAbort);
    }
    if (buffer_[0] != kSoh) {
        next_ = Next::Purge;
        return Step::again();
    }
    // No whole block ends in CAN: a sender that left with a cancel one byte before the end
    // of its frame, unless more bytes follow.
    if (buffer_[kBlockFrameSize - 1] == kCan && lookAfterCan(station_).cancel) {
        return Step::ended(FileEnd::RemoteAbort);
    }
    return Step::goOn();
}

// The block judged against the number expected: stored and acknowledged, acknowledged again,
// asked for again, or the end of a transfer that lost its place.
FileReceiver::Step FileReceiver::judgeFrame() {
    if (expected_ == 256) {
        expected_ = 0;
    }
    switch (judgeBlock(frame(), expected_)) {
        case BlockVerdict::Good:
            store();
            [[fallthrough]];
        case BlockVerdict::Repeat:
            reply_ = kAck;
            showCounters();
            next_ = Next::Exchange;
            return Step::again();
        case BlockVerdict::Bad:
            damaged_ = true;
            ++blocksRepeated_;
            station_.progress.repeats = static_cast<std::uint64_t>(blocksRepeated_);
            showCounters();
            next_ = Next::Purge;
            return Step::again();
        case BlockVerdict::Lost:
            return Step::ended(FileEnd::SyncLost);
    }
    return Step::again();
}

void FileReceiver::firstFrameSetUp() {
    drawTransferScreen(con_, receivingLine_, "Blocks received: ");
    blocksReceived_ = 0;
    blocksRepeated_ = 0;
    expected_ = 1;
    recordNumber_ = 1;
}

void FileReceiver::showCounters() {
    protocol::showCounters(con_, blocksReceived_, blocksRepeated_);
}

void FileReceiver::store() {
    std::copy_n(buffer_.begin() + kBlockDataAt, files::kRecordSize, record_.begin());
    station_.dos.writeRecord(file_, recordNumber_, record_);
    station_.progress.accepted(record_, con_.clock().now());
    ++recordNumber_;
    ++expected_;
    ++blocksReceived_;
}

void FileReceiver::endOfFile() {
    con_.place(kEndRow, 1);
    con_.write("File " + name_ + " received", true);
    // Through to the disk before the partner is told the file has arrived.
    station_.dos.sync(file_);
    const bool kept = station_.dos.underItsName(file_);
    station_.dos.close(file_);
    serial::sendDirect(station_.port, kAck);
    station_.endings.add(station_.progress, kept ? Outcome::Delivered : Outcome::Displaced);
}

void FileReceiver::syncLoss() {
    console::startScreen(station_.console, receiveHeading(station_.machine));
    con_.place(kMessageRow, 1);
    con_.write("Block synchronization lost - ABORTING");
    con_.bell();
    // The sender would otherwise wait for ever for a reply to its frame.
    cancelPartner(station_);
    station_.endings.add(station_.progress, Outcome::SyncLost);
    station_.dos.close(file_);
    try {
        station_.dos.remove(name_);
    } catch (const files::FileError& error) {
        // Already gone: nothing is left to delete.
        if (error.code != files::kFileNotFound) {
            throw;
        }
    }
    commonEnding(station_);
}

// After the ACK that ends a transfer, which may not have reached the sender: the sender's last
// frame sent again is answered with ACK again, until the line has been quiet for a while.
void answerTheLastFrameAgain(Station& station, std::span<const std::uint8_t> last) {
    settleTransfer(station);
    auto& clock = station.console.clock();
    const auto quiet = endLinger(station);
    const auto end = clock.now() + 4 * quiet;  // a line that never stops
    std::size_t matched = 0;
    while (clock.now() < end) {
        const auto byte = serial::nextByteWithin(station.port, clock, quiet);
        if (!byte) {
            return;
        }
        matched = *byte == last[matched] ? matched + 1 : (*byte == last[0] ? 1 : 0);
        if (matched == last.size()) {
            matched = 0;
            if (serial::staysQuiet(station.port, clock, standAloneWindow(station))) {
                serial::sendDirect(station.port, kAck);
            }
        }
    }
}

enum class Kind { Single, Batch };

// Ends the file as its block loop ended; true when a batch goes on with its next file.
bool endFile(Station& station, FileReceiver& receiver, FileEnd end, Kind kind) {
    switch (end) {
        case FileEnd::EndOfFile:
            receiver.endOfFile();
            if (kind == Kind::Single) {
                const std::array<std::uint8_t, 1> eot{kEot};
                answerTheLastFrameAgain(station, eot);
            }
            station.console.standardPause();
            return true;
        case FileEnd::LocalAbort:
            abortTransfer(station, AbortKind::Local, receiver.file());
            return false;
        case FileEnd::RemoteAbort:
            abortTransfer(station, AbortKind::Remote, receiver.file());
            return false;
        case FileEnd::SyncLost:
            receiver.syncLoss();
            return false;
    }
    return false;
}

ReceivedFile nameWait(Station& station, std::string_view drivePrefix, std::string_view pattern,
                      ReceivedFileOpener& opener) {
    auto& con = station.console;
    console::startScreen(station.console, receiveHeading(station.machine));
    con.place(kMessageRow, 1);
    con.write("Waiting for filename .....");
    serial::ReplyBuffer buffer{};
    NameFrameJudge judge;
    Next next = Next::Drain;
    for (;;) {
        if (!clearLine(station, next)) {
            return ReceivedFile::without(NameWaitOutcome::RemoteAbort);
        }
        if (station.op.cancelRequested()) {
            return ReceivedFile::without(NameWaitOutcome::LocalAbort);
        }
        next = Next::Purge;
        switch (exchange(station, buffer, kNak)) {
            case FrameStatus::Complete:
                break;
            case FrameStatus::NoReply:
                next = Next::Ask;
                continue;
            case FrameStatus::Cancelled:
                if (cancelled(station)) {
                    return ReceivedFile::without(NameWaitOutcome::RemoteAbort);
                }
                continue;
            case FrameStatus::EndOfFile:
                // The last file's EOT again: its ACK was lost on the way. Asked with NAK, the
                // sender would repeat EOT for ever and the batch could never go on. A 04h that
                // more bytes follow is not that EOT: its ACK would answer a name frame.
                if (serial::staysQuiet(station.port, con.clock(), standAloneWindow(station))) {
                    serial::sendDirect(station.port, kAck);
                    next = Next::Drain;
                }
                continue;
            case FrameStatus::LineError:
            case FrameStatus::CutShort:
            case FrameStatus::Unexpected:
                continue;
        }
        if (buffer[0] != kStx) {
            continue;
        }
        switch (judge.judge(buffer)) {
            case NameVerdict::Damaged:
                continue;
            case NameVerdict::EndOfBatch:
                serial::sendDirect(station.port, kAck);
                answerTheLastFrameAgain(station, endOfBatchFrame());
                return ReceivedFile::without(NameWaitOutcome::EndOfBatch);
            case NameVerdict::Name:
                serial::sendDirect(station.port, kAck);
                return opener.open(
                    receivedFileName(drivePrefix, pattern,
                                     std::span<const std::uint8_t, kNameBytesSize>(
                                         buffer.data() + kNameBytesAt, kNameBytesSize)));
        }
    }
}

void receiveFile(Station& station, const std::string& fileName) {
    const files::Handle file = station.dos.openNewRecords(fileName);
    console::startScreen(station.console, singleFileHeading(station.machine));
    station.console.place(kMessageRow, 1);
    PathWatch paths(station.op);
    FileReceiver receiver(station, paths, fileName, file);
    endFile(station, receiver, receiver.run(), Kind::Single);
}

BatchEnd receiveFiles(Station& station, std::string_view drivePrefix, std::string_view pattern,
                      ReceivedFileOpener& opener) {
    PathWatch paths(station.op);
    for (;;) {
        station.console.place(kMessageRow, 1);
        const ReceivedFile named = nameWait(station, drivePrefix, pattern, opener);
        switch (named.outcome) {
            case NameWaitOutcome::Continue:
                break;
            case NameWaitOutcome::LocalAbort:
                abortTransfer(station, AbortKind::Local, std::nullopt);
                return BatchEnd::MachineMenu;
            case NameWaitOutcome::RemoteAbort:
                abortTransfer(station, AbortKind::Remote, std::nullopt);
                return BatchEnd::MachineMenu;
            case NameWaitOutcome::EndOfBatch:
                return BatchEnd::MachineMenu;
            case NameWaitOutcome::RestartNaming:
                return BatchEnd::RestartNaming;
        }
        FileReceiver receiver(station, paths, named.name, named.file);
        if (!endFile(station, receiver, receiver.run(), Kind::Batch)) {
            return BatchEnd::MachineMenu;
        }
        console::startScreen(station.console, receiveHeading(station.machine));
    }
}

}  // namespace

void receiveSingleFile(Station& station, const std::string& fileName) {
    duringTransfer(station, [&] { receiveFile(station, fileName); });
}

BatchEnd receiveBatch(Station& station, std::string_view drivePrefix, std::string_view pattern,
                      ReceivedFileOpener& opener) {
    return duringTransfer(station,
                          [&] { return receiveFiles(station, drivePrefix, pattern, opener); });
}

}  // namespace protocol
