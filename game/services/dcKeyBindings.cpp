/*
 * Defines the bindings and a table that walks them in a fixed order. Defaults go through
 * dcSetKeyCodes, while an edit goes through Set, which first clears the chosen code from the whole
 * table. Each write here changes a code together with its stored name, so the two stay in step.
 */
#include "game/services/dcKeyBindings.h"

#include "engine/gui/dcGUIKeyBinding.h"
#include "engine/input/dcInputDevice.h"
#include "game/services/dcFrontEndServices.h"

dcGameKeyBinding KeyThrottle;
dcGameKeyBinding KeySteerLeft;
dcGameKeyBinding KeySteerRight;
dcGameKeyBinding KeyReverse;
dcGameKeyBinding KeyHandbrake;
dcGameKeyBinding KeyHorn;
dcGameKeyBinding KeyFire;
dcGameKeyBinding KeyBoost;
dcGameKeyBinding KeySecondFire;
dcGameKeyBinding KeyAction;
dcGameKeyBinding KeyCamera;
dcGameKeyBinding KeyToggle;
dcGameKeyBinding KeyEjectPassenger;

namespace {

// The index pairs each binding with its row in kDefaults, so both tables must keep the same order:
// index 4 is KeyHandbrake, which gets space and left Alt.
dcGameKeyBinding* const g_bindings[dcKeyBindingCount] = {
    &KeyThrottle, &KeySteerLeft, &KeySteerRight, &KeyReverse, &KeyHandbrake, &KeyHorn,     &KeyFire,
    &KeyBoost,    &KeySecondFire, &KeyAction,    &KeyCamera,  &KeyToggle,    &KeyEjectPassenger,
};

struct Default {
    dcInputCode code1;
    dcInputCode code2;
};

constexpr Default kDefaults[dcKeyBindingCount] = {
    {dcKeyUp, dcInputNone},     {dcKeyLeft, dcInputNone},     {dcKeyRight, dcInputNone}, {dcKeyDown, dcInputNone},
    {dcKeySpace, dcKeyLeftAlt}, {35, dcInputNone},            {dcKeyLeftShift, dcInputNone},
    {dcKeyLeftCtrl, dcInputNone}, {dcKeyCapsLock, dcInputNone}, {19, dcInputNone},
    {48, dcInputNone},          {38, dcInputNone},            {37, dcInputNone},
};

dcString NameOf(dcInputCode code)
{
    // Bindings store the name as text, so one made without a device stays a placeholder until its
    // code is set again.
    if (dcInputDevice* device = dcGetInputDevice())
        return device->GetName(code);
    return dcString::FromChars(code < 0 ? "None" : "?");
}

} // namespace

dcGameKeyBinding* const* dcKeyBindings()
{
    return g_bindings;
}

void dcSetDefaultKeyBindings()
{
    for (int32_t i = 0; i < dcKeyBindingCount; ++i)
        dcSetKeyCodes(*g_bindings[i], kDefaults[i].code1, kDefaults[i].code2);
}

void dcSetKeyCodes(dcGameKeyBinding& binding, dcInputCode code1, dcInputCode code2)
{
    // Negative codes become dcInputNone before the name is made, so name and code agree.
    binding.code1 = code1 < 0 ? dcInputNone : code1;
    binding.name1 = NameOf(binding.code1);
    binding.code2 = code2 < 0 ? dcInputNone : code2;
    binding.name2 = NameOf(binding.code2);
}

void dcUnbindKey(dcInputCode code)
{
    // The columns are checked separately, since one binding can hold the code in both.
    for (dcGameKeyBinding* binding : g_bindings) {
        if (binding->code1 == code) {
            binding->code1 = dcInputNone;
            binding->name1 = NameOf(dcInputNone);
        }
        if (binding->code2 == code) {
            binding->code2 = dcInputNone;
            binding->name2 = NameOf(dcInputNone);
        }
    }
}

void dcGameKeyBinding::Set(const dcKeyPair* pair)
{
    if (!pair)
        return;
    // Column 1 edits the second code. Only the edited code is freed, so the other column keeps its
    // own. This must come before the row stores the pair, or the new code would be cleared too.
    dcUnbindKey(dcGUIKeyBinding::Column() == 1 ? pair->code2 : pair->code1);
    dcGetConfig().configChanged = 1;
}
