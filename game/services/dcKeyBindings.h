// The program's thirteen key bindings, which the drivers read and the
// controls screen edits. An input code sits on at most one binding: taking
// it for one action removes it from every other binding and column.
#pragma once

#include "engine/input/dcKeyBinding.h"

#include <cstdint>

class dcGameKeyBinding : public dcKeyBinding {
public:
    // Frees the code of the column being edited everywhere, then marks the
    // configuration changed; the row stores the pair afterwards.
    void Set(const dcKeyPair* pair) override;
};

extern dcGameKeyBinding KeyThrottle;
extern dcGameKeyBinding KeySteerLeft;
extern dcGameKeyBinding KeySteerRight;
extern dcGameKeyBinding KeyReverse;
extern dcGameKeyBinding KeyHandbrake;
extern dcGameKeyBinding KeyHorn;
extern dcGameKeyBinding KeyFire;
extern dcGameKeyBinding KeyBoost;
// No row edits it and the configuration does not keep it.
extern dcGameKeyBinding KeySecondFire;
extern dcGameKeyBinding KeyAction;
extern dcGameKeyBinding KeyCamera;
extern dcGameKeyBinding KeyToggle;
extern dcGameKeyBinding KeyEjectPassenger;

constexpr int32_t dcKeyBindingCount = 13;
// The thirteen in the order above.
dcGameKeyBinding* const* dcKeyBindings();

// The default codes, names from the input device.
void dcSetDefaultKeyBindings();
// Both codes of one binding (any negative code is none), names from the
// input device; no callback runs and no other binding changes.
void dcSetKeyCodes(dcGameKeyBinding& binding, dcInputCode code1, dcInputCode code2);
// Every binding's code equal to the given one becomes none.
void dcUnbindKey(dcInputCode code);
