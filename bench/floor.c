/* The floor for one broadcast: only what the job cannot do without. Reads the settings file, the
   configuration record, the node table and the answer file, opens, writes and closes the message
   file of each occupied node, and empties the answer file. No checks beyond what keeps it from
   crashing. "floor WORD new" makes each message file by an exclusive create, for the runs that
   find the files deleted: the one open that tells a file is new and regular. */
#include <fcntl.h>
#include <string.h>
#include <unistd.h>
#ifndef O_BINARY
#define O_BINARY 0  /* built with mingw-w64 too, where files open in text mode unless asked */
#endif

static char config[9471];
static unsigned char table[255 * 198];
static char text[512];

static ssize_t slurp(const char *name, void *buffer, size_t size) {
    int fd = open(name, O_RDONLY | O_BINARY);
    ssize_t n = fd < 0 ? -1 : read(fd, buffer, size);
    if (fd >= 0) close(fd);
    return n;
}

int main(int argc, char **argv) {
    char name[600], line[256];
    if (argc != 2 && !(argc == 3 && strcmp(argv[2], "new") == 0)) return 2;
    int creation = (argc == 3 ? O_CREAT | O_EXCL : O_CREAT) | O_BINARY;
    slurp("yellix.cfg", text, sizeof text);
    if (slurp("RENEGADE.DAT", config, sizeof config) != (ssize_t)sizeof config) return 1;
    size_t dirLength = (unsigned char)config[5908];
    memcpy(name, config + 5909, dirLength);
    strcpy(name + dirLength, "MULTNODE.DAT");
    ssize_t tableSize = slurp(name, table, sizeof table);
    size_t answerLength = (unsigned char)config[41];
    char answer[600];
    memcpy(answer, config + 42, answerLength);
    strcpy(answer + answerLength, "YLLIX");
    strcat(answer, argv[1]);
    strcat(answer, ".ASW");
    slurp(answer, text, sizeof text);
    size_t length = strlen("\x07|11 message%LF");
    line[0] = (char)length;
    memcpy(line + 1, "\x07|11 message%LF", length);
    for (ssize_t i = 0; i + 198 <= tableSize; i += 198) {
        if ((table[i] | table[i + 1]) == 0) continue;
        char number[8];
        int node = (int)(i / 198) + 1, k = 0;
        char digits[4];
        do { digits[k++] = (char)('0' + node % 10); node /= 10; } while (node);
        for (int j = 0; j < k; ++j) number[j] = digits[k - 1 - j];
        number[k] = 0;
        memcpy(name + dirLength, "MESSAGE.", 8);
        strcpy(name + dirLength + 8, number);
        int fd = open(name, O_WRONLY | O_APPEND | creation, 0666);
        if (fd < 0) continue;
        if (write(fd, line, length + 1) < 0) return 1;
        close(fd);
    }
    int fd = open(answer, O_WRONLY | O_TRUNC);
    if (fd >= 0) close(fd);
    return 0;
}
