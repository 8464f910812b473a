/*
 * Takes the phrase from the first line of yellix.cfg and passes each further line through
 * ReadDriveLine into the drive map; the first file step that fails ends the reading with its own
 * site.
 */
#include "app/door/settings.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The text without the blanks at either end.
std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool StartsWithWord(std::string_view s, std::string_view word) {
    // A blank must follow the word, so "drives C: /x" and a bare "drive" do not match.
    if (s.size() <= word.size() || !IsBlank(s[word.size()])) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        // Setting bit 0x20 turns ASCII capitals into small letters, so the word must be given in
        // small letters.
        if ((s[i] | 0x20) != word[i]) return false;
    }
    return true;
}

}  // namespace

bool ReadDriveLine(std::string_view line, DriveMap& drives) {
    line = TrimBlanks(line);
    if (!StartsWithWord(line, "drive")) return false;
    line = TrimBlanks(Slice(line, 5));
    // The ends are already trimmed, so a blank in third place means that a path follows: "C: /dos"
    // gives C and "/dos", while "C:/dos" is refused.
    if (line.size() < 3 || line[1] != ':' || !IsBlank(line[2])) return false;
    return MapDrive(drives, line[0], TrimBlanks(Slice(line, 3)));
}

Ending ReadSettings(CountedString& phrase, DriveMap& drives) {
    TextFile file;
    if (Ending e = CheckIoResult(OpenTextForReading(file, Text("yellix.cfg")), CheckSite::SettingsOpen)) {
        return e;
    }
    if (Ending e = CheckIoResult(ReadLineOfAnyEnd(file, phrase), CheckSite::SettingsRead)) return e;
    for (;;) {
        bool atEnd = false;
        if (Ending e = CheckIoResult(AtEndOfText(file, atEnd), CheckSite::SettingsAtEnd)) return e;
        if (atEnd) break;
        CountedString line;
        if (Ending e = CheckIoResult(ReadLineOfAnyEnd(file, line), CheckSite::SettingsReadFurther)) return e;
        ReadDriveLine(line.View(), drives);
    }
    return CheckIoResult(CloseFile(file), CheckSite::SettingsClose);
}
