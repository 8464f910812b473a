// Runs a piece of a test in a child process, where it may change what a test process must not:
// its user, its limits, its signals.
#pragma once

#include <functional>

// The child's exit status, or -1 when it did not exit normally.
int InChild(const std::function<int()>& body);
// Becomes the unprivileged user "nobody" when running as root, so that permission bits count.
void DropRoot();
