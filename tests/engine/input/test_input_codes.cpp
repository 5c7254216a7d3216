// The input-code tests on a device that records every code it is asked
// about, so a code that should never reach the device shows up.
#include "engine/input/dcInputDevice.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

class SpyDevice : public dcInputDevice {
public:
    void Init(dcWindow*, bool) override {}
    void Update(float) override {}
    bool WasReleased(dcInputCode code) override { return Asked(code); }
    bool IsDown(dcInputCode code) override { return Asked(code); }
    bool WasPressed(dcInputCode code) override { return Asked(code); }
    bool Repeat(dcInputCode code, float, float) override { return Asked(code); }
    bool IsHeldFor(dcInputCode code, float) override { return Asked(code); }
    dcString GetName(dcInputCode) override { return dcString::FromChars("None"); }
    void PushTextTarget(dcTextTarget*) override {}
    void RemoveTextTarget(dcTextTarget*) override {}
    const dcMouseMovement* GetMouseMovement() override { return &mouse; }
    const dcCursorPos* GetCursor() override { return &cursor; }
    void SetCursor(const dcCursorPos&) override {}
    int32_t JoystickCount() override { return joysticks; }
    const dcJoystickAxes* GetJoystickAxes(int32_t) override { return &axes; }

    // Every code asked about is down, pressed and released.
    bool Asked(dcInputCode code)
    {
        asked.push_back(code);
        return true;
    }

    std::vector<dcInputCode> asked;
    dcMouseMovement mouse{};
    dcCursorPos cursor{};
    dcJoystickAxes axes{};
    int32_t joysticks = 0;
};

class InputCodes : public ::testing::Test {
protected:
    void SetUp() override { dcSetInputDevice(&device); }
    void TearDown() override { dcSetInputDevice(nullptr); }
    SpyDevice device;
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
