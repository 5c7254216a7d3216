// Ids of classes and messages, computed from their names so that every
// machine of a network game agrees on them without a registry.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>

// The 256-entry table of the most-significant-bit-first CRC, polynomial 04C11DB7.
const uint32_t* dcCrcTable();

// One CRC pass over length bytes from start, exclusive-or the length; no
// inversion, no sign rule.
uint32_t dcHashBuffer(uint32_t start, const void* bytes, int32_t length);

// The id of a class or message name: the first seed 0, 1, 2, ... whose hash
// is positive. Always 1 or more.
int32_t dcHashName(const char* name);

// The static {name, id} pair of a class. Client and server forms keep their
// own name but take the id of the base name.
struct dcClassInfo {
    explicit dcClassInfo(const char* name) : name(dcString::FromChars(name)), id(dcHashName(name)) {}
    dcClassInfo(const char* name, const char* idName)
        : name(dcString::FromChars(name)), id(dcHashName(idName)) {}

    dcString name;
    int32_t id;
};
