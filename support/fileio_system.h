// The one system call that the portable text reader needs; each platform file supplies it.
#pragma once

#include <cstdint>

#include "support/fileio.h"

// Reads up to size bytes at the file's own position; got is 0 at the end of the file.
IoErrorCode ReadFromHandle(int handle, void* buffer, std::uint32_t size, std::uint32_t& got);
