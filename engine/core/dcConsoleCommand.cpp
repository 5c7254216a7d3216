/*
 * Decides by the first non-space character alone, so "10" reads as on and "on" flips the current
 * value.
 */
#include "engine/core/dcConsoleCommand.h"

bool dcParseSwitch(const dcString& argument, bool current)
{
    const char* s = argument.c_str();
    int32_t i = 0;
    while (i < argument.Length() && s[i] == ' ')
        ++i;
    if (i < argument.Length()) {
        if (s[i] == '0')
            return false;
        if (s[i] == '1')
            return true;
    }
    return !current;
}
