// The parts of yellix-check, shared among its files: the report writer, the run as recorded,
// and what the report has found so far. Not the run path: these parts may use the heap.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/door/answers.h"
#include "app/door/broadcast.h"
#include "app/door/ending.h"
#include "app/byte_name.h"
#include "app/check/check.h"
#include "app/door/run.h"
#include "app/door/settings.h"
#include "bbs/config.h"
#include "bbs/nodes.h"
#include "support/cp437.h"

namespace checking {

// The report, line by line. Not the run path: this program may use the heap.
struct Writer {
    std::string& text;
    bool colour;
    int warnings = 0;

    void Line(std::string_view line) {
        text += line;
        text += '\n';
    }
    void Item(std::string_view line) { Line("  " + std::string(line)); }
    void Warn(std::string_view line) {
        ++warnings;
        Item(colour ? "\x1b[1;33mwarning:\x1b[0m " + std::string(line) : "warning: " + std::string(line));
    }
};


// ---- The run itself, into memory ------------------------------------------------------------

// The screen a run would leave: 80 by 25 cells of code page 437 characters.
class ScreenRecorder final : public Terminal {
public:
    void Size(int& columns, int& rows) override {
        columns = kColumns;
        rows = kRows;
    }
    std::uint8_t AttributeAtCursor() override { return 7; }
    void GetCursor(int& row, int& column) override {
        row = 0;
        column = 0;
    }
    void SetCursor(int, int, std::uint8_t) override {}
    void Draw(int row, int column, std::uint8_t, const std::uint8_t* chars, int count) override {
        std::string& line = rows_[static_cast<std::size_t>(row)];
        if (line.size() < static_cast<std::size_t>(column + count)) line.resize(static_cast<std::size_t>(column + count), ' ');
        for (int i = 0; i < count; ++i) line[static_cast<std::size_t>(column + i)] = static_cast<char>(chars[i]);
    }
    void ScrollUp(int lines, std::uint8_t) override {
        rows_.erase(rows_.begin(), rows_.begin() + (lines < kRows ? lines : kRows));
        rows_.resize(kRows);
    }
    void Bell() override {}
    void Flush() override {}

    // The rows down to the last one that holds something, without trailing blanks.
    std::vector<std::string> Rows() const {
        std::vector<std::string> rows;
        for (std::string row : rows_) {
            row.erase(row.find_last_not_of(' ') + 1);
            rows.push_back(row);
        }
        while (!rows.empty() && rows.back().empty()) rows.pop_back();
        return rows;
    }

private:
    static constexpr int kColumns = 80;
    static constexpr int kRows = 25;
    std::vector<std::string> rows_ = std::vector<std::string>(kRows);
};


// One file operation of the run, as the file layer's unchanging mode handed it over.
struct FileStep {
    FileEvent::Kind kind;
    std::string name;  // for appends and truncations, the name the file was opened by
    OpenMode mode;
    IoErrorCode code;
    std::string bytes;  // an append's
    // An append's: how many of its bytes complete the file's last entry, cut short by a killed
    // run, and the entries a node reads in the rest.
    std::uint32_t repair = 0;
    std::vector<std::string> entries;
    bool linkRefused = false;  // the open refuses a link at the name
};


struct Trace {
    std::vector<FileStep> steps;
    std::map<std::intptr_t, std::string> names;  // open handles and their names
};


// What the run did, and what it would have changed.
struct RunRecord {
    std::unique_ptr<RunState> state = std::make_unique<RunState>();
    ScreenRecorder screen;
    Ending ending;
    Trace trace;
    std::vector<int> occupied;  // the node table's occupied nodes, as it stands after the run
    std::uint32_t records = 0;
    bool partialRecord = false;
    bool tableOpened = false;  // the run opened the node table
    // With no answer waiting: the steps a run takes with one block as the form makes it.
    bool sampled = false;
    Trace sample;
    Ending sampleEnding;
    CountedString sampleLine;
    NodeSet samplePassedOver;
};


// ---- What the run read, told -----------------------------------------------------------------

// What the report has found so far, from one part to the next.
struct Findings {
    Findings(std::string& text, bool colour, std::string_view runWord) : out{text, colour}, word(runWord) {}

    Writer out;
    std::string_view word;
    RunRecord run;
    HostDirectory answerDirectory;
    HostDirectory nodeDirectory;
    MessageFiles messages;
    int answered = 0;  // blocks that hold an answer
    bool formAnswers = false;
    std::string prompt = "Enter: ";  // the form's first question's, as the BBS writes it in a block
};


// Why a stored path cannot be reached through the drive mappings, and what to do about it.
struct Unreached {
    std::string why;
    std::string todo;
};


// ---- The BBS's form for the word -------------------------------------------------------------

// The first line of the form that the BBS writes into a block: every line but a ';' command and
// a ':' label, plain text as it stands, "text*" as the text and the answer behind it; ";A" asks
// the question behind it the same way.
struct FormLine {
    bool found = false;     // the form writes any line at all
    bool question = false;  // an answer follows the prompt
    std::string line;       // as it stands in the form
    std::string prompt;     // what stands in front of the answer
    // Later questions with no prompt, "line N, "..."": the BBS writes such an answer alone on its
    // line, where "User: " at its start begins a block of its own.
    std::vector<std::string> bare;
};


struct Stop {
    std::string step;  // where the run ends
    std::string what;  // what it shows, or why it ends there
    std::string todo;  // what to do about it
};

// The words for texts, numbers, paths and failures (words.cpp).
std::string Shown(std::string_view s);
bool HasControlByte(std::string_view s);
std::string Number(std::uint64_t n);
std::string Code(IoErrorCode code);
std::string ReportText(IoErrorCode code, CheckSite site);
std::string NodeList(const std::vector<int>& nodes);
std::string Access(OpenMode mode);
std::string AccessWords(OpenMode mode);
std::string_view ParentOf(std::string_view parent);
bool IsSeparator(char c);
std::string_view DirectoryOf(std::string_view name);
std::string LinkWords(const FileStep& step);
std::string LinkTodo(std::string_view name);
std::string FailureOf(const FileStep* failed, std::string_view whole);
std::string CauseTodo(const FileStep& failed, std::string_view missing);

// The run taken, and what it would change (steps.cpp).
void Watch(void* context, const FileEvent& event);
void TakeTheRun(RunRecord& run, std::string_view word);
Ending SampleDeliveryEnding(const DeliveryOutcome& outcome);
void TakeTheStepsWithASample(RunRecord& run, std::string_view prompt);
std::uint64_t MissingOfLastEntry(const std::string& name);
void ReadAppends(Trace& trace);
void CloseWhatTheRunKeeps(RunRecord& run);
const FileStep* FailedLast(const Trace& trace);
const FileStep* FailedOpening(const Trace& trace, std::string_view name);
std::string AnswerName(const RunRecord& run);
std::string MemoryNameOf(const RunRecord& run);
std::map<std::string, std::vector<std::string>> SentEntries(const RunRecord& run, const Trace& trace);
bool EmptiesAnswers(const RunRecord& run, const Trace& trace);
bool Delivers(const RunRecord& run, const Trace& trace, const Ending& ending, int lines);

// The files and paths as the run would meet them (files.cpp).
bool RawBytes(const CountedString& name, std::string& bytes);
void CheckLineEnds(Writer& out, std::string_view what, const CountedString& name, bool lineFeedEnds);
bool CheckLetterCase(Writer& out, std::string_view directory, std::string_view name);
bool Listable(std::string_view directory);
void CheckDirectoryParts(Writer& out, std::string_view what, std::string_view path);
Unreached WhyUnreachable(const DriveMap& drives, const CountedString& stored);
bool LooksLikeDosPath(const CountedString& path);
void ShowDirectory(Findings& f, std::string_view what, const CountedString& stored, const HostDirectory& host);

// The sections of the report: settings, configuration, nodes, form, answers (sections.cpp).
const char* FamilyText(const BbsLayout& layout);
std::string FamilyWhy(std::uint64_t size);
std::string UnknownSizeWords(std::uint64_t size);
void CheckDriveLines(Writer& out);
void ShowSettings(Findings& f);
void ShowConfiguration(Findings& f);
void ShowNodes(Findings& f);
bool BareQuestion(std::string_view line);
FormLine FirstWrittenLine(const CountedString& name);
bool TellFirstLine(Writer& out, const std::string& where, const FormLine& first);
void ShowForm(Findings& f);
void ShowBlock(Findings& f, int number, const AnswerBlock& block);
void ShowAnswers(Findings& f);

// The steps, where the run stops, and the verdict (verdict.cpp).
void ShowStepList(Findings& f, const Trace& trace);
void ShowSteps(Findings& f);
Stop ReportStop(const Findings& f, const Ending& e);
Stop MessageStop(Findings& f, const Trace& trace, const std::string& fileName, bool kept = false);
std::string MessageFileOf(const Findings& f, int node);
Stop NodeTableStop(const Findings& f, const FileStep* failed);
Stop AnswerFileStop(Findings& f, const FileStep* failed);
Stop PlainStop(Findings& f);
void ShowVerdict(Findings& f, CheckReport& report);

}  // namespace checking
