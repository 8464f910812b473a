#include "app/show/show.h"

#include "app/byte_name.h"
#include "app/tool_options.h"
#include "bbs/nodes.h"
#include "support/cp437.h"
#include "support/process.h"

namespace {

constexpr TextAttribute kEntryColour = 7;
constexpr TextAttribute kOwnLineColour = 8;
constexpr TextAttribute kNameColour = 15;
// Between two looks at a followed file: an entry shows well within a second of its arrival, and
// a look (an open, a close, a read of what is new) costs next to nothing.
constexpr std::uint32_t kLookEveryMilliseconds = 150;

// How much plain text is gathered before it is handed on: the output of a file of any size
// streams through a buffer of about this size.
constexpr std::size_t kDeliverAbove = 1u << 16;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsCaretCode(std::string_view s, std::size_t i) {
    return s[i] == '^' && i + 1 < s.size() && IsDigit(s[i + 1]);
}

bool IsLineCode(std::string_view s, std::size_t i) { return Slice(s, i, 3) == "%LF" || Slice(s, i, 3) == "%lf"; }

// A bar code's effect on the attribute: the foreground (blinking ends) or the background.
TextAttribute AfterBarCode(TextAttribute attribute, int value) {
    if (value <= 15) return static_cast<TextAttribute>((attribute & 0x70) | value);
    if (value <= 23) return static_cast<TextAttribute>((attribute & 0x8F) | ((value - 16) << 4));
    return attribute;
}

// The entry as stored, each control byte and each byte above 0x7E by name: what a terminal is
// shown of --raw, so that no byte of the file acts on it.
std::string NamedBytes(std::string_view s) {
    std::string out;
    for (char c : s) {
        const auto byte = static_cast<std::uint8_t>(c);
        out += byte >= 0x20 && byte < 0x7F ? std::string(1, c) : ByteName(byte);
    }
    return out;
}

void ShowEntry(Viewer& viewer, const CountedString& entry) {
    if (viewer.listing) {
        for (const ShownRun& run : EntryRuns(entry)) {
            if (run.lineEnd) {
                viewer.listing->LineEnd();
            } else {
                viewer.listing->Write(run.attribute, run.text);
            }
        }
        viewer.listing->LineEnd();
    } else if (viewer.raw) {
        viewer.text += viewer.rawNamed ? NamedBytes(entry.View()) : std::string(entry.View());
        viewer.text += '\n';
    } else {
        viewer.text += PlainEntry(entry, viewer.cp437);
        viewer.text += '\n';
    }
}

void SayName(Viewer& viewer, const FollowedFile& file, std::string_view why = {}) {
    SayLine(viewer, kNameColour, {file.name.View(), why});
    viewer.named = std::string(file.name.View());
}

// FNV-1a, 64 bits: the bytes before a followed file's offset, without keeping them.
std::uint64_t Digest(std::uint64_t digest, const std::uint8_t* bytes, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) digest = (digest ^ bytes[i]) * 0x100000001B3u;
    return digest;
}
constexpr std::uint64_t kEmptyDigest = 0xCBF29CE484222325u;

// Shows the whole entries from the file's offset on, up to the size the file had when it was
// opened. The offset moves past each entry shown; an entry not yet whole is left for later.
ShowResult ShowEntriesFrom(Viewer& viewer, RecordFile& file, FollowedFile& followed) {
    ShowResult result;
    const std::uint64_t size = file.opened.size;
    // A request to end is looked for every so many entries: a file of millions ends at once too.
    for (std::uint32_t shown = 0; followed.offset < size && !viewer.closed; ++shown) {
        if (shown % 256 == 255 && TerminationRequested() != 0) break;
        std::uint8_t stored[1 + kMaxLength];
        const std::uint64_t left = size - followed.offset;
        const std::uint32_t want = left < sizeof stored ? static_cast<std::uint32_t>(left) : sizeof stored;
        std::uint32_t got = 0;
        if ((result.failure = ReadBytesAt(file, followed.offset, stored, want, got)) != kIoOk || got == 0) break;
        CountedString entry;
        entry.length = stored[0];
        if (EntryEnd(0, stored[0]) > got) {
            result.damaged = true;
            result.damagedAt = followed.offset;
            result.claimed = entry.length;
            result.present = got - 1;
            break;
        }
        for (std::uint32_t i = 0; i < entry.length; ++i) entry.text[i] = static_cast<char>(stored[1 + i]);
        if (viewer.named != followed.name.View()) SayName(viewer, followed);
        followed.offset = EntryEnd(followed.offset, stored[0]);
        followed.digest = Digest(followed.digest, stored, 1u + entry.length);
        ++followed.entries;
        ++result.entries;
        SayLine(viewer, kOwnLineColour, {"entry ", DecimalText(static_cast<std::int64_t>(followed.entries)).View(), ", ",
                                         DecimalText(entry.length).View(), " characters:"});
        ShowEntry(viewer, entry);
        if (viewer.text.size() >= kDeliverAbove) Deliver(viewer);
    }
    return result;
}

// Whether the bytes before the offset are still the ones shown: false for a file made again.
bool SameBytesShown(RecordFile& file, const FollowedFile& followed) {
    std::uint64_t digest = kEmptyDigest;
    std::uint8_t piece[1u << 14];
    for (std::uint64_t at = 0; at < followed.offset;) {
        const std::uint64_t left = followed.offset - at;
        const std::uint32_t want = left < sizeof piece ? static_cast<std::uint32_t>(left) : sizeof piece;
        std::uint32_t got = 0;
        if (ReadBytesAt(file, at, piece, want, got) != kIoOk || got == 0) return false;
        digest = Digest(digest, piece, got);
        at += got;
    }
    return digest == followed.digest;
}

void StartOver(FollowedFile& followed) {
    followed.offset = 0;
    followed.entries = 0;
    followed.digest = kEmptyDigest;
}

}  // namespace

std::vector<ShownRun> EntryRuns(const CountedString& entry) {
    const std::string_view s = entry.View();
    std::vector<ShownRun> runs(1);
    TextAttribute attribute = kEntryColour;
    auto next = [&](TextAttribute to, bool lineEnd = false) {
        attribute = to;
        if (!runs.back().text.empty() || runs.back().lineEnd) runs.emplace_back();
        runs.back().attribute = attribute;
        runs.back().lineEnd = lineEnd;
        if (lineEnd) runs.emplace_back().attribute = attribute;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '|' && i + 2 < s.size() && IsDigit(s[i + 1]) && IsDigit(s[i + 2])) {
            next(AfterBarCode(attribute, (s[i + 1] - '0') * 10 + (s[i + 2] - '0')));
            i += 3;
        } else if (IsCaretCode(s, i)) {
            next(kCaretColours[s[i + 1] - '0']);
            i += 2;
        } else if (IsLineCode(s, i)) {
            next(attribute, true);
            i += 3;
        } else if (Slice(s, i, 2) == "\r\n" || s[i] == '\n') {
            // The BBS's own messages end their lines so; a CR alone would overwrite the line.
            next(attribute, true);
            i += s[i] == '\r' ? 2 : 1;
        } else if (s[i] == '\t') {
            runs.back().text += "     ";
            ++i;
        } else if (s[i] == '\x07') {
            ++i;
        } else {
            runs.back().text += s[i++];
        }
    }
    if (runs.back().text.empty() && !runs.back().lineEnd && runs.size() > 1) runs.pop_back();
    return runs;
}

std::string PlainEntry(const CountedString& entry, bool cp437) {
    std::string out;
    for (const ShownRun& run : EntryRuns(entry)) {
        if (run.lineEnd) out += '\n';
        for (char c : run.text) {
            const auto byte = static_cast<std::uint8_t>(c);
            if (!cp437) {
                char utf8[3];
                out.append(utf8, static_cast<std::size_t>(Cp437ToUtf8(byte, utf8)));
            } else {
                out += byte < 0x20 || (byte >= 0x7F && byte <= 0x9F) ? '?' : c;
            }
        }
    }
    return out;
}

void SayLine(Viewer& viewer, std::uint8_t colour, std::initializer_list<std::string_view> pieces) {
    if (!viewer.listing) {
        for (std::string_view piece : pieces) viewer.text.append(piece);
        viewer.text += '\n';
        return;
    }
    viewer.listing->Write(colour, Join(pieces).View());
    viewer.listing->LineEnd();
}

bool Deliver(Viewer& viewer) {
    if (viewer.listing) {
        viewer.listing->Flush();
        return true;
    }
    if (!viewer.text.empty() && !viewer.closed) viewer.closed = !Say(viewer.text);
    viewer.text.clear();
    return !viewer.closed;
}

ShowResult ShowMessageFile(Viewer& viewer, FollowedFile& followed) {
    ShowResult result;
    RecordFile file;
    followed.present = false;
    StartOver(followed);
    if ((result.failure = OpenRecordFile(file, followed.name, 1, kReadOnlyDenyNone)) != kIoOk) return result;
    followed.present = true;
    followed.seen = true;
    followed.identity = file.opened;
    SayName(viewer, followed);
    result = ShowEntriesFrom(viewer, file, followed);
    CloseFile(file);
    return result;
}

void ShowNewEntries(Viewer& viewer, FollowedFile& followed) {
    RecordFile file;
    const IoErrorCode failure = OpenRecordFile(file, followed.name, 1, kReadOnlyDenyNone);
    if (failure != kIoOk) {
        // Said once, when it changes: a node's file is often absent for a while.
        if (followed.present) {
            if (failure == kIoFileNotFound) {
                SayLine(viewer, kOwnLineColour, {followed.name.View(), " was deleted"});
            } else {
                SayLine(viewer, kOwnLineColour,
                        {"cannot read ", followed.name.View(), " (error ", DecimalText(failure).View(), ")"});
            }
            viewer.named.clear();
        }
        followed.present = false;
        return;
    }
    // A file read before but now another one, or shorter than the offset reached, is read
    // from its start; so is one that appears where there was none. A file system may give a new
    // file the number of one deleted: a file that changed at all must still hold the bytes shown.
    const bool shorter = followed.present && file.opened.SameFileAs(followed.identity) && file.opened.size < followed.offset;
    const bool another = followed.seen && !shorter &&
                         (!file.opened.SameFileAs(followed.identity) ||
                          (!(file.opened == followed.identity) && !SameBytesShown(file, followed)));
    if (!followed.present || another || shorter) {
        SayName(viewer, followed, shorter ? " was cut short" : followed.seen ? " was created again" : "");
        followed.present = true;
        followed.seen = true;
        StartOver(followed);
    }
    followed.identity = file.opened;
    if (file.opened.size > followed.offset) ShowEntriesFrom(viewer, file, followed);
    CloseFile(file);
}

void FollowMessageFiles(Viewer& viewer, std::vector<FollowedFile>& files) {
    SayLine(viewer, kOwnLineColour, {"waiting for new entries; Ctrl-C ends"});
    if (!Deliver(viewer)) return;
    while (TerminationRequested() == 0) {
        PauseBriefly(kLookEveryMilliseconds);
        for (FollowedFile& file : files) ShowNewEntries(viewer, file);
        if (!Deliver(viewer)) return;
    }
}
