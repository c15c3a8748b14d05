#pragma once

#include <string>

#include "soak_facts.h"

namespace bench {

// The verdict of one finished soak case, as the lines of its result file: outcome=..., the
// troubles each end showed and what the soak did, one line per file sent, files stored under
// names that were not sent, the line's faults, and the counts the report adds up.
std::string judgeCase(const CaseFacts& facts);

// Why a case delivered different came about, from its result lines; reasons joined by ';'.
std::string explainDifferent(const std::string& result);

// The sender's flood of frames, when it put its files on the line far more often than faults
// explain; empty otherwise.
std::string floodOf(const CaseFacts& facts, const std::string& result);

// The lines of a station-loss case's result: ok (1 or 0), then what happened, from its facts
// file (what, acked, and per end left_ms and menus) and its files.
std::string judgeLoss(const std::filesystem::path& dir);

}  // namespace bench
