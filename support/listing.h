// A listing in colour on the terminal that standard output is: text written where the cursor
// stands, in PC attributes, wrapped and scrolled by the terminal as any listing is. Nothing that
// stood on the screen before is cleared or overwritten, and the terminal's own colours are back
// at the end.
#pragma once

#include <cstdint>
#include <string_view>

class Listing {
public:
    // The bytes as code page 437 glyphs in the attribute, every one of them: no byte acts on the
    // terminal, a control character shows as its glyph.
    virtual void Write(std::uint8_t attribute, std::string_view bytes) = 0;
    // Goes on at the start of the next line, which scrolls in a line of the terminal's own
    // colours at the bottom.
    virtual void LineEnd() = 0;
    // Hands over what is still held back, so that it shows now.
    virtual void Flush() = 0;
    // The terminal's own colours again, and everything on the screen.
    virtual void Finish() = 0;

protected:
    ~Listing() = default;  // never deleted through this interface
};

// The listing on standard output, or none when standard output is no terminal that shows
// colours (a pipe, a file, a terminal that names itself dumb).
Listing* StandardOutputListing();
