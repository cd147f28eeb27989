// Any bytes as a chain file (--chain FILE): read with and without plug-in paths allowed, it
// gives filters or a UsageError/FrameIoError, never a crash; and what it gives, written back
// as chain lines, reads back to the same filters.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz_plugins.h"
#include "filterhost/program/chain_file.h"

namespace {

bool Same(const std::vector<filterhost::FilterArgument>& a, const std::vector<filterhost::FilterArgument>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].plugin != b[i].plugin || a[i].configLines != b[i].configLines) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/chain-file-fuzzer-" + std::to_string(getpid()) + ".chain";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0)
        fuzz::Fail("cannot write the scratch chain file");
    for (const bool pathsAllowed : {false, true}) {
        std::vector<filterhost::FilterArgument> filters;
        try {
            filters = filterhost::ReadChainFile(path, pathsAllowed);
        } catch (const filterhost::UsageError&) {
            continue;
        } catch (const filterhost::FrameIoError&) {
            continue;
        }
        std::string text;
        for (const filterhost::FilterArgument& filter : filters) text += filterhost::ChainLine(filter) + "\n";
        if (!Same(filterhost::ParseChain(text, "written"), filters)) fuzz::Fail("chain lines read back differently");
    }
    std::remove(path.c_str());
    return 0;
}
