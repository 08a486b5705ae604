#include "zipc_support.h"

#include <gtest/gtest.h>

#include <cctype>

#include "image_support.h"

ZipCodeSet::ZipCodeSet(bool full) {
    std::string runs(9000, '\0');
    for (size_t i = 0; i < runs.size(); ++i) runs[i] = static_cast<char>(i / 37);
    programs = {{"tiny", "\x01\x08\x60"}, {"onesector", testBytes(254, 2)}};
    if (full) programs.insert(programs.begin(), {{"big", testBytes(150000, 1)}, {"runs", runs}});
    std::string cmd = "cd '" + dir.path() + "' && cc1541 -n 'zip disk' -i 'zc 2a'";
    for (auto& [name, bytes] : programs) {
        writeFile(dir / (name + ".prg"), bytes);
        cmd += " -f '" + name + "' -w '" + name + ".prg'";
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));  // cc1541's PETSCII
    }
    writeFile(dir / "data.seq", testBytes(600, 3));
    cmd += " -T SEQ -f 'data' -w data.seq";
    if (full) cmd += " -T USR -P -f 'locked' -w data.seq";
    cmd += " disk.d64 >/dev/null && disk2zip disk.d64 game";
    EXPECT_EQ(run(cmd), 0);
}
