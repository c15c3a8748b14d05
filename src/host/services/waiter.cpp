/*
 * Turns runs of empty polls into single blocking waits. Polls collect descriptors in polled_; a
 * block first runs the hooks, then moves the descriptors to fds_ and waits until input, a signal
 * or the nearest deadline. The hooks come first because drawing or sending may change the
 * deadlines asked for next. Signals are checked on both sides of the wait, and once Interrupted
 * was thrown the waits return at once.
 */
#include "host/services/waiter.h"

#include <poll.h>

#include <algorithm>
#include <utility>

#include "host/services/signals.h"

namespace host {

Waiter::Hook::~Hook() {
    if (waiter_ != nullptr) {
        waiter_->remove(id_);
    }
}

// The moved-from hook is left without a waiter, so its destructor takes nothing off.
Waiter::Hook::Hook(Hook&& other) noexcept
    : waiter_(std::exchange(other.waiter_, nullptr)), id_(other.id_) {}

Waiter::Hook Waiter::add(std::vector<Registered>& hooks, std::function<void()> hook) {
    const std::uint64_t id = nextId_++;
    hooks.push_back({id, std::move(hook)});
    return Hook(*this, id);
}

// Ids come from one counter for all three lists, so an id matches one entry at most.
void Waiter::remove(std::uint64_t id) {
    for (auto* hooks : {&beforeBlock_, &beforeSleep_}) {
        std::erase_if(*hooks, [id](const Registered& hook) { return hook.id == id; });
    }
    std::erase_if(deadlines_, [id](const Deadline& deadline) { return deadline.id == id; });
}

Waiter::Hook Waiter::addBeforeBlock(std::function<void()> hook) {
    return add(beforeBlock_, std::move(hook));
}

Waiter::Hook Waiter::addBeforeSleep(std::function<void()> hook) {
    return add(beforeSleep_, std::move(hook));
}

Waiter::Hook Waiter::addDeadline(std::function<time_point()> next) {
    const std::uint64_t id = nextId_++;
    deadlines_.push_back({id, std::move(next)});
    return Hook(*this, id);
}

void Waiter::runBeforeBlock() {
    for (auto& hook : beforeBlock_) {
        hook.run();
    }
}

void Waiter::emptyPoll(int fd) {
    if (leaving()) {
        return;
    }
    throwIfInterrupted();
    watch(fd);
    // Empty polls 1 to 31 of a run return at once and the 32nd blocks. The descriptor is already
    // in the list by then, hence the -1 below.
    if (++emptyRun_ < kSpinPolls) {
        return;
    }
    blockNow(-1);
}

void Waiter::blockNow(int fd) {
    if (leaving()) {
        return;
    }
    throwIfInterrupted();
    watch(fd);
    emptyRun_ = 0;
    runBeforeBlock();
    block();
}

void Waiter::awaitAnswer(int fd) {
    if (leaving()) {
        return;
    }
    throwIfInterrupted();
    emptyRun_ = 0;
    runBeforeBlock();
    // Fills fds_ directly and leaves polled_ as it is, so descriptors polled earlier are still
    // waited on by the next ordinary block.
    fds_.clear();
    if (fd >= 0) {
        fds_.push_back({fd, POLLIN, 0});
    }
    waitOnFds();
}

// Reads the results the last block left in fds_; a hang-up or error counts as well as input.
bool Waiter::wokeBy(int fd) const {
    return std::any_of(fds_.begin(), fds_.end(), [fd](const pollfd& polled) {
        return polled.fd == fd && polled.revents != 0;
    });
}

void Waiter::watch(int fd) {
    if (fd >= 0 && std::find(polled_.begin(), polled_.end(), fd) == polled_.end()) {
        polled_.push_back(fd);
    }
}

void Waiter::sleep(std::chrono::microseconds duration) {
    if (leaving()) {
        return;
    }
    runBeforeBlock();
    for (auto& hook : beforeSleep_) {
        hook.run();
    }
    // Taken after the hooks, so the time they spend drawing does not shorten the pause.
    const auto end = now_() + duration;
    for (;;) {
        throwIfInterrupted();
        const auto left = end - now_();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return;
        }
        // Rounded up: 300 µs left polls for 1 ms, where 0 would spin. The cap of a second has the
        // clock and the signal looked at again during a long pause.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        pollfd signal{signalFd(), POLLIN, 0};
        ::poll(&signal, signal.fd >= 0 ? 1 : 0, static_cast<int>(std::min<long long>(ms, 1000)));
    }
}

Waiter::time_point Waiter::nextDeadline(time_point now) {
    // A deadline that has passed holds no block back until the wait has had time to see it: a
    // wait reads the clock at least every other run of empty polls.
    if (wakeBy_ <= now) {
        // Blocks one and two past the deadline end at once; the third drops the deadline and may
        // wait again, up to kLongestBlock.
        if (++blocksPastDeadline_ <= kBlocksToSeeADeadline) {
            return now;
        }
        wakeBy_ = time_point::max();
    }
    time_point next = std::min(wakeBy_, now + kLongestBlock);
    // An owner's deadline that has passed is the owner's to see at its next look, as the
    // wait's own is: once it has let two blocks end at once, it holds none back (a time-out
    // whose cancel the program takes only between exchanges).
    bool passed = false;
    for (const auto& deadline : deadlines_) {
        const time_point at = deadline.next();
        if (at > now) {
            next = std::min(next, at);
        } else {
            passed = true;
        }
    }
    // One count serves all owners and restarts only when none is overdue. From the third block on,
    // an overdue owner is passed over and the nearest deadline still ahead counts.
    if (!passed) {
        blocksPastOwners_ = 0;
    } else if (++blocksPastOwners_ <= kBlocksToSeeADeadline) {
        return now;
    }
    return next;
}

void Waiter::block() {
    fds_.clear();
    for (int fd : polled_) {
        fds_.push_back({fd, POLLIN, 0});
    }
    // Emptied before the wait, which may throw.
    polled_.clear();
    waitOnFds();
}

void Waiter::waitOnFds() {
    // A signal that lands after the last check but before ppoll() has left its byte in the pipe,
    // so the wait still ends at once.
    if (signalFd() >= 0) {
        fds_.push_back({signalFd(), POLLIN, 0});
    }
    const auto now = now_();
    const auto next = nextDeadline(now);
    const auto left = next <= now ? std::chrono::steady_clock::duration::zero() : next - now;
    lastBlockLimit_ = left;
    // tv_nsec must stay below one second: 250 ms left gives 0 s and 250,000,000 ns, a full second
    // gives 1 and 0.
    const auto seconds = std::chrono::floor<std::chrono::seconds>(left);
    const timespec timeout{
        .tv_sec = static_cast<time_t>(seconds.count()),
        .tv_nsec = static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
    ::ppoll(fds_.data(), fds_.size(), &timeout, nullptr);
    ++blocks_;
    throwIfInterrupted();
}

}  // namespace host
