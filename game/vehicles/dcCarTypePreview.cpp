#include "engine/render/dcMesh.h"
#include "game/vehicles/dcCarType.h"
#include "game/world/dcGameLayer.h"

namespace {

// The stand-in car's box (see dcCar.cpp) until the types have their meshes.
constexpr dcVector3 kPreviewHalfExtents = {9.0f, 6.0f, 20.0f};

} // namespace

void dcCarType::DrawPreviewPass(const dcMatrix& world, int32_t pass)
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcMesh* box = layer ? layer->GetUnitBox() : nullptr;
    if (!box)
        return;
    dcMatrix m = dcMatrixIdentity;
    dcMatrixScale(m, kPreviewHalfExtents * 2.0f);
    box->Draw(m * world, pass);
}
