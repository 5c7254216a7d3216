// A named console command; Execute takes the rest of the typed line. Names
// are upper-case words, since typed lines are upper-cased before lookup.
#pragma once

#include "engine/core/dcString.h"

class dcConsoleCommand {
public:
    explicit dcConsoleCommand(const char* name) : m_name(dcString::FromChars(name)) {}
    virtual ~dcConsoleCommand() = default;

    virtual void Execute(const dcString& argument) = 0;

    const dcString& GetName() const { return m_name; }

private:
    dcString m_name;
};

// The one rule for on/off arguments: after leading blanks, "0" is off, "1"
// is on, and anything else (or nothing) toggles the current value.
bool dcParseSwitch(const dcString& argument, bool current);
