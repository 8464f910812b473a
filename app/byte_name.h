// How the sysop tools name a byte that is no printable ASCII character, so that no byte of a
// file they show acts on a terminal.
#pragma once

#include <cstdint>
#include <string>

// "<LF>", "<DEL>", "<0xE2>".
inline std::string ByteName(std::uint8_t byte) {
    static const char* const kNames[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                           "BS",  "TAB", "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                           "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                           "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    static const char kHex[] = "0123456789ABCDEF";
    if (byte < 0x20) return "<" + std::string(kNames[byte]) + ">";
    if (byte == 0x7F) return "<DEL>";
    return std::string("<0x") + kHex[byte >> 4] + kHex[byte & 15] + ">";
}
