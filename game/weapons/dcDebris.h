// A debris shower: small tumbling mesh pieces thrown out from one point by
// an explosion, falling under a quarter of the world's gravity and vanishing
// together when their shared life runs out. No collision, no damage. While
// it runs a shower steps with the world's physics and is drawn from the
// world's late-render list; showers come from a pool and go back to it.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/world/dcWorldRenderable.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcMesh;
class dcWorld;

class dcDebris : public dcWorldRenderable, public dcPhysicsStepListener {
public:
    struct Piece {
        // Into the shared debris mesh list.
        int32_t mesh;
        dcVector3 position;
        dcQuaternion orientation;
        // Units per second.
        dcVector3 velocity;
        // Unit vector of tumble rates.
        dcVector3 spin;
        // Seconds left.
        float life;
    };
    static_assert(sizeof(Piece) == 60, "a piece record is 60 bytes");

    dcDebris();
    ~dcDebris() override;

    // Starts a shower of int(dcRandomFloat(least, greatest)) pieces at the
    // position in the game layer's world: life in seconds, speed in units
    // per second, the named sound queued when asked. Null (and nothing
    // made) without debris meshes ("Models\Debris*.dcm") or a world.
    static dcDebris* Spawn(const dcVector3& position, float life, int32_t least, int32_t greatest, float speed,
                           bool playSound, const char* soundName);
    // Ends a shower: off the world's step and late-render list, back to the
    // end of the free list.
    static void Release(dcDebris* debris);

    // Pass 1 of the late-render list: each piece the camera sees.
    void Render(dcCamera* camera) override;
    // Moves, turns and ages the pieces; the shower ends when their life is
    // over.
    void OnStep(dcPhysicsWorld* world, float dt) override;

    const std::vector<Piece>& Pieces() const { return m_pieces; }
    // Pieces drawn by the last Render.
    int32_t piecesDrawn = 0;

    static int32_t LiveCount();
    static int32_t PooledCount();
    static const std::vector<dcDebris*>& Active();
    static int32_t MeshCount();
    // The game layer whose world the showers ran in is going: every shower
    // ends and the meshes (made on its device, under its world) are let go;
    // the next spawn looks for them again.
    static void Shutdown();

private:
    dcWorld* m_world = nullptr;
    std::vector<Piece> m_pieces;
};
