#include "app/door/broadcast.h"

namespace {

constexpr char kBell = '\x07';

bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20; }

bool IsAsciiLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether the text ends in a '%' and a letter or digit: the start of a code of the BBS.
bool EndsInCodeStart(const CountedString& text) {
    return text.length >= 2 && text.text[text.length - 2] == '%' && IsAsciiLetterOrDigit(text.text[text.length - 1]);
}

}  // namespace

CountedString DisarmUserText(const CountedString& text) {
    CountedString out;
    for (char c : text.View()) {
        if (IsControl(c)) continue;
        out.text[out.length++] = c;
        // Each '%' dropped may let the one before it meet the same character: look again.
        while (EndsInCodeStart(out)) {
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
