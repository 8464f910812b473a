// The words of the report: texts as typed, numbers, codes, access modes and the causes of failures.
#include "app/check/parts.h"

namespace checking {


// A text as it was typed, in quotes: a backslash stays a backslash; a control byte is named
// (<LF>), a byte above 0x7E given in hex (<0xE2>).
std::string Shown(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        const auto byte = static_cast<unsigned char>(c);
        out += byte < 0x20 || byte >= 0x7F ? ByteName(byte) : std::string(1, c);
    }
    return out + "\"";
}


bool HasControlByte(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) < 0x20) return true;
    }
    return false;
}


std::string Number(std::uint64_t n) { return std::string(DecimalText(static_cast<std::int64_t>(n)).View()); }


// "error 13, Permission denied": the number as the run's report shows it, and the system's words.
std::string Code(IoErrorCode code) {
    char words[256];
    ErrorText(code, words, sizeof words);
    return "error " + std::string(DecimalText(code).View()) + ", " + words;
}


std::string ReportText(IoErrorCode code, CheckSite site) {
    const RuntimeErrorReport r = FormatRuntimeError(code, site);
    return "\"" + std::string(r.text, static_cast<std::size_t>(r.length - 2)) + "\"";
}


std::string NodeList(const std::vector<int>& nodes) {
    std::string list;
    for (int node : nodes) list += (list.empty() ? "" : ", ") + Number(static_cast<std::uint64_t>(node));
    return list;
}


// ---- What the run would do, and the verdict --------------------------------------------------

std::string Access(OpenMode mode) {
    switch (mode & kAccessMask) {
        case 0: return "for reading";
        case 1: return "for writing";
        default: return "for reading and writing";
    }
}


std::string AccessWords(OpenMode mode) {
    switch (mode & kAccessMask) {
        case 0: return "read";
        case 1: return "write";
        default: return "read and write";
    }
}


std::string_view ParentOf(std::string_view parent) { return parent.empty() ? "." : parent; }


bool IsSeparator(char c) { return c == '\\' || c == '/'; }


std::string_view DirectoryOf(std::string_view name) {
    const std::size_t slash = name.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}


// Where a failed open refused a link at the name: what it is, where it points and that a run
// refuses it; empty where the open follows links, or the name is none.
std::string LinkWords(const FileStep& step) {
    bool isLink = false;
    CountedString target;
    if (step.code == kIoOk || !step.linkRefused || LinkAt(Text(step.name), isLink, target) != kIoOk || !isLink) return "";
    return "a symbolic link to " + (target.length > 0 ? Shown(target.View()) : std::string("a name the system does not tell")) +
           ", which a run refuses: it follows no link at a name it writes";
}


std::string LinkTodo(std::string_view name) {
    return "put the file itself at " + Shown(name) + " in place of the link (a link in the directories in front of "
           "it is followed)";
}


// What failed at the open or creation, or the cause given where no file step failed.
std::string FailureOf(const FileStep* failed, std::string_view whole) {
    if (failed == nullptr) return std::string(whole);
    const std::string link = LinkWords(*failed);
    if (!link.empty()) return Shown(failed->name) + " is " + link + " (" + Code(failed->code) + ")";
    return Shown(failed->name) + (failed->kind == FileEvent::Kind::Create ? " cannot be created (" : " cannot be opened " +
                                  Access(failed->mode) + " (") + Code(failed->code) + ")";
}


// What to do about a file the run could not open or create, from the cause its failure names;
// missing: what to do where the file itself is missing from a directory that is there.
std::string CauseTodo(const FileStep& failed, std::string_view missing) {
    if (!LinkWords(failed).empty()) return LinkTodo(failed.name);
    const std::string name = Shown(failed.name);
    const std::string directory = Shown(ParentOf(DirectoryOf(failed.name)));
    switch (CauseOf(failed.code)) {
        case FailureCause::Missing:
            if (failed.kind == FileEvent::Kind::Create || !Listable(DirectoryOf(failed.name))) {
                return "create the directory " + directory + " (or mend the path that leads to it)";
            }
            return std::string(missing);
        case FailureCause::Permission:
            return failed.kind == FileEvent::Kind::Create ? "let the door's user create files in " + directory
                                                          : "let the door's user " + AccessWords(failed.mode) + " " + name;
        case FailureCause::Loop:
            return name + " is a symbolic link that leads round in a loop, or a link on its path is: make the link lead to "
                   "the file or its directory, or put them there themselves";
        case FailureCause::NotRegular:
            return "what stands at " + name + " is no regular file (a directory, a FIFO or a device): put the file itself "
                   "there, under that name";
        case FailureCause::NotDirectory:
            return "a part of the path to " + name + " is a file, not a directory: mend the path";
        case FailureCause::DiskFull: return "free space on the disk of " + name;
        case FailureCause::Other: break;
    }
    return "check the disk, and that the door's user may " + AccessWords(failed.mode) + " " + name;
}

}  // namespace checking
