#include "app/broadcast.h"

namespace {

constexpr char kBell = '\x07';
constexpr char kEscape = '\x1b';

}  // namespace

CountedString WithoutEscapes(const CountedString& text) {
    CountedString out;
    for (char c : text.View()) {
        if (c != kEscape) out.text[out.length++] = c;
    }
    return out;
}

CountedString ComposeBroadcast(const CountedString& senderText, const CountedString& configuredPhrase,
                               const CountedString& messageText) {
    // Built in two steps, each kept to 255 characters: a long line loses its end in the first and
    // then, for the bell and the closing line code, the last characters again.
    const CountedString body =
        Join({"|11", WithoutEscapes(senderText).View(), " ", configuredPhrase.View(), " |05(|13",
              kProgramName, " v", kVersion, kVersionMark, "|05):%lf|14*|10",
              WithoutEscapes(messageText).View()});
    return Join({std::string_view(&kBell, 1), body.View(), "%LF"});
}
