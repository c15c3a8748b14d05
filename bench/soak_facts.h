#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// What the soak's shell left in one case's directory: about (id=... speed=... kind=... seed=...
// sizes=...), watched (what the watch of the pair did), order (the sender's listing), tx.out and
// rx.out (each station's terminal output), tx.trace and rx.trace (each station's wire trace),
// line/stats, and the files in a/ and b/.
// One file of a case sent again between lrzsz's sx and rx: their exit statuses (rx's 124: it
// did not end within the soak's limit).
struct LrzszFile {
    std::string name;
    int rx = 0;
    int sx = 0;
};

struct CaseFacts {
    std::filesystem::path dir;
    std::string about;  // the about line as written
    std::map<std::string, std::string> aboutFields;
    std::vector<unsigned long> sizes;
    std::map<std::string, std::string> watched;
    std::map<std::string, std::string> stats;
    std::vector<std::string> order;
    std::vector<LrzszFile> lrzsz;  // empty when lrzsz was not run
    // The CRC-32 each station's wire trace noted for each file that arrived, in order.
    std::vector<std::string> txCrcs;
    std::vector<std::string> rxCrcs;

    long watchedCount(const std::string& key) const;
    long stat(const std::string& key) const;
    std::string statText(const std::string& key) const;
    bool batch() const { return aboutFields.count("kind") && aboutFields.at("kind") == "batch"; }
};

CaseFacts readCaseFacts(const std::filesystem::path& dir);

// key=value pairs of a file, one a line or several a line separated by blanks.
std::map<std::string, std::string> readKeyValues(const std::filesystem::path& path);

std::optional<std::string> readText(const std::filesystem::path& path);

// The CRC-32 of each file a wire trace notes as sent or received ("= file NAME sent: N blocks,
// crc32 X"), in order.
std::vector<std::string> tracedCrcs(const std::filesystem::path& trace);

// The cancels, sync losses and error reports a station's terminal showed, counted, in the
// order of their texts: "Remote ABORT detected x1, ERROR : DISK IS FULL x2"; empty when none.
std::string troublesOf(const std::filesystem::path& terminalOutput);

// benchfiles judge's answer for a source and a received copy: the verdict line ("identical 3 of
// 3 blocks", "prefix ...", "different ...", "missing"), then each finding on a line of its own
// led by two blanks.
std::string judgeFiles(const std::filesystem::path& source, const std::filesystem::path& received,
                       std::uint8_t fill = 0x00);

}  // namespace bench
