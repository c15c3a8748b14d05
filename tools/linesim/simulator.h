#pragma once

#include <array>
#include <chrono>
#include <memory>
#include <string>

#include "linesim/cable.h"
#include "linesim/endpoint.h"
#include "linesim/options.h"
#include "linesim/signal_pipe.h"
#include "linesim/stats.h"
#include "trace/wire_trace.h"

namespace linesim {

// The I/O shell around the cable: one thread, one poll() on both ends and the signal pipe,
// waking when bytes come in, when the next byte on the wire is due, or when a timed event is.
class Simulator {
  public:
    // Opens both ends and the trace. Throws HostError, and trace::TraceError.
    explicit Simulator(const Options& options);
    // The ready file goes with the ends: a later run's script must not find it stale.
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Prints the ends' addresses, writes the ready file and runs until the end.
    RunReport run();

  private:
    // Past this many bytes on the wire in one direction its sending end is not read for a
    // while, rather than letting the queue grow without bound.
    static constexpr std::size_t kMostOnWire = 64 * 1024;
    static constexpr Time kLiveEvery = std::chrono::milliseconds(500);

    Time now() const;
    void announce();
    void timedEvents(Time now);
    void deliver(Direction d, Time now);
    void readFrom(End e, Time now);
    void hangUp(End e, Time now);
    void pull(End e);
    void restore(End e);
    bool signalled();
    void waitForEvents(Time now);
    Time nextDeadline(Time now) const;
    void followRates();
    void traced(Direction d, Time now, std::span<const std::uint8_t> bytes,
                std::span<const std::uint8_t> marks);
    void showLive(Time now);

    Options options_;
    SignalPipe signals_;
    std::array<std::unique_ptr<Endpoint>, 2> ends_;
    Cable cable_;
    std::chrono::steady_clock::time_point start_;
    std::unique_ptr<trace::WireTrace> trace_;
    Time liveAt_{0};
    std::array<bool, 2> writeBlocked_{};
    bool pullDone_ = false;
    std::array<std::optional<Time>, 2> restoreAt_{};
    bool announced_ = false;
    std::string ended_;
};

// Writes the whole text under a temporary name and renames it, so that a script waiting for
// the file never reads half of it. Throws HostError.
void writeFileAtomically(const std::string& path, const std::string& text);

}  // namespace linesim
