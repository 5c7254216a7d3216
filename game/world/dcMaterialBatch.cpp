/*
 * The idle timer steers each batch: AgeAll raises it, and AddPart reads it to decide whether to
 * apply the shader, wait or queue.
 */
#include "game/world/dcMaterialBatch.h"

#include "engine/render/Shader.h"

std::vector<dcMaterialBatch>& dcMaterialBatch::All()
{
    // Resizing this array can invalidate pointers obtained from Of.
    static std::vector<dcMaterialBatch> batches;
    return batches;
}

dcMaterialBatch* dcMaterialBatch::Of(int32_t material)
{
    std::vector<dcMaterialBatch>& all = All();
    if (material < 0 || material >= static_cast<int32_t>(all.size()))
        return nullptr;
    return &all[static_cast<size_t>(material)];
}

void dcMaterialBatch::AgeAll(float dt)
{
    for (dcMaterialBatch& b : All())
        b.idle += dt;
}

void dcMaterialBatch::AddPart(dcWorldObject* object, int32_t part)
{
    if (idle > kIdleLimit) {
        // A material long out of view is made ready again only now that it
        // comes back.
        if (shader)
            shader->ApplyAll();
        idle = 0.0f;
        return;
    }
    // Zero means the shader was applied and AgeAll has not run since.
    if (idle == 0.0f)
        return;
    // Small but not zero, so further parts of the same frame are queued instead of being turned
    // away above.
    idle = 0.001f;
    queue.push_back({object, part});
}
