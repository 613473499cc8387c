// The libFuzzer program of every reader: the environment variable ZORVANE_FUZZ_TARGET names the
// reader it drives (fuzz/run.sh sets it), so that one build serves them all.
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void (*Target())(const uint8_t*, size_t) {
    static void (*const run)(const uint8_t*, size_t) = [] {
        const char* name = std::getenv("ZORVANE_FUZZ_TARGET");
        for (const TFuzzTarget& target : FuzzTargets())
            if (name != nullptr && std::strcmp(target.Name, name) == 0)
                return target.Run;
        std::fprintf(stderr, "ZORVANE_FUZZ_TARGET names no fuzz target: %s\n",
                     name != nullptr ? name : "(not set)");
        std::abort();
    }();
    return run;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Target()(data, size);
    return 0;
}
