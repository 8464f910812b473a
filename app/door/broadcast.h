// The one line that every occupied node receives, in the BBS's "|nn" colour notation with its
// "%lf" and "%LF" line codes.
#pragma once

#include <string_view>

#include "support/counted_string.h"

// The program as it names itself in the broadcast line and on its banners.
inline constexpr std::string_view kProgramName = "Yellix/2";
inline constexpr std::string_view kVersion = "1.6";
inline constexpr std::string_view kVersionMark = "\xE2";  // gamma in code page 437

// Text from users reaches every other user's terminal through the BBS's display routine, so it
// is disarmed in this one place: every control byte (0x00-0x1F, ESC among them) is taken out, and
// every '%' before an ASCII letter or digit is dropped, looking again after each drop, so that no
// code of the BBS is left or can form again. The BBS reads a '%' and the two characters after it
// as a code, and its codes either act on the node (wait for a key, clear the screen, move the
// cursor, show a file) or show the reading user's own data, and each release adds codes: none
// passes from users. Colour codes ("|nn", "^n") and a '%' before anything else stay.
CountedString DisarmUserText(const CountedString& text);

CountedString ComposeBroadcast(const CountedString& senderText, const CountedString& configuredPhrase,
                               const CountedString& messageText);
