#include "app/show.h"

namespace {

// The BBS's own line codes become line ends here; the bell is left to the nodes.
CountedString ForDisplay(const CountedString& entry) {
    CountedString out;
    const std::string_view s = entry.View();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (Slice(s, i, 3) == "%LF" || Slice(s, i, 3) == "%lf") {
            Append(out, "\r\n");
            i += 2;
        } else if (s[i] != '\x07') {
            Append(out, Slice(s, i, 1));
        }
    }
    return out;
}

}  // namespace

void SayLine(Console& console, std::uint8_t colour, std::initializer_list<std::string_view> pieces) {
    SetTextColour(console, colour);
    WritePlain(console, Join(pieces));
    EndLine(console);
}

ShowResult ShowMessageFile(Console& console, const CountedString& name) {
    ShowResult result;
    RecordFile file;
    if ((result.failure = OpenRecordFile(file, name, 1, kReadOnlyDenyNone)) != kIoOk) return result;
    SayLine(console, 15, {name.View()});
    for (;;) {
        const std::uint32_t offset = file.position;
        CountedString entry;
        std::uint32_t got = 0;
        if ((result.failure = ReadRecords(file, &entry.length, 1, got)) != kIoOk) break;
        if (got == 0) break;
        if ((result.failure = ReadRecords(file, entry.text, entry.length, got)) != kIoOk) break;
        if (got < entry.length) {
            result.damaged = true;
            result.damagedAt = offset;
            result.claimed = entry.length;
            result.present = got;
            break;
        }
        ++result.entries;
        SayLine(console, 8, {"entry ", DecimalText(result.entries).View(), ", ",
                             DecimalText(entry.length).View(), " characters:"});
        SetTextColour(console, 7);
        WriteColoured(console, ForDisplay(entry));
        EndLine(console);
    }
    CloseFile(file);
    return result;
}
