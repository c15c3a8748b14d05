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

Waiter::Hook::Hook(Hook&& other) noexcept
    : waiter_(std::exchange(other.waiter_, nullptr)), id_(other.id_) {}

Waiter::Hook Waiter::add(std::vector<Registered>& hooks, std::function<void()> hook) {
    const std::uint64_t id = nextId_++;
    hooks.push_back({id, std::move(hook)});
    return Hook(*this, id);
}

void Waiter::remove(std::uint64_t id) {
    for (auto* hooks : {&beforeBlock_, &beforeSleep_}) {
        std::erase_if(*hooks, [id](const Registered& hook) { return hook.id == id; });
    }
}

Waiter::Hook Waiter::addBeforeBlock(std::function<void()> hook) {
    return add(beforeBlock_, std::move(hook));
}

Waiter::Hook Waiter::addBeforeSleep(std::function<void()> hook) {
    return add(beforeSleep_, std::move(hook));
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
    block(static_cast<int>(kMaxBlock.count()));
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
    const auto end = std::chrono::steady_clock::now() + duration;
    for (;;) {
        throwIfInterrupted();
        const auto left = end - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return;
        }
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
        pollfd signal{signalFd(), POLLIN, 0};
        ::poll(&signal, signal.fd >= 0 ? 1 : 0, static_cast<int>(std::min<long long>(ms, 1000)));
    }
}

void Waiter::block(int timeoutMs) {
    fds_.clear();
    for (int fd : polled_) {
        fds_.push_back({fd, POLLIN, 0});
    }
    polled_.clear();
    if (signalFd() >= 0) {
        fds_.push_back({signalFd(), POLLIN, 0});
    }
    ::poll(fds_.data(), fds_.size(), timeoutMs);
    throwIfInterrupted();
}

}  // namespace host
