// The one line that every occupied node receives, in the BBS's "|nn" colour notation with its
// "%lf" and "%LF" line codes.
#pragma once

#include <string_view>

#include "support/counted_string.h"

// The program as it names itself in the broadcast line and on its banners.
inline constexpr std::string_view kProgramName = "Yellix/2";
inline constexpr std::string_view kVersion = "1.6";
inline constexpr std::string_view kVersionMark = "\xE2";  // gamma in code page 437

// Text typed by users reaches other users' terminals: ESC, which starts every control sequence
// of an ANSI terminal, is taken out. Every other byte stays.
CountedString WithoutEscapes(const CountedString& text);

CountedString ComposeBroadcast(const CountedString& senderText, const CountedString& configuredPhrase,
                               const CountedString& messageText);
