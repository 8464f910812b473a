// The parts of the file layer that no system call decides: the line rules of text files, the
// error codes and the fatal report.
#include "support/fileio.h"

#include "support/fileio_system.h"

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kEndOfText = 26;  // Ctrl-Z

// The next byte without consuming it, filling the buffer when it is used up. Gives -1 at the end
// of the file.
IoErrorCode PeekByte(TextFile& file, int& byte) {
    if (file.position == file.fill) {
        std::uint32_t got = 0;
        file.fill = 0;
        file.position = 0;
        if (IoErrorCode code = ReadFromHandle(file.handle, file.buffer, sizeof file.buffer, got)) {
            return code;
        }
        file.fill = static_cast<std::uint8_t>(got);
    }
    byte = file.position < file.fill ? file.buffer[file.position] : -1;
    return kIoOk;
}

}  // namespace

IoErrorCode SkipLine(TextFile& file) {
    if (file.state != TextFile::State::Reading) return kIoNotOpenForReading;
    int byte = 0;
    for (;;) {
        if (IoErrorCode code = PeekByte(file, byte)) return code;
        if (byte < 0 || byte == kEndOfText) return kIoOk;
        ++file.position;
        if (byte == kCarriageReturn) break;
    }
    if (IoErrorCode code = PeekByte(file, byte)) return code;
    if (byte == kLineFeed) ++file.position;
    return kIoOk;
}

IoErrorCode ReadLine(TextFile& file, CountedString& line) {
    line.length = 0;
    if (file.state != TextFile::State::Reading) return kIoNotOpenForReading;
    int byte = 0;
    while (line.length < kMaxLength) {
        if (IoErrorCode code = PeekByte(file, byte)) return code;
        if (byte < 0 || byte == kCarriageReturn || byte == kEndOfText) break;
        line.text[line.length++] = static_cast<char>(byte);
        ++file.position;
    }
    return SkipLine(file);
}

IoErrorCode CodeFromSystemError(int systemError) {
    if (systemError > 88) return -systemError;
    return systemError;
}

RuntimeErrorReport FormatRuntimeError(IoErrorCode code, CheckSite site) {
    RuntimeErrorReport report{};
    CountedString text = Text("Runtime error ");
    Append(text, DecimalText(code).View());
    Append(text, " at ");
    const auto location = static_cast<std::uint32_t>(site);
    char hex[8];
    for (int i = 0; i < 8; ++i) hex[i] = "0123456789ABCDEF"[(location >> (28 - 4 * i)) & 0xF];
    Append(text, std::string_view(hex, 8));
    Append(text, " TID=1.\r\n");
    for (int i = 0; i < text.length; ++i) report.text[i] = text.text[i];
    report.length = text.length;
    return report;
}
