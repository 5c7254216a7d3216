// The sun's lens flare: five additive sprites in screen space along the line
// from the sun's screen point through the screen's centre. Each frame its
// ray from the camera toward the sun is tested against the world's collision
// mesh; the flare fades in while the ray is clear and out while it is
// blocked. The game layer makes one before the first world load step, adds
// it to its scene and writes the sun's direction every frame.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcCollisionHandler.h"
#include "engine/physics/dcPhysicsShapes.h"

#include <cstdint>
#include <memory>

class Texture;
class Video;
class dcWorld;
struct dcRenderParams;

class dcLensFlare : public dcEntity, public dcCollisionHandler {
    DC_DECLARE_ENTITY(dcLensFlare);

public:
    static constexpr int32_t kSprites = 5;
    // The screen-space pass the flare draws in.
    static constexpr int32_t kPass = 28;

    // Loads "vlare0.DCT" to "vlare4.DCT" through the device (the game
    // layer's when none is given; no textures without one).
    explicit dcLensFlare(Video* video = nullptr);
    ~dcLensFlare() override;

    // "dcUpdate": fades out by 5 a second while the last ray test found the
    // sun blocked, in by 10 a second otherwise.
    void Update(float* dt);
    // "dcRender", pass 28 only: the ray test for the next update, then the
    // sprites.
    void Render(dcRenderParams* params);

    // The ray's contacts: the sun is blocked; the contact is dropped.
    bool OnContact(dcPhysicsGeom* geometry, dcPhysicsGeom* other, dcVector3& position, dcVector3& normal,
                   float& depth) override;

    Texture* GetTexture(int32_t i) const { return i >= 0 && i < kSprites ? m_textures[i].get() : nullptr; }

    dcPhysicsRay ray;
    // Current visibility, 0..1.
    float fade = 0.0f;
    // The last ray test hit the world.
    uint8_t occluded = 0;
    // Unit vector toward the light.
    dcVector3 direction;
    // What is tested against; the game layer's world when null.
    dcWorld* world = nullptr;
    // Sprites drawn by the last pass-28 render.
    int32_t spritesDrawn = 0;

private:
    std::unique_ptr<Texture> m_textures[kSprites];
};
