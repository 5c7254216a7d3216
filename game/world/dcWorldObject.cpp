/*
 * Gives a placed mesh its pose, its world matrix and box, and its answers to the visibility,
 * occlusion-data and occlusion-render messages. Place derives the matrix and box from the pose and
 * the mesh, so the mesh has to be set first. The visibility test checks that box against the
 * camera and hands the mesh's parts to their materials' batches, which do the normal drawing. Only
 * the occlusion pass draws here directly, with a shader style switched for the length of one part.
 */
#include "game/world/dcWorldObject.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/render/D3D9Shader.h"
#include "engine/render/IBuffer.h"
#include "engine/render/ShaderEffect.h"
#include "engine/render/VBuffer.h"
#include "engine/render/Video.h"
#include "game/world/dcWorldHost.h"
#include "game/world/dcMaterialBatch.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldTables.h"

#include <cmath>

DC_DEFINE_ENTITY(dcWorldObject, dcEntity)

dcMatrix dcPlacingMatrix(const dcVector3& position, const dcQuaternion& rotation)
{
    dcMatrix m = dcQuatToMatrix(rotation);
    m(3, 0) = position.x;
    m(3, 1) = position.y;
    m(3, 2) = position.z;
    return m;
}

dcWorldObject::dcWorldObject()
{
    RegisterMessages();
}

// The dcEntity base is built afresh, not copied, so the handlers are registered again for the new
// object. The mesh pointer is shared with the source.
dcWorldObject::dcWorldObject(const dcWorldObject& other)
    : dcEntity(), name(other.name), m_mesh(other.m_mesh), m_position(other.m_position),
      m_rotation(other.m_rotation), m_worldMatrix(other.m_worldMatrix), m_worldBox(other.m_worldBox),
      m_hidden(other.m_hidden)
{
    RegisterMessages();
}

// Leaves the dcEntity base as it is; the handlers registered at construction keep serving this
// object.
dcWorldObject& dcWorldObject::operator=(const dcWorldObject& other)
{
    if (this != &other) {
        name = other.name;
        m_mesh = other.m_mesh;
        m_position = other.m_position;
        m_rotation = other.m_rotation;
        m_worldMatrix = other.m_worldMatrix;
        m_worldBox = other.m_worldBox;
        m_hidden = other.m_hidden;
    }
    return *this;
}

void dcWorldObject::RegisterMessages()
{
    DC_MESSAGE(dcMsgOcclusionData, GetRenderInfo);
    DC_MESSAGE(dcMsgVisTest, OnVisTest);
    DC_MESSAGE(dcMsgOcclusionRender, OnOcclusionRender);
}

void dcWorldObject::BuildPlacement(const dcVector3& position, const dcQuaternion& rotation)
{
    const dcMatrix m = dcPlacingMatrix(position, rotation);
    // The stored matrix is the transpose, as handed to the shader variable, while the box below
    // needs the untransposed one with its translation in the fourth row.
    m_worldMatrix = dcMatrixTranspose(m);
    if (m_mesh)
        m_worldBox = dcTransformBox({m_mesh->centre, m_mesh->halfExtents}, m);
    else
        m_worldBox = {position, dcVector3Zero};
}

void dcWorldObject::Place(const dcVector3& position, const dcQuaternion& rotation)
{
    m_position = position;
    m_rotation = rotation;
    BuildPlacement(position, rotation);
}

dcVector3 dcWorldObject::GetPosition()
{
    return m_position;
}

dcQuaternion dcWorldObject::GetRotation()
{
    return m_rotation;
}

// Changes the stored pose alone: GetRenderInfo sees it at once, but the world matrix and box stay
// as BuildPlacement last made them.
void dcWorldObject::SetPosition(const dcVector3& position)
{
    m_position = position;
}

void dcWorldObject::SetRotation(const dcQuaternion& rotation)
{
    m_rotation = rotation;
}

void dcWorldObject::GetRenderInfo(dcOcclusionRenderInfo* out)
{
    if (!out)
        return;
    // Without a mesh the answer is still filled in, with a box of zero size at the local origin.
    out->box = m_mesh ? dcBox{m_mesh->centre, m_mesh->halfExtents} : dcBox{dcVector3Zero, dcVector3Zero};
    out->matrix = dcPlacingMatrix(m_position, m_rotation);
    out->weight = 1.0f;
}

// Expects non-null params, which OnVisTest has checked. A part whose material has no batch is
// passed over, yet the object still counts as visible.
void dcWorldObject::QueueParts(dcVisTestParams* params)
{
    if (m_mesh) {
        const int32_t parts = static_cast<int32_t>(m_mesh->parts.size());
        for (int32_t i = 0; i < parts; ++i) {
            if (dcMaterialBatch* batch = dcMaterialBatch::Of(m_mesh->parts[static_cast<size_t>(i)].material))
                batch->AddPart(this, i);
        }
    }
    params->visible = 1;
    params->listed = 0;
}

void dcWorldObject::OnVisTest(dcVisTestParams* params)
{
    if (!params)
        return;
    // A rejected object clears visible but leaves listed as the sender set it.
    if (m_hidden || !params->camera || !params->camera->IsBoxVisible(m_worldBox)) {
        params->visible = 0;
        return;
    }
    QueueParts(params);
}

namespace {

// Draws with the shader's "OcclusionTest" style and puts back the style it
// had, since the material's shader is shared with the world batches.
class OcclusionStyle {
public:
    explicit OcclusionStyle(Shader* shader) : m_shader(shader)
    {
        // The current style can be read only from a D3D9Shader; for another kind, or a style index
        // out of range, the name stays empty and the destructor restores nothing.
        if (auto* d3d = dynamic_cast<D3D9Shader*>(shader)) {
            const ShaderEffect* effect = d3d->GetEffect();
            const int32_t style = d3d->CurrentStyle();
            if (effect && style >= 0 && style < static_cast<int32_t>(effect->styles.size()))
                m_previous = effect->styles[static_cast<size_t>(style)].name;
        }
        m_selected = shader && shader->SelectStyle(dcString::FromChars("OcclusionTest"));
    }
    ~OcclusionStyle()
    {
        if (m_selected && !m_previous.IsEmpty())
            m_shader->SelectStyle(m_previous);
    }
    OcclusionStyle(const OcclusionStyle&) = delete;
    OcclusionStyle& operator=(const OcclusionStyle&) = delete;

    bool Selected() const { return m_selected; }

private:
    Shader* m_shader;
    dcString m_previous;
    bool m_selected = false;
};

} // namespace

void dcWorldObject::OnOcclusionRender(dcRenderParams* params)
{
    dcWorld* world = dcGetWorld();
    if (!params || !m_mesh || !world || !world->GetVideo())
        return;
    Video* video = world->GetVideo();
    for (const dcWorldMeshPart& part : m_mesh->parts) {
        // A negative chunk index marks a part with no chunk of its own to draw from; it is logged
        // and the remaining parts still draw.
        if (part.chunk < 0) {
            dcLogger::Error(dcGetLogger(), "ERROR IN RENDERING OCCLUSION FROM STREAMING BUFFER");
            continue;
        }
        if (part.chunk >= static_cast<int32_t>(world->RenderChunks().size()) || !part.shader)
            continue;
        // Lives until the end of this iteration, so the earlier style comes back after the draw
        // and also when the pass mask skips the part.
        OcclusionStyle style(part.shader);
        if (!style.Selected() || !(part.shader->GetPassMask() & params->passBit))
            continue;
        dcRenderChunk& chunk = world->RenderChunks()[static_cast<size_t>(part.chunk)];
        world->SetMatrix(world->WorldVar(), &m_worldMatrix);
        // Each vertex buffer of the chunk goes to the stream of the same number; the part's ranges
        // then pick its share of these shared buffers.
        for (size_t s = 0; s < chunk.buffers.size(); ++s)
            video->SetStreamSource(static_cast<int32_t>(s), chunk.buffers[s].get());
        video->SetIndices(chunk.indices.get());
        video->SetVertexFormat(chunk.format.get());
        video->SetShader(part.shader, params->pass);
        video->DrawIndexed({part.firstIndex, part.indexCount}, {part.firstVertex, part.vertexCount},
                           PrimitiveType::TriangleList);
    }
}
