// Meshes (.DCM): the input as a mesh file, loaded as an instance on the
// headless device with the support files its materials may name; every
// subset a walk hands on must lie inside its part's buffers, and the
// instance is drawn once in the passes it has.
#include "engine/core/dcMatrix.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/IBuffer.h"
#include "engine/render/VBuffer.h"
#include "engine/render/dcMesh.h"
#include "tests/fuzz/FuzzKit.h"
#include "tests/fuzz/FuzzVideo.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool Fits(const VideoRange& range, int64_t count)
{
    return range.first >= 0 && range.count >= 0 && int64_t(range.first) + range.count <= count;
}

class Checker : public dcMeshDrawVisitor {
public:
    void SetWorld(const dcMatrix&) override {}
    void DrawSubset(const dcMeshPart& part, const dcMeshSubset& subset) override
    {
        const int64_t indices = part.indexBuffer ? part.indexBuffer->GetCount()
                                                 : static_cast<int64_t>(part.indices.size());
        if (!Fits(subset.indexRange, indices) || !Fits(subset.vertexRange, part.vertexCount))
            std::abort();
        for (const VBuffer* buffer : part.buffers)
            if (buffer && buffer->GetCount() < part.vertexCount)
                std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    D3D9Video* video = fuzzkit::Video();
    if (!video)
        return 0;
    fuzzkit::SetFile("Fuzz.DCM", data, size);
    dcMesh mesh(dcString::FromChars("Fuzz.DCM"));
    Checker checker;
    const int32_t mask = mesh.GetPassMask();
    video->BeginScene();
    for (int32_t pass = 0; pass < 32; ++pass) {
        if (!(mask & dcMesh::PassBit(pass)))
            continue;
        mesh.Walk(dcMatrixIdentity, pass, checker);
        mesh.Draw(dcMatrixIdentity, pass);
    }
    video->EndScene();
    fuzzkit::TrimFixedFunction(video, 256);
    return 0;
}
