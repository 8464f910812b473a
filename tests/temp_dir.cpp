/*
 * Gives each test a directory of its own under the system's temporary path, and reads and writes
 * whole files byte for byte. The constructor settles the path, the other members resolve names
 * against it, and the destructor removes the tree. Failures to create, write or read throw, while
 * cleanup failures are dropped.
 */
#include "tests/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

TempDir::TempDir() {
    // Shared by all instances in the process and seeded once, so directories made in turn draw
    // successive numbers.
    static std::mt19937_64 names{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::filesystem::path candidate =
            std::filesystem::temp_directory_path() / ("yellix-test-" + std::to_string(names() % 1000000000));
        // Made only when it is new: no other test's directory is ever taken over.
        if (std::filesystem::create_directory(candidate)) {
            // Replaces the mode that the umask left, so the owner has full access and nobody else
            // any.
            std::filesystem::permissions(candidate, std::filesystem::perms::owner_all,
                                         std::filesystem::perm_options::replace);
            path_ = candidate.generic_string();
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary directory");
}

TempDir::~TempDir() {
    // With an error code remove_all reports failure without a filesystem exception, which must not
    // leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::filesystem::path file = *this / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

void TempDir::MakeDir(const std::string& name) const { std::filesystem::create_directories(*this / name); }

bool TempDir::Exists(const std::string& name) const { return std::filesystem::exists(*this / name); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void OpenToEveryone(const std::string& path) {
    namespace fs = std::filesystem;
    // The iterator below doesn't visit the starting directory itself.
    fs::permissions(path, fs::perms::all, fs::perm_options::add);
    for (const auto& entry : fs::recursive_directory_iterator(path)) {
        if (entry.is_directory()) {
            fs::permissions(entry.path(), fs::perms::all, fs::perm_options::add);
        } else {
            // Files gain no execute bit: 0600 becomes 0666, and 0700 becomes 0766.
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                              fs::perms::group_write | fs::perms::others_read | fs::perms::others_write,
                            fs::perm_options::add);
        }
    }
}
