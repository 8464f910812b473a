// Every system call of a full run fails in turn, once with an error and once by moving only part
// of its bytes; each ending must be the one that the failure tables give, and every message file
// must stay a clean row of whole entries.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <set>
#include <sstream>

#include "tests/expected_line.h"
#include "tests/message_file.h"
#include "tests/yellix_run.h"

namespace {

const std::string kLine = ExpectedLine("Joe Sysop", "says", "Hello all nodes");
const std::string kEarlier = Entry("\r\n^5Message from Joe Sysop on node 1:^1\r\n") + Entry("^1Hello from node 1");

struct Call {
    std::string kind, file;
    int ordinal = 0;
};

enum class AnswerLeft { Intact, Empty, Gone };

struct Expected {
    int status = 0;
    std::string standardError;
    AnswerLeft answer = AnswerLeft::Empty;
    bool node2 = true;  // node 2 holds the new entry
    bool node4 = true;
    int messageRow = -1;  // a handled ending's console message, and its row
    std::string message;
};

Expected Normal() { return {}; }

Expected Fatal(int error, CheckSite site, bool node2 = false, bool node4 = false,
                AnswerLeft answer = AnswerLeft::Intact) {
    const int code = error > 88 ? -error : error;
    return {code & 0xFF, ::Report(code, site), answer, node2, node4, -1, ""};
}

Expected Handled(int row, const std::string& message, bool node2 = false) {
    return {0, "", AnswerLeft::Intact, node2, false, row, message};
}

// A message file that cannot be opened: its node is passed over, the others served, the answer
// file emptied.
Expected PassedOver(const std::string& message, bool node2, bool node4) {
    return {0, "", AnswerLeft::Empty, node2, node4, 5, message};
}

// What the failure tables give when this call fails with the error.
Expected WhenFails(const Call& c, int e) {
    const std::string at = c.kind + " " + c.file + " " + std::to_string(c.ordinal);
    if (at == "open yellix.cfg 1") return Fatal(e, CheckSite::SettingsOpen);
    if (at == "read yellix.cfg 1") return Fatal(e, CheckSite::SettingsRead);
    if (at == "read yellix.cfg 2") return Fatal(e, CheckSite::SettingsAtEnd);  // the end of the file
    if (at == "close yellix.cfg 1") return Fatal(e, CheckSite::SettingsClose);
    if (at == "open RENEGADE.DAT 1") return Handled(3, "RENEGADE.DAT not found. Read the dam docs.");
    // Every open asks what kind of file it met: a failure there is a failed open.
    if (at == "fstat yellix.cfg 1") return Fatal(e, CheckSite::SettingsOpen);
    if (at == "fstat RENEGADE.DAT 1") return Handled(3, "RENEGADE.DAT not found. Read the dam docs.");
    if (at == "pread RENEGADE.DAT 1") return Fatal(e, CheckSite::ConfigRead);
    if (at == "close RENEGADE.DAT 1") return Fatal(e, CheckSite::ConfigClose);
    if (at == "open MULTNODE.DAT 1") return Handled(3, "");
    if (at == "open YLLIX1.ASW 1") return Handled(3, "Can't open .ASW file");
    if (at == "read YLLIX1.ASW 1") return Fatal(e, CheckSite::AnswerReadSender);
    if (at == "read YLLIX1.ASW 2") return Fatal(e, CheckSite::AnswerAtEnd);  // the end of the file
    if (at == "fstat YLLIX1.ASW 1") return Handled(3, "Can't open .ASW file");
    if (at == "close YLLIX1.ASW 1") return Fatal(e, CheckSite::AnswerClose);
    // The node table is read in one go, before any node is served.
    if (at == "fstat MULTNODE.DAT 1") return Handled(3, "");
    if (c.kind == "pread" && c.file == "MULTNODE.DAT") return Fatal(e, CheckSite::NodeTableRead);
    if (c.kind == "lock") return Normal();  // without the lock a run goes on: it only orders runs
    // Without the listing of the message directory, each open checks its file itself.
    if (at == "open node 1" || at == "close node 1" || c.kind == "getdents") return Normal();
    if (at == "open MESSAGE.2 1") return PassedOver("Unable to Modify MESSAGE.2!!", false, true);
    // The listing showed the file: the open asked nothing, and the size comes from a seek to its end.
    if (at == "lseek MESSAGE.2 1") return Fatal(e, CheckSite::MessageAppend);
    if (at == "write MESSAGE.2 1") return Fatal(e, CheckSite::MessageAppend);
    if (at == "close MESSAGE.2 1") return Fatal(e, CheckSite::MessageClose, true);
    if (at == "open MESSAGE.4 1" || at == "fstat MESSAGE.4 1") return PassedOver("Unable to Modify MESSAGE.4!!", true, false);
    if (at == "write MESSAGE.4 1") return Fatal(e, CheckSite::MessageAppend, true);
    if (at == "close MESSAGE.4 1") return Fatal(e, CheckSite::MessageClose, true, true);
    // The memory of what was sent: one that cannot be read is none, one that cannot be written
    // is given up; the run goes on either way.
    if (c.file == "YLLIX1.SNT") return Normal();
    // Before the first line goes out, the look whether the reset can be made: a file that cannot
    // be opened for writing in a directory that lets it be erased and created can be.
    if (at == "open YLLIX1.ASW 2" || at == "fstat YLLIX1.ASW 2" || at == "close YLLIX1.ASW 2") return Normal();
    // A file that cannot be opened for writing is opened read-only to tell that it is the one
    // read, then erased and created again.
    if (at == "open YLLIX1.ASW 3" || at == "fstat YLLIX1.ASW 3") return Normal();
    if (at == "ftruncate YLLIX1.ASW 1") return Fatal(e, CheckSite::AnswerEmpty, true, true);
    if (at == "close YLLIX1.ASW 3") return Fatal(e, CheckSite::AnswerResetClose, true, true, AnswerLeft::Empty);
    ADD_FAILURE() << "no ending known for a failed " << at;
    return Normal();
}

struct FaultRun {
    BbsTree bbs;
    std::string log;
    YellixRun* run = nullptr;

    // swap, given the tree's directory, names a file to rename over another during the run.
    explicit FaultRun(const std::string& fault,
                      const std::function<std::string(const std::string&)>& swap = nullptr) {
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({0, 5, 0, 256}));
        bbs.Write("node/MESSAGE.2", kEarlier);
        bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
        const std::string logPath = bbs / "fault.log";
        RunOptions options;
        const std::string swapping = swap ? swap(bbs.path()) : "";
        options.inChild = [fault, logPath, swapping] {
            if (!swapping.empty()) setenv("YELLIX_FAULT_SWAP", swapping.c_str(), 1);
            setenv("YELLIX_FAULT", fault.c_str(), 1);
            setenv("YELLIX_FAULT_LOG", logPath.c_str(), 1);
        };
        options.program = YELLIX_FAULTS_PATH;
        run = new YellixRun(bbs.path(), {"1"}, options);
        log = ReadFile(logPath);
    }
    ~FaultRun() { delete run; }
};

std::vector<Call> Trace(const std::string& log) {
    std::vector<Call> calls;
    std::istringstream lines(log);
    std::string word;
    while (lines >> word) {
        if (word != "call") continue;
        Call c;
        lines >> c.kind >> c.file >> c.ordinal;
        calls.push_back(c);
        std::getline(lines, word);
    }
    return calls;
}

// Checks one ending; gives whether it was the expected one.
bool Check(FaultRun& f, const Expected& want, const std::string& what) {
    const int before = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    const YellixRun& r = *f.run;
    EXPECT_EQ(r.run.exitStatus, want.status) << what;
    EXPECT_EQ(r.run.standardError, want.standardError) << what;
    if (want.messageRow >= 0) {
        EXPECT_EQ(r.screen.Row(want.messageRow), want.message) << what;
    }
    const std::string answer = f.bbs / "ans/YLLIX1.ASW";
    switch (want.answer) {
        case AnswerLeft::Intact: EXPECT_EQ(ReadFile(answer), AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes")) << what; break;
        case AnswerLeft::Empty: EXPECT_EQ(ReadFile(answer), "") << what; break;
        case AnswerLeft::Gone: EXPECT_FALSE(std::filesystem::exists(answer)) << what; break;
    }
    EXPECT_EQ(ReadFile(f.bbs / "node/MESSAGE.2"), kEarlier + (want.node2 ? Entry(kLine) : "")) << what;
    const std::string node4 = f.bbs / "node/MESSAGE.4";
    if (want.node4) {
        EXPECT_EQ(ReadFile(node4), Entry(kLine)) << what;
    } else if (std::filesystem::exists(node4)) {
        EXPECT_EQ(ReadFile(node4), "") << what;  // created, and the append failed
    }
    for (const char* name : {"node/MESSAGE.2", "node/MESSAGE.4"}) {
        if (std::filesystem::exists(f.bbs / name)) {
            EXPECT_TRUE(ParseMessageFile(ReadFile(f.bbs / name)).whole) << what;
        }
    }
    return testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() == before;
}

TEST(FaultInjection, EveryCallOfAFullRunFailsInTurn) {
    FaultRun clean("0");
    ASSERT_TRUE(Check(clean, Normal(), "no fault"));
    const std::vector<Call> calls = Trace(clean.log);
    ASSERT_GE(calls.size(), 25u);

    struct Mode {
        const char* name;
        int error;  // 0: a short transfer
    } modes[] = {{"EIO", EIO}, {"EDQUOT", EDQUOT}, {"short", 0}};
    int tried = 0;
    int asTheTablesSay = 0;
    for (const Mode& mode : modes) {
        for (std::size_t n = 1; n <= calls.size(); ++n) {
            const Call& call = calls[n - 1];
            const std::string fault = std::to_string(n) + ":" + (mode.error ? std::to_string(mode.error) : "short");
            FaultRun f(fault);
            const std::string what = fault + " (" + call.kind + " " + call.file + " " + std::to_string(call.ordinal) + ")";
            EXPECT_NE(f.log.find("fired " + call.kind + " " + call.file), std::string::npos) << what;
            ++tried;
            if (Check(f, mode.error ? WhenFails(call, mode.error) : Normal(), what)) ++asTheTablesSay;
        }
    }
    std::cout << "fault injection: " << tried << " faults tried, " << asTheTablesSay
              << " ended as the failure tables say\n";
}

// A signal that interrupts a call before it did anything makes the call again; a close reports
// EINTR only after it released the file. Either way the run ends as if nothing had happened.
TEST(FaultInjection, InterruptedCallsAreMadeAgain) {
    FaultRun clean("0");
    const std::vector<Call> calls = Trace(clean.log);
    const std::set<std::string> repeated = {"open", "read", "pread", "write", "lock", "ftruncate", "close", "getdents"};
    int tried = 0;
    for (std::size_t n = 1; n <= calls.size(); ++n) {
        const Call& call = calls[n - 1];
        if (!repeated.count(call.kind)) continue;
        const std::string fault = std::to_string(n) + ":" + std::to_string(EINTR);
        FaultRun f(fault);
        Check(f, Normal(), fault + " (" + call.kind + " " + call.file + ")");
        ++tried;
    }
    EXPECT_GE(tried, 20);
}

// The number of the reset's open of the answer file among a clean run's calls; 0 where none is.
std::size_t ResetsOpen() {
    FaultRun clean("0");
    const std::vector<Call> calls = Trace(clean.log);
    std::size_t reopen = 0;
    for (std::size_t n = 1; n <= calls.size(); ++n) {
        if (calls[n - 1].kind == "open" && calls[n - 1].file == "YLLIX1.ASW" && calls[n - 1].ordinal == 2) reopen = n;
    }
    return reopen;
}

// The BBS replaces an answer file by renaming a new one over it. One that arrives between the read
// and the reset holds answers that were never sent: the reset leaves it as it is, whatever its size.
TEST(AnswerReset, FileRenamedOverTheNameSinceTheReadIsLeftAlone) {
    const std::size_t reopen = ResetsOpen();
    ASSERT_GT(reopen, 0u);
    const std::string replacements[] = {
        AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes") + AnswerFileOf("Newcomer", "5:44 PM", "me too"),
        AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodez"),  // the same size as the one read
    };
    for (const std::string& replacement : replacements) {
        BbsTree scratch;
        scratch.Write("new.ASW", replacement);
        const std::string swap = std::to_string(reopen) + ":" + (scratch / "new.ASW") + ":";
        FaultRun f("0", [&](const std::string& tree) { return swap + tree + "/ans/YLLIX1.ASW"; });
        EXPECT_EQ(f.run->run.exitStatus, 0);
        EXPECT_EQ(ReadFile(f.bbs / "ans/YLLIX1.ASW"), replacement);
        EXPECT_EQ(ReadFile(f.bbs / "node/MESSAGE.4"), Entry(kLine));
    }
}

// The reset opens the answer file again following no link: a link renamed over the name since
// the read is refused, and neither it nor the file it names is emptied. The lines were sent; the
// run reports the failed reopen, as for an answer file it cannot open there.
TEST(AnswerReset, LinkPutAtTheNameSinceTheReadIsRefused) {
    const std::size_t reopen = ResetsOpen();
    ASSERT_GT(reopen, 0u);
    BbsTree elsewhere;
    elsewhere.Write("precious", "not an answer file");
    ASSERT_EQ(symlink((elsewhere / "precious").c_str(), (elsewhere / "link").c_str()), 0);
    const std::string swap = std::to_string(reopen) + ":" + (elsewhere / "link") + ":";
    FaultRun f("0", [&](const std::string& tree) { return swap + tree + "/ans/YLLIX1.ASW"; });
    EXPECT_EQ(f.run->run.exitStatus, ELOOP);
    EXPECT_EQ(f.run->run.standardError, ::Report(ELOOP, CheckSite::AnswerReopen));
    EXPECT_EQ(ReadFile(f.bbs / "node/MESSAGE.2"), kEarlier + Entry(kLine));
    EXPECT_EQ(ReadFile(f.bbs / "node/MESSAGE.4"), Entry(kLine));
    EXPECT_EQ(ReadFile(elsewhere / "precious"), "not an answer file");
    EXPECT_EQ(std::filesystem::read_symlink(f.bbs / "ans/YLLIX1.ASW").string(), elsewhere / "precious");
}

// The listing of the message directory goes through the same calls as every other file step:
// when it fails, at its first call or part-way, each message file is judged by its own open.
TEST(MessageFiles, ListingThatFailsLeavesEachFileToItsOwnCheck) {
    FaultRun clean("0");
    const std::vector<Call> calls = Trace(clean.log);
    // The listing showed MESSAGE.4 absent: it is made by an exclusive open.
    EXPECT_NE(clean.log.find("call open MESSAGE.4 1 exclusive\n"), std::string::npos);
    int listings = 0;
    for (std::size_t n = 1; n <= calls.size(); ++n) {
        if (calls[n - 1].kind != "getdents") continue;
        ++listings;
        FaultRun f(std::to_string(n) + ":" + std::to_string(EIO));
        EXPECT_NE(f.log.find("fired getdents node"), std::string::npos);
        EXPECT_NE(f.log.find("call open MESSAGE.4 1 create\n"), std::string::npos) << n;
        Check(f, Normal(), "a failed listing, call " + std::to_string(n));
    }
    EXPECT_GE(listings, 1);
}

// A message file that the listing of its directory showed as a regular file is opened without
// following a link: a link put at its name in the instant between the two is refused, never
// followed to the file it names.
TEST(MessageFiles, LinkPutAtANameSinceTheListingIsRefused) {
    FaultRun clean("0");
    const std::vector<Call> calls = Trace(clean.log);
    std::size_t open = 0;
    for (std::size_t n = 1; n <= calls.size(); ++n) {
        if (calls[n - 1].kind == "open" && calls[n - 1].file == "MESSAGE.2") open = n;
    }
    ASSERT_GT(open, 0u);
    BbsTree elsewhere;
    elsewhere.Write("precious", "not a message file");
    ASSERT_EQ(symlink((elsewhere / "precious").c_str(), (elsewhere / "link").c_str()), 0);
    const std::string swap = std::to_string(open) + ":" + (elsewhere / "link") + ":";
    FaultRun f("0", [&](const std::string& tree) { return swap + tree + "/node/MESSAGE.2"; });
    EXPECT_EQ(ReadFile(elsewhere / "precious"), "not a message file");
    EXPECT_EQ(f.run->run.exitStatus, 0);
    EXPECT_EQ(f.run->screen.Row(5), "Unable to Modify MESSAGE.2!!");
}

// A BBS in a DOS emulator: every call of a run whose paths resolve through a drive mapping (a
// rooted path on the current drive, a relative one, names in another letter case) fails in turn.
// Whatever fails, no name that holds a '\' or a ':' is made, every message file stays a row of
// whole entries, and the answer file is either as it was or emptied once every node was served or
// shown as passed over.
TEST(FaultInjection, EveryCallOfAMappedRunFailsInTurn) {
    const std::string answers = AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes");
    std::string screen;  // what the last run left on its screen
    const auto run = [&](const std::string& fault, TempDir& drive) {
        screen.clear();
        drive.Write("rg/RENEGADE.DAT", ConfigRecordOfRelease(11392, "C:\\RG\\MISC\\", "\\RG\\DATA\\", "temp\\"));
        drive.Write("rg/yellix.cfg", "says\r\ndrive C: " + drive.path() + "\r\n");
        drive.Write("rg/data/multnode.dat", NodeTableOf({0, 5, 0, 7}, 228));
        drive.Write("rg/misc/yllix1.asw", answers);
        drive.Write("rg/temp/msg2.tmp", kEarlier);
        const std::string log = drive / "fault.log";
        RunOptions options;
        options.program = YELLIX_FAULTS_PATH;
        options.inChild = [fault, log] {
            setenv("YELLIX_FAULT", fault.c_str(), 1);
            setenv("YELLIX_FAULT_LOG", log.c_str(), 1);
        };
        const YellixRun r(drive / "rg", {"1"}, options);
        for (int row = 0; row < 25; ++row) screen += r.screen.Row(row) + "\n";
        return ReadFile(log);
    };
    TempDir clean;
    const std::vector<Call> calls = Trace(run("0", clean));
    EXPECT_EQ(ReadFile(clean / "rg/temp/msg2.tmp"), kEarlier + Entry(kLine));
    EXPECT_EQ(ReadFile(clean / "rg/temp/MSG4.TMP"), Entry(kLine));
    int stats = 0, listings = 0;
    for (const Call& c : calls) {
        stats += c.kind == "stat";
        listings += c.kind == "getdents";
    }
    EXPECT_GE(stats, 2);  // the current drive is looked for
    EXPECT_GE(listings, 4);
    int tried = 0;
    for (const char* mode : {"5", "short"}) {
        for (std::size_t n = 1; n <= calls.size(); ++n, ++tried) {
            TempDir drive;
            const std::string fault = std::to_string(n) + ":" + mode;
            run(fault, drive);
            for (const auto& entry : std::filesystem::recursive_directory_iterator(drive.path())) {
                const std::string name = entry.path().filename().string();
                EXPECT_EQ(name.find_first_of("\\:"), std::string::npos) << fault << ": " << name;
            }
            for (const char* name : {"rg/temp/msg2.tmp", "rg/temp/MSG4.TMP"}) {
                if (drive.Exists(name)) {
                    EXPECT_TRUE(ParseMessageFile(ReadFile(drive / name)).whole) << fault << ": " << name;
                }
            }
            const std::string left = ReadFile(drive / "rg/misc/yllix1.asw");
            EXPECT_TRUE(left == answers || left.empty()) << fault;
            if (left.empty()) {
                for (const char* name : {"msg2.tmp", "MSG4.TMP"}) {
                    const std::string file = std::string("rg/temp/") + name;
                    const bool served = drive.Exists(file) && ParseMessageFile(ReadFile(drive / file)).entries.size() > 0 &&
                                        ParseMessageFile(ReadFile(drive / file)).entries.back() == kLine;
                    const std::string passed = std::string("Unable to Modify ") + (name[0] == 'm' ? "MSG2.TMP" : "MSG4.TMP") + "!!";
                    EXPECT_TRUE(served || screen.find(passed) != std::string::npos) << fault << ": " << name << "\n" << screen;
                }
            }
        }
    }
    std::cout << "fault injection, mapped run: " << calls.size() << " calls, " << tried << " faults tried\n";
}

// A message file that the listing showed absent is made by an exclusive open, with no check of
// its own. Whatever another program puts at the name just before that open is found there: a
// file is appended to as it is, and anything else (a link, even one to nothing, a FIFO, a
// directory) is never written through.
TEST(MessageFiles, NameTakenBetweenTheListingAndTheOpen) {
    FaultRun clean("0");
    EXPECT_NE(clean.log.find("call open MESSAGE.4 1 exclusive\n"), std::string::npos);
    EXPECT_EQ(clean.log.find("fstat MESSAGE.4"), std::string::npos);
    const std::vector<Call> calls = Trace(clean.log);
    std::size_t open = 0;
    for (std::size_t n = 1; n <= calls.size(); ++n) {
        if (calls[n - 1].kind == "open" && calls[n - 1].file == "MESSAGE.4") open = n;
    }
    ASSERT_GT(open, 0u);
    enum class Put { File, Link, DanglingLink, Fifo, Directory };
    for (const Put put : {Put::File, Put::Link, Put::DanglingLink, Put::Fifo, Put::Directory}) {
        BbsTree elsewhere;
        elsewhere.Write("precious", "not a message file");
        const std::string item = elsewhere / "item";
        int fifoReader = -1;
        switch (put) {
            case Put::File: elsewhere.Write("item", kEarlier); break;
            case Put::Link: ASSERT_EQ(symlink((elsewhere / "precious").c_str(), item.c_str()), 0); break;
            case Put::DanglingLink: ASSERT_EQ(symlink((elsewhere / "nothing").c_str(), item.c_str()), 0); break;
            case Put::Fifo:
                ASSERT_EQ(mkfifo(item.c_str(), 0644), 0);
                fifoReader = ::open(item.c_str(), O_RDONLY | O_NONBLOCK);  // keeps what is written
                ASSERT_GE(fifoReader, 0);
                break;
            case Put::Directory: elsewhere.MakeDir("item"); break;
        }
        const std::string swap = std::to_string(open) + ":" + item + ":";
        FaultRun f("0", [&](const std::string& tree) { return swap + tree + "/node/MESSAGE.4"; });
        const std::string what = "put " + std::to_string(static_cast<int>(put));
        EXPECT_EQ(f.run->run.exitStatus, 0) << what;
        EXPECT_EQ(ReadFile(f.bbs / "node/MESSAGE.2"), kEarlier + Entry(kLine)) << what;
        EXPECT_EQ(ReadFile(elsewhere / "precious"), "not a message file") << what;
        EXPECT_FALSE(std::filesystem::exists(elsewhere / "nothing")) << what;
        if (put == Put::File) {
            // The second open is the checked one: it finds the file and asks its kind.
            EXPECT_NE(f.log.find("call open MESSAGE.4 2 create\n"), std::string::npos) << what;
            EXPECT_NE(f.log.find("call fstat MESSAGE.4 1\n"), std::string::npos) << what;
            EXPECT_EQ(ReadFile(f.bbs / "node/MESSAGE.4"), kEarlier + Entry(kLine)) << what;
            EXPECT_EQ(f.run->screen.Row(5), "") << what;
            continue;
        }
        EXPECT_EQ(f.run->screen.Row(5), "Unable to Modify MESSAGE.4!!") << what;
        if (fifoReader >= 0) {
            char byte = 0;
            EXPECT_LE(read(fifoReader, &byte, 1), 0) << what;  // nothing was written into it
            close(fifoReader);
        }
    }
}

// How often the run made each kind of call on each file, from a fault-free run's log.
int CallsOf(const std::string& log, const std::string& kind, const std::string& file) {
    int count = 0;
    for (const Call& c : Trace(log)) count += c.kind == kind && c.file == file;
    return count;
}

// A run of the program without a fault in the tree: its exit status, and its calls in the log.
int LoggedRun(const BbsTree& bbs, std::string& log) {
    const std::string logPath = bbs / "fault.log";
    RunOptions options;
    options.inChild = [logPath] {
        setenv("YELLIX_FAULT", "0", 1);
        setenv("YELLIX_FAULT_LOG", logPath.c_str(), 1);
    };
    options.program = YELLIX_FAULTS_PATH;
    const YellixRun run(bbs.path(), {"1"}, options);
    log = ReadFile(logPath);
    return run.run.exitStatus;
}

// A message file of exactly 1 MiB of whole entries (a multiple of a page, so it is walked for a
// cut last entry): the walk reads it in pieces of 64 KiB, and the entry lands whole after the rest.
// A run whose lines take several batches lists the message directory once, however many passes
// it makes over the nodes: a file it made in the first pass is found in the later ones without
// a second listing or a second exclusive create.
TEST(CallsOfARun, TheWalkReadsLargePiecesAndTheDirectoryIsListedOnce) {
    {
        const std::string filler = Entry(std::string(255, 'x'));
        std::string earlier;
        for (int i = 0; i < 4096; ++i) earlier += filler;
        ASSERT_EQ(earlier.size(), 1u << 20);
        BbsTree bbs;
        std::string log;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({0, 5}));
        bbs.Write("node/MESSAGE.2", earlier);
        bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
        EXPECT_EQ(LoggedRun(bbs, log), 0);
        EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.2"), earlier + Entry(kLine));
        EXPECT_EQ(CallsOf(log, "pread", "MESSAGE.2"), 16);
    }
    {
        BbsTree bbs;
        std::string log;
        bbs.Write("node/MULTNODE.DAT", NodeTableOf({0, 5, 0, 256}));
        bbs.Write("node/MESSAGE.2", kEarlier);
        std::string answers;
        std::string expected;
        for (int i = 0; i < 300; ++i) {
            const std::string text = "Answer " + std::to_string(i) + " of many, each a line of its own";
            answers += AnswerFileOf("Joe Sysop", "5:43 PM", text);
            expected += Entry(ExpectedLine("Joe Sysop", "says", text));
        }
        ASSERT_GT(expected.size(), 2u * 8192);  // three batches at least
        bbs.Write("ans/YLLIX1.ASW", answers);
        EXPECT_EQ(LoggedRun(bbs, log), 0);
        EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.2"), kEarlier + expected);
        EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.4"), expected);
        EXPECT_GE(CallsOf(log, "write", "MESSAGE.4"), 3);
        EXPECT_EQ(CallsOf(log, "open", "node"), 1);
        EXPECT_EQ(log.find("call open MESSAGE.4 2 exclusive"), std::string::npos);
    }
}

// What a message file costs a run: one that the listing showed costs its open, a seek to its end
// for its size, its write and its close; one that the listing showed absent its exclusive open,
// its write and its close. Nothing else is asked of either.
TEST(CallsOfARun, EachMessageFileCostsItsOpenItsSizeItsWriteAndItsClose) {
    BbsTree bbs;
    std::string log;
    bbs.Write("node/MULTNODE.DAT", NodeTableOf({0, 5, 0, 256}));
    bbs.Write("node/MESSAGE.2", kEarlier);
    bbs.Write("ans/YLLIX1.ASW", AnswerFileOf("Joe Sysop", "5:43 PM", "Hello all nodes"));
    ASSERT_EQ(LoggedRun(bbs, log), 0);
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.2"), kEarlier + Entry(kLine));
    EXPECT_EQ(ReadFile(bbs / "node/MESSAGE.4"), Entry(kLine));
    struct Expected {
        const char* file;
        int opens, seeks, writes, closes;
    } files[] = {{"MESSAGE.2", 1, 1, 1, 1}, {"MESSAGE.4", 1, 0, 1, 1}};
    for (const Expected& f : files) {
        EXPECT_EQ(CallsOf(log, "open", f.file), f.opens) << f.file;
        EXPECT_EQ(CallsOf(log, "lseek", f.file), f.seeks) << f.file;
        EXPECT_EQ(CallsOf(log, "write", f.file), f.writes) << f.file;
        EXPECT_EQ(CallsOf(log, "close", f.file), f.closes) << f.file;
        int all = 0;
        for (const Call& c : Trace(log)) all += c.file == f.file;
        EXPECT_EQ(all, f.opens + f.seeks + f.writes + f.closes) << f.file << "\n" << log;
    }
}

}  // namespace
