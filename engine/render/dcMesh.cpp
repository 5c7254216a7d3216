#include "engine/render/dcMesh.h"

#include "engine/core/dcMathUtil.h"
#include "engine/core/dcQuaternion.h"
#include "engine/files/ResourceFactory.h"
#include "engine/render/Shader.h"
#include "engine/render/Video.h"

// Start of the bounding-box search; an instance without nodes keeps the
// inverted extents as its "empty" mark.
static constexpr float kFar = 100000000.0f;

// Storage kind of a matrix variable.
static constexpr int32_t kMatrixStorage = 3;

dcMesh::dcMesh(const dcString& name)
{
    m_worldVar = AddVar(dcString::FromChars("World"), kMatrixStorage, 0);
    const dcString resolved = dcResourceFactory().FindFile(name, true);
    m_data = resolved.IsEmpty() ? dcMeshData::AcquireEmpty(name) : dcMeshData::Acquire(resolved);
    m_nodes = m_data->GetNodes();
    m_points = m_data->GetPoints();
    ComputeBounds();
    UpdatePassMasks();
}

dcMesh::~dcMesh()
{
    // The shaders are shared with the other instances of the file: none may
    // keep pointing at this one as its parent.
    for (const dcMaterial& m : m_data->GetMaterials()) {
        Shader* shader = m.GetShader();
        if (shader && shader->GetParent() == this)
            shader->SetParent(nullptr);
    }
    dcMeshData::Release(m_data);
}

void dcMesh::ComputeBounds()
{
    if (m_nodes.empty()) {
        m_centre = {0.0f, 0.0f, 0.0f};
        m_halfExtents = {-kFar, -kFar, -kFar};
        return;
    }
    dcVector3 lo = {kFar, kFar, kFar};
    dcVector3 hi = {-kFar, -kFar, -kFar};
    for (const dcMeshNode& n : m_nodes) {
        const dcVector3 a = n.box.centre - n.box.halfExtents;
        const dcVector3 b = n.box.centre + n.box.halfExtents;
        lo = {dcMin(lo.x, a.x), dcMin(lo.y, a.y), dcMin(lo.z, a.z)};
        hi = {b.x > hi.x ? b.x : hi.x, b.y > hi.y ? b.y : hi.y, b.z > hi.z ? b.z : hi.z};
    }
    m_centre = (lo + hi) * 0.5f;
    m_halfExtents = hi - m_centre;
}

void dcMesh::UpdatePassMasks()
{
    std::vector<dcMeshGroup>& groups = m_data->GetGroups();
    const std::vector<dcMaterial>& materials = m_data->GetMaterials();
    m_passMask = 0;
    for (const dcMeshNode& n : m_nodes) {
        if (n.group < 0 || n.group >= static_cast<int32_t>(groups.size()))
            continue;
        dcMeshGroup& g = groups[n.group];
        g.passMask = 0;
        for (dcMeshSubset& s : g.subsets) {
            // A subset without a material has no shader and draws in no pass.
            s.passMask = s.material >= 0 ? materials[s.material].GetPassMask() : 0;
            g.passMask |= s.passMask;
        }
        m_passMask |= g.passMask;
    }
}

dcMatrix dcMesh::NodeMatrix(const dcMeshNode& node)
{
    dcMatrix m = dcQuatToMatrix(node.rotation);
    m(3, 0) = node.position.x;
    m(3, 1) = node.position.y;
    m(3, 2) = node.position.z;
    return m;
}

void dcMesh::Walk(const dcMatrix& world, int32_t pass, dcMeshDrawVisitor& visitor)
{
    const int32_t bit = PassBit(pass);
    if (!(m_passMask & bit))
        return;
    const std::vector<dcMeshGroup>& groups = m_data->GetGroups();
    const std::vector<dcMeshPart>& parts = m_data->GetParts();
    const std::vector<dcMaterial>& materials = m_data->GetMaterials();
    for (const dcMeshNode& n : m_nodes) {
        // The owner may edit its node copies; a group index it broke draws nothing.
        if (n.group < 0 || n.group >= static_cast<int32_t>(groups.size()))
            continue;
        const dcMeshGroup& g = groups[n.group];
        if (n.hidden || !(g.passMask & bit))
            continue;
        m_world = dcMatrixTranspose(NodeMatrix(n) * world);
        visitor.SetWorld(m_world);
        for (const dcMeshSubset& s : g.subsets) {
            // The shader's mask is asked again: it may have changed since set-up.
            if (s.material < 0 || !(materials[s.material].GetPassMask() & bit))
                continue;
            visitor.DrawSubset(parts[s.part], s);
        }
    }
}

namespace {

// Binds and draws each subset a walk hands on.
class DeviceDraw : public dcMeshDrawVisitor {
public:
    DeviceDraw(dcMesh& mesh, Video* video, int32_t pass) : m_mesh(mesh), m_video(video), m_pass(pass) {}

    void SetWorld(const dcMatrix& transposedWorld) override
    {
        m_mesh.SetMatrix(m_mesh.GetWorldVarId(), &transposedWorld);
    }

    void DrawSubset(const dcMeshPart& part, const dcMeshSubset& subset) override
    {
        if (!subset.shader)
            return;
        // Streams above the part's count stay as earlier draws left them.
        for (size_t k = 0; k < part.buffers.size(); ++k)
            m_video->SetStreamSource(static_cast<int32_t>(k), part.buffers[k]);
        m_video->SetIndices(part.indexBuffer);
        m_video->SetVertexFormat(part.format);
        subset.shader->SetParent(&m_mesh);
        m_video->SetShader(subset.shader, m_pass);
        m_video->DrawIndexed(subset.indexRange, subset.vertexRange, PrimitiveType::TriangleList);
    }

private:
    dcMesh& m_mesh;
    Video* m_video;
    int32_t m_pass;
};

} // namespace

void dcMesh::Draw(const dcMatrix& world, int32_t pass)
{
    Video* video = m_data->GetOwnVideo();
    if (!video)
        return;
    DeviceDraw draw(*this, video, pass);
    Walk(world, pass, draw);
}
