#include <gtest/gtest.h>

#include "bus_support.h"
#include "fs/drive.h"

namespace {

std::string readyMark() { return "-> "; }

TEST(BusListing, LoadDollarShowsTheCommandTraceAndListsTheDirectory) {
    BusRig rig;
    writeFile(rig.dir / "pacman", std::string(33 * 254, 'x'));
    rig.enter("..");
    rig.enter("C:");
    LogCapture log;
    const C64Device::Report& r = rig.session->load("$");
    ASSERT_EQ(r.outcome, C64Device::Outcome::kOk) << r.hangWhere;
    std::string listing = bytesOf(r.bytes);
    ASSERT_GE(listing.size(), 2u);
    EXPECT_EQ(listing.substr(0, 2), std::string("\x01\x08", 2));

    std::string expected = readyMark() + "a(l\xF0" "Ao*$O" + readyMark() + "a?LA" + readyMark() + "aHt`dA";
    for (size_t i = 0; i < listing.size(); ++i) {
        expected += listing[i];
        if (i + 1 == listing.size()) expected += "e=2";
    }
    expected += "D" + readyMark() + "a_TA" + readyMark();
    EXPECT_EQ(rig.statusRow.written().substr(0, expected.size()), expected);
    EXPECT_NE(log.text().find("Protocol::handleLISTEN(): open -> '$'\nsending directory...\n"), std::string::npos)
        << log.text();
}

}  // namespace
