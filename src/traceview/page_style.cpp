/*
 * Defines the look of the page as one string constant, with nothing to run. The header must stay
 * included: a const pointer at namespace scope is local to its file unless an extern declaration
 * is seen first.
 */
#include "traceview/page_script.h"

namespace traceview {

// The raw string ends only at its css delimiter, so quotes and parentheses need no escapes.
// #charts is positioned so that the absolute #tip is placed relative to it, and pointer-events:
// none lets the mouse reach what lies under the tip. The 2.7em of #row holds two lines at 1.35.
const char* const kPageStyle = R"css(
body { font: 13px/1.35 system-ui, "DejaVu Sans", sans-serif; margin: 12px 16px; color: #1d2733;
       background: #fbfbfa; }
h1 { font-size: 17px; margin: 0 0 6px; }
h2 { font-size: 14px; margin: 14px 0 4px; }
table.summary { border-collapse: collapse; margin: 4px 0 8px; }
table.summary th, table.summary td { border-bottom: 1px solid #dde2e7; padding: 2px 10px 2px 0;
                                     text-align: left; vertical-align: top; white-space: nowrap; }
table.summary td.n { text-align: right; font-variant-numeric: tabular-nums; }
table.summary th { font-weight: 600; color: #44505c; }
.bad { color: #b3261e; font-weight: 600; }
.notes { font: 12px/1.3 "DejaVu Sans Mono", monospace; color: #44505c; margin: 2px 0; }
.legend span { display: inline-block; margin-right: 12px; }
.legend i { display: inline-block; width: 12px; height: 10px; margin-right: 4px;
            vertical-align: -1px; border-radius: 2px; }
.hint { color: #66717c; font-size: 12px; }
canvas { display: block; }
#charts { position: relative; margin-top: 6px; }
#tip { position: absolute; pointer-events: none; background: #fff; border: 1px solid #9aa5b1;
       box-shadow: 0 2px 6px rgba(0,0,0,.15); padding: 6px 8px; display: none; max-width: 640px;
       font: 12px/1.35 "DejaVu Sans Mono", monospace; white-space: pre-wrap; z-index: 2; }
#row { font: 12px/1.35 "DejaVu Sans Mono", monospace; white-space: pre-wrap; background: #fff;
       border: 1px solid #dde2e7; padding: 6px 8px; min-height: 2.7em; }
button { font: inherit; margin-left: 8px; }
#errors { color: #b3261e; }
)css";

}  // namespace traceview
