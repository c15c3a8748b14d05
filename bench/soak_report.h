#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

struct SoakRun {
    std::filesystem::path work;       // case-ID/ and loss-WHAT/ directories
    int skipped = 0;                  // transfers not started before the deadline
    int minutes = 0;                  // the deadline
    int hangSeconds = 0;              // no progress for this long: hung
    std::vector<std::string> losses;  // the station-loss cases asked for
};

// Judges every case the soak ran (writing each one's result file beside its facts) and prints
// the soak's figures: outcomes by speed and by the faults met, how the aborts came about, the
// cases worth a look with why, the faults injected, and the station-loss cases.
void soakReport(const SoakRun& run, std::ostream& out);

}  // namespace bench
