// A decoration: a mesh that glides endlessly along the path graph, turning
// smoothly toward the node it heads for and taking on that node's speed.
// An entity of the game scene; drawn only within a quarter of the camera's
// far distance.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "game/world/dcWorldMessages.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcMesh;
class dcPathNode;

class dcDecoObject : public dcEntity {
    DC_DECLARE_ENTITY(dcDecoObject);

public:
    // At the origin, unturned, at rest, no path.
    dcDecoObject();
    ~dcDecoObject() override;

    // "dcGameReset" and entering the scene: back at rest on its first path
    // node, facing the second. A path shorter than two nodes, or naming a
    // node the path graph does not have, leaves it where it is, with no
    // target (logged once).
    virtual void Reset();
    virtual void OnSceneAdd();
    virtual void OnSceneDel();
    // "dcUpdate": turns toward the target, moves, picks the next node on
    // arrival (back to the start where a node has no link) and eases its
    // speed toward the target's.
    virtual void Update(float* dt);
    // "dcVisTest": beyond a quarter of the far distance nothing is set;
    // else visible when its box is in the frustum.
    virtual void OnVisTest(dcVisTestParams* params);
    // "dcRender": the mesh in the pass.
    virtual void OnRender(dcRenderParams* params);

    // Half a turn about Y, then its rotation, at its position.
    dcMatrix WorldMatrix() const;
    void SetMesh(std::unique_ptr<dcMesh> mesh);
    dcMesh* GetMesh() const { return m_mesh.get(); }
    dcPathNode* GetTarget() const { return m_target; }

    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    // Units per second.
    float speed = 0.0f;
    // Path-node indices from the world file; the first two are used.
    std::vector<int32_t> path;

private:
    // Turns to face the target; nothing without a direction.
    dcQuaternion LookAtTarget() const;

    dcPathNode* m_target = nullptr;
    std::unique_ptr<dcMesh> m_mesh;
    bool m_reportedPath = false;
};
