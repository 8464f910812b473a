// yellix-show [--raw] [--follow] FILE...: lists the entries of node message files as the nodes
// will see them, and says plainly when a file is damaged instead of guessing at the rest; with
// --follow it goes on showing the entries that arrive. On a terminal it draws in colour from where
// the cursor stands; into a pipe or a file it writes plain text.
#include <string_view>
#include <vector>

#include "app/show/show.h"
#include "app/tool_options.h"
#include "support/cp437.h"
#include "support/process.h"

namespace {

constexpr std::string_view kUsage = "usage: yellix-show [--raw] [--follow] MESSAGE-FILE...";

struct Options {
    bool raw = false;
    bool follow = false;
    int first = 1;  // the first file name among the arguments
};

Options ReadOptions(int argc, char** argv) {
    Options options;
    for (; options.first < argc; ++options.first) {
        const std::string_view word = argv[options.first];
        if (word == "--raw") {
            options.raw = true;
        } else if (word == "--follow" || word == "-f") {
            options.follow = true;
        } else {
            if (word == "--") ++options.first;
            break;
        }
    }
    return options;
}

// The viewer for the options: on standard output, in colour where it takes colour.
Viewer ViewerFor(const Options& options) {
    Viewer viewer;
    viewer.listing = options.raw ? nullptr : StandardOutputListing();
    viewer.raw = options.raw;
    // A terminal obeys the control bytes of a file: there --raw names them instead.
    viewer.rawNamed = options.raw && StandardOutputIsTerminal();
    viewer.cp437 = LocaleIsCp437();
    return viewer;
}

// Shows one message file and what is wrong with it; the exit status with this file's part in it.
int ShowFile(Viewer& viewer, FollowedFile& file, int status) {
    const ShowResult shown = ShowMessageFile(viewer, file);
    if (shown.damaged) {
        SayLine(viewer, 12, {"damaged: the entry at byte ", DecimalText(static_cast<std::int64_t>(shown.damagedAt)).View(), " claims ",
                             DecimalText(shown.claimed).View(), " characters, only ",
                             DecimalText(shown.present).View(), " follow"});
        status = status == 0 ? 1 : status;
    } else if (shown.failure != kIoOk) {
        SayLine(viewer, 12, {"cannot read ", file.name.View(), " (error ", DecimalText(shown.failure).View(), ")"});
        status = 2;
    } else if (shown.entries == 0) {
        SayLine(viewer, 8, {"no entries"});
    }
    Deliver(viewer);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareProcess();
    if (const auto status = AnswerStandardOption(
            argc, argv, "yellix-show",
            std::string(kUsage) + "\n"
            "Lists the entries of each node message file (MESSAGE.<n>, or MSG<n>.TMP from release 1.19 on)\n"
            "as the node will show them. On a terminal the colour codes (|nn, and the BBS's ^0 to ^9 in its\n"
            "default colour scheme) are drawn in colour from where the cursor stands; into a pipe or a file\n"
            "the entries come as plain text, colour codes taken out, or exactly as stored with --raw (on a\n"
            "terminal, --raw names each control byte and each byte above 0x7E, as <ESC> or <0x9B>).\n"
            "  -f, --follow  after the listing, show each new entry as it arrives, until Ctrl-C\n"
            "Exit status: 0, 1 when a file is damaged, 2 when one cannot be read; 0 when Ctrl-C ends --follow.\n")) {
        return *status;
    }
    const Options options = ReadOptions(argc, argv);
    Viewer viewer = ViewerFor(options);
    if (argc <= options.first) {
        WriteStandardError(kUsage.data(), static_cast<int>(kUsage.size()));
        WriteStandardError("\n", 1);
        return 2;
    }
    int status = 0;
    std::vector<FollowedFile> files;
    for (int i = options.first; i < argc && TerminationRequested() == 0; ++i) {
        FollowedFile& file = files.emplace_back();
        file.name = Text(argv[i]);
        status = ShowFile(viewer, file, status);
    }
    const int request = TerminationRequested();
    if (options.follow) {
        FollowMessageFiles(viewer, files);
        status = 0;
    }
    if (viewer.listing) viewer.listing->Finish();
    // A listing cut short by Ctrl-C ends as the request asked, once the terminal has its colours back.
    if (request != 0 && !options.follow) EndAsRequested(request);
    return status;
}
