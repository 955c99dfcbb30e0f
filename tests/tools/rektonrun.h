// Running the two rekton builds on an input and reading back rekton.dat.
#pragma once
#include "toolrun.h"

#include <string>
#include <vector>

struct Import {
    RunResult run;
    std::string dat;   // rekton.dat as written
};

// Runs a rekton build in a fresh directory with the input file as "@" in args.
Import import(const std::string& program, const std::vector<std::string>& args, const std::string& input,
    const std::string& stdin_text = "");

// The records of a fixed-width rekton.dat, each as its lines without trailing
// blanks, joined by line feeds, trailing empty lines left out.
std::vector<std::string> forms(const std::string& dat);

// What the line build must write for the same forms: the header line, then
// each 150-byte line with line feeds, form feeds and NULs as blanks, trailing
// blanks removed, and a line feed.
std::string aslines(const std::string& dat);

struct FormCase {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::vector<std::string> expected;
};

// Runs both builds on each case: the fixed build must give the expected
// forms, the line build the same records as lines.
void check_forms(const std::vector<FormCase>& cases);
