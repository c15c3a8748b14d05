/*
 * Turns one to three wire traces into one HTML page. runTraceView settles the command line before
 * it touches a file, then reads the traces in the order given, makes their labels distinct, has
 * the page built in memory and writes it last. A trace that cannot be read or a page that cannot
 * be written is thrown as a Failure, which ends there as one complaint and an exit status; usage
 * faults return their status directly. The option scan works on getopt's global variables, so two
 * runs must not overlap.
 */
#include "app/trace_view_command.h"

#include <getopt.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "app/exit_status.h"
#include "app/host_session.h"
#include "app/standard_output.h"
#include "text/word_wrap.h"
#include "traceview/page.h"
#include "version.h"

namespace app {

namespace {

// Carries the exit status with the message, so the helpers choose the status and runTraceView
// needs a single handler. It is no std::exception: only a catch that names it, or catches
// everything, stops it.
struct Failure {
    int status;
    std::string message;
};

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

traceview::PageTrace readTrace(const std::string& path) {
    std::error_code error;
    // Asked first because opening a directory for reading can succeed on POSIX and fail only at
    // the read. The error_code form does not throw: a path that cannot be examined counts as no
    // directory, and the open below reports it.
    if (std::filesystem::is_directory(path, error)) {
        throw Failure{kFileFailure, path + ": " + std::strerror(EISDIR)};
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        throw Failure{kFileFailure, path + ": " + std::strerror(errno)};
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        throw Failure{kFileFailure, path + ": " + std::strerror(errno)};
    }
    traceview::PageTrace trace{baseName(path), path, traceview::readTraceRows(text.str())};
    // A trace of a line where nothing crossed still has its heading.
    const auto& rows = trace.rows;
    if (rows.bursts.empty() && (rows.headings.empty() || !rows.unreadLines.empty())) {
        throw Failure{
            kOtherFailure,
            path + ": no row of a wire trace in it" +
                (rows.unreadLines.empty()
                     ? std::string(" (it is empty)")
                     : " (line " + std::to_string(rows.unreadLines.front()) + " is none)")};
    }
    return trace;
}

void writePage(const std::string& path, const std::string& page) {
    if (path == "-") {
        if (const auto failure = writeStandardOutput(page)) {
            throw Failure{kFileFailure, *failure};
        }
        return;
    }
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        throw Failure{kFileFailure, path + ": " + std::strerror(errno)};
    }
    const bool written = std::fwrite(page.data(), 1, page.size(), file) == page.size();
    // Kept before fclose, which may set errno itself; the message then gives the reason of the
    // step that failed first.
    const int error = errno;
    // fclose stands first so that the file is closed even after a short write. Its own result
    // counts too, since buffered data may reach the disk only here.
    if (std::fclose(file) != 0 || !written) {
        throw Failure{kFileFailure, path + ": " + std::strerror(written ? errno : error)};
    }
}

}  // namespace

std::string traceViewUsage() {
    return text::wrapLines(
        "usage: tavren trace-view TRACE [TRACE2 [TRACE3]] -o PAGE.html\n"
        "\n"
        "Draws a wire trace (written by --trace, or by linesim --trace) as one HTML page that "
        "any browser opens without a network: a summary, the rate and the repeats over time, "
        "and the exchange as lanes, frames coloured by what became of them. The traces of one "
        "transfer (both ends, the line simulator's) are lined up with the first on one time "
        "axis, on the frames found whole in both.\n"
        "\n"
        "  -o, --output PAGE    the page to write (- for standard output)\n"
        "  -h, --help           this text\n"
        "  -V, --version        the program's version\n"
        "\n" +
        exitStatusHelp(FrontEnd::TraceView));
}

int runTraceView(int argc, char** argv) {
    static const option kOptions[] = {{"output", required_argument, nullptr, 'o'},
                                      {"help", no_argument, nullptr, 'h'},
                                      {"version", no_argument, nullptr, 'V'},
                                      {nullptr, 0, nullptr, 0}};
    std::string output;
    // Zero makes glibc's getopt_long start afresh, whatever an earlier scan in this process left
    // behind.
    optind = 0;
    opterr = 0;
    for (;;) {
        const int current = optind == 0 ? 1 : optind;
        // The leading colon has a missing value returned as ':' instead of '?', which gives it a
        // message of its own.
        const int id = ::getopt_long(argc, argv, ":o:hV", kOptions, nullptr);
        if (id == -1) {
            break;
        }
        switch (id) {
            case 'o':
                output = optarg;
                break;
            case 'h':
            case 'V': {
                const auto failure = writeStandardOutput(
                    id == 'h' ? traceViewUsage() : "tavren " + std::string(kTavrenVersion) + "\n");
                if (failure) {
                    complain(*failure);
                    return kOtherFailure;
                }
                return 0;
            }
            case ':':
                complain("option '" + std::string(argv[current]) + "' wants a value");
                return kBadUsage;
            default:
                complain("unknown option '" + std::string(argv[current]) + "' (try --help)");
                return kBadUsage;
        }
    }
    // getopt_long normally moves the operands behind the options, so "a.trace -o p.html" works as
    // well as the other order.
    const std::vector<std::string> paths(argv + optind, argv + argc);
    if (paths.empty() || paths.size() > 3) {
        complain("trace-view wants one to three traces (try --help)");
        return kBadUsage;
    }
    if (output.empty()) {
        complain("trace-view wants -o PAGE.html");
        return kBadUsage;
    }
    try {
        std::vector<traceview::PageTrace> traces;
        for (const std::string& path : paths) {
            traces.push_back(readTrace(path));
        }
        for (std::size_t i = 0; i < traces.size(); ++i) {
            for (std::size_t j = 0; j < traces.size(); ++j) {
                // Compares the paths, not the labels, which change during the loop: x/line.trace
                // and y/line.trace become "1:line.trace" and "2:line.trace".
                if (i != j && baseName(paths[i]) == baseName(paths[j])) {
                    traces[i].label = std::to_string(i + 1) + ":" + baseName(paths[i]);
                }
            }
        }
        // The page is complete before writePage opens the output, so a trace that fails to read
        // leaves an existing page untouched.
        writePage(output, traceview::pageOf(traces));
    } catch (const Failure& failure) {
        complain(failure.message);
        return failure.status;
    }
    return 0;
}

}  // namespace app
