/*
 * Gathers what a case's directory holds into a CaseFacts and words the troubles and file
 * comparisons for the report. readCaseFacts draws on readText, readKeyValues and tracedCrcs for
 * the separate files. There a file that cannot be opened reads as empty text, so it leaves empty
 * fields or defaults and raises no error. judgeFiles does tell such a file apart, then leaves the
 * comparison itself to judgeDelivery.
 */
#include "soak_facts.h"

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "delivery.h"

namespace bench {

namespace {

// stol reads leading digits and ignores what follows, so "12 s" gives 12. Text without a number
// and a number too large for long both throw and give 0, the same as an empty text.
long numberOf(const std::string& text) {
    try {
        return text.empty() ? 0 : std::stol(text);
    } catch (const std::exception&) {
        return 0;
    }
}

std::vector<std::uint8_t> bytesOf(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// Words joined by single blanks, as the shell's word splitting leaves a text.
std::string squeezed(const std::string& text) {
    std::istringstream words(text);
    std::string word;
    std::string out;
    while (words >> word) {
        out += (out.empty() ? "" : " ") + word;
    }
    return out;
}

}  // namespace

// Keeps a file that cannot be opened (nullopt) apart from one that is empty (an empty string).
std::optional<std::string> readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

std::map<std::string, std::string> readKeyValuesOf(std::istream& in) {
    std::map<std::string, std::string> values;
    std::string pair;
    while (in >> pair) {
        // Only the first equals sign splits, so a=b=c gives a the value b=c. Words without one are
        // passed over, and a key that comes again replaces the earlier value.
        const auto equals = pair.find('=');
        if (equals != std::string::npos) {
            values[pair.substr(0, equals)] = pair.substr(equals + 1);
        }
    }
    return values;
}

}  // namespace

std::map<std::string, std::string> readKeyValues(const std::filesystem::path& path) {
    std::istringstream in(readText(path).value_or(""));
    return readKeyValuesOf(in);
}

// A key that is absent and a value that is no number both count as 0.
long CaseFacts::watchedCount(const std::string& key) const {
    const auto found = watched.find(key);
    return found == watched.end() ? 0 : numberOf(found->second);
}

long CaseFacts::stat(const std::string& key) const {
    return numberOf(statText(key));
}

std::string CaseFacts::statText(const std::string& key) const {
    const auto found = stats.find(key);
    return found == stats.end() ? "" : found->second;
}

CaseFacts readCaseFacts(const std::filesystem::path& dir) {
    CaseFacts facts;
    facts.dir = dir;
    facts.about = readText(dir / "about").value_or("");
    // The report prints this text inside its own lines, so the newlines at its end have to go.
    while (!facts.about.empty() && facts.about.back() == '\n') {
        facts.about.pop_back();
    }
    // The sizes are several words, of which aboutFields keeps just the first: from "sizes=100 200"
    // it gets 100, and 200 is dropped for want of an equals sign. They are therefore read again
    // from the line itself.
    const auto sizesAt = facts.about.find(" sizes=");
    facts.aboutFields = readKeyValues(dir / "about");
    if (sizesAt != std::string::npos) {
        std::istringstream sizes(facts.about.substr(sizesAt + 7));
        unsigned long size = 0;
        // Stops at the first word that is not a number, so the sizes must be the last field of the
        // line.
        while (sizes >> size) {
            facts.sizes.push_back(size);
        }
    }
    facts.watched = readKeyValues(dir / "watched");
    facts.stats = readKeyValues(dir / "line" / "stats");
    std::istringstream order(readText(dir / "order").value_or(""));
    std::string name;
    while (std::getline(order, name)) {
        if (!name.empty()) {
            facts.order.push_back(name);
        }
    }
    // Without a listing the case is taken to have sent the single file F1.BIN.
    if (facts.order.empty()) {
        facts.order.push_back("F1.BIN");
    }
    facts.txCrcs = tracedCrcs(dir / "tx.trace");
    facts.rxCrcs = tracedCrcs(dir / "rx.trace");
    std::istringstream lrzsz(readText(dir / "lrzsz" / "files").value_or(""));
    std::string line;
    while (std::getline(lrzsz, line)) {
        std::istringstream fields(line);
        LrzszFile file;
        fields >> file.name;
        // The name has been taken off the stream, so only the pairs behind it are left to read.
        const auto statuses = readKeyValuesOf(fields);
        // A status that was not written counts as 1, a failure, and not as the 0 that the struct
        // starts with.
        file.rx = statuses.count("rx") ? static_cast<int>(numberOf(statuses.at("rx"))) : 1;
        file.sx = statuses.count("sx") ? static_cast<int>(numberOf(statuses.at("sx"))) : 1;
        if (!file.name.empty()) {
            facts.lrzsz.push_back(file);
        }
    }
    return facts;
}

std::vector<std::string> tracedCrcs(const std::filesystem::path& trace) {
    static const std::regex kNote(
        "^ += file .* (sent|received): [0-9]+ blocks?, crc32 ([0-9a-f]{8})$");
    std::istringstream rows(readText(trace).value_or(""));
    std::vector<std::string> crcs;
    std::string row;
    std::smatch m;
    while (std::getline(rows, row)) {
        // The whole row must fit the pattern, with a CRC of exactly eight lower-case hex digits;
        // other rows of the trace are skipped.
        if (std::regex_match(row, m, kNote)) {
            crcs.push_back(m[2]);
        }
    }
    return crcs;
}

std::string troublesOf(const std::filesystem::path& terminalOutput) {
    static const std::regex kTrouble(
        "Local ABORT detected|Remote ABORT detected|Block synchronization lost|ERROR : [A-Z ]+");
    const std::string text = readText(terminalOutput).value_or("");
    // The map sorts by text, so the same troubles give the same string in whatever order they
    // appeared, and abortCauses can group cases by it.
    std::map<std::string, int> counts;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kTrouble);
         it != std::sregex_iterator(); ++it) {
        ++counts[it->str()];
    }
    std::string out;
    for (const auto& [trouble, count] : counts) {
        // The ERROR pattern also takes in the blanks that follow the message on the screen;
        // squeezing removes them.
        out += (out.empty() ? "" : ", ") + squeezed(trouble) + " x" + std::to_string(count);
    }
    return out;
}

std::string judgeFiles(const std::filesystem::path& source, const std::filesystem::path& received,
                       std::uint8_t fill) {
    const auto sourceText = readText(source);
    const auto receivedText = readText(received);
    // Only a file that could not be opened is missing; an empty one goes on to be judged.
    if (!sourceText || !receivedText) {
        return "missing";
    }
    const auto d = judgeDelivery(bytesOf(*sourceText), bytesOf(*receivedText), fill);
    const auto counts =
        std::to_string(d.blocksReceived) + " of " + std::to_string(d.blocksExpected) + " blocks";
    std::string out;
    switch (d.kind) {
        case DeliveryKind::Identical:
            return "identical " + counts;
        case DeliveryKind::Prefix:
            return "prefix " + counts;
        case DeliveryKind::Different:
            out = "different " + counts;
            for (const auto& finding : d.findings) {
                out += "\n  " + finding;
            }
            return out;
    }
    return out;
}

}  // namespace bench
