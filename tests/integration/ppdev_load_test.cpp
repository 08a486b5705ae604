// The whole drive through the ppdev driver's requests on the simulated board: the cable with
// its status wires, found, calibrated and serving the virtual C64.

#include <gtest/gtest.h>

#include "bus_support.h"
#include "image_support.h"

namespace {

TEST(PpdevLoad, TheC64ListsAndLoadsThroughTheDriver) {
    BusRig rig(C64Device::Options(), ProtocolTiming(), BusRig::Ports::kPpdev);
    const std::string content = testBytes(20 * 254 + 17, 7);
    writeFile(rig.dir / "file", content);
    rig.enter("C:");

    const C64Device::Report& listing = rig.session->load("$");
    ASSERT_EQ(listing.outcome, C64Device::Outcome::kOk) << listing.hangWhere << "; " << rig.observer->transcript();
    EXPECT_NE(bytesOf(listing.bytes).find("\"FILE\""), std::string::npos);

    const C64Device::Report& load = rig.session->load("FILE");
    ASSERT_EQ(load.outcome, C64Device::Outcome::kOk) << load.hangWhere << "; " << rig.observer->transcript();
    EXPECT_EQ(bytesOf(load.bytes), content);
    EXPECT_EQ(load.st, 0x40);

    const C64Device::Report& missing = rig.session->load("NOTHERE");
    EXPECT_EQ(missing.outcome, C64Device::Outcome::kFileNotFound);
}

}  // namespace
