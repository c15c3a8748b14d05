/*
 * Carries bytes between two endpoints through the cable model, on a single thread. Each pass of
 * run() fires timed events, advances the cable, writes the bytes that are due to their far end,
 * and then sleeps in ppoll() until a descriptor or the nearest deadline wakes it. Bytes read on
 * waking enter the cable and leave it in a later pass. The loop stops once ended_ holds a reason,
 * which timedEvents(), hangUp() and signalled() set. writeBlocked_ ties deliver() to
 * waitForEvents(): a full end is left alone until poll reports room. Times are nanoseconds since
 * start_.
 */
#include "linesim/simulator.h"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <vector>

#include "serial/io_port.h"
#include "trace/trace_file.h"
#include "wire/byte_time.h"

namespace linesim {

namespace {

constexpr std::array<End, 2> kEnds = {End::A, End::B};

// Rounds down: 1,999 ns becomes 1 us. A trace deadline is a whole number of microseconds, so once
// t has reached it, micros(t) has too.
trace::Micros micros(Time t) {
    return std::chrono::duration_cast<trace::Micros>(t);
}

const char* name(End e) {
    return e == End::A ? "a" : "b";
}

// The end a direction leads to.
End destination(Direction d) {
    return d == Direction::AtoB ? End::B : End::A;
}

}  // namespace

void writeFileAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << text;
        // Closed before the check, because a failure to flush the buffered text shows in the
        // stream's state only then.
        out.close();
        if (!out) {
            throw HostError{"cannot write " + temporary};
        }
    }
    // The temporary file sits in the same directory as the target, so the rename stays within one
    // directory and replaces an older file in one step.
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        throw HostError{systemError("rename to " + path)};
    }
}

// Members are built in the order the header declares them: the signal pipe is in place before
// either end is opened, and start_ is taken after both are open, so the time spent opening them
// does not count as run time.
Simulator::Simulator(const Options& options)
    : options_(options),
      ends_{openEndpoint(options.ends[0]), openEndpoint(options.ends[1])},
      cable_(options.cable),
      start_(std::chrono::steady_clock::now()) {
    if (!options.traceFile.empty()) {
        // Never into one of the ends: the device a tty end is, a pty end's slave side.
        std::vector<trace::FileId> lines;
        for (const auto& end : ends_) {
            // An end may have no data descriptor yet, as a pty has none until a station opens it,
            // so its address is looked up as a path too. Whichever lookup finds nothing is
            // skipped.
            for (const auto file :
                 {trace::fileIdOfFd(end->dataFd()), trace::fileIdOfPath(end->address())}) {
                if (file) {
                    lines.push_back(*file);
                }
            }
        }
        trace_ = std::make_unique<trace::WireTrace>(options.traceFile,
                                                    "linesim wire trace, a=" + ends_[0]->address() +
                                                        " b=" + ends_[1]->address() +
                                                        ": A>B and B>A as delivered",
                                                    lines);
    }
    // Comes after the trace is made, since it also gives the trace its byte time.
    followRates();
    // An end opened again listens on the port it was given, not on a new free one.
    for (End e : kEnds) {
        auto& given = options_.ends[index(e)];
        if (given.kind == EndKind::TcpListen && given.port == 0) {
            const std::string address = ends_[index(e)]->address();
            given.port =
                static_cast<std::uint16_t>(std::stoul(address.substr(address.rfind(':') + 1)));
        }
    }
}

Simulator::~Simulator() {
    // announced_ is set only after the ready file was written, so a run that failed before that
    // does not remove a file it did not make.
    if (announced_ && !options_.readyFile.empty() && std::remove(options_.readyFile.c_str()) != 0) {
        std::cerr << "linesim: " << systemError("remove " + options_.readyFile) << "\n";
    }
}

Time Simulator::now() const {
    // The steady clock does not jump when the wall clock is set, so deadlines stay valid.
    return std::chrono::duration_cast<Time>(std::chrono::steady_clock::now() - start_);
}

void Simulator::announce() {
    // std::endl flushes, so a script reading this output through a pipe gets the addresses before
    // the loop starts.
    std::cout << "endpoints a=" << ends_[0]->address() << " b=" << ends_[1]->address() << std::endl;
    if (!options_.readyFile.empty()) {
        writeFileAtomically(options_.readyFile,
                            "a=" + ends_[0]->address() + "\nb=" + ends_[1]->address() + "\n");
        announced_ = true;
    }
}

RunReport Simulator::run() {
    // A byte is due at an exact time; the kernel's default 50 us of timer slack would add to
    // every reply's round trip on a paced line.
    if (::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL) != 0) {
        std::cerr << "linesim: " << systemError("timer slack") << " (timing less exact)\n";
    }
    announce();
    Time t = now();
    // One t serves a whole pass, so every step in it agrees on what is due. It is read again only
    // after the wait.
    while (ended_.empty()) {
        timedEvents(t);
        // Stops before anything more is delivered when the duration has run out.
        if (!ended_.empty()) {
            break;
        }
        // The cable is brought up to t before either direction is asked what has arrived by t.
        cable_.advance(t);
        deliver(Direction::AtoB, t);
        deliver(Direction::BtoA, t);
        if (trace_) {
            trace_->idle(micros(t));
        }
        showLive(t);
        waitForEvents(t);
        t = now();
    }
    // The last wait moved t on without a pass of the loop, so the cable is brought to the same
    // time that the report gives as elapsed.
    cable_.advance(t);
    // A failing trace does not stop the run; it is reported once, here.
    if (trace_ && trace_->failed()) {
        std::cerr << "linesim: " << trace_->error() << "\n";
    }
    if (options_.live) {
        // The closing summary takes the live counts' place.
        std::cout << "\033[H\033[J"
                  << "linesim a=" << ends_[0]->address() << " b=" << ends_[1]->address() << "\n";
    }
    return RunReport{cable_.stats(), options_.cable.seed, t, ended_};
}

// Each direction at the rate its sending end has set by now; the trace's bursts end after a
// gap of three characters at the slower rate.
void Simulator::followRates() {
    if (options_.cable.followRates) {
        cable_.setEndRates({ends_[0]->lineRate(), ends_[1]->lineRate()});
    }
    if (trace_) {
        const std::uint32_t ab = cable_.rate(Direction::AtoB);
        const std::uint32_t ba = cable_.rate(Direction::BtoA);
        // A rate of 0 must not win as the slower one: 9600 and 0 give 9600, while 9600 and 19200
        // give 9600. Only two zeros give 0.
        const std::uint32_t rate = ab == 0 || ba == 0 ? std::max(ab, ba) : std::min(ab, ba);
        trace_->setByteTime(trace::WireTrace::ByteTime{wire::byteSeconds(rate)});
    }
}

void Simulator::traced(Direction d, Time t, std::span<const std::uint8_t> bytes,
                       std::span<const std::uint8_t> marks) {
    // deliver() calls this before cable_.delivered(), while the spans still describe the bytes at
    // the head of the queue. There is one mark for each byte.
    if (trace_) {
        trace_->record(micros(t), d == Direction::AtoB ? "A>B" : "B>A", bytes, marks);
    }
}

// The counts so far over the last ones, with the ends' addresses above them.
void Simulator::showLive(Time t) {
    // liveAt_ starts at 0, so the first pass draws at once; after that nextDeadline() wakes the
    // loop for each redraw, 500 ms apart.
    if (!options_.live || t < liveAt_) {
        return;
    }
    liveAt_ = t + kLiveEvery;
    std::cout << "\033[H\033[J"
              << "linesim a=" << ends_[0]->address() << " b=" << ends_[1]->address() << "\n"
              << "running for " << std::chrono::duration_cast<std::chrono::seconds>(t).count()
              << " s\n"
              << countsTable(cable_.stats()) << std::flush;
}

void Simulator::timedEvents(Time t) {
    if (options_.duration && t >= *options_.duration) {
        ended_ = "duration";
        return;
    }
    // pullDone_ makes this happen once. Without it the condition would hold in every later pass
    // and pull the end again after each restore.
    if (options_.pullAfter && !pullDone_ && t >= *options_.pullAfter) {
        pullDone_ = true;
        pull(options_.pullEnd);
    }
    for (End e : kEnds) {
        if (restoreAt_[index(e)] && t >= *restoreAt_[index(e)]) {
            restore(e);
        }
    }
    for (const auto& end : ends_) {
        // check() is expected to move the next check on: a pty puts it 10 ms ahead, or has none
        // while a station is connected.
        if (const auto at = end->nextCheck(); at && t >= *at) {
            end->check(t);
        }
    }
}

void Simulator::deliver(Direction d, Time t) {
    const End to = destination(d);
    std::span<const std::uint8_t> arrived = cable_.arrived(d, t);
    // An echoing end needs no descriptor: what arrives is counted as delivered and sent straight
    // back in the other direction. The bytes are copied first, because arrived only views the
    // cable's own data, which the next calls change.
    if (!arrived.empty() && ends_[index(to)]->echoes()) {
        const std::vector<std::uint8_t> back(arrived.begin(), arrived.end());
        traced(d, t, arrived, cable_.arrivedMarks(d, t));
        cable_.delivered(d, back.size());
        cable_.send(from(to), t, back);
        return;
    }
    while (!arrived.empty()) {
        const int fd = ends_[index(to)]->dataFd();
        if (fd < 0) {
            // Nobody at the far end: the bytes fall off the cable.
            cable_.lost(d, arrived.size());
            return;
        }
        // The bytes stay on the cable until waitForEvents() sees POLLOUT and clears the flag.
        if (writeBlocked_[index(to)]) {
            return;
        }
        const ssize_t written = ::write(fd, arrived.data(), arrived.size());
        if (written > 0) {
            // A write may take only part. With 100 bytes due and 40 taken, 40 are traced and
            // counted, and the next turn of the loop fetches the other 60.
            const auto count = static_cast<std::size_t>(written);
            traced(d, t, arrived.first(count), cable_.arrivedMarks(d, t).first(count));
            cable_.delivered(d, static_cast<std::size_t>(written));
        } else if (written == 0 || errno == EAGAIN || errno == EWOULDBLOCK) {
            writeBlocked_[index(to)] = true;
            return;
        } else if (errno != EINTR) {
            // If the end can be used again, the run goes on; a pty or listening end then has no
            // data descriptor, so the next turn counts the remaining bytes as lost. EINTR skips
            // this branch and simply tries again.
            hangUp(to, t);
            if (!ended_.empty()) {
                return;
            }
        }
        arrived = cable_.arrived(d, t);
    }
}

void Simulator::readFrom(End e, Time t) {
    const int fd = ends_[index(e)]->dataFd();
    std::uint8_t buffer[4096];
    const ssize_t count = ::read(fd, buffer, sizeof buffer);
    if (count > 0) {
        // The station may have changed its speed just before writing, so the rates are refreshed
        // before its bytes are put on the wire.
        followRates();
        // At most 4096 bytes are taken per wake-up; poll reports the descriptor again at once if
        // more are waiting.
        cable_.send(from(e), t, std::span(buffer, static_cast<std::size_t>(count)));
    } else if (count == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        hangUp(e, t);
    }
}

void Simulator::hangUp(End e, Time t) {
    // The flag belonged to the connection that is gone and must not hold back the next one.
    writeBlocked_[index(e)] = false;
    // True means the end stays usable for another station, as a pty or a listening socket does.
    // False ends the run.
    if (!ends_[index(e)]->hungUp(t)) {
        std::cerr << "linesim: end " << name(e) << " (" << ends_[index(e)]->address()
                  << ") closed\n";
        ended_ = "closed";
    }
}

void Simulator::pull(End e) {
    // A repeated pull changes nothing, so it neither counts twice nor pushes back the restore
    // time.
    if (cable_.pulled(e)) {
        return;
    }
    cable_.pull(e);
    std::cerr << "linesim: cable pulled at end " << name(e) << "\n";
    if (options_.restoreAfter) {
        // Reads the clock itself, because a pull can come from a signal, after a long sleep that
        // the pass's t knows nothing of.
        restoreAt_[index(e)] = now() + *options_.restoreAfter;
    }
    if (options_.pullMode == PullMode::Close) {
        ends_[index(e)]->close();
        writeBlocked_[index(e)] = false;
    }
}

void Simulator::restore(End e) {
    restoreAt_[index(e)].reset();
    if (options_.pullMode == PullMode::Close) {
        // The old end is destroyed before the new one is opened, so that the two never hold the
        // same port or link name at once.
        ends_[index(e)].reset();
        ends_[index(e)] = openEndpoint(options_.ends[index(e)]);
    }
    cable_.restore(e);
    std::cerr << "linesim: cable restored at end " << name(e) << "\n";
}

bool Simulator::signalled() {
    // SIGUSR1 and SIGUSR2 pull an end and let the run go on; any other signal taken here ends it.
    // The result tells whether the run is over.
    for (int signal : signals_.take()) {
        if (signal == SIGUSR1) {
            pull(End::A);
        } else if (signal == SIGUSR2) {
            pull(End::B);
        } else {
            ended_ = "signal";
        }
    }
    return !ended_.empty();
}

Time Simulator::nextDeadline(Time t) const {
    Time deadline = cable_.nextGarbage();
    for (End e : kEnds) {
        // A blocked end is woken by poll() when it can take more.
        if (!writeBlocked_[index(e)]) {
            // Were a blocked end's overdue bytes counted, the deadline would already be past and
            // the loop would spin without sleeping.
            deadline = std::min(deadline, cable_.nextArrival(toward(e)));
        }
        if (const auto at = ends_[index(e)]->nextCheck()) {
            deadline = std::min(deadline, *at);
        }
    }
    if (options_.duration) {
        deadline = std::min(deadline, *options_.duration);
    }
    if (options_.pullAfter && !pullDone_) {
        deadline = std::min(deadline, *options_.pullAfter);
    }
    // The "nothing due" value is tested before conversion, because the largest microsecond count
    // would overflow as nanoseconds.
    if (trace_ && trace_->dueAt() != trace::Micros::max()) {
        deadline = std::min(deadline, Time{trace_->dueAt()});
    }
    if (options_.live) {
        deadline = std::min(deadline, liveAt_);
    }
    for (const auto& at : restoreAt_) {
        if (at) {
            deadline = std::min(deadline, *at);
        }
    }
    // Never earlier than t, so the wait is never negative: a deadline of 118 ms at t = 120 ms
    // gives 120 ms, a timeout of zero.
    return std::max(deadline, t);
}

void Simulator::waitForEvents(Time t) {
    struct Watched {
        End end;
        bool data;
    };
    // The signal pipe has slot 0, so watched[i] always describes fds[i + 1]; both lists must grow
    // together.
    std::vector<pollfd> fds{{signals_.fd(), POLLIN, 0}};
    std::vector<Watched> watched;
    for (End e : kEnds) {
        const Endpoint& end = *ends_[index(e)];
        if (end.dataFd() >= 0) {
            // An end with no events asked for is still listed, since poll reports hang-ups and
            // errors regardless.
            short events = 0;
            if (cable_.onWire(from(e)) < kMostOnWire) {
                events |= POLLIN;
            }
            if (writeBlocked_[index(e)]) {
                events |= POLLOUT;
            }
            fds.push_back({end.dataFd(), events, 0});
            watched.push_back({e, true});
        }
        if (end.watchFd() >= 0) {
            fds.push_back({end.watchFd(), POLLIN, 0});
            watched.push_back({e, false});
        }
    }

    const Time deadline = nextDeadline(t);
    timespec timeout{};
    if (deadline != Time::max()) {
        const auto wait = deadline - t;
        // Split into seconds and the rest: 1,500,000,000 ns gives 1 s and 500,000,000 ns.
        timeout.tv_sec = static_cast<time_t>(wait.count() / 1'000'000'000);
        timeout.tv_nsec = static_cast<long>(wait.count() % 1'000'000'000);
    }
    const int ready =
        ::ppoll(fds.data(), fds.size(), deadline == Time::max() ? nullptr : &timeout, nullptr);
    if (ready < 0) {
        if (errno == EINTR) {
            // A signal that interrupted the wait is not lost: its byte is on the pipe and the next
            // wait finds it.
            return;
        }
        throw HostError{systemError("poll")};
    }
    if ((fds[0].revents & POLLIN) != 0 && signalled()) {
        return;
    }
    const Time woke = now();
    for (std::size_t i = 0; i < watched.size() && ended_.empty(); ++i) {
        const short revents = fds[i + 1].revents;
        const End e = watched[i].end;
        Endpoint& end = *ends_[index(e)];
        if (revents == 0) {
            continue;
        }
        if (!watched[i].data) {
            end.check(woke);
            continue;
        }
        // The end may have been pulled or hung up by an earlier entry of this wake-up.
        if (end.dataFd() != fds[i + 1].fd) {
            continue;
        }
        if (revents & POLLOUT) {
            writeBlocked_[index(e)] = false;
        }
        // Hang-ups and errors go through a read as well, so bytes still waiting are taken before
        // the end is treated as closed.
        if (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            readFrom(e, woke);
        }
    }
}

}  // namespace linesim
