/*
 * Gives the six specials their effects on a car, their HUD lines and, for two of them, a mesh to
 * draw. A special is attached with starting values, takes effect from Start, is stepped by Update
 * and ends in Leave, which empties the car's slot. Attach without a car undoes the changes, resets
 * the object and returns it to its free list, so Update must not go on working with the special
 * after Leave. Brake, Jump and Rocket answer the button in OnTrigger, where the last two also
 * spend a charge.
 */
#include "game/specials/dcVurnSpecials.h"

#include "engine/core/dcMatrix.h"
#include "engine/core/dcScene.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/render/dcMesh.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcSoundVoice.h"
#include "game/vehicles/dcCar.h"
#include "game/vehicles/dcCarDraw.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldMessages.h"

#include <algorithm>
#include <cmath>

const int32_t dcMsgSpecialHudText = dcHashName("dcVurnSpecialGetName");
float dcFatScale = 0.0f;

void (*dcVurnRocket::launchRocket)(const Launch& launch) = nullptr;

DC_DEFINE_ENTITY(dcVurnSpecial, dcCarSpecialImpl)
DC_DEFINE_ENTITY(dcVurnBrake, dcVurnSpecial)
DC_DEFINE_ENTITY(dcVurnFat, dcVurnSpecial)
DC_DEFINE_ENTITY(dcVurnGravity, dcVurnSpecial)
DC_DEFINE_ENTITY(dcVurnJump, dcVurnSpecial)
DC_DEFINE_ENTITY(dcVurnRock, dcVurnSpecial)
DC_DEFINE_ENTITY(dcVurnRocket, dcVurnSpecial)

namespace {

dcString Text(int32_t key)
{
    const dcString* text = dcGetEngine() ? dcGetEngine()->GetText(key) : nullptr;
    return text ? *text : dcString::MakeEmpty();
}

dcVector3 Rotate(const dcVector3& v, const dcMatrix& r)
{
    // A row vector times the matrix's 3x3 part: {0, 0, 1} yields the third row. Translation is
    // left out, so points need the car's position added.
    return {v.x * r(0, 0) + v.y * r(1, 0) + v.z * r(2, 0), v.x * r(0, 1) + v.y * r(1, 1) + v.z * r(2, 1),
            v.x * r(0, 2) + v.y * r(1, 2) + v.z * r(2, 2)};
}

float Length(const dcVector3& v)
{
    return std::sqrt(dcVec3Dot(v, v));
}

// A mesh drawn in the game world, under its view and projection.
std::unique_ptr<dcMesh> WorldMesh(const char* name)
{
    auto mesh = std::make_unique<dcMesh>(dcString::FromChars(name));
    if (dcWorld* world = dcGetWorld())
        mesh->SetParent(world);
    return mesh;
}

} // namespace

// ---- the common part ----

dcVurnSpecial::dcVurnSpecial()
{
    DC_MESSAGE(dcMsgSpecialHudText, OnHudText);
}

dcVurnSpecial::~dcVurnSpecial() = default;

void dcVurnSpecial::Attach(dcCar* newCar)
{
    if (newCar) {
        car = newCar;
        RenewVoice();
        MakeMeshes();
        Reset();
        return;
    }
    // Restore writes to the car, so it runs first, while the special still has its values. ToPool
    // comes last because the object may be taken again from then on.
    if (car)
        Restore();
    Reset();
    StopVoice();
    if (dcScene* scene = GetScene())
        scene->Remove(this);
    ToPool();
}

void dcVurnSpecial::CommonStart()
{
    // elapsed is not touched here; the timed specials zero it in their Start before calling this.
    PlayOnce();
    active = true;
}

void dcVurnSpecial::Leave()
{
    // If another special already fills the slot, it is left alone.
    if (car && car->special == this)
        car->SetSpecial(nullptr);
}

void dcVurnSpecial::OnHudText(dcString** text, int32_t size, int32_t)
{
    if (text && *text && size >= static_cast<int32_t>(sizeof(dcString*)))
        GetHudText(**text);
}

// ---- Brake: stops the car hard ----

dcVurnBrake::dcVurnBrake()
{
    MakeVoice("Brake.WAV");
}

void dcVurnBrake::OnTrigger(bool, bool pressed)
{
    if (!active && pressed)
        SendOn();
}

void dcVurnBrake::Update(float dt)
{
    if (!active || !car)
        return;
    // The share of speed removed this step: 0.2 at a dt of 0.02. Without the clamp a dt above 0.1
    // would reverse the velocity.
    const float t = std::clamp(10.0f * dt, 0.0f, 1.0f);
    auto slow = [t](dcPhysicsBody* body) {
        if (!body)
            return;
        const dcVector3 v = body->GetLinearVel();
        body->SetLinearVel({v.x * (1.0f - t), 0.0f, v.z * (1.0f - t)});
    };
    slow(car->GetChassis());
    car->SetBrake(1.0f);
    car->SetHandbrake(1.0f);
    for (int32_t i = 0; i < 4; ++i)
        slow(car->GetWheelBody(i));
    dcPhysicsBody* chassis = car->GetChassis();
    // Ends below a speed of about 55.6 (20 / 0.36), measured after this step's cut; the 5 second
    // limit below covers a car that does not get that slow.
    if (!chassis || Length(chassis->GetLinearVel()) * 0.36f < 20.0f) {
        active = false;
        Leave();
        return;
    }
    elapsed += dt;
    if (elapsed > 5.0f)
        Leave();
}

void dcVurnBrake::GetHudText(dcString& out)
{
    out = Text(7700);
}

// ---- Fat: the fare passengers swell ----

dcVurnFat::dcVurnFat()
{
    MakeVoice("Fat.WAV");
}

void dcVurnFat::Update(float dt)
{
    if (!active)
        return;
    elapsed += dt;
    if (elapsed >= 30.0f) {
        Leave();
        return;
    }
    // Swells over the first second and shrinks over the last: 0.5 s gives 1/6, 29.4 s gives 0.2.
    // In between, the value of the last swelling step stays, and Restore zeroes it at the end.
    if (elapsed <= 1.0f)
        dcFatScale = elapsed / 3.0f;
    else if (elapsed > 29.0f)
        dcFatScale = (30.0f - elapsed) / 3.0f;
}

// Rounded up, so 12.3 s elapsed shows 18.
void dcVurnFat::GetHudText(dcString& out)
{
    // Whole seconds left.
    out = dcFormat("%s: %d", Text(7701).c_str(), static_cast<int32_t>(std::ceil(30.0f - elapsed)));
}

// ---- Gravity: full downforce everywhere, no sideways creep ----

dcVurnGravity::dcVurnGravity()
{
    MakeVoice("Gravity.WAV");
}

void dcVurnGravity::Restore()
{
    car->slipScale = 1.0f;
    car->downforceGate = 1.0f;
}

void dcVurnGravity::Update(float dt)
{
    if (!active || !car)
        return;
    // Written before Leave, whose detach sets both back to 1; in the other order the car would
    // stay changed.
    car->slipScale = 0.0f;
    car->downforceGate = 0.0f;
    elapsed += dt;
    if (elapsed > 20.0f)
        Leave();
}

void dcVurnGravity::GetHudText(dcString& out)
{
    out = dcFormat("%s: %.2f", Text(7702).c_str(), static_cast<double>(20.0f - elapsed));
}

// ---- Jump: three pushes up ----

dcVurnJump::dcVurnJump()
{
    MakeVoice("Jump.WAV");
}

void dcVurnJump::Restore()
{
    car->downforceScale = 1.0f;
}

void dcVurnJump::OnTrigger(bool, bool pressed)
{
    // Two presses before the car's step would otherwise spend a charge it
    // does not have, and a count below 0 never ends the special.
    if (pressed && jumpTime <= 0.0f && charges > 0) {
        SendOn();
        --charges;
    }
}

void dcVurnJump::Start()
{
    PlayOnce();
    jumpTime = 1.0f;
    active = true;
}

void dcVurnJump::Update(float dt)
{
    if (!car)
        return;
    // The push is tested before the charges, so a last jump under way runs out before the special
    // leaves.
    if (jumpTime > 0.0f) {
        // One push lasts about 0.2 s: at a dt of 0.02 jumpTime drops by 0.1 a step. Downforce is
        // off meanwhile, so it does not work against the lift.
        jumpTime -= 5.0f * dt;
        car->downforceScale = 0.0f;
        for (int32_t i = 0; i < 4; ++i)
            if (dcPhysicsBody* wheel = car->GetWheelBody(i))
                wheel->AddForce({0.0f, 60000.0f, 0.0f});
    } else if (charges > 0) {
        car->downforceScale = 1.0f;
    } else {
        Leave();
    }
}

void dcVurnJump::GetHudText(dcString& out)
{
    out = dcFormat("%dx %s", charges, Text(7703).c_str());
}

// ---- Rock: the car stands fast behind its shovel ----

dcVurnRock::dcVurnRock()
{
    MakeVoice("Rock.WAV");
    DC_MESSAGE(dcMsgRender, Render);
}

dcVurnRock::~dcVurnRock() = default;

void dcVurnRock::MakeMeshes()
{
    if (!m_shovel)
        m_shovel = WorldMesh("Models\\Shovel.dcm");
}

void dcVurnRock::ToPool()
{
    m_shovel.reset();
    dcSpecialPool<dcVurnRock>::Give(this);
}

void dcVurnRock::Restore()
{
    car->SetFrozen(false);
}

void dcVurnRock::Update(float dt)
{
    if (!car)
        return;
    const float old = elapsed;
    elapsed += dt;
    // Leaves only on the step that crosses 30: 29.99 to 30.01 does, 30 to 30.02 does not. A Rock
    // not yet started stands at 30, so it stays on the car without freezing it.
    if (old < 30.0f && elapsed >= 30.0f) {
        active = false;
        Leave();
        return;
    }
    if (elapsed < 30.0f) {
        car->SetFrozen(true);
        FollowCar();
    } else {
        car->SetFrozen(false);
    }
}

void dcVurnRock::Render(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcRenderParams)) || !car || elapsed >= 30.0f)
        return;
    if (!car->GetCarType() || dcCarHiddenByCamera(*car))
        return;
    const dcMatrix r = dcQuatToMatrix(car->GetRotation());
    const float h = car->GetCarType()->meshBox.halfExtents.z;
    dcMatrix world = r;
    // A car-space offset, 7 down and half the mesh length towards -z, the heading side, turned
    // into the world.
    const dcVector3 at = car->GetPosition() + Rotate({0.0f, -7.0f, -h}, r);
    world(3, 0) = at.x;
    world(3, 1) = at.y;
    world(3, 2) = at.z;
    world(3, 3) = 1.0f;
    ++draws;
    MakeMeshes();
    m_shovel->Draw(world, static_cast<const dcRenderParams*>(payload)->pass);
}

void dcVurnRock::GetHudText(dcString& out)
{
    out = dcFormat("%s: %.2f", Text(7704).c_str(), static_cast<double>(30.0f - elapsed));
}

// ---- Rocket: one rocket a press ----

dcVurnRocket::dcVurnRocket()
{
    MakeVoice("Rocket.WAV");
    DC_MESSAGE(dcMsgRender, Render);
}

dcVurnRocket::~dcVurnRocket() = default;

void dcVurnRocket::MakeMeshes()
{
    if (!m_rocket)
        m_rocket = WorldMesh("Models\\Rocket.DCM");
}

void dcVurnRocket::ToPool()
{
    m_rocket.reset();
    dcSpecialPool<dcVurnRocket>::Give(this);
}

void dcVurnRocket::OnTrigger(bool, bool pressed)
{
    // Every press fires while a charge is left; several presses may come
    // before the step that takes the empty special off.
    if (pressed && charges > 0) {
        SendOn();
        --charges;
    }
}

void dcVurnRocket::Update(float)
{
    if (charges <= 0)
        Leave();
}

void dcVurnRocket::Start()
{
    // A launch is over at once, so the special does not stay active.
    active = false;
    if (!car || !car->GetCarType())
        return;
    const dcMatrix r = dcQuatToMatrix(car->GetRotation());
    const dcCarMount& mount = car->GetCarType()->rocketMounts[0];
    Launch launch;
    launch.owner = car->GetChassisGeometry();
    // The mount is given in car space: its point is turned and moved, its direction only turned.
    launch.point = Rotate(mount.position, r) + car->GetPosition();
    launch.direction = Rotate(mount.direction, r);
    // The car heads along its local -z, hence the negated third row.
    launch.heading = {-r(2, 0), -r(2, 1), -r(2, 2)};
    launch.speed = car->GetChassis() ? Length(car->GetChassis()->GetLinearVel()) : 0.0f;
    PlayOnce(&launch.point);
    lastLaunchPoint = launch.point;
    lastLaunchDirection = launch.direction;
    ++launches;
    if (launchRocket)
        launchRocket(launch);
}

void dcVurnRocket::Render(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(dcRenderParams)) || !car || charges <= 0
        || !car->GetCarType())
        return;
    const dcCarMount& mount = car->GetCarType()->rocketMounts[0];
    // Its third row points against the mount's direction.
    dcVector3 z = mount.direction * -1.0f;
    const float length = Length(z);
    z = length > 1e-6f ? z * (1.0f / length) : dcVector3{0.0f, 0.0f, 1.0f};
    // With z nearly vertical, crossing it with the y axis would give an x close to zero length and
    // spoil the division below, so the x axis is used instead.
    const dcVector3 up = std::fabs(z.y) < 0.99f ? dcVector3{0.0f, 1.0f, 0.0f} : dcVector3{1.0f, 0.0f, 0.0f};
    // A mount direction of {0, 0, -1} gives z {0, 0, 1}, x {1, 0, 0} and y {0, 1, 0}, which is no
    // turn at all.
    dcVector3 x = dcVec3Cross(up, z);
    x = x * (1.0f / Length(x));
    const dcVector3 y = dcVec3Cross(z, x);
    dcMatrix onMount = dcMatrixIdentity;
    for (int32_t c = 0; c < 3; ++c) {
        // Reads the vector as an array, which relies on x, y and z lying next to each other.
        onMount(0, c) = (&x.x)[c];
        onMount(1, c) = (&y.x)[c];
        onMount(2, c) = (&z.x)[c];
    }
    onMount(3, 0) = mount.position.x;
    onMount(3, 1) = mount.position.y;
    onMount(3, 2) = mount.position.z;
    dcMatrix carPose = dcQuatToMatrix(car->GetRotation());
    const dcVector3 at = car->GetPosition();
    carPose(3, 0) = at.x;
    carPose(3, 1) = at.y;
    carPose(3, 2) = at.z;
    carPose(3, 3) = 1.0f;
    ++draws;
    MakeMeshes();
    // With row vectors the left matrix applies first: rocket to mount, then car to world.
    m_rocket->Draw(onMount * carPose, static_cast<const dcRenderParams*>(payload)->pass);
}

void dcVurnRocket::GetHudText(dcString& out)
{
    // A count of 100 or more shows no line.
    out = charges >= 100 ? dcString::MakeEmpty() : dcFormat("%dx %s", charges, Text(7705).c_str());
}
