// The floor for one broadcast under DOS: only what the job cannot do without, through INT 21h, as
// floor.c is for the host. Reads YELLIX.CFG, RENEGADE.DAT, the node table and the answer file; for
// each occupied node opens its message file (or creates it), seeks to its end, writes one entry
// and closes it; empties the answer file. No screen, no checks beyond what keeps it from crashing.
// "FLOOR WORD", started as the door is.
#include <cstdint>

#include "support/syscalls_dos.h"

namespace {

constexpr std::uint16_t kRecordSize = 198;
constexpr std::uint16_t kRecords = 255;

// The configuration record first, then the node table in its place: one buffer for both.
std::uint8_t buffer[kRecords * kRecordSize];
char text[256];  // the settings, then the answer file of one block
char name[96];
char answer[96];

int Open(const char* file, std::uint8_t mode) {
    DosRegisters r;
    r.ax = static_cast<std::uint16_t>(0x3D00 | mode);
    r.dx = Near(file);
    return DosCall(r) ? r.ax : -1;
}

int Create(const char* file) {
    DosRegisters r;
    r.ax = 0x3C00;
    r.dx = Near(file);
    return DosCall(r) ? r.ax : -1;
}

std::uint16_t Transfer(std::uint8_t function, int handle, const void* data, std::uint16_t count) {
    DosRegisters r;
    r.ax = static_cast<std::uint16_t>(function << 8);
    r.bx = static_cast<std::uint16_t>(handle);
    r.cx = count;
    r.dx = Near(data);
    return DosCall(r) ? r.ax : 0;
}

void ToEnd(int handle) {
    DosRegisters r;
    r.ax = 0x4202;
    r.bx = static_cast<std::uint16_t>(handle);
    DosCall(r);
}

void Close(int handle) {
    DosRegisters r;
    r.ax = 0x3E00;
    r.bx = static_cast<std::uint16_t>(handle);
    DosCall(r);
}

std::uint16_t Slurp(const char* file, void* into, std::uint16_t size) {
    const int handle = Open(file, 0x40);  // read, deny none
    if (handle < 0) return 0;
    const std::uint16_t got = Transfer(0x3F, handle, into, size);
    Close(handle);
    return got;
}

// Copies the text to the end of the name; the position after it.
int Put(char* into, int at, const char* text) {
    while (*text != '\0') into[at++] = *text++;
    into[at] = '\0';
    return at;
}

// The directory stored at the offset of the record (a length byte and the characters).
int StoredDirectory(char* into, std::uint16_t offset) {
    const int length = buffer[offset];
    for (int i = 0; i < length; ++i) into[i] = static_cast<char>(buffer[offset + 1 + i]);
    into[length] = '\0';
    return length;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    Slurp("YELLIX.CFG", text, sizeof text);
    if (Slurp("RENEGADE.DAT", buffer, 9471) != 9471) return 1;
    Put(answer, Put(answer, Put(answer, StoredDirectory(answer, 41), "YLLIX"), argv[1]), ".ASW");
    const int directory = Put(name, StoredDirectory(name, 5908), "MULTNODE.DAT") - 12;
    const std::uint16_t table = Slurp(name, buffer, sizeof buffer);
    Slurp(answer, text, sizeof text);
    static const char line[] = "\x0F\x07|11 message%LF";
    for (std::uint16_t at = 0; at + kRecordSize <= table; at += kRecordSize) {
        if ((buffer[at] | buffer[at + 1]) == 0) continue;
        char digits[4];
        int count = 0;
        for (unsigned node = at / kRecordSize + 1u; node != 0; node /= 10) digits[count++] = static_cast<char>('0' + node % 10);
        int end = Put(name, directory, "MESSAGE.");
        while (count > 0) name[end++] = digits[--count];
        name[end] = '\0';
        int handle = Open(name, 0x41);  // write, deny none
        if (handle < 0) handle = Create(name);
        if (handle < 0) continue;
        ToEnd(handle);
        Transfer(0x40, handle, line, sizeof line - 1);
        Close(handle);
    }
    const int handle = Create(answer);  // emptied: made anew at length 0
    if (handle >= 0) Close(handle);
    return 0;
}
