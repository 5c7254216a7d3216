// Ground decals: a decal is four corners with texture coordinates and a
// colour; submitting it puts its vertices into this frame's decal batch and
// its number into its set's list, and the decal renderer draws each set's
// decals with the set's texture and shader. The decal ring keeps the decals
// that must come back every frame (the world collision's hit marks) under a
// running number.
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "game/world/dcEffectVertex.h"

#include <cstdint>
#include <vector>

class Shader;
class Texture;
class dcCamera;

struct dcDecalSet {
    Texture* texture = nullptr;
    Shader* shader = nullptr;
    // This frame's submitted decals: their record numbers in the batch.
    std::vector<int32_t> submitted;
};

// What the world's lamps ask of the decal renderer that draws the sets:
// their pools' shader, and drawing their sets from now on. The effects'
// renderer answers it; the world holds the one it draws with.
class dcDecalService {
public:
    virtual ~dcDecalService() = default;
    // Loads a shader through the device, bound to the renderer; null when
    // it cannot be had. The renderer keeps it.
    virtual Shader* LoadShader(const dcString& fileName) = 0;
    // The set (not owned) is drawn from now on.
    virtual void AddDecalSet(dcDecalSet* set) = 0;
    // Once per frame after the fixed steps.
    virtual void BeginFrame(dcCamera* camera, float dt) = 0;
    // During render pass 1.
    virtual void Render(dcCamera* camera) = 0;
};

class dcDecal {
public:
    // Corners and coordinates zero, colour (1, 1, 1, 1), no set.
    dcDecal();

    // Appends the decal's 96-byte record to this frame's batch and its
    // number to its set's list; nothing without a set.
    void Submit() const;

    dcDecalSet* set = nullptr;
    dcVector3 corners[4];
    float uv[4][2];
    dcColor colour;
};

// This frame's decal records, four vertices each.
class dcDecalBatch {
public:
    static std::vector<dcEffectVertex>& Vertices();
    // Record n's four vertices.
    static const dcEffectVertex* Record(int32_t n);
    static int32_t Count();
    static void Clear();
};

// The decals stored for re-submission, by running number; a slot is
// overwritten after 4096 more.
class dcDecalRing {
public:
    static constexpr int32_t kSize = 4096;

    // Stores a copy and returns its running number.
    static int32_t Store(const dcDecal& decal);
    // Re-submits the decal stored under the number; false (and nothing
    // done) when the slot has since been overwritten or never held it.
    static bool Refresh(int32_t number);
    // Every stored decal counts as overwritten.
    static void Invalidate();
    static int32_t Counter();
};
