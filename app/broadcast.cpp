#include "app/broadcast.h"

namespace {

constexpr char kBell = '\x07';

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the text ends in an action code of the BBS.
bool EndsInActionCode(const CountedString& text) {
    if (text.length < 3 || text.text[text.length - 3] != '%') return false;
    const char first = UpperCase(text.text[text.length - 2]);
    const char second = UpperCase(text.text[text.length - 1]);
    return (first == 'P' && second == 'A') || (first == 'D' && (second == 'E' || second == 'F'));
}

}  // namespace

CountedString DisarmUserText(const CountedString& text) {
    CountedString out;
    for (char c : text.View()) {
        if (IsControl(c)) continue;
        out.text[out.length++] = c;
        // Each '%' dropped may let the one before it meet the same letters: look again.
        while (EndsInActionCode(out)) {
            out.text[out.length - 3] = out.text[out.length - 2];
            out.text[out.length - 2] = out.text[out.length - 1];
            --out.length;
        }
    }
    return out;
}

CountedString ComposeBroadcast(const CountedString& senderText, const CountedString& configuredPhrase,
                               const CountedString& messageText) {
    // Built in two steps, each kept to 255 characters: a long line loses its end in the first and
    // then, for the bell and the closing line code, the last characters again.
    const CountedString body =
        Join({"|11", DisarmUserText(senderText).View(), " ", configuredPhrase.View(), " |05(|13",
              kProgramName, " v", kVersion, kVersionMark, "|05):%lf|14*|10",
              DisarmUserText(messageText).View()});
    return Join({std::string_view(&kBell, 1), body.View(), "%LF"});
}
