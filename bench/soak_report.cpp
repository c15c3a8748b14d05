/*
 * Turns the directory of a finished soak into one text report. judgeCases reads and judges each
 * case once, writes its result file and keeps the text in a JudgedCase; the sections then pick
 * their facts out of that text, largely by line prefix through field. outcomeTables fills the
 * totals that decide which later sections appear, so it has to run before abortCauses, syncLosses
 * and casesWorthALook. lrzszBeside also compares stored files again, and losses judges directories
 * of its own.
 */
#include "soak_report.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "soak_facts.h"
#include "soak_verdict.h"

namespace bench {

namespace {

namespace fs = std::filesystem;

// The result is the text judgeCase returned, and the outcome its "outcome=" line, held apart
// because the tables sort cases by it.
struct JudgedCase {
    CaseFacts facts;
    std::string result;
    std::string outcome;
};

// Gives the rest of the first line that starts with the prefix, so "kinds=" on "kinds=none" gives
// "none". A line that is absent and one with nothing behind its prefix both give an empty string.
std::string field(const std::string& result, const std::string& prefix) {
    std::istringstream in(result);
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            return line.substr(prefix.size());
        }
    }
    return "";
}

// Text beyond 511 characters is cut off, so long texts are better streamed directly. The values go
// through C varargs: their types must match the pattern, and strings must be passed as c_str().
std::string format(const char* pattern, auto... values) {
    std::array<char, 512> text{};
    std::snprintf(text.data(), text.size(), pattern, values...);
    return text.data();
}

// Replaces an earlier file, so a second report over the same directory leaves only the new result.
void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text;
}

// The cases in the order of their directory names, each judged once.
std::vector<JudgedCase> judgeCases(const fs::path& work) {
    std::vector<fs::path> dirs;
    for (const auto& entry : fs::directory_iterator(work)) {
        const auto name = entry.path().filename().string();
        // A case directory without a watched file is left out of every table.
        if (name.rfind("case-", 0) == 0 && fs::exists(entry.path() / "watched")) {
            dirs.push_back(entry.path());
        }
    }
    // directory_iterator gives no set order; sorting makes repeated reports list the cases alike.
    // The order is that of text, so case-10 comes before case-9.
    std::sort(dirs.begin(), dirs.end());
    std::vector<JudgedCase> cases;
    for (const auto& dir : dirs) {
        JudgedCase c{readCaseFacts(dir), "", ""};
        c.result = judgeCase(c.facts);
        c.outcome = field(c.result, "outcome=");
        writeFile(dir / "result", c.result);
        cases.push_back(std::move(c));
    }
    return cases;
}

// The shell's `sed 's/ x[0-9]+//g'`: the counts of each trouble left out.
std::string withoutCounts(const std::string& text) {
    // Lets two cases fall under one cause when they differ only in how often a message came, such
    // as "Remote ABORT detected x1" and "x3".
    static const std::regex kCount(" x[0-9]+");
    return std::regex_replace(text, kCount, "");
}

// A case whose stations both ended without trouble on their screens.
bool bothSucceeded(const JudgedCase& c) {
    // rfind with position 0 can match only at the start, so this tests how the line begins.
    return field(c.result, "sender: ").rfind("no trouble", 0) == 0 &&
           field(c.result, "receiver: ").rfind("no trouble", 0) == 0;
}

bool crcsDiffer(const JudgedCase& c) {
    return field(c.result, "crc32: ").rfind("the ends differ", 0) == 0;
}

bool lostSync(const JudgedCase& c) {
    return field(c.result, "receiver: ").find("Block synchronization lost") != std::string::npos;
}

void outcomeTables(const SoakRun& run, const std::vector<JudgedCase>& cases,
                   std::map<std::string, int>& total, std::ostream& out) {
    // Keyed by outcome and speed, as in "aborted,9600"; speed 0 is the unpaced column. A case at
    // another speed shows up only under "all".
    std::map<std::string, int> bySpeed;
    for (const auto& c : cases) {
        ++total[c.outcome];
        // The about line must carry a speed, since at throws when the key is absent.
        ++bySpeed[c.outcome + "," + c.facts.aboutFields.at("speed")];
        // Counted on top of the case's outcome, so this row overlaps the others and the rows do
        // not add up to the number of cases.
        if (lostSync(c)) {
            ++total["sync_lost"];
            ++bySpeed["sync_lost," + c.facts.aboutFields.at("speed")];
        }
        // Damage that the additive check byte let through: nothing on either screen says so.
        if (c.outcome == "different" && bothSucceeded(c)) {
            ++total["unseen"];
            ++bySpeed["unseen," + c.facts.aboutFields.at("speed")];
            // A subset of the unseen cases: the check byte passed the damage, but the CRC-32
            // values noted at the two ends disagree.
            if (crcsDiffer(c)) {
                ++total["unseen_told"];
                ++bySpeed["unseen_told," + c.facts.aboutFields.at("speed")];
            }
        }
    }
    out << '\n'
        << format("%-58s %6s %8s %8s\n",
                  ("Transfers (" + std::to_string(cases.size()) + " run, " +
                   std::to_string(run.skipped) + " not started in " + std::to_string(run.minutes) +
                   " min)")
                      .c_str(),
                  "all", "9600", "unpaced");
    const auto line = [&](const std::string& label, const std::string& o) {
        // The [] operator adds a zero for an outcome that never came, so its row prints 0. This
        // also leaves zero entries in total, which is why casesWorthALook tests the value as well
        // as the key.
        out << format("  %-56s %6d %8d %8d\n", label.c_str(), total[o], bySpeed[o + ",9600"],
                      bySpeed[o + ",0"]);
    };
    line("delivered identical", "identical");
    line("delivered identical, one end aborted or left waiting", "identical_left");
    line("ended with an abort on both ends", "aborted");
    line("  of them (or of any row), block synchronization lost", "sync_lost");
    line("an abort on one end, the other end finished", "one_aborted");
    line("hung (no progress on either screen for " + std::to_string(run.hangSeconds) + " s)",
         "hung");
    line("delivered different from the source", "different");
    line("  of them, both ends succeeded and the file differs", "unseen");
    line("    of them, told by the two ends' CRC-32", "unseen_told");

    // The same, by the faults each transfer met: drops, flips and silences cost a frame; a
    // duplicated byte or a garbage burst leaves bytes that the receiver answers with extra NAKs.
    out << '\n'
        << format("%-58s %6s %8s %8s %9s\n", "By the faults a transfer met", "identical", "aborted",
                  "hung", "different");
    const std::array<std::pair<const char*, const char*>, 3> groups{{
        {"none", "no fault"},
        {"plain", "only drops, flips or silences"},
        {"stray", "a duplicated byte or a garbage burst among them"},
    }};
    for (const auto& [group, label] : groups) {
        std::map<std::string, int> g;
        for (const auto& c : cases) {
            const std::string kinds = field(c.result, "kinds=");
            const bool stray = kinds.find("duplicated") != std::string::npos ||
                               kinds.find("garbage") != std::string::npos;
            // Each case falls into exactly one group. A duplicated byte or garbage outweighs the
            // rest, so a transfer that met flips and garbage is stray, not plain.
            const std::string of = kinds == "none" ? "none" : stray ? "stray" : "plain";
            if (of != group) {
                continue;
            }
            std::string o = c.outcome;
            // Folds the one-sided outcomes into the four columns: identical_left did deliver the
            // file, and one_aborted did end in an abort.
            o = o == "identical_left" ? "identical" : o == "one_aborted" ? "aborted" : o;
            ++g[o];
        }
        out << format("  %-56s %6d %8d %8d %9d\n", label, g["identical"], g["aborted"], g["hung"],
                      g["different"]);
    }
}

void abortCauses(const std::vector<JudgedCase>& cases, std::ostream& out) {
    std::map<std::string, int> causes;
    for (const auto& c : cases) {
        if (c.outcome == "aborted") {
            // Cases count as one cause when sender, receiver and faults all read the same once the
            // counts are removed.
            ++causes[withoutCounts(field(c.result, "sender: ") + " / " +
                                   field(c.result, "receiver: ") + " [" +
                                   field(c.result, "kinds=") + "]")];
        }
    }
    // The count stands first in the pair so that sorting goes by it.
    std::vector<std::pair<int, std::string>> ranked;
    for (const auto& [cause, count] : causes) {
        ranked.emplace_back(count, cause);
    }
    // Sorting through reverse iterators puts the largest count first; equal counts come in reverse
    // order of their text.
    std::sort(ranked.rbegin(), ranked.rend());
    out << "\nHow the aborts came about (sender / receiver [faults the line made in those "
           "transfers]):\n";
    for (const auto& [count, cause] : ranked) {
        // The cause is streamed and not passed to format, which would cut a long one.
        out << format("  %7d ", count) << cause << '\n';
    }
}

void syncLosses(const std::vector<JudgedCase>& cases, std::ostream& out) {
    out << "\nBlock synchronization lost (case: the faults the line made in that transfer):\n";
    for (const auto& c : cases) {
        // Takes in cases of any outcome, since a transfer may lose synchronization and still
        // recover.
        if (lostSync(c)) {
            out << "  case " << c.facts.aboutFields.at("id") << " at "
                << c.facts.aboutFields.at("speed") << ", " << c.facts.aboutFields.at("kind") << ": "
                << field(c.result, "kinds=") << '\n';
        }
    }
}

// The outcome of each file: the program's from its case, lrzsz's from rx's exit status and the
// copy it stored (its last block completed with 1Ah, as XMODEM programs fill it).
void lrzszBeside(const std::vector<JudgedCase>& cases, std::ostream& out) {
    static const std::regex kFileLine("^(F[0-9]+\\.BIN): ([a-z]+)");
    std::map<std::string, int> ours;
    std::map<std::string, int> theirs;
    bool ran = false;
    for (const auto& c : cases) {
        std::istringstream lines(c.result);
        std::string line;
        std::smatch m;
        while (std::getline(lines, line)) {
            // Each file line of a result is counted by itself, so a batch of three files adds
            // three.
            if (!std::regex_search(line, m, kFileLine)) {
                continue;
            }
            const std::string verdict = m[2];
            // The order of the tests matters: in a hung case every file counts as hung, even one
            // that arrived identical. Verdicts other than identical and different, such as prefix
            // or missing, count as aborted.
            ++ours[c.outcome == "hung"      ? "hung"
                   : verdict == "identical" ? "identical"
                   : verdict == "different" ? "different"
                                            : "aborted"];
        }
        for (const auto& file : c.facts.lrzsz) {
            ran = true;
            const std::string judged = judgeFiles(c.facts.dir / "a" / file.name,
                                                  c.facts.dir / "lrzsz" / "b" / file.name, 0x1A);
            const bool identical = judged.rfind("identical", 0) == 0;
            // 124 must be tested before the other failures, or a hang would count as an abort. The
            // stored copy decides only when rx ended with 0; the status of sx plays no part.
            ++theirs[file.rx == 124 ? "hung"
                     : file.rx != 0 ? "aborted"
                     : identical    ? "identical"
                                    : "different"];
        }
    }
    // Without a single lrzsz transfer there is nothing to compare, and the whole section is left
    // out.
    if (!ran) {
        return;
    }
    out << "\nBeside lrzsz: the same files through the same cable and faults, each as a "
           "single-file\ntransfer between sx -b and rx -b (XMODEM, 128-byte blocks, additive "
           "checksum)\n"
        << format("%-58s %8s %8s\n", "Files", "tavren", "lrzsz");
    for (const auto& [key, label] : std::array<std::pair<const char*, const char*>, 4>{{
             {"identical", "delivered identical"},
             {"aborted", "not delivered whole, the transfer ended (aborted)"},
             {"different", "delivered different, reported as received"},
             {"hung", "hung"},
         }}) {
        out << format("  %-56s %8d %8d\n", label, ours[key], theirs[key]);
    }
}

void casesWorthALook(const std::vector<JudgedCase>& cases, const std::map<std::string, int>& total,
                     std::ostream& out) {
    static const std::regex kTotals("^(outcome|counts_ab|counts_ba|silences|kinds)=");
    // The plain outcomes, identical and aborted, are not listed case by case; the tables and
    // abortCauses cover them.
    for (const std::string o : {"different", "hung", "one_aborted", "identical_left"}) {
        if (!total.count(o) || total.at(o) == 0) {
            continue;
        }
        out << "\nCases " << o << ":\n";
        for (const auto& c : cases) {
            if (c.outcome != o) {
                continue;
            }
            std::string about = c.facts.about;
            if (const auto at = about.find(" sizes="); at != std::string::npos) {
                // The 7 characters of " sizes=" give way to ", sizes ", so "kind=batch sizes=100
                // 200" prints as "kind=batch, sizes 100 200".
                about.replace(at, 7, ", sizes ");
            }
            out << "  case " << about << '\n';
            std::istringstream lines(c.result);
            std::string line;
            while (std::getline(lines, line)) {
                // Leaves out the lines meant for the tables, which field and faultTotals read, and
                // prints the rest.
                if (!std::regex_search(line, kTotals)) {
                    out << "    " << line << '\n';
                }
            }
            if (o == "different") {
                out << "    why: " << explainDifferent(c.result) << '\n';
            } else if (o == "one_aborted" &&
                       c.result.find("\nsender: no trouble") != std::string::npos) {
                out << "    why: the sender finished without trouble although the receiver gave "
                       "up: running one reply ahead, it took the receiver's answers to repeated "
                       "frames as the answers to frames the receiver never stored\n";
            }
            // An empty answer means there is nothing to say, and no line is printed.
            if (const auto flood = floodOf(c.facts, c.result); !flood.empty()) {
                out << "    " << flood << '\n';
            }
        }
    }
}

void faultTotals(const std::vector<JudgedCase>& cases, std::ostream& out) {
    // The eight places follow the order of the numbers in the counts_ab and counts_ba lines and of
    // the names printed below; the three must change together.
    std::array<long, 8> ab{};
    std::array<long, 8> ba{};
    long silences = 0;
    for (const auto& c : cases) {
        // The pairs carry pointers, so the sums reach ab and ba although each pair is itself a
        // copy.
        for (auto [prefix, sums] : {std::pair{"counts_ab=", &ab}, std::pair{"counts_ba=", &ba}}) {
            std::istringstream numbers(field(c.result, prefix));
            for (auto& sum : *sums) {
                // Set to 0 for each number, so a line that is absent or too short adds nothing for
                // the places it lacks.
                long n = 0;
                numbers >> n;
                sum += n;
            }
        }
        // Comes from the line's own stats, not from the result text as the other counts do.
        silences += c.facts.stat("silences");
    }
    out << "\nFaults the line injected over all transfers (sender->receiver / "
           "receiver->sender):\n";
    const std::array<const char*, 8> names{"bytes in",       "bytes out",  "dropped",
                                           "flipped",        "duplicated", "garbage bytes",
                                           "garbage bursts", "silenced"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        out << format("  %-16s %10ld / %ld\n", names[i], ab[i], ba[i]);
    }
    out << format("  %-16s %10ld\n", "silent spells", silences);
}

void losses(const SoakRun& run, std::ostream& out) {
    out << "\nStation loss and pulled cable (9600 bit/s, poll budget 3000 ms):\n";
    for (const auto& what : run.losses) {
        const fs::path dir = run.work / ("loss-" + what);
        // Each loss asked for gets an entry, so one that left no facts is named as not run and
        // does not silently vanish.
        if (!fs::exists(dir / "facts")) {
            out << "  " << what << ": did not run\n";
            continue;
        }
        const std::string result = judgeLoss(dir);
        writeFile(dir / "result", result);
        std::istringstream lines(result);
        std::string ok;
        // The first line of judgeLoss's text is the verdict, where "1" means passed and anything
        // else prints as FAILED. It is not printed itself; the mark goes before the next line
        // only, and later lines follow as they are.
        std::getline(lines, ok);
        std::string line;
        for (bool first = true; std::getline(lines, line); first = false) {
            out << (first ? (ok == "1" ? "  ok: " : "  FAILED: ") : "") << line << '\n';
        }
    }
}

}  // namespace

void soakReport(const SoakRun& run, std::ostream& out) {
    const auto cases = judgeCases(run.work);
    std::map<std::string, int> total;
    outcomeTables(run, cases, total, out);
    lrzszBeside(cases, out);
    // The total is read with [], so an outcome that did not occur gives 0 and its section is
    // skipped.
    if (total["aborted"] > 0) {
        abortCauses(cases, out);
    }
    if (total["sync_lost"] > 0) {
        syncLosses(cases, out);
    }
    casesWorthALook(cases, total, out);
    faultTotals(cases, out);
    losses(run, out);
}

}  // namespace bench
