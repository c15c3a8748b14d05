/*
 * Composes the notice as plain rows of text, setting the measured size into otherwise fixed
 * wording; drawing the rows and acting on the keys they mention is left to the caller.
 */
#include "host/terminal/size_notice.h"

namespace host {

std::vector<std::string> sizeNotice(int cols, int rows, bool shortFormOffered) {
    std::vector<std::string> notice = {
        "tavren needs a terminal of 80 columns and 25 rows.",
        "This one has " + std::to_string(cols) + " x " + std::to_string(rows) +
            ": please enlarge it.",
        "Ctrl-C leaves the program.",
        "",
        "At start tavren asks the terminal to grow (the xterm window operation",
        "CSI 8;25;80t). xterm with allowWindowOps: true, GNOME Terminal and the other VTE",
        "terminals, and mintty grow when asked; tmux, screen and the Linux console do",
        "not: enlarge the window (in tmux, the pane) or make the font smaller.",
    };
    // The eight rows above are there in either case; the offer adds three, the first of them empty
    // to set it apart, which makes 11.
    if (shortFormOffered) {
        notice.insert(notice.end(),
                      {
                          "",
                          "Enter shows the screens in 24 rows instead, each without its lowest",
                          "blank row: row 25 on every screen but a long directory listing.",
                      });
    }
    return notice;
}

}  // namespace host
