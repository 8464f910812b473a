// The broadcast line as the nodes must receive it, written out by hand for the tests: the bell,
// the sender in light cyan, the phrase, the program's mark, and the message, then "%LF".
#pragma once

#include <string>

inline const std::string kLineStart = "\x07|11";
inline const std::string kLineMiddle = " |05(|13Yellix/2 v1.6\xE2|05):%lf|14*|10";

// The whole line for texts short enough that nothing is cut.
inline std::string ExpectedLine(const std::string& sender, const std::string& phrase,
                                const std::string& message) {
    return kLineStart + sender + " " + phrase + kLineMiddle + message + "%LF";
}
