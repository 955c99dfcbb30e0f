// A full disk of the test's own: a child process in a user and mount
// namespace of its own mounts a small tmpfs over a directory and runs the
// body there. Nothing of it outlives the child.
#pragma once
#include <functional>
#include <string>

struct SmallFsRun {
    std::string skip; // why no small file system could be made; else empty
    std::string result; // what the body returned, or how the child died
};

// Runs body in the child with dir a tmpfs of the given size in bytes.
SmallFsRun run_on_small_fs(const std::string& dir, int bytes, const std::function<std::string()>& body);
