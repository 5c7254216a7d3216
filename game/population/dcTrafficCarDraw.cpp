// How a traffic car finds itself on screen, casts its shadow and draws its
// body (by damage and distance), wheels, wreck, occlusion box and halos.
#include "engine/core/dcCamera.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshBatch.h"
#include "game/population/dcFleetCar.h"
#include "game/population/dcTrafficCar.h"
#include "game/vehicles/dcCarDraw.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/vehicles/dcCarType.h"
#include "game/layer/dcGameLayer.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcSky.h"
#include "game/world/dcWorldMessages.h"
#include "game/world/dcWorldObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr float kTrafficFarShare = 0.15f;
// Compared with squared lengths, so no root is taken: 1000000 is a camera distance of 1000 units,
// and a car exactly that far already counts as far.
constexpr float kLodDistanceSq = 1000000.0f;
constexpr float kShadowLift = 1.5f;

// Zero counts as positive, so a shadow corner lying on the car's axis still goes out to one side.
float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

bool CarLightsOn()
{
    dcWorld* world = dcGetWorld();
    return world && world->GetSky() && world->GetSky()->carLights;
}

} // namespace

// Makes one particle for each light point of the car type and pairs the two in the halo lists that
// DrawHalos walks. The halos keep bare pointers to the type's light points and to the emitter's
// particles, so both must outlive them. Without a type the emitter stays empty.
void dcTrafficCar::SetupHalos()
{
    if (video) {
        m_haloTexture[0].reset(video->GetTexture(dcString::FromChars("Halo02.DCT")));
        m_haloTexture[1].reset(video->GetTexture(dcString::FromChars("halo_copred.DCT")));
    }
    haloEmitter = std::make_unique<dcParticleEmitter>(0);
    if (!type)
        return;
    // Drawn once per car, so that all its headlights share one shade; the tail lights keep the
    // colour they were spawned with.
    const float tint = dcRandomFloat(0.6f, 1.0f);
    const struct {
        const std::vector<dcCarLightPoint>& lights;
        std::vector<Halo>& halos;
        Texture* texture;
        bool tinted;
    } lists[2] = {{type->headLights, frontHalos, m_haloTexture[0].get(), true},
                  {type->tailLights, rearHalos, m_haloTexture[1].get(), false}};
    for (const auto& list : lists) {
        for (const dcCarLightPoint& light : list.lights) {
            dcParticle* p = haloEmitter->Spawn(dcParticleEmitter::kMakeNew);
            if (!p)
                continue;
            // The offset of -2.5 is half the size of 5, which centres the quad on the particle.
            // DrawHalos keeps that ratio when it sizes the quad anew.
            p->quads = {{0.0f, 0.0f, 1.0f, 1.0f, -2.5f, -2.5f, 5.0f, 5.0f}};
            p->UpdateRadius();
            if (list.tinted)
                p->colour[2] = tint;
            p->texture = list.texture;
            list.halos.push_back({&light, p});
        }
    }
}

// Answers in the payload and keeps the answer in the car. The shadow is added here, not in Render,
// so a car out of sight casts none; nor does a wreck, whose health is 0.
void dcTrafficCar::OnVisTest(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcVisTestParams)))
        return;
    auto* params = static_cast<dcVisTestParams*>(payload);
    if (!dcFleetCar::InSight(*chassisGeom, params->camera, kTrafficFarShare)) {
        params->visible = 0;
        visible = 0;
        return;
    }
    params->visible = 1;
    if (health != 0.0f)
        if (dcCarShadow* shadow = dcCarShadow::Get()) {
            dcVector3 corners[4];
            ShadowCorners(corners);
            shadow->AddQuad(corners);
        }
    visible = params->visible;
}

// The chassis box gives only the side each corner lies on and its height; width and length come
// from the type's collision box. With half extents of 40 by 100 about a zero centre, the corner at
// (+x, +z) becomes (40, 100), then grows to (44, 104).
void dcTrafficCar::ShadowCorners(dcVector3 corners[4]) const
{
    dcVector3 box[8];
    int32_t edges[12][2];
    chassisGeom->GetCorners(box, edges);
    const dcMatrix r = dcQuatToMatrix(GetRotation());
    const dcVector3 p = GetPosition();
    const dcBox& shape = type ? type->collisionBox : dcBox{};
    // The bottom corners (+x, +z), (-x, +z), (+x, -z), (-x, -z).
    const int32_t order[4] = {5, 4, 1, 0};
    for (int32_t i = 0; i < 4; ++i) {
        dcVector3 c = dcWorldToCar(box[order[i]], r, p);
        c.x = Sign(c.x) * shape.halfExtents.x + shape.centre.x;
        c.z = Sign(c.z) * shape.halfExtents.z + shape.centre.z;
        // Taken before either coordinate grows, so both grow by the same length, a tenth of the
        // smaller one.
        const float s = std::min(std::fabs(c.x), std::fabs(c.z));
        c.x += Sign(c.x) * 0.1f * s;
        c.z += Sign(c.z) * 0.1f * s;
        corners[i] = dcCarToWorld(c, r, p);
        // Lifted after the turn into world space, so the shadow rises straight up even under a
        // leaning car.
        corners[i].y += kShadowLift;
    }
}

// Picks the mesh by the share of health lost. With four meshes and health 40 of 100 the share is
// 0.6, the product 2.4 and the index 2; a full loss gives 4, which the clamp brings back to 3. Far
// cars use the same scale on their own list, or the near list when they have none.
dcMesh* dcTrafficCar::BodyMesh(float cameraDistanceSq) const
{
    const std::vector<dcMesh*>& list =
        !lodMeshes.empty() && cameraDistanceSq >= kLodDistanceSq ? lodMeshes : damageMeshes;
    if (list.empty())
        return nullptr;
    const int32_t count = static_cast<int32_t>(list.size());
    const float share = maxHealth > 0.0f ? 1.0f - health / maxHealth : 1.0f;
    const float at = share * static_cast<float>(count);
    // A share that is not a number picks the first.
    const int32_t index = std::isfinite(at) ? std::clamp(static_cast<int32_t>(at), 0, count - 1) : 0;
    return list[static_cast<size_t>(index)];
}

void dcTrafficCar::Render(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcRenderParams)) || !type)
        return;
    const auto* params = static_cast<const dcRenderParams*>(payload);
    const int32_t pass = params->pass;
    // Only pass 1 may start a query, and only when none is under way and the countdown has run
    // out.
    const bool query = pass == 1 && !issued && countdown == 0;
    // The query counts this car's own pixels: it draws at once meanwhile.
    dcMeshBatch* const batch = dcMeshBatch::Open();
    if (query) {
        dcMeshBatch::SetOpen(nullptr);
        Begin();
    }
    const dcVector3 p = GetPosition();
    const dcQuaternion q = GetRotation();
    // The model is drawn higher than the car's position by the first wheel's radius. Box, wreck
    // and body all share this matrix.
    const dcMatrix world = dcPlacingMatrix(p + dcVector3{0.0f, type->wheelRadius[0], 0.0f}, q);
    // A hidden car draws just its collision box, so that a query around it still has pixels to
    // count. The unit box is scaled by the full extents, twice the half extents.
    if (hidden) {
        if (dcGameLayer* layer = dcGameLayer::Get()) {
            dcMatrix m = dcMatrixIdentity;
            dcMatrixScale(m, type->collisionBox.halfExtents * 2.0f);
            if (dcMesh* box = layer->GetUnitBox())
                dcMeshBatch::Draw(*box, m * world, pass);
        }
    } else if (health == 0.0f) {
        if (type->wreckMesh)
            dcMeshBatch::Draw(*type->wreckMesh, world, pass);
    } else {
        // Without a camera the distance is 0, which picks the near meshes.
        const float distanceSq = params->camera ? (params->camera->GetPosition() - p).LengthSq() : 0.0f;
        if (dcMesh* mesh = BodyMesh(distanceSq))
            dcMeshBatch::Draw(*mesh, world, pass);
        if (wheelMesh) {
            for (int32_t i = 0; i < 4; ++i) {
                dcMatrix m = dcMatrixIdentity;
                // One mesh serves both sides: wheels 1 and 3 get half a turn about the upright
                // axis.
                if (i % 2 == 1)
                    dcMatrixRotateAxis(m, {0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
                // Wheel i is i radians ahead of the shared spin, so the four do not turn in step.
                dcMatrixRotateAxis(m, {1.0f, 0.0f, 0.0f}, wheelSpin + static_cast<float>(i));
                dcMatrixTranslate(m, type->wheelPos[i]);
                dcMeshBatch::Draw(*wheelMesh, m * world, pass);
            }
        }
    }
    // Nothing between Begin and here may return early: the query would stay open and the batch put
    // aside would not come back.
    if (query) {
        End();
        dcMeshBatch::SetOpen(batch);
    }
    if (pass == 2 && !hidden && health != 0.0f && CarLightsOn())
        DrawHalos(*params);
}

// Sizes and places the halos by how squarely the camera faces the car's front or rear, then hands
// the whole emitter to the drawing service.
void dcTrafficCar::DrawHalos(const dcRenderParams& params)
{
    const dcCamera* camera = params.camera;
    const dcTrafficServices& services = dcGetTrafficServices();
    if (!camera || !haloEmitter || !services.drawHalos)
        return;
    const dcQuaternion o = camera->GetOrientation();
    // Negating x, y and z inverts the camera's unit quaternion.
    const dcVector3 v = dcVec3TransformNormal({0.0f, 0.0f, -1.0f}, dcQuatToMatrix({-o.x, -o.y, -o.z, o.w}));
    const dcMatrix r = dcQuatToMatrix(GetRotation());
    const dcVector3 f = dcVec3TransformNormal({0.0f, 0.0f, 1.0f}, r);
    // At k = -1 the front list gets 0.67 and the rear 0; at k = 1 it is the other way round.
    // Between -0.33 and 0.33, with the car side on, both are 0.
    const float k = dcVec3Dot(v, f);
    const dcVector3 p = GetPosition();
    const struct {
        std::vector<Halo>& halos;
        float intensity;
    } lists[2] = {{frontHalos, std::max(0.0f, -k - 0.33f)}, {rearHalos, std::max(0.0f, k - 0.33f)}};
    // A list of zero intensity is not skipped: its particles are drawn with the emitter all the
    // same, so their quads must shrink to nothing.
    for (const auto& list : lists) {
        const float root = std::sqrt(list.intensity);
        for (Halo& halo : list.halos) {
            dcParticle* particle = halo.particle;
            // Grows with the squared distance: 500 units give 2.5. The lower bound holds up to
            // about 387 units, the upper from about 775.
            const float g =
                std::clamp((camera->GetPosition() - particle->position).LengthSq() * 0.00001f, 1.5f, 6.0f);
            particle->position = p + dcVec3TransformNormal(halo.light->position, r);
            if (particle->quads.empty())
                particle->quads.push_back({0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
            dcParticleQuad& quad = particle->quads[0];
            // With g = 2.5 and an intensity of 0.67 the size is about 20.5 and the offset about
            // -10.2. Intensity acts through size alone; the fourth colour component stays 1.
            quad.offsetX = quad.offsetY = -5.0f * g * root;
            quad.sizeX = quad.sizeY = 10.0f * g * root;
            particle->colour[3] = 1.0f;
        }
    }
    services.drawHalos(*haloEmitter, params);
}
