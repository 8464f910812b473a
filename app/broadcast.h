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
// the BBS's action codes %PA (wait for a key), %DE (pause) and %DF (show a file), in any letter
// case, lose their '%', so that no action code is left or can form again. Colour codes and the
// BBS's text codes stay.
CountedString DisarmUserText(const CountedString& text);

CountedString ComposeBroadcast(const CountedString& senderText, const CountedString& configuredPhrase,
                               const CountedString& messageText);
