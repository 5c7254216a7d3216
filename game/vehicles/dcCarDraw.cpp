/*
 * Shows the car and works out what cameras need from it. OnVisTest answers whether the car is in
 * view and adds its shadow quad; Render then draws wheels, chassis, door and weapon, and in pass 2
 * has DrawHalos place the light halos. dcUpdateCarHalos, called from the driving step, sizes those
 * halos from the places the last drawing left. Throughout, the rows of a rotation matrix are the
 * car's axes in the world, with forward along -z.
 */
#include "game/vehicles/dcCarDraw.h"

#include "engine/core/dcCamera.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshBatch.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarEffects.h"
#include "game/vehicles/dcCarShadow.h"
#include "game/layer/dcEntityCamera.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcHitRay.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorldMessages.h"
#include "game/world/dcWorldObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

dcCarMeshDrawFn g_meshDraw = nullptr;

// Every car gets its effects and the shared shadow unless a folder above
// installs its own makers first.
const bool g_effectsInstalled = (dcInstallCarEffects(), true);

// A wheel off the ground this long drops its shadow corner to the city.
constexpr float kAirborne = 0.05f;
// A squared speed: about 141 units a second, or 51 km/h by the factor DriveStep uses.
constexpr float kChaseSpeedSq = 20000.0f;

// Zero counts as positive, so a shadow corner gets a side even when its wheel lies on the car's
// middle line.
float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

dcMatrix Rotation(const dcQuaternion& q)
{
    return dcQuatToMatrix(q);
}

} // namespace

dcVector3 dcCarToWorld(const dcVector3& v, const dcMatrix& r, const dcVector3& p)
{
    return dcVec3TransformNormal(v, r) + p;
}

// The exact reverse of dcCarToWorld as long as r is a pure rotation: the position comes off first,
// then each dot product with a row gives one car coordinate.
dcVector3 dcWorldToCar(const dcVector3& v, const dcMatrix& r, const dcVector3& p)
{
    const dcVector3 d = v - p;
    // The rotation's inverse is its transpose.
    return {d.x * r(0, 0) + d.y * r(0, 1) + d.z * r(0, 2), d.x * r(1, 0) + d.y * r(1, 1) + d.z * r(1, 2),
            d.x * r(2, 0) + d.y * r(2, 1) + d.z * r(2, 2)};
}

void dcSetCarMeshDraw(dcCarMeshDrawFn fn)
{
    g_meshDraw = fn;
}

void dcDrawCarMesh(dcMesh* mesh, const dcMatrix& world, int32_t pass)
{
    // Types may lack a mesh; callers pass the pointer on unchecked and nothing is drawn.
    if (!mesh)
        return;
    if (g_meshDraw)
        g_meshDraw(mesh, world, pass);
    else
        dcMeshBatch::Draw(*mesh, world, pass);
}

// Rounds the opening to the nearest mesh: with 5 meshes and a door at 0.6, 4 * 0.6 + 0.5 is 2.9,
// so mesh 2. Without meshes it gives -1, which Render tests before indexing.
int32_t dcCarDoorMesh(int32_t count, float door)
{
    if (count <= 0)
        return -1;
    const float d = std::clamp(door, 0.0f, 1.0f);
    return std::clamp(static_cast<int32_t>(std::floor(static_cast<float>(count - 1) * d + 0.5f)), 0, count - 1);
}

dcVector3 dcCarShadowCorner(const dcVector3& wheelGround, const dcBox& box)
{
    // The wheel gives the height and, by its signs, the corner; its distance from the middle is
    // dropped. With half extents 80 and 200 about a centre of 0, a wheel at x -60, z 100 becomes
    // -80, 200, and the push of 20 makes it -100, 220.
    dcVector3 c = wheelGround;
    c.x = Sign(c.x) * box.halfExtents.x + box.centre.x;
    c.z = Sign(c.z) * box.halfExtents.z + box.centre.z;
    const float push = std::max(std::fabs(c.x), std::fabs(c.z)) * 0.1f;
    c.x += Sign(c.x) * push;
    c.z += Sign(c.z) * push;
    return c;
}

dcQuaternion dcCarChaseRotation(const dcQuaternion& carRotation, const dcVector3& velocity, bool reverse)
{
    const dcMatrix r = Rotation(carRotation);
    // Negated because forward is -z: a car driving ahead gets a vector along its +z, the axis the
    // camera's rotation is built on. Reversing flips it once more, so backing up does not swing
    // the view round.
    dcVector3 n = -dcWorldToCar(velocity, r, {0.0f, 0.0f, 0.0f});
    if (reverse)
        n = -n;
    // Slow motion has no steady direction, and a standing car would have nothing to normalize.
    // With n on +z the blend below is the car's own axis.
    if (n.LengthSq() < kChaseSpeedSq)
        n = {0.0f, 0.0f, 1.0f};
    n = dcVec3Normalize(n);
    const dcVector3 z = {r(2, 0), r(2, 1), r(2, 2)};
    const dcVector3 up = {r(1, 0), r(1, 1), r(1, 2)};
    // Three quarters of the motion's direction and one quarter of the car's axis, so in a slide
    // the view leans toward where the car is going.
    const dcVector3 d = dcVec3Normalize(dcVec3TransformNormal(n, r) * 0.75f + z * 0.25f);
    dcMatrix m = dcMatrixIdentity;
    dcMatrixLookDirectionUp(m, d, up);
    return dcQuatFromMatrix(m);
}

// True when the camera follows this car or its player and viewCar is not set. A car without a
// driver is not hidden, and a followId of 0 follows nothing.
bool dcCarHiddenByCamera(const dcCar& car)
{
    if (!car.driver)
        return false;
    dcGameLayer* layer = dcGameLayer::Get();
    const dcEntityCamera* camera = layer ? layer->GetCamera() : nullptr;
    if (!camera || camera->viewCar)
        return false;
    const int32_t followed = camera->followId;
    return followed != 0 && (followed == car.GetInstanceId() ||
                             (car.player && followed == car.player->GetInstanceId()));
}

void dcUpdateCarHalos(dcCar& car, const dcCamera& camera, float dt)
{
    dcPhysicsBody* chassis = car.GetChassis();
    if (!chassis)
        return;
    dcMatrix r;
    chassis->GetRotation(r);
    // The camera stores world-to-view; its viewing axis is the third row of
    // the conjugate's rotation.
    const dcQuaternion o = camera.GetOrientation();
    // For a unit quaternion the conjugate is the inverse, so this turns view space back into the
    // world.
    const dcMatrix inv = Rotation({-o.x, -o.y, -o.z, o.w});
    const dcVector3 c = {inv(2, 0), inv(2, 1), inv(2, 2)};
    const dcVector3 z = {r(2, 0), r(2, 1), r(2, 2)};
    // Near 1 or -1 when the view runs along the car's length, near 0 from the side; its sign tells
    // the two ends apart.
    const float cz = dcVec3Dot(c, z);
    dcCarType* type = car.GetCarType();
    if (!type)
        return;

    // The halos stand where the last pass 2 placed them: they are placed
    // only where they are drawn.
    auto size = [&](dcParticle* halo, float facing) {
        // Facing is -1 for the head lights and 1 for the tail and reverse lights. A halo shows
        // within about 71 degrees of its axis; head on, f is 0.67 and its root 0.82.
        const float f = std::max(0.0f, facing * cz - 0.33f);
        // Grows with the squared distance so that far lights stay visible: 1.5 up to about 387
        // units, 6 from about 775.
        const float d = std::clamp((camera.GetPosition() - halo->position).LengthSq() * 0.00001f, 1.5f, 6.0f);
        return d * std::sqrt(f);
    };
    auto setQuad = [](dcParticle* halo, float s) {
        // The quad is made on first use and kept; later steps change its measures alone.
        if (halo->quads.empty())
            halo->quads.push_back({0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f});
        dcParticleQuad& q = halo->quads[0];
        // The offset is minus half the size, so the halo stays centred on its light at each scale.
        q.offsetX = -5.0f * s;
        q.offsetY = -5.0f * s;
        q.sizeX = 10.0f * s;
        q.sizeY = 10.0f * s;
    };
    const bool lights = (car.flags & dcCar::kLightsOn) != 0;
    for (size_t i = 0; i < car.headHalos.size() && i < type->headLights.size(); ++i) {
        dcParticle* h = car.headHalos[i];
        setQuad(h, size(h, -1.0f));
        // Lights come up from dark in 0.1 s and fade out in 0.2 s.
        h->colour[3] = std::clamp(h->colour[3] + (lights ? 10.0f * dt : -5.0f * dt), 0.0f, 1.0f);
    }
    for (size_t i = 0; i < car.tailHalos.size() && i < type->tailLights.size(); ++i) {
        dcParticle* h = car.tailHalos[i];
        const float s = size(h, 1.0f);
        // The target runs from 0.75 with no brake to 1 with full brake, so tail lights glow while
        // driving and swell under braking.
        car.brakeGlow += (std::clamp(car.brake + car.handbrake, 0.75f, 1.0f) - car.brakeGlow) *
                         std::clamp(2.0f * dt, 0.0f, 1.0f);
        setQuad(h, s * car.brakeGlow);
        h->colour[3] = 1.0f;
    }
    const bool reverse = car.gear < 0;
    for (size_t i = 0; i < car.reverseHalos.size() && i < type->reverseLights.size(); ++i) {
        dcParticle* h = car.reverseHalos[i];
        setQuad(h, size(h, 1.0f));
        h->colour[3] = std::clamp(h->colour[3] + (reverse ? 10.0f * dt : -5.0f * dt), 0.0f, 1.0f);
    }
}

void dcCar::OnCamOrientation(dcCamOrientationMessage* message, int32_t size, int32_t)
{
    if (!message || size < static_cast<int32_t>(sizeof(*message)) || !m_chassis)
        return;
    // The answer is written into the sender's message; without a chassis the message is left as it
    // came.
    message->position = GetPosition();
    // Mode 4 gets the car's rotation as it is; other modes get the smoothed chase view, turned
    // round in a reverse gear.
    if (message->mode == 4)
        message->orientation = GetRotation();
    else
        message->orientation = dcCarChaseRotation(GetRotation(), GetLinearVelocity(), gear < 0);
}

void dcCar::OnVisTest(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcVisTestParams)) || !m_space || !m_type)
        return;
    auto* params = static_cast<dcVisTestParams*>(payload);
    dcBox bounds;
    m_space->GetBounds(bounds.centre, bounds.halfExtents);
    if (!params->camera || !params->camera->IsBoxVisible(bounds))
        return;
    // Set before the shadow's own conditions: a wreck or a car hidden by its camera casts no quad
    // here but still counts as visible.
    params->visible = 1;
    if (health <= 0.0f || dcCarHiddenByCamera(*this) || !m_chassis)
        return;
    dcCarShadow* shadow = dcCarShadow::Get();
    if (!shadow)
        return;
    dcMatrix r;
    m_chassis->GetRotation(r);
    const dcVector3 p = m_chassis->GetPosition();
    dcVector3 corners[4];
    for (int32_t i = 0; i < 4; ++i) {
        // A lost wheel is stood in for by the chassis position, so the quad keeps four corners.
        dcVector3 ground = m_wheelBody[i] ? m_wheelBody[i]->GetPosition() : p;
        ground.y -= m_type->wheelRadius[i];
        // The corner is worked out in car space, where the collision box is aligned with the axes,
        // and then taken back to the world.
        corners[i] = dcCarToWorld(dcCarShadowCorner(dcWorldToCar(ground, r, p), m_type->collisionBox), r, p);
        if (wheelContact[i] > kAirborne) {
            dcHitRay& ray = dcGetHitRay();
            // The ray is shared, so what an earlier user left in it is cleared before the cast. If
            // nothing lies within 1000 units below, the corner stays at wheel height.
            ray.ignored = nullptr;
            ray.target = nullptr;
            ray.Set(corners[i], {0.0f, -1.0f, 0.0f});
            dcVector3 hit;
            if (ray.CastStatic(1000.0f, hit))
                corners[i] = hit;
        }
        // Lifted a unit so the quad does not lie in the very plane of the ground.
        corners[i].y += 1.0f;
    }
    shadow->AddQuad(corners);
}

void dcCar::Render(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcRenderParams)) || !m_type || !m_chassis)
        return;
    if (dcCarHiddenByCamera(*this))
        return;
    const int32_t pass = static_cast<const dcRenderParams*>(payload)->pass;
    // One occlusion query at a time: started in pass 1 when none is under way and the countdown
    // has run out.
    const bool query = pass == 1 && !issued && countdown == 0;
    // The query counts this car's own pixels: it draws at once meanwhile.
    dcMeshBatch* const batch = dcMeshBatch::Open();
    if (query) {
        dcMeshBatch::SetOpen(nullptr);
        Begin();
    }
    const dcMatrix chassisPose = dcPlacingMatrix(m_chassis->GetPosition(), m_chassis->GetQuaternion());
    if (!hidden) {
        for (int32_t i = 0; i < 4; ++i) {
            if (!m_wheelBody[i])
                continue;
            dcMatrix m = dcMatrixIdentity;
            // Wheels 1 and 3 get half a turn about y, so one mesh serves both sides. It must come
            // before the placing matrix, to turn the wheel about its own centre.
            if (i % 2 == 1)
                dcMatrixRotateAxis(m, {0.0f, 1.0f, 0.0f}, std::numbers::pi_v<float>);
            m = m * dcPlacingMatrix(m_wheelBody[i]->GetPosition(), m_wheelBody[i]->GetQuaternion());
            dcDrawCarMesh(i < 2 ? m_type->frontWheelMesh.get() : m_type->backWheelMesh.get(), m, pass);
        }
        dcDrawCarMesh(chassisMesh, chassisPose, pass);
        const int32_t d = dcCarDoorMesh(static_cast<int32_t>(m_type->doorMeshes.size()), door);
        if (d >= 0)
            dcDrawCarMesh(m_type->doorMeshes[static_cast<size_t>(d)].get(), chassisPose, pass);
    } else if (dcGameLayer* layer = dcGameLayer::Get()) {
        // While hidden a box of the car's size stands in for the meshes, so a query still has
        // pixels to count. The unit box takes full sizes, hence half extents times 2.
        dcMatrix m = dcMatrixIdentity;
        dcMatrixScale(m, m_box ? m_box->GetHalfExtents() * 2.0f : m_type->collisionBox.halfExtents * 2.0f);
        dcDrawCarMesh(layer->GetUnitBox(), m * chassisPose, pass);
    }
    if (query) {
        // The query closes before the batch is put back, so the weapon and later draws are not
        // counted in it.
        End();
        dcMeshBatch::SetOpen(batch);
    }
    if (weapon && dcGetCarServices().renderWeapon)
        dcGetCarServices().renderWeapon(weapon, *static_cast<const dcRenderParams*>(payload));
    if (pass == 2 && dcGetConfig().effectsDetail != 0 && health > 0.0f)
        DrawHalos(*static_cast<const dcRenderParams*>(payload));
}

void dcCar::DrawHalos(const dcRenderParams& params)
{
    if (!haloEmitter || !m_chassis || !m_type)
        return;
    dcMatrix r;
    m_chassis->GetRotation(r);
    const dcVector3 p = m_chassis->GetPosition();
    const struct {
        const std::vector<dcParticle*>& halos;
        const std::vector<dcCarLightPoint>& lights;
    } lists[3] = {{headHalos, m_type->headLights}, {tailHalos, m_type->tailLights}, {reverseHalos, m_type->reverseLights}};
    // Each halo is paired with the light of the same index; the shorter list sets the limit. The
    // places are stored even when no drawing service is installed, because dcUpdateCarHalos
    // measures from them.
    for (const auto& list : lists)
        for (size_t i = 0; i < list.halos.size() && i < list.lights.size(); ++i)
            list.halos[i]->position = dcCarToWorld(list.lights[i].position, r, p);
    if (dcGetCarServices().drawHalos)
        dcGetCarServices().drawHalos(*this, params);
}
