// The physics world: one library world with its main collision space, the
// contact joints rebuilt every step and the bodies it simulates. The world
// scene holds one and runs, for each fixed step, BeginStep, Collide and
// Step. The collision pass asks the geometries' handlers or owners about
// every touching pair; the step integrates, repairs blown-up bodies, puts
// resting ones to sleep, reports contact forces and calls step listeners.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "engine/physics/dcPhysicsTypes.h"

#include <cstdint>
#include <vector>

// Told about each step of a world it is added to.
class dcPhysicsStepListener {
public:
    dcPhysicsStepListener() = default;
    // Leaves its world.
    virtual ~dcPhysicsStepListener();
    dcPhysicsStepListener(const dcPhysicsStepListener&) = delete;
    dcPhysicsStepListener& operator=(const dcPhysicsStepListener&) = delete;

    virtual void OnAdd(dcPhysicsWorld* /*world*/) {}
    virtual void OnRemove(dcPhysicsWorld* /*world*/) {}
    virtual void OnStep(dcPhysicsWorld* /*world*/, float /*dt*/) {}

    dcPhysicsWorld* GetWorld() const { return m_world; }

private:
    friend class dcPhysicsWorld;
    dcPhysicsWorld* m_world = nullptr;
};

// What the current step did (reset by BeginStep).
struct dcPhysicsStats {
    int32_t stepListeners = 0;
    int32_t geometries = 0;
    int32_t pairs = 0;
    int32_t narrowCalls = 0;
    int32_t callsWithContacts = 0;
    int32_t contacts = 0;
    int32_t jointContacts = 0;
};

// A body's position and orientation, as kept in its repair history.
struct dcPhysicsBodyState {
    dcVector3 position;
    dcQuaternion rotation;
};

class dcPhysicsWorld {
public:
    static constexpr int32_t kMaxContacts = 1024;
    static constexpr int32_t kHistoryLength = 50;
    // Beyond this even a body without the repair flag is stopped: squares of
    // such values overflow in the solver, which then stops the process.
    static constexpr double kSolverLimit = 1e12;

    // ERP 0.99, CFM 0.0001, no gravity, no main space.
    dcPhysicsWorld();
    // Bodies, geometries, joints and listeners still alive are cut loose
    // (their library objects go with the world).
    ~dcPhysicsWorld();
    dcPhysicsWorld(const dcPhysicsWorld&) = delete;
    dcPhysicsWorld& operator=(const dcPhysicsWorld&) = delete;

    // Non-finite gravity is refused.
    void SetGravity(const dcVector3& gravity);
    dcVector3 GetGravity() const;

    // The main space, a quadtree owned by the world. Geometries added before
    // it exists join it when it is made. A second call keeps the first space.
    dcPhysicsSpace* CreateQuadTreeSpace(const dcVector3& centre, const dcVector3& extents, int32_t depth);
    // Deletes the main space, so that the next world loaded gets one of its
    // own size. Its members that still belong to this world wait outside any
    // space and join the next main space when it is made; the others are
    // simply taken out. Refused during a collision pass.
    void DestroyMainSpace();
    dcPhysicsSpace* GetMainSpace() const { return m_mainSpace; }

    // Into or out of the main space, at once unless a pass runs.
    void AddGeom(dcPhysicsGeom* geom);
    void RemoveGeom(dcPhysicsGeom* geom);
    // Destroys the library geometry (the wrapper's destructor uses it).
    void DestroyGeom(dcPhysicsGeom* geom);
    // Applies queued changes, then brings the main space up to date.
    void CleanSpace();

    // Resets the statistics.
    void BeginStep();
    // Collides the main space with itself, making contact joints.
    void Collide();
    // Collides one geometry against the main space the same way; returns
    // the number of contacts the library produced.
    int32_t CollideWith(dcPhysicsGeom* geom);
    void Step(float dt);

    void AddStepListener(dcPhysicsStepListener* listener);
    void RemoveStepListener(dcPhysicsStepListener* listener);

    const dcPhysicsStats& GetStats() const { return m_stats; }
    float GetLastStepTime() const { return m_lastStepTime; }
    // The contact joint records filled since the last step.
    int32_t GetUsedContactJoints() const { return m_usedRecords; }
    dcPhysicsContactJoint* GetContactJoint(int32_t index) const;
    int32_t GetBodyCount() const { return static_cast<int32_t>(m_bodies.size()); }
    // Good states held for the body's repair (0 for a body of another world).
    int32_t GetHistoryCount(const dcPhysicsBody* body) const;
    bool IsColliding() const { return m_passDepth > 0; }

    dxWorld* GetODEWorld() const { return m_world; }

    // A receiver is being deleted: no record of any world may name it.
    static void ForgetReceiver(dcEntity* receiver);

private:
    friend class dcPhysicsBody;
    friend class dcPhysicsGeom;
    friend class dcPhysicsWheelJoint;
    friend class dcPhysicsDeferred;
    friend bool dcPhysicsCollideGeoms(dcPhysicsWorld* world, dcPhysicsGeom* a, dcPhysicsGeom* b);

    struct ContactFrame;
    struct PassContext;
    // What every step reads of an entry comes first, within one cache line;
    // the history, a kilobyte and more, last: the step walks every entry
    // twice, and reads the history of few.
    struct BodyEntry {
        dcPhysicsBody* body;
        int32_t first;
        int32_t count;
        // Where the library body named by stateOf keeps its state.
        dxBody* stateOf = nullptr;
        const double* position = nullptr;
        const double* quaternion = nullptr;
        const double* linear = nullptr;
        const double* angular = nullptr;
        const double* force = nullptr;
        const double* torque = nullptr;
        // Disabled when the solver started: the solver leaves such a body as
        // the guard before it left it, unless it wakes the body.
        bool restedIntoStep = false;
        // Ring of good states, oldest at first.
        dcPhysicsBodyState states[kHistoryLength + 1];
    };

    // Body list, kept by the bodies themselves.
    void AddBody(dcPhysicsBody* body);
    void RemoveBody(dcPhysicsBody* body);
    BodyEntry* FindEntry(const dcPhysicsBody* body);

    // The list of geometries that name this world (m_world).
    void Link(dcPhysicsGeom* geom);
    void Unlink(dcPhysicsGeom* geom);

    // Takes the geometries naming this world out of the main space; returns
    // them, oldest first.
    std::vector<dxGeom*> TakeOutOfMainSpace();
    // The main-space work of AddGeom and RemoveGeom, when allowed.
    void InsertNow(dxGeom* geom);
    void TakeOutNow(dxGeom* geom);
    // A geometry is being deleted: the records and waiting lists of every
    // world forget it.
    static void ForgetGeom(dcPhysicsGeom* geom);

    // Collision pass (dcPhysicsCollision.cpp).
    static void PairCallback(void* data, dxGeom* o1, dxGeom* o2);
    bool PassesFilter(dcPhysicsGeom* a, dcPhysicsGeom* b) const;
    int32_t NarrowPhase(dxGeom* ga, dxGeom* gb, PassContext* context);
    // The same with the two wrappers already found.
    int32_t NarrowPhase(dxGeom* ga, dxGeom* gb, dcPhysicsGeom* a, dcPhysicsGeom* b, PassContext* context);
    // bodyM and bodyN are the wrappers of m and n (none for a body left out).
    void MakeJoint(const dContact& contact, dxBody* m, dxBody* n, dcPhysicsBody* bodyM, dcPhysicsBody* bodyN,
                   const std::vector<dcEntity*>& listeners);
    ContactFrame* PushFrame();
    void PopFrame();
    void BeginPass();
    void EndPass();

    // Step parts.
    // The body's 13 state values: position, quaternion, linear and angular
    // velocity.
    static void ReadState(BodyEntry& entry, dxBody* b, double out[13]);
    void GuardBody(BodyEntry& entry);
    // Keeps the newest kHistoryLength states.
    static void TrimHistory(BodyEntry& entry);
    void SettleBody(BodyEntry& entry, float dt);
    void ReportForces(float dt);
    // Tells the listeners registered when the walk began.
    void WalkListeners(float dt);

    dxWorld* m_world = nullptr;
    dxJointGroup* m_contactGroup = nullptr;
    dcPhysicsSpace* m_mainSpace = nullptr;
    // Emptied (null) slots only while a walk runs.
    std::vector<dcPhysicsStepListener*> m_listeners;
    int32_t m_listenerWalks = 0;
    bool m_listenerHoles = false;
    dcPhysicsContactJoint* m_records = nullptr;
    int32_t m_usedRecords = 0;
    std::vector<BodyEntry> m_bodies;
    std::vector<dcPhysicsJoint*> m_joints;
    dcPhysicsGeom* m_geoms = nullptr;
    // Geometries asked into the main space before it existed.
    std::vector<dxGeom*> m_waiting;
    std::vector<ContactFrame*> m_frames;
    int32_t m_frameDepth = 0;
    int32_t m_passDepth = 0;
    float m_lastStepTime = 0.0f;
    dcPhysicsStats m_stats;
};

// With a world: applies queued changes and runs the narrow phase on the pair
// directly (no filter, no cull questions); without one, only asks the
// library whether the two touch. True when contacts came out.
bool dcPhysicsCollideGeoms(dcPhysicsWorld* world, dcPhysicsGeom* a, dcPhysicsGeom* b);
