#pragma once

#include <string>

#include "linesim/endpoint.h"
#include "posix/unique_fd.h"

namespace linesim {

// A new pseudo-terminal; a station opens its slave side. Whether a station has it open is
// read from the master: with no slave open the master reports a hang-up, so while nobody is
// there this end is not polled but looked at again every few milliseconds.
class PtyEndpoint : public Endpoint {
  public:
    static constexpr Time kCheckEvery = std::chrono::milliseconds(10);

    // `link`, when not empty, is made a symbolic link to the slave.
    explicit PtyEndpoint(const std::string& link);
    ~PtyEndpoint() override;

    std::string address() const override { return slavePath_; }
    int dataFd() const override { return connected_ ? master_.get() : -1; }
    // What the station set on its side (the pair shares one set of termios settings).
    std::uint32_t lineRate() const override;
    std::optional<Time> nextCheck() const override;
    void check(Time now) override;
    bool hungUp(Time now) override;
    void close() override;

  private:
    void makeLink();
    void removeLink();
    void clearLeftovers();

    posix::UniqueFd master_;
    std::string slavePath_;
    std::string link_;
    bool connected_ = false;
    Time checkAt_{0};
};

}  // namespace linesim
