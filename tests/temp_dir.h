// A temporary directory with real files, removed with everything in it at the end of a test.
#pragma once

#include <string>
#include <vector>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    void Write(const std::string& name, const std::string& bytes) const;
    void MakeDir(const std::string& name) const;
    bool Exists(const std::string& name) const;

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
// Lets an unprivileged user work in the directory and its files, for tests that must not run as
// root because root ignores permission bits.
void OpenToEveryone(const std::string& path);
