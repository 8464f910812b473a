/*
 * Reads message files as a row of entries, a length byte and then that many characters, and shows
 * them drawn in colour or as plain text. ShowMessageFile reads from the start and ShowNewEntries
 * from where the last look stopped; both go through ShowEntriesFrom, which keeps the place in
 * FollowedFile. Output gathers in the Viewer until Deliver hands it on, so each round of showing
 * has to end with that call.
 */
#include "app/show.h"

#include "app/tool_options.h"
#include "support/cp437.h"
#include "support/process.h"

namespace {

constexpr TextAttribute kEntryColour = 7;
constexpr TextAttribute kOwnLineColour = 8;
constexpr TextAttribute kNameColour = 15;
// Between two looks at a followed file: an entry shows well within a second of its arrival, and
// a look (an open, a close, a read of what is new) costs next to nothing.
constexpr std::uint32_t kLookEveryMilliseconds = 150;

// The BBS's own line codes become line ends here; the bell is left to the nodes.
CountedString ForDisplay(const CountedString& entry) {
    // The result is never longer than the entry: three characters become two, the bell becomes
    // none.
    CountedString out;
    const std::string_view s = entry.View();
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (Slice(s, i, 3) == "%LF" || Slice(s, i, 3) == "%lf") {
            Append(out, "\r\n");
            // Together with the loop's own step this passes all three characters of the code.
            i += 2;
        } else if (s[i] != '\x07') {
            Append(out, Slice(s, i, 1));
        }
    }
    return out;
}

// A caret at the very end, or one without a digit behind it, is ordinary text.
bool IsCaretCode(std::string_view s, std::size_t i) {
    return s[i] == '^' && i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9';
}

void ShowEntry(Viewer& viewer, const CountedString& entry) {
    if (viewer.listing) {
        for (const ShownRun& run : EntryRuns(entry)) viewer.listing->Write(run.attribute, run.text);
        viewer.listing->Write(kEntryColour, "\r\n");
    } else if (viewer.raw) {
        viewer.text.append(entry.View());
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

// The size is left out on purpose: a file that grows by new entries is still the same file.
bool SameFile(const FileIdentity& a, const FileIdentity& b) { return a.volume == b.volume && a.file == b.file; }

// Shows the whole entries from the file's offset on, up to the size the file had when it was
// opened. The offset moves past each entry shown; an entry not yet whole is left for later.
ShowResult ShowEntriesFrom(Viewer& viewer, RecordFile& file, FollowedFile& followed) {
    ShowResult result;
    // Both callers open the file with records of one byte, so the offset counts bytes.
    if ((result.failure = SeekRecord(file, static_cast<std::int32_t>(followed.offset))) != kIoOk) return result;
    for (;;) {
        CountedString entry;
        std::uint32_t got = 0;
        if ((result.failure = ReadRecords(file, &entry.length, 1, got)) != kIoOk || got == 0) break;
        if ((result.failure = ReadRecords(file, entry.text, entry.length, got)) != kIoOk) break;
        // The offset stays on the length byte, so a later look reads this entry again from its
        // start. A length byte of 10 with 4 characters behind it gives claimed 10 and present 4.
        if (got < entry.length) {
            result.damaged = true;
            result.damagedAt = followed.offset;
            result.claimed = entry.length;
            result.present = got;
            break;
        }
        if (viewer.named != followed.name.View()) SayName(viewer, followed);
        // The length byte counts too: an entry of 12 characters at offset 0 puts the next one at
        // 13.
        followed.offset += 1u + entry.length;
        ++followed.entries;
        ++result.entries;
        SayLine(viewer, kOwnLineColour, {"entry ", DecimalText(followed.entries).View(), ", ",
                                         DecimalText(entry.length).View(), " characters:"});
        ShowEntry(viewer, entry);
    }
    return result;
}

}  // namespace

std::vector<ShownRun> EntryRuns(const CountedString& entry) {
    const CountedString shown = ForDisplay(entry);
    const std::string_view s = shown.View();
    // Starting with one empty run keeps back() valid and gives an empty entry one run without
    // text.
    std::vector<ShownRun> runs(1);
    TextAttribute attribute = kEntryColour;
    auto colourFrom = [&](TextAttribute next) {
        attribute = next;
        // A run still without text is recoloured instead of followed by another, so several codes
        // in a row make one run.
        if (!runs.back().text.empty()) runs.emplace_back();
        runs.back().attribute = attribute;
    };
    std::size_t i = 0;
    while (i < s.size()) {
        if (s[i] == '|') {
            // This code works from the attribute in force, while a caret code below replaces it
            // whole.
            colourFrom(WithTextColour(attribute, static_cast<std::uint8_t>(ColourCodeValue(Slice(s, i + 1, 2)))));
            i = AfterColourCode(s, i);
        } else if (IsCaretCode(s, i)) {
            // The digit is the index into the table: "^7" takes entry 7, which is 12.
            colourFrom(kCaretColours[s[i + 1] - '0']);
            i += 2;
        } else {
            runs.back().text += s[i++];
        }
    }
    // A colour code at the end of the entry has opened a run that got no text; the first run stays
    // even when empty.
    if (runs.back().text.empty() && runs.size() > 1) runs.pop_back();
    return runs;
}

std::string PlainEntry(const CountedString& entry, bool cp437) {
    std::string out;
    for (const ShownRun& run : EntryRuns(entry)) {
        for (char c : run.text) {
            const auto byte = static_cast<std::uint8_t>(c);
            // Line codes arrive here as "\r\n"; dropping the first half leaves plain '\n' line
            // ends.
            if (c == '\r') continue;
            if (c == '\n' || (cp437 && byte >= 0x20 && byte != 0x7F)) {
                out += c;
            } else if (cp437) {
                out += '?';
            } else {
                // Three bytes are enough, since every code page 437 glyph lies below U+10000.
                char utf8[3];
                out.append(utf8, static_cast<std::size_t>(Cp437ToUtf8(byte, utf8)));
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
    viewer.listing->Write(kEntryColour, "\r\n");
}

bool Deliver(Viewer& viewer) {
    if (viewer.listing) {
        viewer.listing->Flush();
        return true;
    }
    // With nothing gathered no write is tried, and that counts as taken, so a quiet look does not
    // end the following.
    const bool taken = viewer.text.empty() || Say(viewer.text);
    viewer.text.clear();
    return taken;
}

ShowResult ShowMessageFile(Viewer& viewer, FollowedFile& followed) {
    ShowResult result;
    RecordFile file;
    // Reset before the open, so that a file that cannot be opened now is read from its start once
    // it appears.
    followed.present = false;
    followed.offset = 0;
    followed.entries = 0;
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
            // The notice breaks up the listing, so whichever file shows entries next is named
            // again.
            viewer.named.clear();
        }
        followed.present = false;
        return;
    }
    // A file read before but now another one, or shorter than the offset reached, is read
    // from its start; so is one that appears where there was none.
    const bool another = followed.seen && !SameFile(file.opened, followed.identity);
    // With 40 bytes read and a size of 25 the old offset means nothing any more; a size of exactly
    // 40 just means nothing new.
    const bool shorter = followed.present && !another && file.opened.size < followed.offset;
    if (!followed.present || another || shorter) {
        // The choice of words needs the old value of seen, so this comes before the flag is set
        // below.
        SayName(viewer, followed, shorter ? " was cut short" : followed.seen ? " was created again" : "");
        followed.present = true;
        followed.seen = true;
        followed.offset = 0;
        followed.entries = 0;
    }
    followed.identity = file.opened;
    // The result is not used: an entry that has only partly arrived is no damage here, as the next
    // look tries it again.
    if (file.opened.size > followed.offset) ShowEntriesFrom(viewer, file, followed);
    CloseFile(file);
}

void FollowMessageFiles(Viewer& viewer, std::vector<FollowedFile>& files) {
    SayLine(viewer, kOwnLineColour, {"waiting for new entries; Ctrl-C ends"});
    // Delivered before the first pause, so the listing's end is visible while nothing arrives.
    if (!Deliver(viewer)) return;
    while (TerminationRequested() == 0) {
        PauseBriefly(kLookEveryMilliseconds);
        for (FollowedFile& file : files) ShowNewEntries(viewer, file);
        if (!Deliver(viewer)) return;
    }
}
