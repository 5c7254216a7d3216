// A caption that runs its command on every activation (Return, keypad
// Enter, a click with key repeat, the right or the third and fourth mouse
// buttons, a shortcut).
#pragma once

#include "engine/gui/dcGUIText.h"

class dcGUICommand;

class dcGUIButton : public dcGUIText {
public:
    // The command stays the caller's; it is pointed back at the button.
    dcGUIButton(const dcString& caption, dcGUICommand* command, dcFont* font = nullptr);

    void Activate(int32_t kind) override;

    dcGUICommand* GetCommand() const { return m_command; }

private:
    dcGUICommand* m_command;
};
