#include "acme_support.h"

#include <gtest/gtest.h>

std::vector<uint8_t> assembleWithAcme(const TempDir& dir, const std::string& source) {
    writeFile(dir / "prog.a", source);
    ToolRun where = ToolRun::in(dir.path());
    where.errFile = dir / "acme.err";
    int status = runTool({"acme", "-f", "plain", "-o", dir / "prog.bin", dir / "prog.a"}, where);
    if (status != 0) {
        ADD_FAILURE() << "acme failed (status " << status << "): " << readFile(dir / "acme.err");
        return {};
    }
    std::string bytes = readFile(dir / "prog.bin");
    return {bytes.begin(), bytes.end()};
}
