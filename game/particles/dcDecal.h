// Ground decals: a decal is four corners with texture coordinates and a
// colour; submitting it puts its vertices into this frame's decal batch and
// its number into its set's list, and the decal renderer draws each set's
// decals with the set's texture and shader. The decal ring keeps the
// short-lived decals (bullet holes, blood splats) under a running number
// until 4096 later ones have overwritten them.
//
// Corners go in "Z" order: the renderer draws a quad as the triangles
// 0 1 2 and 1 3 2, so corners 0 and 3 are opposite (for a square: 0 at
// (-s, -s), 1 at (-s, s), 2 at (s, -s), 3 at (s, s)).
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "game/particles/dcEffectVertex.h"

#include <cstdint>
#include <vector>

class Shader;
class Texture;
class dcCamera;

// One kind of decal, owned by whoever made it: its texture, its shader
// (loaded through the renderer) and this frame's decals.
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
    // number to its set's list; nothing without a set. Each call draws the
    // decal once more.
    void Submit() const;

    dcDecalSet* set = nullptr;
    dcVector3 corners[4];
    float uv[4][2];
    dcColor colour;
};

// This frame's decal records, four vertices each, in submission order.
// The lists only grow, so a frame allocates nothing once they are large
// enough.
class dcDecalBatch {
public:
    static std::vector<dcEffectVertex>& Vertices();
    // Record n's four vertices; null for a number not in this frame.
    static const dcEffectVertex* Record(int32_t n);
    static int32_t Count();
    static void Clear();
};

// The program-wide ring of 4096 decals. The decal added when the counter
// stood at k lives in slot k mod 4096 and can be refreshed while k >=
// counter - 4096.
class dcDecalRing {
public:
    static constexpr int32_t kSize = 4096;

    // The next slot, given the set; the caller fills the rest. Its number
    // is the counter before the call.
    static dcDecal& Add(dcDecalSet* set);
    // Adds a copy of the decal; returns its number.
    static int32_t Store(const dcDecal& decal);
    // Submits the decal stored under the number; false (and nothing done)
    // when it has since been overwritten or was never added.
    static bool Refresh(int32_t number);
    // Every stored decal counts as overwritten (a world load begins).
    static void Invalidate();
    static int32_t Counter();
};
