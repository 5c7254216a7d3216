// A key binding: two alternative input codes for one action, with their
// display names. The drivers read it; the controls screen's binding row
// edits it through Set.
#pragma once

#include "engine/core/dcString.h"
#include "engine/input/dcInputCode.h"

class dcGUIKeyBinding;

// The pair a binding row hands over when the player picks a new key.
struct dcKeyPair {
    dcInputCode code1;
    dcString name1;
    dcInputCode code2;
    dcString name2;
};

class dcKeyBinding {
public:
    // Both codes -1, both names "None".
    dcKeyBinding();
    virtual ~dcKeyBinding();
    dcKeyBinding(const dcKeyBinding&) = delete;
    dcKeyBinding& operator=(const dcKeyBinding&) = delete;

    // Told the new pair before the row stores it; the base does nothing.
    virtual void Set(const dcKeyPair* pair);

    // Either code held (analog value at least 0.5).
    bool IsDown() const;
    // Either code pressed / released in this input step.
    bool WasPressed() const;
    bool WasReleased() const;
    // The sum of both codes' analog values, limited to 0..1.
    float GetValue() const;

    dcGUIKeyBinding* control = nullptr; // the row that edits it, if any
    dcInputCode code1 = dcInputNone;
    dcString name1;
    dcInputCode code2 = dcInputNone;
    dcString name2;
};
