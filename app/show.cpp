#include "app/show.h"

#include "support/cp437.h"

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

// The text without the colour codes, by the rule that WriteColoured draws them.
std::string WithoutColourCodes(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '|') {
            out += s[i++];
            continue;
        }
        i = AfterColourCode(s, i);
    }
    return out;
}

void ShowEntry(Viewer& viewer, const CountedString& entry) {
    if (viewer.console) {
        SetTextColour(*viewer.console, 7);
        WriteColoured(*viewer.console, ForDisplay(entry));
        EndLine(*viewer.console);
    } else if (viewer.raw) {
        viewer.text.append(entry.View());
        viewer.text += '\n';
    } else {
        viewer.text += PlainEntry(entry, viewer.cp437);
        viewer.text += '\n';
    }
}

}  // namespace

std::string PlainEntry(const CountedString& entry, bool cp437) {
    std::string out;
    for (char c : WithoutColourCodes(ForDisplay(entry).View())) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (c == '\r') continue;
        if (c == '\n' || (cp437 && byte >= 0x20 && byte != 0x7F)) {
            out += c;
        } else if (cp437) {
            out += '?';
        } else {
            char utf8[3];
            out.append(utf8, static_cast<std::size_t>(Cp437ToUtf8(byte, utf8)));
        }
    }
    return out;
}

void SayLine(Viewer& viewer, std::uint8_t colour, std::initializer_list<std::string_view> pieces) {
    if (!viewer.console) {
        for (std::string_view piece : pieces) viewer.text.append(piece);
        viewer.text += '\n';
        return;
    }
    SetTextColour(*viewer.console, colour);
    WritePlain(*viewer.console, Join(pieces));
    EndLine(*viewer.console);
}

ShowResult ShowMessageFile(Viewer& viewer, const CountedString& name) {
    ShowResult result;
    RecordFile file;
    if ((result.failure = OpenRecordFile(file, name, 1, kReadOnlyDenyNone)) != kIoOk) return result;
    SayLine(viewer, 15, {name.View()});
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
        SayLine(viewer, 8, {"entry ", DecimalText(result.entries).View(), ", ",
                            DecimalText(entry.length).View(), " characters:"});
        ShowEntry(viewer, entry);
    }
    CloseFile(file);
    return result;
}
