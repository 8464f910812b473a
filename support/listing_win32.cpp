// The listing on Windows: the console that standard output is, written through the classic
// console API where its cursor stands; the console wraps and scrolls its buffer itself, and
// takes back the attributes it had at the start.
#include <windows.h>

#include "support/cp437.h"
#include "support/listing.h"

namespace {

class ConsoleListing final : public Listing {
public:
    explicit ConsoleListing(HANDLE out, WORD own) : out_(out), own_(own) {}

    void Write(std::uint8_t attribute, std::string_view bytes) override {
        wchar_t glyphs[256];
        int n = 0;
        WORD current = own_;
        for (char c : bytes) {
            const auto byte = static_cast<std::uint8_t>(c);
            const bool control = byte == '\r' || byte == '\n' || byte == '\b';
            // A line feed scrolls in a line of the console's own attributes, as after any listing.
            const WORD wanted = byte == '\n' ? own_ : attribute;
            if (wanted != current || n == 256) {
                Put(glyphs, n, current);
                n = 0;
                current = wanted;
            }
            glyphs[n++] = control ? static_cast<wchar_t>(byte) : static_cast<wchar_t>(Cp437Glyph(byte));
        }
        Put(glyphs, n, current);
        SetConsoleTextAttribute(out_, own_);
    }

    // Every console call above is on the screen when it returns.
    void Flush() override {}
    void Finish() override { SetConsoleTextAttribute(out_, own_); }

private:
    void Put(const wchar_t* glyphs, int count, WORD attribute) {
        if (count == 0) return;
        SetConsoleTextAttribute(out_, attribute);
        DWORD written = 0;
        WriteConsoleW(out_, glyphs, static_cast<DWORD>(count), &written, nullptr);
    }

    HANDLE out_;
    WORD own_;
};

}  // namespace

Listing* StandardOutputListing() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (out == nullptr || out == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(out, &info)) return nullptr;
    static ConsoleListing listing(out, info.wAttributes);
    return &listing;
}
