/*
 * Turns the facts and files a soak case leaves behind into text that both people and later code
 * read. Judging a case compares the files sent with the files stored, weighs the result against
 * the troubles the two ends showed, and writes labelled result lines. The explanation of a
 * different case and the flood check work from those lines, so they need the result text first and
 * depend on its exact wording and labels. Station-loss cases take a separate path, from a
 * key=value facts file and one stored file to a pass flag with a description.
 */
#include "soak_verdict.h"

#include <regex>
#include <sstream>
#include <vector>

namespace bench {

namespace {

// A text shorter than the prefix gives false: compare stops at the end of the text, and position 0
// is valid even when the text is empty.
bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Without a newline, find gives npos and substr returns the whole text.
std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// A final newline adds no empty last line, but empty lines in the middle are kept.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
    }
    return lines;
}

// Searching line by line makes ^ in a pattern mean the start of a result line, whatever the regex
// library does with ^ after a newline.
bool anyLine(const std::string& text, const std::regex& pattern) {
    for (const auto& line : linesOf(text)) {
        if (std::regex_search(line, pattern)) {
            return true;
        }
    }
    return false;
}

// The faults the line put into one case, as a person reads them.
std::string lineSummary(const CaseFacts& f) {
    std::string out;
    // The loop variable is a std::string on purpose: with auto it would be a char pointer, and
    // neither the comparison with "ab" nor the + below would work on the text.
    for (const std::string dir : {"ab", "ba"}) {
        const std::string label = dir == "ab" ? "sender->receiver" : "receiver->sender";
        out += label + ": " + f.statText(dir + "_in") + " bytes, dropped " +
               f.statText(dir + "_dropped") + ", flipped " + f.statText(dir + "_flipped") +
               ", duplicated " + f.statText(dir + "_duplicated") + ", garbage " +
               f.statText(dir + "_garbage") + " in " + f.statText(dir + "_bursts") +
               " bursts, silenced " + f.statText(dir + "_silenced") + "; ";
    }
    return out + "silent spells " + f.statText("silences");
}

// Gives one line of space-separated values without their names, such as counts_ab=5400 5398 2 0 0
// 0 0 0, so the position alone tells which count is which.
std::string countsLine(const CaseFacts& f, const std::string& dir) {
    std::string out = "counts_" + dir + "=";
    bool first = true;
    // The order is part of the format: floodOf reads the first number of the ab line as the bytes
    // the sender put on the line, so "in" must stay first.
    for (const std::string key :
         {"in", "out", "dropped", "flipped", "duplicated", "garbage", "bursts", "silenced"}) {
        out += (first ? "" : " ") + f.statText(dir + "_" + key);
        first = false;
    }
    return out;
}

std::string kindsLine(const CaseFacts& f) {
    std::string kinds;
    for (const std::string kind : {"dropped", "flipped", "duplicated", "garbage", "silenced"}) {
        // A kind counts when either direction met it: ab_dropped 2 and ba_flipped 1 give
        // kinds=dropped+flipped.
        if (f.stat("ab_" + kind) + f.stat("ba_" + kind) > 0) {
            kinds += (kinds.empty() ? "" : "+") + kind;
        }
    }
    return "kinds=" + (kinds.empty() ? std::string("none") : kinds);
}

// What the two stations' CRC-32 of the files that arrived say: the same, or where they differ.
std::string crcLine(const CaseFacts& f) {
    // Tested before equality, since two empty lists are equal too and would be reported as
    // agreement.
    if (f.txCrcs.empty() && f.rxCrcs.empty()) {
        return "crc32: none noted";
    }
    // The lists must agree in length and order as well as in values.
    if (f.txCrcs == f.rxCrcs) {
        return "crc32: the same at both ends";
    }
    const auto joined = [](const std::vector<std::string>& crcs) {
        std::string text;
        for (const auto& crc : crcs) {
            text += (text.empty() ? "" : " ") + crc;
        }
        return text.empty() ? std::string("none") : text;
    };
    return "crc32: the ends differ: sender " + joined(f.txCrcs) + ", receiver " + joined(f.rxCrcs);
}

}  // namespace

// Works in two passes over the files sent, because whether a short or missing copy is acceptable
// depends on the files after it. A third loop then looks for stored files that match no sent name.
std::string judgeCase(const CaseFacts& f) {
    const std::string txTroubles = troublesOf(f.dir / "tx.out");
    const std::string rxTroubles = troublesOf(f.dir / "rx.out");
    std::vector<std::string> verdicts;
    // Index of the last sent file that has a stored copy, -1 if none has. It must be final before
    // the second pass. With F1 identical, F2 prefix and F3 missing it is 1, which fits a receiver
    // that gave up during F2; were F3 present it would be 2, and the short F2 would count as
    // different.
    int lastPresent = -1;
    for (std::size_t i = 0; i < f.order.size(); ++i) {
        // Outside a batch the stored copy is looked for as OUT.BIN, whatever the source was
        // called.
        const auto stored = f.dir / "b" / (f.batch() ? f.order[i] : std::string("OUT.BIN"));
        verdicts.push_back(judgeFiles(f.dir / "a" / f.order[i], stored));
        if (!startsWith(verdicts.back(), "missing")) {
            lastPresent = static_cast<int>(i);
        }
    }
    bool different = false;
    bool whole = true;
    std::vector<std::string> notes;
    for (std::size_t i = 0; i < f.order.size(); ++i) {
        const std::string& judged = verdicts[i];
        const int index = static_cast<int>(i);
        // Stays true only while every file so far is identical; it later separates identical_left
        // from one_aborted.
        whole = whole && startsWith(judged, "identical");
        if (startsWith(judged, "different")) {
            different = true;
        } else if (startsWith(judged, "prefix") || startsWith(judged, "missing")) {
            // Only the file in progress when the receiver gave up may be short, and only those
            // after it missing.
            if (rxTroubles.empty() || (startsWith(judged, "prefix") && index != lastPresent) ||
                (startsWith(judged, "missing") && index < lastPresent)) {
                different = true;
            }
        }
        notes.push_back(f.order[i] + ": " + judged);
    }
    // A file under a name that was not sent: a damaged name frame, whose check byte nobody reads.
    std::vector<std::filesystem::path> stored;
    // The iterator throws if directory b does not exist, so the case must have one even when
    // nothing arrived.
    for (const auto& entry : std::filesystem::directory_iterator(f.dir / "b")) {
        stored.push_back(entry.path());
    }
    // Directory order is unspecified; sorting keeps the notes in the same order from run to run.
    std::sort(stored.begin(), stored.end());
    for (const auto& extra : stored) {
        const std::string name = extra.filename().string();
        if (name == "BAUDRATE.DAT" || name == "OUT.BIN" ||
            std::find(f.order.begin(), f.order.end(), name) != f.order.end()) {
            continue;
        }
        different = true;
        std::string match;
        for (const auto& source : f.order) {
            const std::string judged = firstLine(judgeFiles(f.dir / "a" / source, extra));
            // A stored prefix of a source is accepted as a match as well as a full copy. If
            // several sources fit, the last one is named.
            if (!startsWith(judged, "different")) {
                match = source + " (" + judged + ")";
            }
        }
        // explainDifferent searches for this wording, so the two must change together.
        notes.push_back("stored under a name that was not sent: " + name +
                        (match.empty() ? "" : ", holding " + match));
    }
    std::string outcome;
    // The order of these tests sets the precedence: a hang outranks wrong data, and wrong data
    // outranks whatever the ends reported. Trouble at both ends is an abort even if all files
    // arrived whole; trouble at one end is split by whether they did.
    if (f.watchedCount("hung") == 1 || f.watchedCount("watched") != 0) {
        outcome = "hung";
    } else if (different) {
        outcome = "different";
    } else if (txTroubles.empty() && rxTroubles.empty()) {
        outcome = "identical";
    } else if (!txTroubles.empty() && !rxTroubles.empty()) {
        outcome = "aborted";
    } else if (whole) {
        outcome = "identical_left";
    } else {
        outcome = "one_aborted";
    }
    const std::string pressed = "; the soak pressed Escape";
    std::string out = "outcome=" + outcome + "\n";
    // "no trouble" directly after the label is what explainDifferent matches to learn that the
    // sender saw nothing wrong.
    out += "sender: " + (txTroubles.empty() ? std::string("no trouble") : txTroubles) +
           (f.watchedCount("esc_tx") > 0 ? pressed : "") + "\n";
    out += "receiver: " + (rxTroubles.empty() ? std::string("no trouble") : rxTroubles) +
           (f.watchedCount("esc_rx") > 0 ? pressed : "") +
           (f.watchedCount("answered") > 0 ? "; a question answered" : "") + "\n";
    for (const auto& note : notes) {
        out += note + "\n";
    }
    out += crcLine(f) + "\n";
    out += "line: " + lineSummary(f) + "\n";
    out += countsLine(f, "ab") + "\n" + countsLine(f, "ba") + "\n";
    out += "silences=" + f.statText("silences") + "\n";
    return out + kindsLine(f) + "\n";
}

// The findings are tested independently, so one case can collect several reasons.
std::string explainDifferent(const std::string& r) {
    std::vector<std::string> why;
    const auto has = [&](const std::string& text) { return r.find(text) != std::string::npos; };
    if (has("cancel in the additive sum")) {
        why.push_back(
            "damage inside one block frame that leaves the sum of its 128 data bytes unchanged "
            "modulo 256 (one flip setting a bit and one clearing the same bit, or two flips of "
            "bit 7 the same way): the additive check byte passes it");
    }
    if (has("check byte was hit by the same amount")) {
        why.push_back(
            "damage to the data and to the check byte by the same amount: the frame passes its "
            "test");
    }
    if (has("holds source block")) {
        why.push_back(
            "a block stored in another block's place: the block number was damaged to a value "
            "the receiver took as expected");
    }
    // Matches names of the form F0.BIN to F9.BIN at the start of a line; a short file under
    // another name does not lead to the early-end reasons.
    static const std::regex kShort("^F[0-9]\\.BIN: (prefix|missing)");
    static const std::regex kReceiverGaveUp("^receiver: .*(ABORT|lost)");
    static const std::regex kPrefix("^F[0-9]\\.BIN: prefix ([0-9]+) of ([0-9]+)");
    if (anyLine(r, kShort) && !anyLine(r, kReceiverGaveUp)) {
        // The first short copy decides: only its last block missing.
        bool lastBlockOnly = true;
        for (const auto& line : linesOf(r)) {
            std::smatch m;
            if (std::regex_search(line, m, kPrefix)) {
                // "prefix 11 of 12" gives 12 - 11 = 1, so just the last block is absent; "prefix 7
                // of 12" gives 5 and leads to the other reason.
                lastBlockOnly = std::stol(m[2]) - std::stol(m[1]) == 1;
                break;
            }
        }
        if (anyLine(r, std::regex("^sender: no trouble")) && lastBlockOnly) {
            why.push_back(
                "the last block is missing and neither end saw trouble: the sender, one reply "
                "ahead since a reply was doubled, took the ACK of the block before as the answer "
                "to its last block and sent EOT; the NAK for the damaged last block then "
                "answered that EOT, the sender sent EOT again, and the receiver took it as the "
                "end of the file");
        } else {
            why.push_back(
                "the receiver ended the file early without any trouble shown: it read 04h (EOT) "
                "where a frame should begin, a byte of a frame it was reading out of step after "
                "a damaged first byte or a stray byte, while the sender was left waiting for a "
                "reply");
        }
    }
    if (has("stored under a name that was not sent")) {
        why.push_back(
            "a damaged name frame: the receiver does not examine a name frame's check byte, so a "
            "flipped or garbage name byte names the file");
    }
    // Tested before the general "moved one place" finding, so that a result holding both texts
    // gets the more specific reason alone.
    if (has(") doubled")) {
        why.push_back(
            "a byte lost and another of the same value doubled inside one block frame: the bytes "
            "between them moved one place, and the additive check byte passes it");
    } else if (has("moved one place")) {
        why.push_back("a byte inserted or lost inside a frame that still passed its test");
    }
    if (why.empty()) {
        why.push_back("not recognised; see the findings and the line's counts above");
    }
    std::string out;
    for (const auto& reason : why) {
        out += (out.empty() ? "" : ";") + reason;
    }
    return out;
}

std::string floodOf(const CaseFacts& f, const std::string& result) {
    long sent = 0;
    for (const auto& line : linesOf(result)) {
        if (startsWith(line, "counts_ab=")) {
            // 10 is the length of "counts_ab="; extraction stops at the first space and so takes
            // the first count.
            std::istringstream(line.substr(10)) >> sent;
        }
    }
    long frames = 0;
    for (const auto size : f.sizes) {
        // Rounds up to whole 128-byte blocks: 128 bytes make 1, 129 make 2, and an empty file adds
        // none.
        frames += static_cast<long>((size + 127) / 128);
    }
    // A block frame is 133 bytes, so the limit is four times what one clean sending of the blocks
    // takes. For 10 blocks, 5320 bytes are still accepted and 5321 are reported, as 5321 / 133 /
    // 10 = 4 frames a block, rounded down. With no blocks the result is empty, which also keeps
    // the division below from dividing by zero.
    if (!(frames > 0 && sent > 4 * frames * 133)) {
        return "";
    }
    return "the sender put " + std::to_string(sent) + " bytes on the line for " +
           std::to_string(frames) + " blocks: " + std::to_string(sent / 133 / frames) +
           " frames a block";
}

std::string judgeLoss(const std::filesystem::path& dir) {
    constexpr long kPollBudgetMs = 3000;
    const auto facts = readKeyValues(dir / "facts");
    // An absent key reads as empty text, so callers treat absent and empty alike.
    const auto value = [&](const std::string& key) {
        const auto found = facts.find(key);
        return found == facts.end() ? std::string() : found->second;
    };
    const std::string what = value("what");
    const long acked = std::stol(value("acked").empty() ? "0" : value("acked"));
    bool ok = true;
    std::string ends;
    for (const std::string end : {"tx", "rx"}) {
        // An end without a recorded time is left out of the text and does not affect the pass
        // flag.
        if (value(end + "_left_ms").empty()) {
            continue;
        }
        std::string left;
        // Must come before the conversion below, since std::stol throws on text that is not a
        // number.
        if (value(end + "_left_ms") == "none") {
            left = "did not leave the transfer within 30 s";
            ok = false;
        } else {
            const long ms = std::stol(value(end + "_left_ms"));
            if (end == "rx") {
                left = "left " + std::to_string(ms) + " ms after Escape (poll budget " +
                       std::to_string(kPollBudgetMs) + " ms)";
                // The receiver gets 500 ms beyond its poll budget: 3500 ms passes, 3501 fails.
                ok = ok && ms <= kPollBudgetMs + 500;
            } else {
                left = "left " + std::to_string(ms) + " ms after the fault (10 s of silence)";
                // The sender gets 2 s beyond the 10 s of silence.
                ok = ok && ms <= 12000;
            }
            // Responsive: back at the machine menu, and its keys still answer.
            if (value(end + "_menus") == "1") {
                left += ", back at its menus";
            } else {
                left += ", NOT back at its menus";
                ok = false;
            }
        }
        ends += "      " + std::string(end == "tx" ? "sender " : "receiver ") + left + "\n";
    }
    const std::string judged = firstLine(judgeFiles(dir / "a" / "F1.BIN", dir / "b" / "OUT.BIN"));
    long blocks = 0;
    // Reads the number after the first space: "prefix 11 of 12" gives 11. With no space the stream
    // is empty and blocks ends as 0.
    std::istringstream(
        judged.substr(judged.find(' ') == std::string::npos ? judged.size() : judged.find(' '))) >>
        blocks;
    // The stored file must be an intact beginning of the source and hold at least the blocks
    // acknowledged to the sender. With 11 acknowledged, "prefix 11 of 12" passes and "prefix 10 of
    // 12" fails.
    ok = ok && (startsWith(judged, "prefix") || startsWith(judged, "identical")) && blocks >= acked;
    std::string title;
    if (what == "kill-rx") {
        title = "receiver killed (SIGKILL)";
    } else if (what == "kill-tx") {
        title = "sender killed (SIGKILL)";
    } else if (what == "pull-b") {
        title = "cable pulled at the receiver's end (SIGUSR2, end closed)";
    } else {
        title = "cable cut at the sender's end (--pull-after-ms, nothing passes)";
    }
    // The pass flag stands alone on the first line, apart from the text meant for reading.
    return std::string(ok ? "1" : "0") + "\n" + title + ", the sender's row 10 at " +
           std::to_string(acked + 1) + " (" + std::to_string(acked) + " acknowledged):\n" + ends +
           "      receiver's file: " + judged + " held, " + std::to_string(acked) +
           " acknowledged: " +
           (blocks >= acked ? "nothing acknowledged lost" : "ACKNOWLEDGED BLOCKS LOST") + "\n";
}

}  // namespace bench
