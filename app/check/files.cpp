// The files and paths as the run would meet them: line ends, letter case, directories that a drive
// mapping cannot reach.
#include "app/check/parts.h"

#include <optional>

namespace checking {


// The whole file as it is, at most 1 MiB of it; false where it cannot be read.
bool RawBytes(const CountedString& name, std::string& bytes) {
    RecordFile file;
    if (OpenRecordFile(file, name, 1, kReadOnlyDenyNone) != kIoOk) return false;
    char chunk[4096];
    std::uint32_t got = 0;
    while (bytes.size() < (1u << 20) && ReadRecords(file, chunk, sizeof chunk, got) == kIoOk && got > 0) {
        bytes.append(chunk, got);
    }
    CloseFile(file);
    return true;
}


// The traps of text files: line ends of LF alone where only CR ends a line, and lines longer than
// the 255 characters kept.
void CheckLineEnds(Writer& out, std::string_view what, const CountedString& name, bool lineFeedEnds) {
    std::string bytes;
    if (!RawBytes(name, bytes)) return;
    std::size_t line = 0;
    bool lfAlone = false;
    bool longLine = false;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r') && !lineFeedEnds) lfAlone = true;
        if (bytes[i] == '\r' || bytes[i] == '\x1a' || (bytes[i] == '\n' && lineFeedEnds)) {
            line = 0;
        } else if (++line == 256) {
            longLine = true;
        }
    }
    if (lfAlone) {
        out.Warn(std::string(what) + " has line ends of LF alone; yellix ends a line only at CR, so an LF "
                 "stays inside the line (write the file with CR LF line ends)");
    }
    if (longLine) out.Warn(std::string(what) + " has a line longer than 255 characters: it is cut there");
}


// Where a name is missing as written, the same name in another letter case, if the directory has
// one. Not where names are blind to letter case: a mapped directory, or a system that opens DOS
// paths itself.
bool CheckLetterCase(Writer& out, std::string_view directory, std::string_view name) {
    if (OpensDosPaths()) return false;
    CountedString found;
    bool present = false;
    if (FindNameIgnoringCase(Text(ParentOf(directory)), name, found, present) == kIoOk && present &&
        found.View() != name) {
        out.Warn("there is " + Shown(found.View()) + " but no " + Shown(name) + " in " + Shown(ParentOf(directory)) +
                 ": names are matched as written here (a drive mapping matches them as DOS does)");
        return true;
    }
    return false;
}


bool Listable(std::string_view directory) {
    return ListDirectory(Text(ParentOf(directory)), [](void*, std::string_view, EntryKind) { return false; }, nullptr) == kIoOk;
}


// A directory used as stored that is not there: which part of it is missing, and whether it is
// there in another letter case.
void CheckDirectoryParts(Writer& out, std::string_view what, std::string_view path) {
    if (path.empty() || Listable(path)) return;
    std::size_t at = path.front() == '/' ? 1 : 0;
    std::string parent(path.substr(0, at));
    while (at < path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string_view::npos) end = path.size();
        const std::string part(path.substr(at, end - at));
        const std::string here = parent + part;
        if (!part.empty() && !Listable(here)) {
            if (!CheckLetterCase(out, parent, part)) {
                out.Item(std::string(what) + ": there is no directory " + Shown(part) + " in " + Shown(ParentOf(parent)));
            }
            return;
        }
        parent = here + "/";
        at = end + 1;
    }
}


namespace {

constexpr const char* kMendPath = "mend the path in RENEGADE.DAT (the BBS's configuration program sets it)";

// Why the drive a stored path names is out of reach, if it is; else the words for it in a reason
// ("on drive C: (/bbs)").
std::optional<Unreached> DriveUnreachable(const DriveMap& drives, char first, std::string& drive) {
    const std::string letter(1, first);
    const DriveMapping* mapping = MappingOf(drives, first);
    if (mapping == nullptr) {
        return Unreached{"it is on drive " + letter + ":, which no \"drive\" line of yellix.cfg maps",
                         "add a line \"drive " + letter + ": DIRECTORY\" to yellix.cfg, DIRECTORY the host directory that the "
                         "BBS's drive " + letter + ": stands for"};
    }
    const std::string host = mapping->root.length ? std::string(mapping->root.View()) : "/";
    drive = " on drive " + letter + ": (" + Shown(host) + ")";
    if (!Listable(host)) {
        return Unreached{"drive " + letter + ": (" + Shown(host) + ") cannot be listed" +
                             (HasControlByte(host) ? ": its \"drive\" line holds a control byte" : ""),
                         "mend the \"drive " + letter + ":\" line of yellix.cfg: it must name a directory the door's user can list"};
    }
    return std::nullopt;
}

Unreached DirectoryUnreachable(const DriveMap& drives, std::string_view path, std::size_t from, std::string reached,
                               const std::string& drive);

}  // namespace

// The stored path's drive part ("C:", "\", "C:\", or nothing) is resolved by the run's own code;
// then the path cut at each separator after it, up to the first part that no directory matches.
Unreached WhyUnreachable(const DriveMap& drives, const CountedString& stored) {
    const std::string_view path = stored.View();
    const DrivePart drivePart = DrivePartOf(path);
    const char first = drivePart.letter;
    const bool hasDrive = first != 0;
    const std::string mendPath = kMendPath;
    if (path.find(':', hasDrive ? 2 : 0) != std::string_view::npos) {
        return {"a name in it holds a ':', which no DOS name may hold", mendPath};
    }
    std::size_t from = drivePart.restAt + (drivePart.rooted ? 1 : 0);
    std::string drive;  // the drive it is on, where it names one
    if (hasDrive) {
        if (auto unreached = DriveUnreachable(drives, first, drive)) return *unreached;
    }
    const HostDirectory base = ResolveDirectory(drives, Text(path.substr(0, from)));
    if (!base.resolved) {
        return {"yellix runs in a directory on no mapped drive, so a path without a drive letter has no drive to be on",
                "start yellix in the BBS's main directory, on a mapped drive, or give the path a drive letter"};
    }
    return DirectoryUnreachable(drives, path, from, std::string(base.path.View()), drive);
}

namespace {

// The stored path cut at each separator from where its directories begin, up to the first part
// that no directory matches.
Unreached DirectoryUnreachable(const DriveMap& drives, std::string_view path, std::size_t from, std::string reached,
                               const std::string& drive) {
    const std::string mendPath = kMendPath;
    for (std::size_t at = from; at < path.size(); ++at) {
        if (!IsSeparator(path[at])) continue;
        // Up to and with the separator: what stands after the last one only starts the names.
        const HostDirectory partial = ResolveDirectory(drives, Text(path.substr(0, at + 1)));
        const std::string part(path.substr(from, at - from));
        if (!partial.resolved && part == "..") {
            return {"yellix runs in a directory on no mapped drive, so a path without a drive letter has no drive to "
                    "climb \"..\" in", "start yellix in the BBS's main directory, on a mapped drive, or give the path a drive letter"};
        }
        if (!partial.resolved) {
            return {"there is no " + Shown(part) + " in " + Shown(ParentOf(reached)) + drive +
                        ", in any letter case, or it cannot be listed",
                    "create the directory " + Shown(part) + " in " + Shown(ParentOf(reached)) + " (or let the door's user "
                    "list it), or " + mendPath};
        }
        reached = std::string(partial.path.View());
        from = at + 1;
    }
    return {"the path on the host is too long", mendPath};
}

}  // namespace


bool LooksLikeDosPath(const CountedString& path) {
    const std::string_view s = path.View();
    return (s.size() >= 2 && s[1] == ':') || s.find('\\') != std::string_view::npos;
}


void ShowDirectory(Findings& f, std::string_view what, const CountedString& stored, const HostDirectory& host) {
    const DriveMap& drives = f.run.state->drives;
    std::string line = std::string(what) + ": stored as " + Shown(stored.View());
    if (!host.resolved) {
        f.out.Item(line + ", which cannot be reached: " + WhyUnreachable(drives, stored).why);
    } else {
        f.out.Item(line + (host.mapped ? ", opened as " + Shown(std::string(host.path.View()) + std::string(host.stem.View())) +
                                             " (drive mapping)"
                                       : ""));
    }
    if (drives.count == 0 && LooksLikeDosPath(stored) && !OpensDosPaths()) {
        f.out.Warn(std::string(what) + " is a DOS path; this system cannot open it as stored: tie its drive to a "
                   "directory with a \"drive\" line in yellix.cfg");
    }
    if (stored.length > 0 && stored.text[stored.length - 1] != '/' && stored.text[stored.length - 1] != '\\') {
        f.out.Warn(std::string(what) + " does not end with a directory separator: file names are put straight "
                   "behind it");
    }
    if (host.resolved && !host.mapped && !OpensDosPaths()) {
        const std::string_view path = host.path.View();
        const std::size_t slash = path.rfind('/');
        CheckDirectoryParts(f.out, what, slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
    }
}

}  // namespace checking
