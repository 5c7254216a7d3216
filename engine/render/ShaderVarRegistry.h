// The program-wide table of shader-variable names and their small integer
// ids; every block, shader program and renderer looks names up here once and
// then compares ids only.
#pragma once

#include "engine/core/dcString.h"

#include <cstdint>

class ShaderVarRegistry {
public:
    // -1 for an empty name; else the id of the name, registered on first
    // sight with a use count of 1 (finding it changes no count).
    static int32_t GetId(const dcString& name);
    // The registered name, or the empty string for an unknown id.
    static dcString NameOf(int32_t id);

    // For ShaderVarBlock: registers the name if needed and adds one use.
    static int32_t AddUse(const dcString& name);
    // One use less for every entry with the id; an entry at zero goes (its
    // id is never given out again).
    static void DropUse(int32_t id);
    // Tests: the entry's use count, 0 when the id is not registered.
    static int32_t UseCount(int32_t id);
};
