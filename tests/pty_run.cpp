/*
 * Starts a program on a new pseudo-terminal, gathers what it writes to that terminal and to two
 * pipes until all three have ended, and tells how it ended. While the program runs, new terminal
 * output is handed to the caller's hooks, and what the respond hook returns is typed back; InSteps
 * builds such a hook from a list of steps. Screen works apart from the run: it feeds bytes to
 * libvterm and reads cells, cursor, pen and bells back from the emulator's state.
 */
#include "tests/pty_run.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <stdexcept>

namespace {

// Reads what is there now; false once the other side is gone.
bool Drain(int fd, std::string& into) {
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        // Nothing to read yet, or an interrupted read, leaves the stream open; the caller polls
        // again and picks up the rest.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
        return false;  // EOF, or EIO from a pty without slave
    }
}

// Drain needs this: it reads until read fails or ends, so a blocking descriptor would hold it
// there and the deadline would go unchecked.
void SetNonBlocking(int fd) { fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK); }

}  // namespace

// arguments[0] must be a path, since execv does not search PATH; options.program and
// options.launcher are not read here.
ProgramRun RunUnderPty(const std::vector<std::string>& arguments, const RunOptions& options) {
    int master = -1;
    int slave = -1;
    winsize size{};
    size.ws_row = static_cast<unsigned short>(options.rows);
    size.ws_col = static_cast<unsigned short>(options.columns);
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty");
    int out[2];
    int err[2];
    if (pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe");

    const pid_t child = fork();
    if (child == 0) {
        // Only the leader of a session without a terminal can take one by TIOCSCTTY, so setsid
        // comes first; without the ioctl the child has no /dev/tty.
        setsid();
        if (options.controllingTerminal) ioctl(slave, TIOCSCTTY, 0);
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(options.terminalOnStandardOutput ? slave : out[1], 1);
        dup2(options.terminalOnStandardError ? slave : err[1], 2);
        close(master);
        close(slave);
        close(out[0]);
        close(err[0]);
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(125);
        // Runs after the redirection and the chdir, so it sees the run's own terminal and
        // directory; ignored signals and environment changes made here survive execv.
        if (options.inChild) options.inChild();
        std::vector<char*> argv;
        for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // A pipe gives EOF only when every write end is closed, so with these copies open the loop
    // below would never finish.
    close(out[1]);
    close(err[1]);
    SetNonBlocking(master);
    SetNonBlocking(out[0]);
    SetNonBlocking(err[0]);

    ProgramRun run;
    // The slave stays open here until the child has exited, so that reading never meets EIO early.
    bool exited = false;
    int status = 0;
    bool terminalOpen = true, outOpen = true, errOpen = true;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (terminalOpen || outOpen || errOpen) {
        pollfd fds[3] = {{master, POLLIN, 0}, {out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
        // The 20 ms limit lets the exit and deadline checks run even while the program is silent.
        poll(fds, 3, 20);
        const std::size_t drawn = run.terminalBytes.size();
        if (terminalOpen) terminalOpen = Drain(master, run.terminalBytes);
        if (options.watch && !exited && run.terminalBytes.size() != drawn) options.watch(run.terminalBytes);
        if (options.respond && !exited && run.terminalBytes.size() != drawn) {
            const std::string keys = options.respond(run.terminalBytes);
            if (!keys.empty() && write(master, keys.data(), keys.size()) < 0) throw std::runtime_error("typing");
        }
        if (outOpen) outOpen = Drain(out[0], run.standardOutput);
        if (errOpen) errOpen = Drain(err[0], run.standardError);
        if (!exited && waitpid(child, &status, WNOHANG) == child) {
            exited = true;
            // This is the parent's last copy of the slave; once it is closed, Drain can meet the
            // end of the terminal and terminalOpen can become false.
            close(slave);
            slave = -1;
        }
        if (!exited && std::chrono::steady_clock::now() > deadline) {
            // A program killed here normally shows up as exitStatus -1 and endedBySignal SIGKILL.
            kill(child, SIGKILL);
            waitpid(child, &status, 0);
            exited = true;
            close(slave);
            slave = -1;
        }
        if (exited && terminalOpen) terminalOpen = Drain(master, run.terminalBytes);
    }
    if (!exited) waitpid(child, &status, 0);
    if (slave >= 0) close(slave);
    close(master);
    close(out[0]);
    close(err[0]);
    run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.endedBySignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return run;
}

// done is held by reference and must outlive the hook. Each call takes at most one step, even if
// the text for several has arrived.
std::function<std::string(const std::string&)> InSteps(std::vector<ScreenStep> steps, int& done) {
    done = 0;
    std::size_t from = 0;  // what the step before saw is no sign for the next one
    return [steps = std::move(steps), &done, from](const std::string& drawn) mutable -> std::string {
        const auto next = static_cast<std::size_t>(done);
        if (next >= steps.size() || drawn.find(steps[next].awaited, from) == std::string::npos) return "";
        // If a step matches when 120 bytes are drawn, the next text is sought from offset 120 on,
        // so it must begin in later output.
        from = drawn.size();
        ++done;
        return steps[next].act ? steps[next].act() : "";
    };
}

struct Screen::Impl {
    VTerm* vt = nullptr;
    VTermScreen* screen = nullptr;
};

namespace {

int Bell(void* user) {
    ++*static_cast<int*>(user);
    return 1;
}

// libvterm keeps a pointer to this table, so it has to outlive every Screen.
VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.bell = Bell;
    return c;
}();

int Index(const VTermColor& colour) {
    return VTERM_COLOR_IS_INDEXED(&colour) ? colour.indexed.idx : -1;
}

// Three bytes are the longest form, which covers code points up to U+FFFF: U+2592 becomes E2 96
// 92.
void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

Screen::Screen(int rows, int columns) : impl_(new Impl), rows_(rows), columns_(columns) {
    impl_->vt = vterm_new(rows, columns);
    vterm_set_utf8(impl_->vt, 1);
    impl_->screen = vterm_obtain_screen(impl_->vt);
    // Bell receives the address of bells as its user pointer, so the object must stay where it is
    // while the emulator lives.
    vterm_screen_set_callbacks(impl_->screen, &callbacks, &bells);
    vterm_screen_enable_altscreen(impl_->screen, 1);
    vterm_screen_reset(impl_->screen, 1);
}

Screen::~Screen() {
    // The screen layer belongs to the VTerm and is freed with it.
    vterm_free(impl_->vt);
    delete impl_;
}

void Screen::Feed(const std::string& bytes) {
    vterm_input_write(impl_->vt, bytes.data(), bytes.size());
    vterm_screen_flush_damage(impl_->screen);
}

ScreenCell Screen::Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(impl_->screen, VTermPos{row, column}, &cell);
    return ScreenCell{cell.chars[0], Index(cell.fg), Index(cell.bg), cell.attrs.blink != 0};
}

std::string Screen::Row(int row) const {
    std::string text;
    for (int c = 0; c < columns_; ++c) {
        const char32_t ch = Cell(row, c).ch;
        AppendUtf8(text, ch == 0 ? U' ' : ch);
    }
    // For a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is
    // empty.
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

int Screen::CursorRow() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
    return pos.row;
}

int Screen::CursorColumn() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(impl_->vt), &pos);
    return pos.col;
}

int Screen::PenForeground() const {
    VTermValue value{};
    vterm_state_get_penattr(vterm_obtain_state(impl_->vt), VTERM_ATTR_FOREGROUND, &value);
    return Index(value.color);
}

// PC colours have blue in bit 0 and red in bit 2, ANSI the reverse; the bright bit stays. PC 12
// gives 8 + map[4] = 9.
int AnsiIndex(int pc) {
    constexpr int map[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return (pc & 8) + map[pc & 7];
}
