// What the world draws after the particles each frame: the live weapon
// effects add themselves to the world's list while they run.
#pragma once

class dcCamera;

class dcWorldRenderable {
public:
    virtual ~dcWorldRenderable() = default;
    virtual void Render(dcCamera* camera) = 0;
};
