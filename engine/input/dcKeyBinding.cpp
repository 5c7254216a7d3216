/*
 * Combines two input codes into one action's state, asking the program's device afresh on each
 * query.
 */
#include "engine/input/dcKeyBinding.h"

#include "engine/input/dcInputDevice.h"

#include <algorithm>

dcKeyBinding::dcKeyBinding()
    : name1(dcString::FromChars("None")), name2(dcString::FromChars("None"))
{
}

dcKeyBinding::~dcKeyBinding()
{
    control = nullptr;
}

void dcKeyBinding::Set(const dcKeyPair*) {}

bool dcKeyBinding::IsDown() const
{
    // Each code must reach 0.5 alone: 0.3 and 0.3 make GetValue 0.6 but return false here.
    return dcInputHeld(code1) || dcInputHeld(code2);
}

bool dcKeyBinding::WasPressed() const
{
    return dcInputPressed(code1) || dcInputPressed(code2);
}

bool dcKeyBinding::WasReleased() const
{
    return dcInputReleased(code1) || dcInputReleased(code2);
}

float dcKeyBinding::GetValue() const
{
    // Neither term is negative, so two held keys give 2, cut to 1.
    return std::clamp(dcInputValue(code1) + dcInputValue(code2), 0.0f, 1.0f);
}
