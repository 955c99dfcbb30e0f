// rptconv's input: the first line gives the page range, the rest is the
// report; the output goes to a private directory.
#include "toolrun.h"

#include <string>
#include <vector>

int rptconv_main(int argc, char** argv);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ToolRun tr(data, size);
    std::vector<std::string> args = {tr.input(), tr.dir() + "/output"};
    for (size_t i = 0; i < tr.words().size() && i < 2; ++i)
        args.push_back(tr.words()[i]);
    tr.run(rptconv_main, args);
    return 0;
}
