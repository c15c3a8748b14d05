/*
 * Breaks text into lines of a given width, counted in chars. wrapped does the breaking, word by
 * word; wrapLines hands it the lines that are too wide, with the indent from hangingIndent, and
 * paragraph hands it one indented text. heldTogether has to run before them: it hides blanks as
 * kNoBreak, which wrapped takes for part of a word, and the blanks come back once the breaks are
 * made.
 */
#include "text/word_wrap.h"

#include <algorithm>

namespace text {

// The held form is as long as the phrase, so the search goes on just behind each replacement. The
// phrase must not be empty, as the search moves on by its length.
std::string heldTogether(std::string text, std::string_view phrase) {
    std::string held(phrase);
    std::replace(held.begin(), held.end(), ' ', kNoBreak);
    for (auto at = text.find(phrase); at != std::string::npos;
         at = text.find(phrase, at + held.size())) {
        text.replace(at, phrase.size(), held);
    }
    return text;
}

std::string wrapped(std::string_view line, std::size_t width, std::size_t indent) {
    std::string result;
    std::size_t column = 0;
    bool lineStarted = false;  // a word stands on the current output line
    std::size_t position = 0;
    while (position < line.size()) {
        const std::size_t wordStart = line.find_first_not_of(' ', position);
        // Only blanks are left; they are dropped, so no output ends in them.
        if (wordStart == std::string_view::npos) {
            break;
        }
        const std::size_t wordEnd = std::min(line.find(' ', wordStart), line.size());
        const std::string_view gap = line.substr(position, wordStart - position);
        const std::string_view word = line.substr(wordStart, wordEnd - wordStart);
        position = wordEnd;
        if (!lineStarted) {
            // The first line keeps its own leading blanks.
            result += gap;
            column = gap.size();
        } else if (column + gap.size() + word.size() > width &&
                   (indent + word.size() <= width || column + gap.size() >= width)) {
            // Width 10, indent 2, column 4, gap 1: a word of 6 would end at 11 and fits on a new
            // line, so it moves there. A word of 12 fits on neither, so it starts at column 5 and
            // is cut below.
            result += "\n" + std::string(indent, ' ');
            column = indent;
        } else {
            result += gap;
            column += gap.size();
        }
        // A word wider than a whole line (a long path) is broken where it must be: after its
        // last "/" that fits, or else at the edge.
        std::string_view rest = word;
        // column < width leaves room for at least one character, so each pass shortens the word.
        // With width at most indent + 1 the word is left to run over.
        while (column + rest.size() > width && width > indent + 1 && column < width) {
            const std::size_t room = width - column;
            const std::size_t slash = rest.substr(0, room).rfind('/');
            // With room 8, "/usr/share" is cut after "/usr/". A slash at 0 does not count, or it
            // would stand alone on its line.
            const std::size_t cut = slash != std::string_view::npos && slash > 0 ? slash + 1 : room;
            result += std::string(rest.substr(0, cut)) + "\n" + std::string(indent, ' ');
            rest.remove_prefix(cut);
            column = indent;
        }
        result += rest;
        column += rest.size();
        lineStarted = true;
    }
    std::replace(result.begin(), result.end(), kNoBreak, ' ');
    return result;
}

std::size_t hangingIndent(std::string_view line, std::size_t width) {
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return 0;
    }
    // In "  --trace FILE   write it" the first double blank after the text is at 14 and the
    // description at 17, so later lines start at column 17.
    const std::size_t gap = line.find("  ", first);
    if (gap != std::string_view::npos) {
        const std::size_t description = line.find_first_not_of(' ', gap);
        if (description != std::string_view::npos && description <= width / 2) {
            return description;
        }
    }
    return first;
}

std::string wrapLines(std::string_view text, std::size_t width) {
    std::string result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // A line that fits skips wrapped and keeps its blanks as they are, which is why kNoBreak
        // is also replaced here.
        std::string each = line.size() <= width ? std::string(line)
                                                : wrapped(line, width, hangingIndent(line, width));
        std::replace(each.begin(), each.end(), kNoBreak, ' ');
        result += each;
        if (end == std::string_view::npos) {
            break;
        }
        result += '\n';
        text.remove_prefix(end + 1);
    }
    return result;
}

std::string paragraph(std::string_view text, std::size_t indent, std::size_t width) {
    return wrapped(std::string(indent, ' ') + std::string(text), width, indent) + "\n";
}

}  // namespace text
