// The input-code tests on a device that records every code it is asked
// about, so a code that should never reach the device shows up.
#include "engine/input/dcInputDevice.h"
#include "tools/fixtures/KeyDevice.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

class InputCodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        dcSetInputDevice(&device);
        // Whatever reaches the device is down, pressed and released.
        for (dcInputCode code = 0; code < dcInputCodeEnd; ++code)
            device.down.insert(code);
        device.pressed = device.released = device.down;
    }
    void TearDown() override { dcSetInputDevice(nullptr); }
    fixtures::KeyDevice device;
};

TEST_F(InputCodes, CodesOutsideTheSpaceCountAsNoneAndNeverReachTheDevice)
{
    const dcInputCode outside[] = {dcInputNone, -2, INT_MIN, dcInputCodeEnd, 100000, INT_MAX};
    for (dcInputCode code : outside) {
        EXPECT_FALSE(dcInputPressed(code)) << code;
        EXPECT_FALSE(dcInputReleased(code)) << code;
        EXPECT_FALSE(dcInputHeld(code)) << code;
        EXPECT_EQ(dcInputValue(code), 0.0f) << code;
    }
    EXPECT_TRUE(device.asked.empty());
    // The last code of the space still reaches it.
    device.joysticks = 9;
    EXPECT_TRUE(dcInputPressed(dcInputCodeEnd - 1 - 6)); // controller 8's last button
}

TEST_F(InputCodes, MouseHalfAxesAreLimitedAndSplit)
{
    device.mouse.x = -30.0f;
    EXPECT_FLOAT_EQ(dcInputValue(dcInputMouseXNeg), 1.0f); // 3.0 limited
    EXPECT_EQ(dcInputValue(dcInputMouseXPos), 0.0f);
    device.mouse.x = 4.0f;
    EXPECT_EQ(dcInputValue(dcInputMouseXNeg), 0.0f);
    EXPECT_FLOAT_EQ(dcInputValue(dcInputMouseXPos), 0.4f);
}

TEST_F(InputCodes, AMissingControllerGivesNothing)
{
    device.joysticks = 1;
    device.axes = {1.0f, 1.0f, 1.0f};
    EXPECT_EQ(dcInputValue(dcJoystickCode(1, 0)), 0.0f);   // a button of controller 1
    EXPECT_EQ(dcInputValue(dcJoystickCode(1, 129)), 0.0f); // its x+ half-axis
    EXPECT_FLOAT_EQ(dcInputValue(dcJoystickCode(0, 129)), 1.0f);
    EXPECT_TRUE(device.asked.empty());
}

} // namespace
