#include "engine/physics/dcPhysicsWorld.h"

#include "engine/core/dcEntity.h"
#include "engine/core/dcLogger.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsContactFrame.h"
#include "engine/physics/dcPhysicsDeferred.h"
#include "engine/physics/dcPhysicsGeom.h"
#include "engine/physics/dcPhysicsJoint.h"
#include "engine/physics/dcPhysicsLibrary.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsSpace.h"

#include <ode/ode.h>

#include <algorithm>
#include <cmath>

namespace {

// Every live world, so that a receiver or geometry being deleted can be
// forgotten by all of them.
std::vector<dcPhysicsWorld*>& Worlds()
{
    static std::vector<dcPhysicsWorld*>* worlds = new std::vector<dcPhysicsWorld*>;
    return *worlds;
}

// Beyond this a state value counts as blown up and the body is repaired.
constexpr double kRepairLimit = 1000000.0;
constexpr double kSolverLimit = dcPhysicsWorld::kSolverLimit;
constexpr float kRestSpeedSq = 50.0f;
constexpr float kRestTime = 1.0f;

// Whether every value is finite and at most limit in size. One comparison
// per value says both (it fails for NaN, and infinity exceeds any finite
// limit), and without a branch per value the loop is cheap for the hundreds
// of bodies checked twice a step.
bool AllGood(const dReal* v, int count, double limit)
{
    bool good = true;
    if (limit == HUGE_VAL) {
        for (int i = 0; i < count; ++i)
            good &= std::fabs(v[i]) < HUGE_VAL;
    } else {
        for (int i = 0; i < count; ++i)
            good &= std::fabs(v[i]) <= limit;
    }
    return good;
}

float LengthSq(const dReal* v)
{
    return static_cast<float>(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

} // namespace

dcPhysicsStepListener::~dcPhysicsStepListener()
{
    if (m_world)
        m_world->RemoveStepListener(this);
}

dcPhysicsWorld::dcPhysicsWorld()
{
    dcPhysicsStartLibrary();
    m_world = dWorldCreate();
    dWorldSetERP(m_world, 0.99f);
    dWorldSetCFM(m_world, 0.0001f);
    m_contactGroup = dJointGroupCreate(0);
    m_records = new dcPhysicsContactJoint[kMaxContacts];
    // The first contact buffer is made here, zero-filled; nested collisions
    // add more when they first happen.
    m_frames.push_back(new ContactFrame());
    Worlds().push_back(this);
}

dcPhysicsWorld::~dcPhysicsWorld()
{
    if (m_passDepth > 0)
        dcLogger::Error(dcGetLogger(), "dcPhysicsWorld: Deleted during its own collision pass");
    auto& worlds = Worlds();
    worlds.erase(std::remove(worlds.begin(), worlds.end(), this), worlds.end());
    dcPhysicsDeferred::ForgetWorld(this);

    for (dcPhysicsStepListener* listener : m_listeners)
        if (listener)
            listener->m_world = nullptr;
    m_listeners.clear();

    dJointGroupDestroy(m_contactGroup);
    m_contactGroup = nullptr;
    delete[] m_records;
    m_records = nullptr;
    m_usedRecords = 0;

    // Geometries outlive the world as free geometries.
    TakeOutOfMainSpace();
    while (m_geoms)
        Unlink(m_geoms);
    m_waiting.clear();
    delete m_mainSpace;
    m_mainSpace = nullptr;

    // The library bodies and joints go with the library world.
    for (BodyEntry& entry : m_bodies) {
        entry.body->m_world = nullptr;
        if (entry.body->m_body)
            dBodySetData(entry.body->m_body, nullptr);
        entry.body->m_body = nullptr;
    }
    m_bodies.clear();
    for (dcPhysicsJoint* joint : m_joints) {
        auto* wheel = static_cast<dcPhysicsWheelJoint*>(joint);
        wheel->m_world = nullptr;
        wheel->m_joint = nullptr;
        wheel->m_connected = false;
    }
    m_joints.clear();
    dWorldDestroy(m_world);
    m_world = nullptr;

    for (ContactFrame* frame : m_frames)
        delete frame;
    m_frames.clear();
}

void dcPhysicsWorld::SetGravity(const dcVector3& gravity)
{
    if (!std::isfinite(gravity.x) || !std::isfinite(gravity.y) || !std::isfinite(gravity.z)) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsWorld: Refused non-finite gravity");
        return;
    }
    dWorldSetGravity(m_world, gravity.x, gravity.y, gravity.z);
}

dcVector3 dcPhysicsWorld::GetGravity() const
{
    dVector3 g;
    dWorldGetGravity(m_world, g);
    return {static_cast<float>(g[0]), static_cast<float>(g[1]), static_cast<float>(g[2])};
}

dcPhysicsSpace* dcPhysicsWorld::CreateQuadTreeSpace(const dcVector3& centre, const dcVector3& extents, int32_t depth)
{
    if (m_mainSpace) {
        dcLogger::Warning(dcGetLogger(), "dcPhysicsWorld: The main space exists already");
        return m_mainSpace;
    }
    if (dcPhysicsDeferred::Locked()) {
        dcLogger::Error(dcGetLogger(), "dcPhysicsWorld: Cannot make the main space during a collision pass");
        return nullptr;
    }
    m_mainSpace = new dcPhysicsSpace(centre, extents, depth);
    std::vector<dxGeom*> waiting;
    waiting.swap(m_waiting);
    for (dxGeom* g : waiting)
        InsertNow(g);
    return m_mainSpace;
}

void dcPhysicsWorld::DestroyMainSpace()
{
    if (!m_mainSpace)
        return;
    if (dcPhysicsDeferred::Locked()) {
        dcLogger::Error(dcGetLogger(), "dcPhysicsWorld: Cannot destroy the main space during a collision pass");
        return;
    }
    // Queued requests may still name the space.
    dcPhysicsDeferred::Apply();
    const std::vector<dxGeom*> members = TakeOutOfMainSpace();
    m_waiting.insert(m_waiting.end(), members.begin(), members.end());
    delete m_mainSpace;
    m_mainSpace = nullptr;
}

std::vector<dxGeom*> dcPhysicsWorld::TakeOutOfMainSpace()
{
    // Deleting a quadtree space leaves its members marked as still placed
    // in its blocks, and the library cannot list a quadtree's members: the
    // geometries naming this world (newest first) leave it one by one.
    std::vector<dxGeom*> members;
    if (!m_mainSpace)
        return members;
    dSpaceID space = m_mainSpace->GetODESpace();
    for (dcPhysicsGeom* g = m_geoms; g; g = g->m_nextInWorld)
        if (g->GetODEGeom() && dGeomGetSpace(g->GetODEGeom()) == space)
            members.push_back(g->GetODEGeom());
    std::reverse(members.begin(), members.end());
    for (dxGeom* g : members)
        dSpaceRemove(space, g);
    return members;
}

void dcPhysicsWorld::Link(dcPhysicsGeom* geom)
{
    geom->m_world = this;
    geom->m_prevInWorld = nullptr;
    geom->m_nextInWorld = m_geoms;
    if (m_geoms)
        m_geoms->m_prevInWorld = geom;
    m_geoms = geom;
}

void dcPhysicsWorld::Unlink(dcPhysicsGeom* geom)
{
    if (geom->m_prevInWorld)
        geom->m_prevInWorld->m_nextInWorld = geom->m_nextInWorld;
    else if (m_geoms == geom)
        m_geoms = geom->m_nextInWorld;
    if (geom->m_nextInWorld)
        geom->m_nextInWorld->m_prevInWorld = geom->m_prevInWorld;
    geom->m_prevInWorld = nullptr;
    geom->m_nextInWorld = nullptr;
    geom->m_world = nullptr;
}

void dcPhysicsWorld::InsertNow(dxGeom* geom)
{
    if (!m_mainSpace) {
        if (std::find(m_waiting.begin(), m_waiting.end(), geom) == m_waiting.end())
            m_waiting.push_back(geom);
        return;
    }
    dSpaceID space = m_mainSpace->GetODESpace();
    if (geom == reinterpret_cast<dGeomID>(space))
        return;
    dSpaceID current = dGeomGetSpace(geom);
    if (current == space)
        return;
    if (current)
        dSpaceRemove(current, geom);
    dSpaceAdd(space, geom);
}

void dcPhysicsWorld::TakeOutNow(dxGeom* geom)
{
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), geom), m_waiting.end());
    if (m_mainSpace && dGeomGetSpace(geom) == m_mainSpace->GetODESpace())
        dSpaceRemove(m_mainSpace->GetODESpace(), geom);
}

void dcPhysicsWorld::AddGeom(dcPhysicsGeom* geom)
{
    if (!geom || !geom->GetODEGeom())
        return;
    if (dcPhysicsDeferred::Locked()) {
        dcPhysicsDeferred::PushGeometry(this, geom->GetODEGeom(), dcPhysicsOp::kAdd);
        return;
    }
    InsertNow(geom->GetODEGeom());
}

void dcPhysicsWorld::RemoveGeom(dcPhysicsGeom* geom)
{
    if (!geom || !geom->GetODEGeom())
        return;
    if (dcPhysicsDeferred::Locked()) {
        dcPhysicsDeferred::PushGeometry(this, geom->GetODEGeom(), dcPhysicsOp::kRemove);
        return;
    }
    TakeOutNow(geom->GetODEGeom());
}

void dcPhysicsWorld::DestroyGeom(dcPhysicsGeom* geom)
{
    if (!geom || !geom->GetODEGeom())
        return;
    dxGeom* g = geom->GetODEGeom();
    if (dcPhysicsDeferred::Locked()) {
        dcPhysicsDeferred::PushGeometry(this, g, dcPhysicsOp::kDestroy);
        return;
    }
    m_waiting.erase(std::remove(m_waiting.begin(), m_waiting.end(), g), m_waiting.end());
    if (dGeomIsSpace(g))
        dSpaceDestroy(reinterpret_cast<dSpaceID>(g));
    else
        dGeomDestroy(g);
}

void dcPhysicsWorld::CleanSpace()
{
    dcPhysicsDeferred::Apply();
    if (m_mainSpace)
        m_mainSpace->Clean();
}

void dcPhysicsWorld::BeginStep()
{
    m_stats = dcPhysicsStats{};
}

dcPhysicsContactJoint* dcPhysicsWorld::GetContactJoint(int32_t index) const
{
    return index >= 0 && index < m_usedRecords ? &m_records[index] : nullptr;
}

void dcPhysicsWorld::AddBody(dcPhysicsBody* body)
{
    BodyEntry entry;
    entry.body = body;
    entry.first = 0;
    entry.count = 0;
    m_bodies.push_back(entry);
}

void dcPhysicsWorld::RemoveBody(dcPhysicsBody* body)
{
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        if (m_bodies[i].body == body) {
            m_bodies.erase(m_bodies.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    // Records and joints may still name it until they are reused.
    for (int32_t i = 0; i < kMaxContacts; ++i) {
        if (m_records[i].m_bodyA == body)
            m_records[i].m_bodyA = nullptr;
        if (m_records[i].m_bodyB == body)
            m_records[i].m_bodyB = nullptr;
    }
    for (dcPhysicsJoint* joint : m_joints)
        joint->ForgetBody(body);
}

dcPhysicsWorld::BodyEntry* dcPhysicsWorld::FindEntry(const dcPhysicsBody* body)
{
    for (BodyEntry& entry : m_bodies) {
        if (entry.body == body)
            return &entry;
    }
    return nullptr;
}

int32_t dcPhysicsWorld::GetHistoryCount(const dcPhysicsBody* body) const
{
    for (const BodyEntry& entry : m_bodies) {
        if (entry.body == body)
            return entry.count;
    }
    return 0;
}

void dcPhysicsWorld::ForgetReceiver(dcEntity* receiver)
{
    for (dcPhysicsWorld* world : Worlds()) {
        for (int32_t i = 0; i < kMaxContacts; ++i) {
            for (dcEntity*& e : world->m_records[i].m_listeners) {
                if (e == receiver)
                    e = nullptr;
            }
        }
        for (ContactFrame* frame : world->m_frames) {
            auto& l = frame->listeners;
            l.erase(std::remove(l.begin(), l.end(), receiver), l.end());
        }
    }
}

void dcPhysicsWorld::ForgetGeom(dcPhysicsGeom* geom)
{
    dxGeom* g = geom->GetODEGeom();
    dcEntity* owner = geom->GetOwner();
    for (dcPhysicsWorld* world : Worlds()) {
        if (world != geom->m_world)
            world->m_waiting.erase(std::remove(world->m_waiting.begin(), world->m_waiting.end(), g),
                                   world->m_waiting.end());
        if (!owner)
            continue;
        // The owner was told of this geometry's contacts: it is likely going
        // too, and must not hear of them.
        for (int32_t i = 0; i < world->m_usedRecords; ++i) {
            dcPhysicsContactJoint& record = world->m_records[i];
            if (record.m_geomA != g && record.m_geomB != g)
                continue;
            for (dcEntity*& e : record.m_listeners) {
                if (e == owner)
                    e = nullptr;
            }
        }
    }
}

void dcPhysicsWorld::AddStepListener(dcPhysicsStepListener* listener)
{
    if (!listener)
        return;
    if (listener->m_world)
        listener->m_world->RemoveStepListener(listener);
    m_listeners.push_back(listener);
    listener->OnAdd(this);
    listener->m_world = this;
}

void dcPhysicsWorld::RemoveStepListener(dcPhysicsStepListener* listener)
{
    auto it = std::find(m_listeners.begin(), m_listeners.end(), listener);
    if (!listener || it == m_listeners.end())
        return;
    // While the step walks the list its slots stay where they are: the
    // entry is emptied and the walk's end tidies the list.
    if (m_listenerWalks > 0) {
        *it = nullptr;
        m_listenerHoles = true;
    } else {
        m_listeners.erase(it);
    }
    listener->OnRemove(this);
    listener->m_world = nullptr;
}

namespace {

void LogReset(const dcPhysicsBodyState& state)
{
    dcLogger::Warning(dcGetLogger(), "Fixing body. Resetting to:");
    dcLogger::Warning(dcGetLogger(), "Pos = %.2f, %.2f, %.2f", static_cast<double>(state.position.x),
                      static_cast<double>(state.position.y), static_cast<double>(state.position.z));
    dcLogger::Warning(dcGetLogger(), "Rot = %.2f, %.2f, %.2f", static_cast<double>(state.rotation.x),
                      static_cast<double>(state.rotation.y), static_cast<double>(state.rotation.z));
}

void ResetBody(dxBody* b, const dcPhysicsBodyState& state)
{
    const dQuaternion q = {state.rotation.w, state.rotation.x, state.rotation.y, state.rotation.z};
    dBodySetQuaternion(b, q);
    dBodySetPosition(b, state.position.x, state.position.y, state.position.z);
    dBodySetLinearVel(b, 0.0, 0.0, 0.0);
    dBodySetAngularVel(b, 0.0, 0.0, 0.0);
    dBodySetForce(b, 0.0, 0.0, 0.0);
    dBodySetTorque(b, 0.0, 0.0, 0.0);
    LogReset(state);
}

// The values as floats, the precision the state history keeps (one
// comparison per value, as AllGood).
bool GoodAsFloats(const dReal* v, int count)
{
    bool good = true;
    for (int i = 0; i < count; ++i)
        good &= std::fabs(static_cast<float>(v[i])) <= static_cast<float>(kRepairLimit);
    return good;
}

// Whether StopUnsteppable would leave the body as it is: the test every
// body passes in a sound world, made before the slow path. Two sums clear
// nearly every body at once: a value times zero is zero when the value is
// finite and NaN when it is not, and a sum of squares under a quarter of the
// limit squared leaves every value under half the limit. A body they do not
// clear is looked at value by value.
bool Steppable(const dReal s[13], const dReal* force, const dReal* torque)
{
    const bool turned = s[3] * s[3] + s[4] * s[4] + s[5] * s[5] + s[6] * s[6] > 1e-12;
    dReal zero = 0.0;
    for (int i = 0; i < 7; ++i)
        zero += s[i] * 0.0;
    dReal squares = 0.0;
    for (int i = 7; i < 13; ++i)
        squares += s[i] * s[i];
    if (force) {
        for (int i = 0; i < 3; ++i)
            squares += force[i] * force[i] + torque[i] * torque[i];
    }
    if (zero == 0.0 && squares <= 0.25 * kSolverLimit * kSolverLimit)
        return turned;
    return AllGood(s, 7, HUGE_VAL) && turned && AllGood(s + 7, 6, kSolverLimit)
        && (!force || (AllGood(force, 3, kSolverLimit) && AllGood(torque, 3, kSolverLimit)));
}

// Stops what the solver cannot step (it stops the process on a non-finite
// state): a lost position goes to the origin and the body to sleep, a lost
// rotation becomes none, wild speeds and forces become zero.
// force and torque are the body's accumulators, or null when they are not
// looked at.
void StopUnsteppable(dxBody* b, const dReal s[13], const dReal* force, const dReal* torque)
{
    const bool forces = force != nullptr;
    if (Steppable(s, force, torque))
        return;
    bool cleared = false;
    if (!AllGood(s, 3, HUGE_VAL)) {
        dBodySetPosition(b, 0.0, 0.0, 0.0);
        dBodyDisable(b);
        cleared = true;
    }
    if (!AllGood(s + 3, 4, HUGE_VAL) || !(s[3] * s[3] + s[4] * s[4] + s[5] * s[5] + s[6] * s[6] > 1e-12)) {
        const dQuaternion identity = {1.0, 0.0, 0.0, 0.0};
        dBodySetQuaternion(b, identity);
        cleared = true;
    }
    if (!AllGood(s + 7, 6, kSolverLimit)) {
        dBodySetLinearVel(b, 0.0, 0.0, 0.0);
        dBodySetAngularVel(b, 0.0, 0.0, 0.0);
        cleared = true;
    }
    if (forces && (!AllGood(dBodyGetForce(b), 3, kSolverLimit) || !AllGood(dBodyGetTorque(b), 3, kSolverLimit))) {
        dBodySetForce(b, 0.0, 0.0, 0.0);
        dBodySetTorque(b, 0.0, 0.0, 0.0);
        cleared = true;
    }
    if (cleared)
        dcLogger::Warning(dcGetLogger(), "dcPhysicsWorld: Stopped a body whose state could not be stepped");
}

} // namespace

void dcPhysicsWorld::TrimHistory(BodyEntry& entry)
{
    while (entry.count > kHistoryLength) {
        entry.first = (entry.first + 1) % (kHistoryLength + 1);
        --entry.count;
    }
}

void dcPhysicsWorld::ReadState(BodyEntry& entry, dxBody* b, dReal out[13])
{
    // The library keeps a body's state in the body itself: where it lies is
    // asked once per body rather than four times a step.
    if (entry.stateOf != b) {
        entry.stateOf = b;
        entry.position = dBodyGetPosition(b);
        entry.quaternion = dBodyGetQuaternion(b);
        entry.linear = dBodyGetLinearVel(b);
        entry.angular = dBodyGetAngularVel(b);
        entry.force = dBodyGetForce(b);
        entry.torque = dBodyGetTorque(b);
    }
    for (int i = 0; i < 3; ++i) {
        out[i] = entry.position[i];
        out[7 + i] = entry.linear[i];
        out[10 + i] = entry.angular[i];
    }
    for (int i = 0; i < 4; ++i)
        out[3 + i] = entry.quaternion[i];
}

// Before the solver runs, what the game set since the last step is checked:
// a body with the repair flag and a history is repaired as after a step; any
// other body is only stopped when the solver could not take it.
void dcPhysicsWorld::GuardBody(BodyEntry& entry)
{
    dcPhysicsBody* body = entry.body;
    dxBody* b = body->m_body;
    entry.restedIntoStep = false;
    if (!b)
        return;
    // A body asleep that nothing has given a doubtful value since its last
    // check (a step that moves a body checks it after) still holds a state
    // that check passed. Most of a city's bodies sleep: their states, over
    // several cache lines each, are not read again.
    const bool enabled = dBodyIsEnabled(b) != 0;
    if (!enabled && !body->m_unchecked) {
        entry.restedIntoStep = true;
        return;
    }
    body->m_unchecked = false;
    dReal s[13];
    ReadState(entry, b, s);
    const bool repairs = (body->m_flags & dcPhysicsBody::kRepair) && enabled && entry.count > 0;
    if (repairs && !GoodAsFloats(s, 13)) {
        TrimHistory(entry);
        ResetBody(b, entry.states[entry.first]);
        return;
    }
    StopUnsteppable(b, s, entry.force, entry.torque);
    entry.restedIntoStep = dBodyIsEnabled(b) == 0;
}

// After the solver: repair, then sleep, reading the state once.
void dcPhysicsWorld::SettleBody(BodyEntry& entry, float dt)
{
    dcPhysicsBody* body = entry.body;
    dxBody* b = body->m_body;
    if (!b)
        return;
    const bool enabled = dBodyIsEnabled(b) != 0;
    // A body asleep through the step is as the guard left it, which passes,
    // and only an awake one is repaired or put to sleep (its rest time
    // starts again): most of a city's bodies sleep, and their state need
    // not be read.
    if (!enabled && entry.restedIntoStep) {
        if (body->m_flags & dcPhysicsBody::kAutoDisable)
            body->m_idleTime = 0.0f;
        return;
    }
    dReal s[13];
    ReadState(entry, b, s);
    bool reset = false;
    if ((body->m_flags & dcPhysicsBody::kRepair) && enabled) {
        TrimHistory(entry);
        if (GoodAsFloats(s, 13)) {
            dcPhysicsBodyState& state = entry.states[(entry.first + entry.count) % (kHistoryLength + 1)];
            state.position = {static_cast<float>(s[0]), static_cast<float>(s[1]), static_cast<float>(s[2])};
            // The library keeps w first.
            state.rotation = {static_cast<float>(s[4]), static_cast<float>(s[5]), static_cast<float>(s[6]),
                              static_cast<float>(s[3])};
            ++entry.count;
        } else if (entry.count > 0) {
            ResetBody(b, entry.states[entry.first]);
            for (int i = 7; i < 13; ++i)
                s[i] = 0.0;
            reset = true;
        }
    }
    if (body->m_flags & dcPhysicsBody::kAutoDisable) {
        if (enabled && LengthSq(s + 7) < kRestSpeedSq && LengthSq(s + 10) < kRestSpeedSq) {
            body->m_idleTime += dt;
            if (body->m_idleTime > kRestTime) {
                dBodyDisable(b);
                body->m_idleTime = 0.0f;
            }
        } else {
            body->m_idleTime = 0.0f;
        }
    }
    if (!reset)
        StopUnsteppable(b, s, nullptr, nullptr);
}

void dcPhysicsWorld::ReportForces(float dt)
{
    const int32_t used = m_usedRecords;
    for (int32_t i = 0; i < used; ++i) {
        dcPhysicsContactJoint& record = m_records[i];
        if (record.m_listeners.empty())
            continue;
        const dJointFeedback& f = *record.m_feedback;
        dcPhysicsForceMessage message;
        message.record = &record;
        message.dt = dt;
        message.force1 = {static_cast<float>(f.f1[0]), static_cast<float>(f.f1[1]), static_cast<float>(f.f1[2])};
        message.torque1 = {static_cast<float>(f.t1[0]), static_cast<float>(f.t1[1]), static_cast<float>(f.t1[2])};
        message.force2 = {static_cast<float>(f.f2[0]), static_cast<float>(f.f2[1]), static_cast<float>(f.f2[2])};
        message.torque2 = {static_cast<float>(f.t2[0]), static_cast<float>(f.t2[1]), static_cast<float>(f.t2[2])};
        // A receiver deleted by an earlier one is skipped.
        std::vector<dcEntity*>& listeners = record.m_listeners;
        dcDeliveryList delivery(listeners.data(), static_cast<int32_t>(listeners.size()));
        for (size_t k = 0; k < listeners.size(); ++k) {
            if (dcEntity* receiver = listeners[k]) {
                dcPhysicsForceMessage copy = message;
                receiver->HandleMessage(dcMsgPhysicsForce, &copy, sizeof(copy), 0);
            }
        }
    }
}

void dcPhysicsWorld::Step(float dt)
{
    m_lastStepTime = dt;
    m_stats.stepListeners =
        static_cast<int32_t>(m_listeners.size() - std::count(m_listeners.begin(), m_listeners.end(), nullptr));
    for (BodyEntry& entry : m_bodies)
        GuardBody(entry);
    // The library stops the process on a step that is not positive.
    if (dt > 0.0f && std::isfinite(dt)) {
        dWorldSetQuickStepNumIterations(m_world, 3);
        dWorldQuickStep(m_world, dt);
    } else {
        if (dt != 0.0f)
            dcLogger::Warning(dcGetLogger(), "dcPhysicsWorld: Refused step time %g", static_cast<double>(dt));
        dt = 0.0f;
    }
    for (BodyEntry& entry : m_bodies)
        SettleBody(entry, dt);
    ReportForces(dt);
    for (int32_t i = 0; i < m_usedRecords; ++i)
        m_records[i].m_joint = nullptr;
    m_usedRecords = 0;
    dJointGroupEmpty(m_contactGroup);
    WalkListeners(dt);
}

void dcPhysicsWorld::WalkListeners(float dt)
{
    // Listeners may leave (themselves or others) and come in OnStep: those
    // that leave are not told again, those that come (again) wait for the
    // next step, whatever their address.
    const size_t end = m_listeners.size();
    ++m_listenerWalks;
    for (size_t i = 0; i < end; ++i) {
        if (dcPhysicsStepListener* listener = m_listeners[i])
            listener->OnStep(this, dt);
    }
    if (--m_listenerWalks == 0 && m_listenerHoles) {
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), nullptr), m_listeners.end());
        m_listenerHoles = false;
    }
}
