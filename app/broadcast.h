// The one line that every occupied node receives, in the BBS's "|nn" colour notation with its
// "%lf" and "%LF" line codes.
#pragma once

#include "support/console.h"

// Text typed by users reaches other users' terminals: ESC, which starts every control sequence
// of an ANSI terminal, is taken out. Every other byte stays.
CountedString WithoutEscapes(const CountedString& text);

void ComposeBroadcast(Console& console, const CountedString& senderText,
                      const CountedString& configuredPhrase, const CountedString& messageText,
                      CountedString& broadcastMessage);
