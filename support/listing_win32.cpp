// The listing on Windows: the console that standard output is, written through the classic
// console API where its cursor stands; the console wraps and scrolls its buffer itself, and
// takes back the attributes it had at the start.
#include "support/syscalls_win32.h"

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
            if (n == 256) {
                Put(glyphs, n, current);
                n = 0;
            }
            current = attribute;
            glyphs[n++] = static_cast<wchar_t>(Cp437Glyph(static_cast<std::uint8_t>(c)));
        }
        Put(glyphs, n, current);
        win::SetConsoleTextAttribute(out_, own_);
    }

    // In the console's own attributes, so that a line scrolled in takes them, as after any listing.
    void LineEnd() override { Put(L"\r\n", 2, own_); }

    // Every console call above is on the screen when it returns.
    void Flush() override {}
    void Finish() override { win::SetConsoleTextAttribute(out_, own_); }

private:
    void Put(const wchar_t* glyphs, int count, WORD attribute) {
        if (count == 0) return;
        win::SetConsoleTextAttribute(out_, attribute);
        DWORD written = 0;
        win::WriteConsoleW(out_, glyphs, static_cast<DWORD>(count), &written, nullptr);
    }

    HANDLE out_;
    WORD own_;
};

}  // namespace

Listing* StandardOutputListing() {
    const HANDLE out = win::GetStdHandle(STD_OUTPUT_HANDLE);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (out == nullptr || out == INVALID_HANDLE_VALUE || !win::GetConsoleScreenBufferInfo(out, &info)) return nullptr;
    static ConsoleListing listing(out, info.wAttributes);
    return &listing;
}
