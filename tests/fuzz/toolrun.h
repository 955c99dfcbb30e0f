// The fuzz targets of rekton and rptconv run the program's main, renamed,
// on arguments and an input file taken from the fuzz input.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The input's first line, split at blanks, gives words for the command
// line; the rest is written to the input file of a private directory, where
// the outputs go too.
class ToolRun {
public:
    ToolRun(const uint8_t* data, size_t size);
    ~ToolRun();
    ToolRun(const ToolRun&) = delete;
    ToolRun& operator=(const ToolRun&) = delete;
    // The words of the first line, none of them empty or "-" alone (which
    // would make the program ask on the terminal).
    const std::vector<std::string>& words() const { return words_; }
    std::string input() const { return dir_ + "/input"; }
    const std::string& dir() const { return dir_; }
    // Runs main with the program name and these arguments.
    int run(int (*main)(int, char**), const std::vector<std::string>& args);

private:
    std::string dir_;
    std::vector<std::string> words_;
};
