/*
 * Gives a command-line tool its own temporary directory and builds its arguments and input from
 * one fuzz input. The constructor splits the first line at spaces into at most six words and
 * writes the rest to dir()/input. run puts a program name in front of the arguments and calls the
 * tool's main with a null-ended argv. The destructor removes the directory and everything in it.
 */
#include "toolrun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

ToolRun::ToolRun(const uint8_t* data, size_t size)
{
    const char* base = std::getenv("TMPDIR");
    // The template is the same as the one fuzz_tree uses, but each ToolRun makes its own new
    // directory.
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/dalvo-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    std::string all(reinterpret_cast<const char*>(data), size);
    size_t nl = all.find('\n');
    std::string first = all.substr(0, nl);
    // A first line with no newline after it leaves the input file empty.
    std::string rest = nl == std::string::npos ? "" : all.substr(nl + 1);
    // With a first line of "-x 1  2" the words are "-x", "1" and "2"; the empty word between the
    // two spaces is dropped. Past the end of the line, at becomes size + 1 and the loop ends.
    for (size_t at = 0; at < first.size() && words_.size() < 6;) {
        size_t end = first.find(' ', at);
        if (end == std::string::npos)
            end = first.size();
        // A word stops at a NUL as a C argument would; "-" alone would read the terminal.
        std::string w = first.substr(at, end - at).c_str();
        if (!w.empty() && w != "-")
            words_.push_back(w);
        at = end + 1;
    }
    std::string in = dir_ + "/input";
    FILE* f = std::fopen(in.c_str(), "wb");
    if (!f || (!rest.empty() && std::fwrite(rest.data(), 1, rest.size(), f) != rest.size()) || std::fclose(f) != 0)
        throw std::runtime_error("cannot write " + in);
}

ToolRun::~ToolRun()
{
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

int ToolRun::run(int (*main)(int, char**), const std::vector<std::string>& args)
{
    // The tool sees "tool" as argv[0] and the given arguments after it.
    std::vector<std::string> all = {"tool"};
    all.insert(all.end(), args.begin(), args.end());
    // The pointers point into all, so argv is valid only while this call runs.
    std::vector<char*> ptrs;
    for (std::string& a : all)
        ptrs.push_back(a.data());
    ptrs.push_back(nullptr);
    return main(static_cast<int>(all.size()), ptrs.data());
}
