// A placed mesh instance of the city (buildings, roads, scenery; the props
// are dcDynamicObject). World objects never draw through "dcRender": when
// the visibility query finds them in view they queue their mesh parts into
// the world's material batches, which draw each material at once.
#pragma once

#include "engine/core/dcCamera.h"
#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "game/world/dcWorldMessages.h"

#include <cstdint>

struct dcWorldMesh;

// The rotation of q with the position as the fourth row.
dcMatrix dcPlacingMatrix(const dcVector3& position, const dcQuaternion& rotation);

class dcWorldObject : public dcEntity {
    DC_DECLARE_ENTITY(dcWorldObject);

public:
    // Empty name, at the origin, unrotated, zero box, shown.
    dcWorldObject();
    // Copies every field; the copy is in no scene.
    dcWorldObject(const dcWorldObject& other);
    dcWorldObject& operator=(const dcWorldObject& other);
    ~dcWorldObject() override = default;

    // "dcOcclusionData": the mesh's local box and the placing matrix.
    virtual void GetRenderInfo(dcOcclusionRenderInfo* out);
    // "dcVisTest": hidden or outside the frustum -> not visible; else every
    // part goes to its batch, visible and not listed.
    virtual void OnVisTest(dcVisTestParams* params);
    // "dcOcclusionRender": the chunked parts with their shaders'
    // "OcclusionTest" style.
    virtual void OnOcclusionRender(dcRenderParams* params);
    // The stored pose; setting it refreshes neither matrix nor box.
    virtual dcVector3 GetPosition();
    virtual dcQuaternion GetRotation();
    virtual void SetPosition(const dcVector3& position);
    virtual void SetRotation(const dcQuaternion& rotation);

    // Stores the pose and builds the world matrix and the world box from it
    // and the mesh (the loader places every object this way).
    void Place(const dcVector3& position, const dcQuaternion& rotation);

    const dcWorldMesh* GetMesh() const { return m_mesh; }
    void SetMesh(dcWorldMesh* mesh) { m_mesh = mesh; }
    const dcMatrix& GetWorldMatrix() const { return m_worldMatrix; }
    const dcBox& GetWorldBox() const { return m_worldBox; }
    bool IsHidden() const { return m_hidden != 0; }
    void SetHidden(bool hidden) { m_hidden = hidden ? 1 : 0; }

    // A ROAD_ object's street name; empty for the other static objects; a
    // prop's full upper-cased name.
    dcString name;

protected:
    // Queues every part into its material's batch.
    void QueueParts(dcVisTestParams* params);
    // World matrix (stored transposed, as "World" takes it) and world box
    // from a pose.
    void BuildPlacement(const dcVector3& position, const dcQuaternion& rotation);

    dcWorldMesh* m_mesh = nullptr;
    dcVector3 m_position = {0.0f, 0.0f, 0.0f};
    dcQuaternion m_rotation = {0.0f, 0.0f, 0.0f, 1.0f};
    // Translation in the fourth column.
    dcMatrix m_worldMatrix = dcMatrixIdentity;
    dcBox m_worldBox = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    uint8_t m_hidden = 0;

private:
    void RegisterMessages();
};
