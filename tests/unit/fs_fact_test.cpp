#include "fs/fs_fact.h"

#include <gtest/gtest.h>

#include <memory>

#include "fs/drive.h"
#include "memory_console.h"
#include "platform/dos_host.h"
#include "test_support.h"

namespace {

// Two checks behind the built-in ones: the first reads on, the second shows where it starts.
int g_firstByteSeen = -2;
std::unique_ptr<FileSystem> readsAhead(std::unique_ptr<File>& file) {
    char buf[3];
    file->read(buf, sizeof buf);
    return nullptr;
}
std::unique_ptr<FileSystem> looksAtStart(std::unique_ptr<File>& file) {
    g_firstByteSeen = file->getc();
    return nullptr;
}

TEST(FileSystemFactory, EveryCheckFindsTheFileAtItsStart) {
    TempDir root;
    writeFile(root / "data", std::string("xyz-rest"));
    DosHost host;
    host.map('C', root.path());
    MemoryConsole console;
    FileSystemFactory factory(host, console.file());
    factory.add(readsAhead);
    factory.add(looksAtStart);
    Drive drive(&factory, 8);
    ASSERT_EQ(drive.chdir("C:"), 0);
    LogCapture log;
    EXPECT_EQ(drive.chdir("DATA"), -1);
    EXPECT_EQ(g_firstByteSeen, 'x');
    EXPECT_NE(log.text().find("FileSystemD81::check(): failed!\nDATA is not a disk image or archive this drive reads\n"
                              "*** File close: C:\\DATA\n"),
              std::string::npos)
        << log.text();
}

TEST(FileSystemFactory, RootIsANewSurvey) {
    TempDir root;
    DosHost host;
    host.map('C', root.path());
    MemoryConsole console;
    FileSystemFactory factory(host, console.file());
    std::unique_ptr<FileSystem> first(factory.create(nullptr, nullptr, nullptr));
    host.map('E', root.path());
    std::unique_ptr<FileSystem> second(factory.create(nullptr, nullptr, nullptr));
    EXPECT_EQ(first->getDirList()->getCount(), 1);
    EXPECT_EQ(second->getDirList()->getCount(), 2);
    EXPECT_EQ(console.text(),
              "checking devices... C ok, found 1 device.\n"
              "checking devices... C E ok, found 2 devices.\n");
}

}  // namespace
