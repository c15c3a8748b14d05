// linesim: a null-modem cable between two stations, paced and faulty on request.
#include <iostream>
#include <string>
#include <vector>

#include "linesim/options.h"
#include "linesim/simulator.h"
#include "version.h"

// Exits with 2 for a bad command line, 1 when an end, a file or the trace fails, and 0 otherwise,
// including after help or version text. Options are parsed in a try block of their own, so nothing
// is opened before they are accepted.
int main(int argc, char** argv) {
    using namespace linesim;
    Options options;
    try {
        options = parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& error) {
        std::cerr << "linesim: " << error.message << "\n(linesim --help lists the options)\n";
        return 2;
    }
    if (options.help) {
        std::cout << helpText();
        return 0;
    }
    if (options.version) {
        std::cout << "linesim " << kTavrenVersion << "\n";
        return 0;
    }
    try {
        Simulator simulator(options);
        const RunReport report = simulator.run();
        // Printed and flushed before the statistics file is written, so the summary still appears
        // when that write throws.
        std::cout << summary(report) << std::flush;
        if (!options.statsFile.empty()) {
            writeFileAtomically(options.statsFile, keyValues(report));
        }
    } catch (const HostError& error) {
        std::cerr << "linesim: " << error.message << "\n";
        return 1;
    } catch (const trace::TraceError& error) {
        std::cerr << "linesim: " << error.message << "\n";
        return 1;
    }
    return 0;
}
