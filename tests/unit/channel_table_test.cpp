// The channel table on its own, without a bus: an OPEN for reading waits as deferred work
// for the drive's next free moment, and must not land on its address after a later OPEN or
// a CLOSE of it that came first, as happens when the C64 sends its commands back to back.

#include "protocol/channel_table.h"

#include <gtest/gtest.h>

#include <memory>

#include "fs/drive.h"
#include "fs/fs_fact.h"
#include "memory_console.h"
#include "platform/dos_host.h"
#include "platform/keyboard.h"
#include "protocol/byte_layer.h"
#include "protocol/deferred_work.h"
#include "protocol/user_interface.h"
#include "test_support.h"

namespace {

// A talker whose every byte the C64 takes.
class TakenBytes : public ByteLayer {
public:
    ByteOutcome receiveByte() override { return ByteOutcome::timedOut(); }
    ByteOutcome sendByte(uint8_t value, bool eoi) override {
        sent += static_cast<char>(value);
        return eoi ? ByteOutcome::lastByte(value) : ByteOutcome::byte(value);
    }
    ByteOutcome sendBytes(const uint8_t* bytes, size_t count) override {
        ByteOutcome end = ByteOutcome::none();
        for (size_t i = 0; i < count; ++i) end = sendByte(bytes[i], i + 1 == count);
        return end;
    }
    void reportCutShort(const char*, size_t, size_t) override {}
    void showStatus(uint8_t) override {}
    void spin() override {}
    uint64_t missedNs() const override { return 0; }
    void missedWhole() override {}
    bool cutShort() const override { return false; }
    void setTalkName(const char*) override {}

    std::string sent;
};

class Quiet : public UserInterface, public Keyboard {
public:
    Quiet() : UserInterface(nullptr) {}
    int poll() override { return 1; }
    bool escDown() override { return false; }
};

class ChannelTableTest : public ::testing::Test {
protected:
    ChannelTableTest() {
        writeFile(_c / "a.seq", "ALPHA\r");
        host.map('C', _c.path());
        host.setWritable('C');
        factory = std::make_unique<FileSystemFactory>(host, console.file());
        drive = std::make_unique<Drive>(factory.get(), 8);
        if (drive->chdir("C:") < 0) throw std::runtime_error("cannot enter C:");
        context.drive = drive.get();
    }

    std::string talk(int sa) {
        bus.sent.clear();
        if (Channel* channel = table.at(sa)) channel->talk();
        return bus.sent;
    }

    LogCapture log;
    MemoryConsole console;
    DosHost host;
    std::unique_ptr<FileSystemFactory> factory;
    std::unique_ptr<Drive> drive;
    TakenBytes bus;
    Quiet user;
    DeferredWork deferred;
    ChannelContext context{bus, nullptr, user, user, deferred};
    ChannelTable table{context};

private:
    TempDir _c;
};

TEST_F(ChannelTableTest, ADeferredReadGivesWayToALaterOpenOrClose) {
    // Alone, the read is there once the deferred work has run.
    table.openNamed(2, "A.SEQ", false);
    EXPECT_EQ(table.at(2), nullptr);
    deferred.run();
    EXPECT_EQ(talk(2), "ALPHA\r");
    // A write on the same address before the read ran: the write stays.
    table.openNamed(3, "A.SEQ", false);
    table.openNamed(3, "NEW,S,W", false);
    deferred.run();
    ASSERT_NE(table.at(3), nullptr);
    EXPECT_TRUE(table.at(3)->listens());
    // A CLOSE before the read ran: nothing is opened after it.
    table.openNamed(4, "A.SEQ", false);
    table.close(4);
    deferred.run();
    EXPECT_EQ(table.at(4), nullptr);
    // The read of 5 is not held up by a later OPEN of another address.
    table.openNamed(5, "A.SEQ", false);
    table.openNamed(6, "#", false);
    deferred.run();
    EXPECT_EQ(talk(5), "ALPHA\r");
}

}  // namespace
