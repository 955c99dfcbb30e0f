// rekton's command line and input: the first line gives the option word and
// the numbers, the rest is the print file; rekton.dat goes to a private
// directory.
#include "toolrun.h"

#include <cstdlib>
#include <string>
#include <vector>

int rekton_main(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ToolRun tr(data, size);
    setenv("QXDATA", tr.dir().c_str(), 1);
    setenv("QXDIR", "/", 1);
    std::vector<std::string> args;
    std::vector<std::string> words = tr.words();
    size_t i = 0;
    if (i < words.size() && words[i][0] == '-')
        args.push_back(words[i++]);
    args.push_back(tr.input());
    args.insert(args.end(), words.begin() + static_cast<long>(i), words.end());
    tr.run(rekton_main, args);
    return 0;
}
