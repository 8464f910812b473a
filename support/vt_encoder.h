// The terminal operations as ANSI/VT sequences with code page 437 glyphs in UTF-8, gathered in a
// buffer and handed to a sink in as few writes as fit. Knows nothing of where the bytes go.
#pragma once

#include <cstdint>

class ByteSink {
public:
    // Takes the bytes; what cannot be delivered is dropped, as console output never fails.
    virtual void Write(const char* bytes, int count) = 0;

protected:
    ~ByteSink() = default;
};

// Bytes gathered for a sink and handed over in as few writes as fit: the one output buffer of the
// encoders below.
class SinkBuffer {
public:
    explicit SinkBuffer(ByteSink& sink) : sink_(sink) {}
    void Put(const char* bytes, int count);
    void Flush();

private:
    ByteSink& sink_;
    char buffer_[4096];
    int used_ = 0;
};

class VtEncoder {
public:
    // cp437: the terminal's character set is code page 437 itself, so glyphs go out as their
    // bytes (control characters and the bytes 0x80 to 0x9F, which an 8-bit terminal obeys as C1
    // controls, as '?'); otherwise in UTF-8.
    VtEncoder(ByteSink& sink, bool cp437) : out_(sink), cp437_(cp437) {}

    // The screen size that full-screen operations work on.
    void Resize(int columns, int rows);
    // Moves the cursor and gives the terminal its own colours back.
    void SetCursor(int row, int column, std::uint8_t attribute);
    void Draw(int row, int column, std::uint8_t attribute, const std::uint8_t* chars, int count);
    void ScrollUp(int lines, std::uint8_t attribute);
    void Bell();
    void Flush();

private:
    void MoveTo(int row, int column);
    void Pen(std::uint8_t attribute);
    void Put(const char* bytes, int count);

    SinkBuffer out_;
    bool cp437_;
    int width_ = 80;
    int rows_ = 25;
    int row_ = -1;  // where the terminal's cursor stands; -1 when unknown
    int column_ = -1;
    int pen_ = -1;  // the attribute last set on the terminal; -1 before the first
};

// Text for a reader as one stream of ANSI/VT sequences: each piece where the terminal's cursor
// stands, in a PC attribute, wrapped and scrolled by the terminal itself, as any listing is; no
// position is ever set. The terminal's own colours stand between pieces of other colours only
// where a line feed is, and again at the end.
class VtStream {
public:
    VtStream(ByteSink& sink, bool cp437) : out_(sink), cp437_(cp437) {}

    // The bytes as code page 437 glyphs in the attribute, each of them: none acts on the terminal.
    void Write(std::uint8_t attribute, const std::uint8_t* chars, int count);
    // CR LF, in the terminal's own colours: a line feed at the bottom scrolls in a line of the
    // pen's background, which is the terminal's own then, as after any listing.
    void LineEnd();
    // The terminal's own colours again, and everything handed over.
    void Finish();
    void Flush();

private:
    void OwnColours();
    void Put(const char* bytes, int count);

    SinkBuffer out_;
    bool cp437_;
    int pen_ = -1;  // the attribute last set; -1 while the terminal's own colours stand
};
