// What `cmake --install` lays out, and that the installed programs and pages work from there.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "program.h"
#include "test_support.h"

namespace {

class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(run("cmake --install " + quote(binDir()) + " --prefix " + quote(prefix.path()) + " >" +
                      quote(scratch / "install.log") + " 2>&1"),
                  0)
            << readFile(scratch / "install.log");
    }

    // Runs an installed program; gives its standard output, its status in status.
    std::string output(const std::string& command, int& status) {
        std::string out = scratch / "out";
        status = run("cd " + quote(scratch.path()) + " && " + quote(prefix / "bin") + "/" + command + " >" + quote(out) +
                     " 2>" + quote(scratch / "err"));
        return readFile(out);
    }

    TempDir prefix;
    TempDir scratch;
};

TEST_F(Installed, ProgramsRunFromTheirInstalledPlace) {
    for (const char* program : {"iecdrive", "iecdrive-c64"}) {
        int status = -1;
        EXPECT_EQ(output(std::string(program) + " --version", status),
                  std::string(program) + " " IECDRIVE_VERSION "\n" + kVersionLicence);
        EXPECT_EQ(status, 0) << program;
        std::string help = output(std::string(program) + " --help", status);
        EXPECT_EQ(status, 0) << program;
        EXPECT_EQ(help.rfind(std::string("usage: ") + program + " ", 0), 0u) << help;
    }

    makeDir(scratch / "disk/games");
    writeFile(scratch / "disk/hello.prg", std::string("\x01\x08hello"));
    int status = -1;
    std::string listing = output("iecdrive-c64 --drive C=" + quote(scratch / "disk") + " --cd C: list", status);
    EXPECT_EQ(status, 0) << readFile(scratch / "err");
    EXPECT_NE(listing.find("\"HELLO.PRG\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("\"GAMES\""), std::string::npos) << listing;
    EXPECT_NE(listing.find("BLOCKS FREE."), std::string::npos) << listing;
}

TEST_F(Installed, ManualPagesRenderWithoutWarnings) {
    for (const char* page : {"iecdrive", "iecdrive-c64"}) {
        std::string file = prefix / (std::string("share/man/man1/") + page + ".1.gz");
        ASSERT_EQ(access(file.c_str(), R_OK), 0) << file;
        std::string err = scratch / "err";
        EXPECT_EQ(run("zcat " + quote(file) + " | groff -ww -z -man 2>" + quote(err)), 0);
        EXPECT_EQ(readFile(err), "") << page;
        // In a locale every Debian has, not the caller's, which a fresh chroot may lack (man then
        // warns about it); man_page_test.sh renders the page in the C locale too.
        EXPECT_EQ(run("LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l " + quote(file) + " >" + quote(scratch / "page") +
                      " 2>" + quote(err)),
                  0);
        EXPECT_EQ(readFile(err), "") << page;
        EXPECT_NE(readFile(scratch / "page").find("EXIT STATUS"), std::string::npos) << page;
    }
}

// The README ships with every document it links, at the place the link names; the Debian
// copyright file beside it.
TEST_F(Installed, DocumentsAndTheirLinks) {
    const std::string doc = prefix / "share/doc/iecdrive";
    const std::string readme = readFile(doc + "/README.md");
    ASSERT_FALSE(readme.empty());
    int links = 0;
    for (size_t at = readme.find("](docs/"); at != std::string::npos; at = readme.find("](docs/", at + 1)) {
        const std::string target = readme.substr(at + 2, readme.find(')', at) - at - 2);
        EXPECT_EQ(access((doc + "/" + target).c_str(), R_OK), 0) << target;
        ++links;
    }
    EXPECT_GT(links, 0);
    const std::string copyright = readFile(doc + "/copyright");
    EXPECT_NE(copyright.find("Upstream-Name: iecdrive\n"), std::string::npos);
    // The package may be passed on: the licence is granted, and named as Debian names it.
    EXPECT_NE(copyright.find("\nLicense: GPL-2+\n This program is free software"), std::string::npos) << copyright;
    EXPECT_NE(copyright.find("/usr/share/common-licenses/GPL-2"), std::string::npos) << copyright;
    EXPECT_EQ(access((doc + "/changelog.gz").c_str(), R_OK), 0);
}

}  // namespace
