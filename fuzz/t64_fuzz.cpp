#include "fs/t64.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_fileSystem(data, size, FileSystemT64::check);
    return 0;
}
