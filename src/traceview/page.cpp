/*
 * Builds the whole HTML document as one string. Each trace's rows are first turned into an
 * exchange, every trace after the first is lined up with the first, and pageData then writes all
 * of it as the JSON that the inline script reads. The vectors of traces, exchanges and alignments
 * share one index, so entry i of each belongs to trace i.
 */
#include "traceview/page.h"

#include "traceview/page_data.h"
#include "traceview/page_script.h"

namespace traceview {

namespace {

// Replaces the four characters that could end a text or a quoted attribute, so that a label such
// as a<b shows as written. It serves the title and heading only; text in the data block is escaped
// by jsonString instead.
std::string escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '&':
                out += "&amp;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

}  // namespace

std::string pageOf(const std::vector<PageTrace>& traces) {
    std::vector<Exchange> exchanges;
    std::string title;
    for (const PageTrace& trace : traces) {
        exchanges.push_back(exchangeOf(trace.rows));
        title += (title.empty() ? "" : " and ") + trace.label;
    }
    // Entry 0 stays at its default, because the first trace is the reference and has nothing to be
    // lined up with.
    std::vector<Alignment> alignments(traces.size());
    for (std::size_t i = 1; i < traces.size(); ++i) {
        alignments[i] = alignTraces(traces[0].rows, traces[i].rows);
    }
    // The policy permits inline style and script and no other source, so whatever the page needs
    // must be in this string. The data element and the elements the script fills have to stand
    // before the script, which looks them up by id as soon as it runs.
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
           "style-src 'unsafe-inline'; script-src 'unsafe-inline'\">\n"
           "<title>Wire trace: " +
           escaped(title) + "</title>\n<style>" + kPageStyle +
           "</style>\n</head>\n<body>\n<h1>Wire trace: " + escaped(title) +
           "</h1>\n<div id=\"errors\"></div>\n<table class=\"summary\" id=\"summary\"></table>\n"
           "<div id=\"notes\"></div>\n<h2>The exchange<button id=\"whole\">whole transfer"
           "</button></h2>\n<div class=\"hint\">Wheel to zoom, drag to move, hover over a frame "
           "for its row of the trace, click to keep it below. <span id=\"view\"></span></div>\n"
           "<div class=\"legend\" id=\"legend\"></div>\n<div id=\"charts\"><canvas id=\"rate\">"
           "</canvas><canvas id=\"timeline\"></canvas><div id=\"tip\"></div></div>\n"
           "<div id=\"row\">(click a frame)</div>\n"
           "<script type=\"application/json\" id=\"data\">" +
           pageData(traces, exchanges, alignments) + "</script>\n<script>" + kPageScript +
           "</script>\n</body>\n</html>\n";
}

}  // namespace traceview
