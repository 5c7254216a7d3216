/*
 * Gives a prop a halo particle per lamp and one ground decal. AddHalo only notes offsets; Attach
 * makes the particles, so halos must be added before it. PlacePool lays the decal, and
 * ThinOutPools may then switch it off, so it has to run after the props are attached and the pools
 * placed. Draw shows whatever is left.
 */
#include "game/world/dcStreetLight.h"

#include "engine/core/dcQuaternion.h"
#include "game/world/dcDynamicObject.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcWorldHost.h"
#include "game/world/dcLightResources.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcWorld.h"

namespace {

// Halos and pools are drawn from this effects detail on.
constexpr int32_t kDetail = 2;

} // namespace

dcStreetLight::dcStreetLight() : dcObjectExtension(true)
{
}

dcStreetLight::~dcStreetLight()
{
    for (Halo& halo : m_halos)
        dcReleaseHalo(halo.particle);
}

void dcStreetLight::AddHalo(const dcVector3& offset)
{
    m_halos.push_back({nullptr, offset});
}

dcVector3 dcStreetLight::HaloPosition(const Halo& halo) const
{
    if (!m_object)
        return halo.offset;
    return m_object->GetPosition() + dcVec3TransformNormal(halo.offset, dcQuatToMatrix(m_object->GetRotation()));
}

void dcStreetLight::Attach(dcDynamicObject* object)
{
    // Set before the loop below, because HaloPosition reads it.
    m_object = object;
    if (!object)
        return;
    object->AddExtension(this);
    dcWorld* world = dcGetWorld();
    Texture* texture = world ? world->GetLightResources().ForStreetLights().halo.get() : nullptr;
    for (Halo& halo : m_halos) {
        // A repeated Attach gives back the earlier particle before its pointer is overwritten. The
        // position is worked out here once; nothing in this class moves the halo later.
        dcReleaseHalo(halo.particle);
        halo.particle = dcMakeHalo(HaloPosition(halo), texture, {1.0f, 1.0f, 1.0f, 1.0f});
    }
}

void dcStreetLight::PlacePool(const dcVector3& point, const dcMatrix& rotation)
{
    m_hasPool = 1;
    dcWorld* world = dcGetWorld();
    dcDecalSet* set = world ? &world->GetLightResources().ForStreetLights().pool : nullptr;
    dcLayLightPool(m_pool, set, point, rotation);
}

void dcStreetLight::Draw()
{
    if (m_disabled || dcGetConfig().effectsDetail < kDetail)
        return;
    // Halos are only flagged for drawing here, while the pool is submitted directly.
    for (Halo& halo : m_halos)
        if (halo.particle)
            halo.particle->flags |= dcParticle::kDraw;
    if (m_hasPool)
        m_pool.Submit();
}

void dcStreetLight::ThinOutPools(const std::vector<dcStreetLight*>& lights)
{
    std::vector<int32_t> neighbours(lights.size(), 0);
    // Each position asked once, not once a pair: a city's lights make
    // hundreds of thousands of pairs.
    std::vector<dcVector3> positions(lights.size());
    for (size_t i = 0; i < lights.size(); ++i)
        if (lights[i]->m_object)
            positions[i] = lights[i]->m_object->GetPosition();
    for (size_t i = 0; i < lights.size(); ++i) {
        for (size_t j = i + 1; j < lights.size(); ++j) {
            // A light without a prop has no real position, only the default one, so it neither
            // counts nor is counted.
            if (!lights[i]->m_object || !lights[j]->m_object)
                continue;
            const dcVector3 d = positions[i] - positions[j];
            // 5625 is 75 squared, which saves a square root per pair. Lights exactly 75 apart are
            // not neighbours.
            if (d.LengthSq() < kCrowdDistanceSq) {
                ++neighbours[i];
                ++neighbours[j];
            }
        }
    }
    // Pools go only after all pairs are counted, so the order of the lights does not matter. Five
    // lights close together have four neighbours each and all lose their pools; four have three
    // each and keep them.
    for (size_t i = 0; i < lights.size(); ++i)
        if (neighbours[i] > kMaxNeighbours)
            lights[i]->m_hasPool = 0;
}
