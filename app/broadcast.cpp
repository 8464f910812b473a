#include "app/broadcast.h"

namespace {

constexpr char kBell = '\x07';
constexpr char kEscape = '\x1b';
constexpr char kGamma = '\xE2';  // the version's mark in code page 437

}  // namespace

CountedString WithoutEscapes(const CountedString& text) {
    CountedString out;
    for (char c : text.View()) {
        if (c != kEscape) out.text[out.length++] = c;
    }
    return out;
}

void ComposeBroadcast(Console& console, const CountedString& senderText,
                      const CountedString& configuredPhrase, const CountedString& messageText,
                      CountedString& broadcastMessage) {
    broadcastMessage = Join({"|11", WithoutEscapes(senderText).View(), " ", configuredPhrase.View(),
                             " |05(|13Yellix/2 v", "1.6", std::string_view(&kGamma, 1),
                             "|05):%lf|14*|10", WithoutEscapes(messageText).View()});
    EndLine(console);
    broadcastMessage = Join({std::string_view(&kBell, 1), broadcastMessage.View(), "%LF"});
    EndLine(console);
}
