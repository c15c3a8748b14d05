#pragma once

#include <string>

#include "protocol/receiver.h"
#include "protocol/station.h"

namespace transfer {

// Open received file for each name frame of a batch, guarded by the received-name report.
class BatchFileOpener : public protocol::ReceivedFileOpener {
  public:
    BatchFileOpener(protocol::Station& station, std::string drivePrefix)
        : station_(station), drivePrefix_(std::move(drivePrefix)) {}

    protocol::ReceivedFile open(const std::string& fileName) override;

  private:
    // Asks before an existing file is replaced; false when the operator gave up naming it.
    bool settleExisting(std::string& name);
    void drawReadyScreen();

    protocol::Station& station_;
    std::string drivePrefix_;
};

}  // namespace transfer
