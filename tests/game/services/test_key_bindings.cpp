// The thirteen key bindings: their defaults, and how picking a key for one
// action takes it from every other binding and marks the configuration.
#include "engine/gui/dcGUIKeyBinding.h"
#include "game/services/dcFrontEndServices.h"
#include "game/services/dcKeyBindings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Str(const dcString& s)
{
    return std::string(s.c_str(), s.Length());
}

class KeyBindings : public ::testing::Test {
protected:
    void SetUp() override
    {
        dcGetConfig() = dcConfig();
        dcGUIKeyBinding::SetColumn(0);
        dcSetDefaultKeyBindings();
    }
    void TearDown() override
    {
        dcGUIKeyBinding::SetColumn(0);
        dcSetDefaultKeyBindings();
    }

    // What the binding row does: tells the binding, then stores the pair.
    static void Pick(dcKeyBinding& binding, dcInputCode code1, dcInputCode code2)
    {
        dcKeyPair pair{code1, dcString::FromChars("New"), code2, dcString::FromChars("New")};
        binding.Set(&pair);
        binding.code1 = pair.code1;
        binding.name1 = pair.name1;
        binding.code2 = pair.code2;
        binding.name2 = pair.name2;
    }
};

TEST_F(KeyBindings, DefaultsAreTheTablesCodes)
{
    struct Case {
        const dcKeyBinding* binding;
        dcInputCode code1;
        dcInputCode code2;
    };
    const Case cases[] = {
        {&KeyThrottle, 200, -1}, {&KeySteerLeft, 203, -1},  {&KeySteerRight, 205, -1}, {&KeyReverse, 208, -1},
        {&KeyHandbrake, 57, 56}, {&KeyHorn, 35, -1},        {&KeyFire, 42, -1},        {&KeyBoost, 29, -1},
        {&KeySecondFire, 58, -1}, {&KeyAction, 19, -1},     {&KeyCamera, 48, -1},      {&KeyToggle, 38, -1},
        {&KeyEjectPassenger, 37, -1},
    };
    ASSERT_EQ(std::size(cases), static_cast<size_t>(dcKeyBindingCount));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].binding, dcKeyBindings()[i]);
        EXPECT_EQ(cases[i].binding->code1, cases[i].code1);
        EXPECT_EQ(cases[i].binding->code2, cases[i].code2);
    }
    EXPECT_EQ(Str(KeyThrottle.name2), "None");
}

TEST_F(KeyBindings, AKeyPickedForOneActionLeavesEveryOther)
{
    Pick(KeyThrottle, 35, -1); // H
    EXPECT_EQ(KeyThrottle.code1, 35);
    EXPECT_EQ(KeyHorn.code1, dcInputNone);
    EXPECT_EQ(Str(KeyHorn.name1), "None");
    EXPECT_EQ(dcGetConfig().configChanged, 1);

    // The second column: Left Alt leaves the handbrake's second code.
    dcGUIKeyBinding::SetColumn(1);
    Pick(KeyFire, 42, 56);
    EXPECT_EQ(KeyHandbrake.code1, 57);
    EXPECT_EQ(KeyHandbrake.code2, dcInputNone);
    EXPECT_EQ(KeyFire.code2, 56);
}

TEST_F(KeyBindings, CapsLockOnAnyActionClearsTheSecondFire)
{
    Pick(KeyAction, 58, -1);
    EXPECT_EQ(KeySecondFire.code1, dcInputNone);
    EXPECT_EQ(KeyAction.code1, 58);
    // It stays cleared: nothing but the defaults gives it back.
    Pick(KeyAction, 19, -1);
    EXPECT_EQ(KeySecondFire.code1, dcInputNone);
}

} // namespace
