// A drawable instance of a .DCM model: buildings, props, the sky dome,
// cars, trams, pedestrians, weapons and pick-ups each hold one. The file's
// contents are shared through dcMeshData; the instance keeps its own nodes
// (so its owner can hide some), points, bounding box and pass mask.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcString.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/dcMeshData.h"

#include <cstdint>
#include <vector>

// What a mesh walk hands on: the value of the instance's "World" variable
// before each node's subsets, then each subset that draws in the pass.
// Draw binds and draws them on the device; tools and tests may look.
class dcMeshDrawVisitor {
public:
    virtual ~dcMeshDrawVisitor() = default;
    // `transposedWorld` is node matrix x world, transposed as shader
    // variables take matrices; it stays valid until the next call.
    virtual void SetWorld(const dcMatrix& transposedWorld) = 0;
    virtual void DrawSubset(const dcMeshPart& part, const dcMeshSubset& subset) = 0;
};

class dcMesh : public ShaderVarBlock {
public:
    // Resolves the name with the default resource factory (warning when it
    // is not found), shares or loads the file's data and sets the instance
    // up. A name that is not found gives an empty mesh that draws nothing.
    explicit dcMesh(const dcString& name);
    // Drops this instance's use of the shared data.
    ~dcMesh() override;

    // Draws the instance for one render pass with a world matrix: for each
    // node that draws, "World" = transpose(node matrix x world), then each
    // subset's streams, indices, format and shader (parented to this
    // instance) and an indexed triangle-list draw. Nothing without a device.
    void Draw(const dcMatrix& world, int32_t pass);

    // The draw order for pass p: nothing unless the instance's mask has the
    // pass bit; nodes in order, skipping hidden ones and those whose group
    // lacks the bit; for each, the "World" value, then each subset whose
    // material's pass mask has the bit.
    void Walk(const dcMatrix& world, int32_t pass, dcMeshDrawVisitor& visitor);

    // Union of the group masks, recomputed from the materials' pass masks
    // (after the drawing side has loaded the shaders).
    void UpdatePassMasks();

    // Rotation from the node's quaternion, translation row = its position.
    static dcMatrix NodeMatrix(const dcMeshNode& node);
    static int32_t PassBit(int32_t pass) { return int32_t(1u << (static_cast<uint32_t>(pass) % 32u)); }

    dcMeshData* GetData() const { return m_data; }
    int32_t GetWorldVarId() const { return m_worldVar; }
    // The instance's copies, plain data for the owner.
    std::vector<dcMeshNode>& GetNodes() { return m_nodes; }
    std::vector<dcMeshPoint>& GetPoints() { return m_points; }
    int32_t GetPassMask() const { return m_passMask; }
    const dcVector3& GetCentre() const { return m_centre; }
    const dcVector3& GetHalfExtents() const { return m_halfExtents; }

private:
    void ComputeBounds();

    dcMeshData* m_data = nullptr;
    int32_t m_worldVar = -1;
    // The value the "World" variable points at while a node draws.
    dcMatrix m_world = dcMatrixIdentity;
    std::vector<dcMeshNode> m_nodes;
    std::vector<dcMeshPoint> m_points;
    int32_t m_passMask = 0;
    dcVector3 m_centre = {0.0f, 0.0f, 0.0f};
    dcVector3 m_halfExtents = {0.0f, 0.0f, 0.0f};
};
