#include "bbs/dos_paths.h"

namespace {

constexpr char UpperCase(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

const DriveMapping* MappingFor(const DriveMap& map, char letter) {
    for (int i = 0; i < map.count; ++i) {
        if (map.drives[i].letter == UpperCase(letter)) return &map.drives[i];
    }
    return nullptr;
}

bool IsDriveLetter(char c) { return UpperCase(c) >= 'A' && UpperCase(c) <= 'Z'; }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The drive whose root holds the current directory, and how many directories below its root
// the current directory is; no mapping where no mapped drive holds it.
struct CurrentDrive {
    const DriveMapping* mapping = nullptr;
    int depth = 0;
};

CountedString RootDirectory(const DriveMapping& drive) { return drive.root.length == 0 ? Text("/") : drive.root; }

// Climbs from the current directory until it meets a drive's root, so the nearest root wins
// where one drive lies inside another; identities, not spellings, are compared, so links and
// relative roots name the directory they lead to.
CurrentDrive FindCurrentDrive(const DriveMap& map) {
    FileIdentity roots[26];
    bool known[26] = {};
    for (int i = 0; i < map.count; ++i) known[i] = IdentityOf(RootDirectory(map.drives[i]), roots[i]) == kIoOk;
    CountedString up;  // "", "../", "../../" ...
    FileIdentity below;
    for (int depth = 0;; ++depth) {
        FileIdentity here;
        if (IdentityOf(up, here) != kIoOk) return {};
        for (int i = 0; i < map.count; ++i) {
            if (known[i] && here == roots[i]) return {&map.drives[i], depth};
        }
        // The host's own root is its own parent.
        if (depth > 0 && here == below) return {};
        below = here;
        if (!JoinWhole(up, {up.View(), "../"})) return {};
    }
}

HostDirectory Unreachable() {
    HostDirectory host;
    host.mapped = true;
    host.resolved = false;
    return host;
}

// Climbs the directories, then goes down into each part as the host finds it, matching its name
// as DOS does; false where a part is not there.
bool Descend(HostDirectory& host, int climbed, const std::string_view* parts, int count) {
    for (int i = 0; i < climbed; ++i) {
        if (!JoinWhole(host.path, {host.path.View(), "../"})) return false;
    }
    for (int i = 0; i < count; ++i) {
        CountedString found;
        bool present = false;
        if (FindNameIgnoringCase(host.path, parts[i], found, present) != kIoOk || !present ||
            !JoinWhole(host.path, {host.path.View(), found.View(), "/"})) {
            return false;
        }
    }
    return true;
}

}  // namespace

DrivePart DrivePartOf(std::string_view path) {
    DrivePart part;
    if (path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0])) {
        part.letter = UpperCase(path[0]);
        part.restAt = 2;
    }
    part.rooted = part.restAt < path.size() && IsSeparator(path[part.restAt]);
    return part;
}

const DriveMapping* MappingOf(const DriveMap& map, char letter) { return MappingFor(map, letter); }

bool MapDrive(DriveMap& map, char letter, std::string_view root) {
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    if (!IsDriveLetter(letter) || root.empty()) return false;
    const DriveMapping* known = MappingFor(map, letter);
    if (!known && map.count == kMaxDriveMappings) return false;
    DriveMapping& mapping = known ? map.drives[known - map.drives] : map.drives[map.count++];
    mapping.letter = UpperCase(letter);
    mapping.root = Text(root == "/" ? "" : root);
    return true;
}

namespace {

// Where a stored path starts: a drive's root, or the current directory with how far ".." may climb
// from it (-1: off every mapped drive, where no root bounds it). False where it starts on a drive
// that no mapping names.
bool StartOfPath(const DriveMap& map, const DrivePart& part, HostDirectory& host, int& climbable) {
    const bool hasDrive = part.letter != 0;
    const DriveMapping* drive = hasDrive ? MappingFor(map, part.letter) : nullptr;
    if (hasDrive && !drive) return false;
    climbable = 0;
    if (hasDrive && part.rooted) {
        host.path = RootDirectory(*drive);
        return true;
    }
    const CurrentDrive current = FindCurrentDrive(map);
    if (part.rooted) {
        if (!current.mapping) return false;
        host.path = RootDirectory(*current.mapping);
    } else if (hasDrive && drive != current.mapping) {
        host.path = RootDirectory(*drive);  // DOS starts each other drive at its root
    } else {
        climbable = current.mapping ? current.depth : -1;
    }
    return true;
}

// The directories of the rest, "." and ".." taken out, and down into them; the part after the
// last separator is the stem of the names in it. False where the rest leads off the drives.
bool WalkRest(HostDirectory& host, std::string_view rest, int climbable) {
    std::string_view parts[kMaxLength / 2 + 1];
    int count = 0;
    int climbed = 0;
    std::size_t at = 0;
    while (at < rest.size()) {
        std::size_t end = at;
        while (end < rest.size() && !IsSeparator(rest[end])) ++end;
        const std::string_view part = Slice(rest, at, end - at);
        if (part.find(':') != std::string_view::npos) return false;
        if (end == rest.size()) {
            host.stem = Text(part);
            break;
        }
        at = end + 1;
        if (part.empty() || part == ".") continue;
        if (part != "..") {
            parts[count++] = part;
        } else if (count > 0) {
            --count;
        } else if (climbable < 0) {
            return false;
        } else if (climbed < climbable) {
            ++climbed;
        }  // at the drive's root ".." stays there
    }
    return Descend(host, climbed, parts, count);
}

}  // namespace

HostDirectory ResolveDirectory(const DriveMap& map, const CountedString& stored) {
    HostDirectory host;
    const std::string_view path = stored.View();
    if (map.count == 0) {
        host.path = stored;
        return host;
    }
    host.mapped = true;
    const DrivePart part = DrivePartOf(path);
    int climbable = 0;
    if (!StartOfPath(map, part, host, climbable)) return Unreachable();
    if (host.path.length > 0 && host.path.text[host.path.length - 1] != '/') Append(host.path, "/");
    if (!WalkRest(host, Slice(path, part.restAt), climbable)) return Unreachable();
    return host;
}

bool HostFileName(const HostDirectory& directory, std::string_view name, CountedString& full) {
    if (!directory.resolved) return false;
    if (directory.mapped) {
        CountedString wanted;
        CountedString found;
        bool present = false;
        if (!JoinWhole(wanted, {directory.stem.View(), name})) return false;
        if (FindNameIgnoringCase(directory.path, wanted.View(), found, present) == kIoOk && present) {
            return JoinWhole(full, {directory.path.View(), found.View()});
        }
        return JoinWhole(full, {directory.path.View(), wanted.View()});
    }
    return JoinWhole(full, {directory.path.View(), name});
}
