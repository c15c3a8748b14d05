/*
 * Folds the outcomes into one status in list order, so an empty list counts as all delivered.
 */
#include "app/command_status.h"

namespace app {

ExitStatus exitStatusOf(const std::vector<protocol::FinishedFile>& files, bool timedOut) {
    ExitStatus status = kAllDelivered;
    for (const auto& file : files) {
        switch (file.outcome) {
            case protocol::Outcome::Delivered:
                break;
            case protocol::Outcome::LocalAbort:
                return timedOut ? kTimedOut : kLocalAbort;
            case protocol::Outcome::RemoteAbort:
                return kRemoteAbort;
            case protocol::Outcome::SyncLost:
                return kSyncLost;
            case protocol::Outcome::FileError:
            case protocol::Outcome::Displaced:
                // Only remembered, not returned: Delivered, FileError, RemoteAbort gives
                // kRemoteAbort, while FileError, Delivered gives kFileFailure.
                status = kFileFailure;
                break;
        }
    }
    return status;
}

}  // namespace app
