/*
 * Ties a caption to a command and runs it on activation of whatever kind; without a command,
 * activation does nothing.
 */
#include "engine/gui/dcGUIButton.h"

#include "engine/gui/dcGUIBound.h"

dcGUIButton::dcGUIButton(const dcString& caption, dcGUICommand* command, dcFont* font)
    : dcGUIText(caption, font), m_command(command)
{
    if (m_command)
        m_command->control = this;
}

void dcGUIButton::Activate(int32_t)
{
    if (m_command)
        m_command->Execute();
}
