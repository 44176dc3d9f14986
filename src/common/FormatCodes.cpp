/*
 * Decides whether a number-format string shows a date or a time. It scans the format one character
 * at a time and skips quoted text, escaped characters and the character after "_" or "*". A
 * bracketed section counts only when it is an elapsed-time code; any other bracket is skipped.
 */
#include "common/FormatCodes.h"

namespace orv {

namespace {

// Lowers ASCII letters only, which is all the codes being matched need.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// `word` must already be lowercase, since only the text side is lowered.
bool StartsWithNoCase(QStringView text, qsizetype at, const char16_t* word) {
    for (qsizetype k = 0; word[k]; ++k)
        if (at + k >= text.size() || Lower(text[at + k].unicode()) != word[k]) return false;
    return true;
}

// [h], [hh], [mm], [s], … : elapsed time.
bool IsElapsedTime(QStringView inside) {
    if (inside.isEmpty()) return false;
    const char16_t c = Lower(inside[0].unicode());
    if (c != u'h' && c != u'm' && c != u's') return false;
    // Every letter must be the same one: "[hh]" counts, but "[hm]" and "[Red]" do not.
    for (QChar ch : inside)
        if (Lower(ch.unicode()) != c) return false;
    return true;
}

}  // namespace

bool FormatHasDateTimeCodes(QStringView f) {
    const qsizetype n = f.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = f[i].unicode();
        switch (c) {
            case u'"': {  // quoted text
                ++i;
                while (i < n && f[i] != u'"') ++i;
                continue;
            }
            case u'\\':  // an escaped character
            case u'_':   // the width of the next character
            case u'*':   // the next character repeated
                ++i;
                continue;
            case u'[': {
                qsizetype j = i + 1;
                while (j < n && f[j] != u']') ++j;
                if (IsElapsedTime(f.mid(i + 1, j - i - 1))) return true;
                // The loop's ++i then steps past the "]", or past the end when the bracket is
                // never closed.
                i = j;
                continue;
            }
            default:
                break;
        }
        // Any d, m, y, h or s outside the skipped parts counts: "dd.mm" is true, "0.00" false.
        switch (Lower(c)) {
            case u'd':
            case u'm':
            case u'y':
            case u'h':
            case u's':
                return true;
            case u'a':
                if (StartsWithNoCase(f, i, u"am/pm") || StartsWithNoCase(f, i, u"a/p")) return true;
                break;
            default:
                break;
        }
    }
    return false;
}

}  // namespace orv
