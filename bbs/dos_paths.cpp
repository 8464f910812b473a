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

}  // namespace

bool MapDrive(DriveMap& map, char letter, std::string_view root) {
    while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
    if (!IsDriveLetter(letter) || root.empty()) return false;
    const DriveMapping* known = MappingFor(map, letter);
    DriveMapping& mapping = known ? map.drives[known - map.drives] : map.drives[map.count++];
    mapping.letter = UpperCase(letter);
    mapping.root = Text(root == "/" ? "" : root);
    return true;
}

HostDirectory ResolveDirectory(const DriveMap& map, const CountedString& stored) {
    HostDirectory host;
    const std::string_view path = stored.View();
    const bool hasDrive = path.size() >= 2 && path[1] == ':' && IsDriveLetter(path[0]);
    if (map.count == 0 || !hasDrive) {
        host.path = stored;
        return host;
    }
    host.mapped = true;
    const DriveMapping* mapping = MappingFor(map, path[0]);
    if (!mapping) {
        host.resolved = false;
        return host;
    }
    host.path = mapping->root;
    // Each directory of the rest, found on the host as DOS would find it.
    std::size_t at = 2;
    while (at < path.size()) {
        while (at < path.size() && (path[at] == '\\' || path[at] == '/')) ++at;
        std::size_t end = at;
        while (end < path.size() && path[end] != '\\' && path[end] != '/') ++end;
        if (end == at) break;
        const std::string_view part = Slice(path, at, end - at);
        CountedString found;
        bool present = false;
        const CountedString parent = host.path.length == 0 ? Text("/") : host.path;
        if (FindNameIgnoringCase(parent, part, found, present) != kIoOk || !present ||
            !JoinWhole(host.path, {host.path.View(), "/", found.View()})) {
            host.resolved = false;
            return host;
        }
        at = end;
    }
    if (!JoinWhole(host.path, {host.path.View(), "/"})) host.resolved = false;
    return host;
}

bool HostFileName(const HostDirectory& directory, std::string_view name, CountedString& full) {
    if (!directory.resolved) return false;
    if (directory.mapped) {
        CountedString found;
        bool present = false;
        if (FindNameIgnoringCase(directory.path, name, found, present) == kIoOk && present) {
            return JoinWhole(full, {directory.path.View(), found.View()});
        }
    }
    return JoinWhole(full, {directory.path.View(), name});
}
