// The listing on POSIX: one stream of VT sequences on standard output, through the one helper
// that writes it.
#include "support/cp437.h"
#include "support/listing.h"
#include "support/process.h"
#include "support/vt_encoder.h"

namespace {

class StreamListing final : public Listing, private ByteSink {
public:
    void Write(std::uint8_t attribute, std::string_view bytes) override {
        stream_.Write(attribute, reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
    }
    void LineEnd() override { stream_.LineEnd(); }
    void Flush() override { stream_.Flush(); }
    void Finish() override { stream_.Finish(); }

private:
    void Write(const char* bytes, int count) override { WriteStandardOutput(bytes, static_cast<std::size_t>(count)); }

    VtStream stream_{*this, LocaleIsCp437()};
};

}  // namespace

Listing* StandardOutputListing() {
    if (!StandardOutputTakesColour()) return nullptr;
    static StreamListing listing;
    return &listing;
}
