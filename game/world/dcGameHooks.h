// The services the world asks of the game's higher folders (effects,
// weapons) and of the front end. Each fills its slots at start-up, so the
// calls reach up while the dependencies point down. An empty slot does
// nothing.
#pragma once

#include <cstdint>

class dcCamera;

struct dcGameHooks {
    // Re-submits the decal the decal ring stored under that running number;
    // false when it has since been overwritten.
    bool (*refreshDecal)(int32_t number) = nullptr;
};

// The program's hooks.
dcGameHooks& dcGetGameHooks();

// What the world draws after the particles each frame: the live weapon
// effects add themselves to the world's list while they run.
class dcWorldRenderable {
public:
    virtual ~dcWorldRenderable() = default;
    virtual void Render(dcCamera* camera) = 0;
};
