#include "game/layer/dcEntityCamera.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcMessageMap.h"
#include "engine/core/dcScene.h"
#include "engine/input/dcInputDevice.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "engine/render/Video.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "game/layer/dcGameLayer.h"

#include <algorithm>
#include <numbers>

namespace {

// The target's answers; the cars and players define the same names.
const int32_t kMsgCamOrientation = dcHashName("dcCamOrientation");
const int32_t kMsgCamModeOverride = dcHashName("dcCamModeOverride");
const int32_t kMsgCamMode = dcHashName("dcCamMode");

struct CamOrientation {
    int32_t mode;
    dcVector3 position;
    dcQuaternion orientation;
};

constexpr dcInputCode kKeyF1 = 0x3B;
constexpr dcInputCode kKeyF10 = 0x44;
constexpr dcInputCode kKeyF11 = 0x57;
constexpr dcInputCode kKeyF12 = 0x58;
constexpr dcInputCode kKeyX = 0x2D;

// Down now, or pressed since the last poll: a tap quicker than a frame
// is up again by the time the keys are read.
bool Chosen(dcInputCode key)
{
    return dcInputValue(key) != 0.0f || dcInputPressed(key);
}

dcQuaternion Conjugate(const dcQuaternion& q)
{
    return {-q.x, -q.y, -q.z, q.w};
}

dcMatrix LookAlong(const dcVector3& d)
{
    dcMatrix m;
    dcMatrixLookDirection(m, d);
    return m;
}

} // namespace

DC_DEFINE_ENTITY(dcEntityCamera, dcEntity)

dcEntityCamera::dcEntityCamera() : m_ray(1.0f)
{
    DC_MESSAGE(dcMsgUserInput, OnUserInput);
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgContact, OnContact);
    // The own views (F11, F12) stand back and above a car, looking down a
    // little at a point over its roof: from the car's own position, its
    // wheels' feet, 10 units back put the eye inside the body at the road's
    // height, where the ground was seen from beneath.
    slot.offset = {0.0f, 20.0f, 0.0f};
    slot.orientation = {-0.13f, 0.0f, 0.0f, 0.991f};
    slot.distance = 80.0f;
    slot.lerp = 1.0f;
    slot.viewCar = 1;
    slot.attached = 1;
    m_ray.SetOwner(this);
    m_ray.SetParams(false, false);
    SetFarPlane(20000.0f);
}

dcEntityCamera::~dcEntityCamera() = default;

dcEntity* dcEntityCamera::Target() const
{
    dcScene* scene = GetScene();
    return scene && followId != 0 ? scene->Find(followId) : nullptr;
}

void dcEntityCamera::LookFreely(const dcVector3& position, const dcVector3& direction)
{
    mode = kFreeMode;
    freePosition = position;
    // The camera looks down its -z axis: the orientation takes the
    // direction's opposite to +z, as the orbit mode's does.
    freeOrientation = Conjugate(dcQuatFromMatrix(LookAlong(dcVec3Normalize(direction) * -1.0f)));
    SetPosition(freePosition);
    SetOrientation(freeOrientation);
}

void dcEntityCamera::ReadKeys()
{
    for (int32_t k = 0; k < 9; ++k)
        if (Chosen(kKeyF1 + k))
            mode = k;
    if (Chosen(kKeyF10))
        mode = 9;
    if (Chosen(kKeyF11))
        mode = 10;
    if (Chosen(kKeyF12))
        mode = 11;
    dcGameLayer* layer = dcGameLayer::Get();
    if (Chosen(kKeyX) && layer && layer->FreeCamera())
        mode = kFreeMode;
}

bool dcEntityCamera::OnUserInput(void*, int32_t, int32_t)
{
    if (flag)
        ReadKeys();
    return true;
}

bool dcEntityCamera::OnUpdate(void* payload, int32_t size, int32_t)
{
    float dt = 0.0f;
    if (payload && size >= static_cast<int32_t>(sizeof(float)))
        dt = *static_cast<const float*>(payload);
    Step(dt);
    return true;
}

void dcEntityCamera::Step(float dt)
{
    dcEngine* engine = dcGetEngine();
    Video* video = engine ? engine->GetVideo() : nullptr;
    if (flag && video)
        SetViewport(0, 0, video->viewportWidth, video->viewportHeight);

    m_flags &= ~FlagOrthographic;
    if (mode == kOrthoMode)
        m_flags |= FlagOrthographic;
    if (mode != kOrthoMode && mode != kScriptMode && mode != kFreeMode) {
        dcVector3 t = {0.0f, 0.0f, 0.0f};
        // The wall ray runs from the point the camera aims from: a car's
        // own position lies at its wheels' feet, at times a little under the
        // ground, and a ray from there met the ground and put the camera
        // under the car.
        dcVector3 rayFrom = t;
        dcEntity* followed = Target();
        CamOrientation pose = {mode, {0.0f, 0.0f, 0.0f}, dcQuaternionIdentity};
        if (followed && followed->HandleMessage(kMsgCamOrientation, &pose, sizeof(pose), 0)) {
            t = pose.position;
            rayFrom = t;
            int32_t m = mode;
            followed->HandleMessage(kMsgCamModeOverride, &m, sizeof(m), 0);
            if (m == kOrbitMode) {
                const dcVector3 d = dcVec3Normalize(GetPosition() - t);
                SetOrientation(Conjugate(dcQuatFromMatrix(LookAlong(d))));
                viewCar = 1;
            } else {
                dcCameraSlot record;
                bool have = false;
                if (m == 10 || m == 11) {
                    record = slot;
                    have = true;
                } else if (m != kTargetPoseMode) {
                    record.reserved = m;
                    have = followed->HandleMessage(kMsgCamMode, &record, sizeof(record), 0);
                }
                if (have)
                    viewCar = record.viewCar;
                if (!have) {
                    SetPosition(t);
                    SetOrientation(pose.orientation);
                } else {
                    dcMatrix b = m == 11 ? dcMatrixIdentity : dcQuatToMatrix(pose.orientation);
                    if (!record.attached) {
                        dcVector3 back = dcVec3TransformNormal({0.0f, 0.0f, -1.0f}, b);
                        back.y = 0.0f;
                        if (back.LengthSq() > 1e-12f)
                            b = LookAlong(dcVec3Normalize(back));
                    }
                    dcQuaternion w = record.orientation;
                    if (lookBack) {
                        dcQuaternion half = dcQuaternionIdentity;
                        dcQuatRotateY(half, std::numbers::pi_v<float>);
                        w = dcQuatMultiply(w, half);
                    }
                    const dcQuaternion c = Conjugate(GetOrientation());
                    const dcQuaternion f = dcQuatMultiply(w, dcQuatFromMatrix(b));
                    const float turn = std::clamp(record.lerp * dt * 4.0f, 0.0f, 1.0f);
                    const dcQuaternion n = dcQuaternionSlerp(c, f, turn);
                    target = t + dcVec3TransformNormal(record.offset, b);
                    rayFrom = target;
                    const dcVector3 eye = target + dcVec3TransformNormal({0.0f, 0.0f, record.distance}, dcQuatToMatrix(n));
                    SetPosition(eye);
                    SetOrientation(Conjugate(n));
                }
            }
        }
        WallTest(rayFrom);
    }
    if (mode == kFreeMode) {
        SetPosition(freePosition);
        SetOrientation(freeOrientation);
    } else {
        freePosition = GetPosition();
        freeOrientation = GetOrientation();
    }
    if (flag && engine && engine->GetAudio()) {
        if (dcAudioListener* listener = engine->GetAudio()->GetListener()) {
            dcQuaternion q = freeOrientation;
            dcQuatRotateY(q, std::numbers::pi_v<float>);
            listener->SetPosition(freePosition);
            listener->SetOrientation(q);
        }
    }
}

void dcEntityCamera::WallTest(const dcVector3& from)
{
    const dcVector3 d = GetPosition() - from;
    const float length = d.Length();
    if (length <= 0.0f)
        return;
    dcPhysicsWorld* world = physics;
    dcPhysicsGeom* geometry = walls;
    if (!world || !geometry) {
        dcGameLayer* layer = dcGameLayer::Get();
        if (!layer)
            return;
        world = &layer->GetWorld().GetPhysicsWorld();
        geometry = &layer->GetWorld().GetCollision();
    }
    m_rayFrom = from;
    m_ray.Set(from, d * (1.0f / length));
    m_ray.SetLength(length);
    dcPhysicsCollideGeoms(world, &m_ray, geometry);
}

void dcEntityCamera::OnWallContact(const dcVector3& position, const dcVector3& normal)
{
    const dcVector3 t = m_rayFrom;
    if ((GetPosition() - t).LengthSq() <= (position - t).LengthSq())
        return;
    // A wall's triangles may face either way: the camera stays on the side
    // the ray came from, never inside the building.
    const dcVector3 towardStart = t - position;
    const dcVector3 n = dcVec3Dot(normal, towardStart) < 0.0f ? normal * -1.0f : normal;
    SetPosition(position + n * kWallGap);
}

bool dcEntityCamera::OnContact(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcContactMessage)))
        return false;
    auto* contact = static_cast<dcContactMessage*>(payload);
    OnWallContact(contact->position, contact->normal);
    // The ray only measures; it never makes a contact joint.
    contact->accept = 0;
    return true;
}
