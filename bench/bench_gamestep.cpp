// One full game step on one core, no device: level 0 of the demo data
// started as the mission menu starts it (its load screen, the cab game, the
// game's population managers and effects), the cab taken by Return and
// driven round by held keys, seven more cars of the demo type driving the
// city, the traffic fleet at density 1 on the demo road loop and all 64
// pedestrians out. Each timed iteration is one engine frame of exactly one
// fixed step (1/75 s): the game layer's input and update (the fixed step's
// input, collision, physics, damage and "dcUpdate" to every car, the
// traffic and its cars, the pedestrians, the fares, the game and the
// effects; then the camera and the visibility of the frame) and its render
// pass, which draws nothing without a device. The program pins itself to
// one core; the breakdown after the run times the plain step's two halves,
// the step's stages and the "dcUpdate" receivers by class. The baseline is
// the physics library's own step of the same world, in plain library calls:
// the main space collided into contact joints and the world stepped, then
// every body put back where it was, each side paying for sorting what it
// moved into the space. The ratios take the thread CPU time of the game
// step (the frame's fixed step; the whole frame is printed beside it) at the
// same moments: the frames the plain benchmark runs between its steps,
// against the plain step's thread CPU time, alone and
// with the library work the rules ask beyond it (the falling pedestrians'
// ground tests with the space re-sorts they cause, and the pairs that the
// game's pass collides because a side hears all though neither has an awake
// body: the pedestrians' boxes, the fleet cars' chassis and sensors, the
// props and the rays).
#include "BenchDemoLevel.h"
#include "BenchOneCore.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcEntity.h"
#include "engine/core/dcEntityGroup.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcScene.h"
#include "engine/physics/dcPhysicsGeom.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/population/dcSmartPed.h"
#include "game/world/dcWorldStep.h"

#include <ode/ode.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <time.h>
#include <vector>

namespace {

constexpr int32_t kOtherCars = bench::DemoLevel::kOtherCars;
constexpr float kStepsPerSecond = bench::StepClock::kStepsPerSecond;
constexpr int32_t kTimedSteps = 3000;
// Seconds of play before the timing, so that the traffic has driven in
// from its ring and the pedestrians are all out.
constexpr int32_t kWarmUpSteps = 75 * 40;
constexpr double kTargetUs = 2000.0;

// The calling thread's CPU time: what it costs, whatever else the machine runs.
double ThreadCpuUs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// What one reading of that clock adds to an interval between two readings:
// a system call, over a microsecond on some machines, which would swamp the
// short intervals (a ground test is a few us). The median of many.
double ThreadCpuReadingUs()
{
    static const double cost = [] {
        std::vector<double> d;
        for (int i = 0; i < 2001; ++i) {
            const double t0 = ThreadCpuUs();
            d.push_back(ThreadCpuUs() - t0);
        }
        std::nth_element(d.begin(), d.begin() + 1000, d.end());
        return d[1000];
    }();
    return cost;
}

// Thread CPU time between two readings, less the readings' own cost.
double CpuSpan(double t0, double t1)
{
    return std::max(0.0, t1 - t0 - ThreadCpuReadingUs());
}

std::string Str(const dcString& s)
{
    return std::string(s.c_str(), static_cast<size_t>(s.Length()));
}

// The world's stages of a fixed step, each timed; "dcUpdate" goes to the
// update group's members one at a time, timed by class.
class TimedStages : public dcWorldStep {
public:
    TimedStages(dcWorld& world, dcEntityGroup& group) : dcWorldStep(world, &group), m_group(group) {}

    void Input(float s) override { Time("input", [&] { dcWorldStep::Input(s); }); }
    void Collide() override { Time("collision pass", [&] { dcWorldStep::Collide(); }); }
    void Step(float s) override { Time("physics step", [&] { dcWorldStep::Step(s); }); }
    void Damage() override { Time("damage", [&] { dcWorldStep::Damage(); }); }
    void Update(float s) override
    {
        dcArray<dcEntity*> receivers;
        for (int32_t i = 0; i < m_group.Count(); ++i)
            receivers.Add(m_group.Member(i));
        dcDeliveryList delivery(receivers.Data(), receivers.Count());
        const auto start = Clock::now();
        for (int32_t i = 0; i < receivers.Count(); ++i) {
            dcEntity* entity = receivers[i];
            if (!entity)
                continue;
            const std::string name = Str(entity->GetClassName());
            const auto t0 = Clock::now();
            float dt = s;
            entity->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
            byClass[name] += Us(Clock::now() - t0);
            if (receivers[i])
                ++counts[name];
        }
        stages["dcUpdate"] += Us(Clock::now() - start);
    }

    std::map<std::string, double> stages;
    std::map<std::string, double> byClass;
    std::map<std::string, int64_t> counts;

private:
    using Clock = std::chrono::steady_clock;
    static double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }
    template <typename F> void Time(const char* stage, F run)
    {
        const auto t0 = Clock::now();
        run();
        stages[stage] += Us(Clock::now() - t0);
    }

    dcEntityGroup& m_group;
};

// The level with the cab driven round by held keys near its start.
struct Level : bench::DemoLevel {
    // Where each car was at the last look, to find one stuck.
    std::vector<dcVector3> last;
    std::vector<double> stepUs;
    bool ok = false;

    Level()
    {
        if (!TakeCab())
            return;
        // Round and round near the start.
        keys.Press(dcKeyUp);
        keys.Press(dcKeyLeft);
        Frame();
        keys.EndStep();
        if (!FillTheStreet())
            return;
        for (const Start& start : starts)
            last.push_back(start.at);
        for (int32_t i = 0; i < kWarmUpSteps; ++i) {
            Frame();
            Tend(i);
        }
        ok = true;
    }

    // Outside the timing: the level's clock kept from running out, the cab
    // kept whole, and cars that drove off or were wrecked put back.
    void Tend(int32_t frame)
    {
        KeepPlaying();
        if (frame % 150 != 0)
            return;
        for (size_t i = 0; i < cars.size(); ++i) {
            const dcVector3 p = cars[i]->GetPosition();
            const dcVector3 d = p - starts[i].at;
            const dcVector3 moved = p - last[i];
            const bool stuck = dcVec3Dot(moved, moved) < 20.0f * 20.0f;
            if (stuck || cars[i]->health <= 0.0f || d.y < -50.0f || dcVec3Dot(d, d) > 1500.0f * 1500.0f) {
                cars[i]->Spawn(starts[i].at, starts[i].rotation, dcVector3Zero);
                cars[i]->SetThrottle(0.7f);
            }
            last[i] = cars[i]->GetPosition();
        }
    }

    bool StillPlaying() const { return mode && mode->state == dcVurnGame::kPlaying; }

    // Where every geometry of the main space lies and how it is turned, as
    // one sum, so that a change meant only to speed the step up can show it
    // leaves the game as it was. Two runs of one build give the same sum,
    // wherever the system puts the program's memory.
    void StateHash()
    {
        struct Sum {
            uint64_t hash = 1469598103934665603ull;
            int32_t count = 0;
            dGeomID probe = nullptr;
        } sum;
        struct Walk {
            static void Visit(void* data, dGeomID, dGeomID g)
            {
                auto* s = static_cast<Sum*>(data);
                if (dGeomIsSpace(g)) {
                    dSpaceCollide2(s->probe, g, data, Visit);
                    return;
                }
                // The city stands still (and a plane has no place).
                if (dGeomGetClass(g) == dTriMeshClass || dGeomGetClass(g) == dPlaneClass)
                    return;
                dReal v[7];
                std::copy(dGeomGetPosition(g), dGeomGetPosition(g) + 3, v);
                dGeomGetQuaternion(g, v + 3);
                uint64_t h = 0;
                const auto* bytes = reinterpret_cast<const unsigned char*>(v);
                for (size_t i = 0; i < sizeof(v); ++i)
                    h = (h ^ bytes[i]) * 1099511628211ull;
                // A sum, so that the order of the walk does not count.
                s->hash += h * 0x9E3779B97F4A7C15ull;
                ++s->count;
            }
        };
        const dcPhysicsSpace* space = layer->GetWorld().GetPhysicsWorld().GetMainSpace();
        if (!space)
            return;
        sum.probe = dCreateBox(nullptr, 1e7, 1e7, 1e7);
        dSpaceCollide2(sum.probe, reinterpret_cast<dGeomID>(space->GetODESpace()), &sum, Walk::Visit);
        dGeomDestroy(sum.probe);
        stateHash = sum.hash;
        stateGeoms = sum.count;
    }
    uint64_t stateHash = 0;
    int32_t stateGeoms = 0;
};

Level& TheLevel()
{
    static Level* level = new Level; // kept: the engine holds its devices to the end
    return *level;
}

void GameStep(benchmark::State& state)
{
    Level& level = TheLevel();
    if (!level.ok) {
        state.SkipWithError(level.why.c_str());
        return;
    }
    level.stepUs.clear();
    level.stepUs.reserve(kTimedSteps);
    int32_t frame = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        level.Frame();
        const auto t1 = std::chrono::steady_clock::now();
        level.stepUs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
        state.PauseTiming();
        level.Tend(frame++);
        state.ResumeTiming();
    }
    if (!level.StillPlaying())
        state.SkipWithError("the level ended during the timing");
    level.StateHash();
    state.counters["traffic"] = level.TrafficOut();
    state.counters["pedestrians"] = level.PedestriansOut();
}
BENCHMARK(GameStep)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);

// The game's physics world stepped in plain library calls, as a program
// with no game around the library would step it: every pair of the main
// space collided into contact joints (at most as many as the wrapper keeps),
// the world quick-stepped as the wrapper steps it. The meshes' callbacks are
// taken off meanwhile; Save and Restore put every body back.
class PlainWorldStep {
public:
    explicit PlainWorldStep(dcPhysicsWorld& physics) : m_physics(physics), m_group(dJointGroupCreate(0)) {}
    ~PlainWorldStep() { dJointGroupDestroy(m_group); }
    PlainWorldStep(const PlainWorldStep&) = delete;
    PlainWorldStep& operator=(const PlainWorldStep&) = delete;

    // Finds the bodies and meshes as they are now, and keeps their states.
    void Save()
    {
        m_bodies.clear();
        m_meshes.clear();
        m_space = m_physics.GetMainSpace() ? m_physics.GetMainSpace()->GetODESpace() : nullptr;
        std::set<dBodyID> seen;
        if (m_space)
            Gather(m_space, seen);
        for (size_t i = 0; i < m_bodies.size(); ++i) {
            // Bodies joined to those found, such as wheels without geometry.
            dBodyID b = m_bodies[i].body;
            for (int j = 0; j < dBodyGetNumJoints(b); ++j) {
                dJointID joint = dBodyGetJoint(b, j);
                for (int k = 0; k < 2; ++k)
                    Keep(dJointGetBody(joint, k), seen);
            }
        }
    }

    void Restore()
    {
        for (const Body& s : m_bodies) {
            dBodySetPosition(s.body, s.position[0], s.position[1], s.position[2]);
            dBodySetQuaternion(s.body, s.rotation);
            dBodySetLinearVel(s.body, s.linear[0], s.linear[1], s.linear[2]);
            dBodySetAngularVel(s.body, s.angular[0], s.angular[1], s.angular[2]);
            dBodySetForce(s.body, s.force[0], s.force[1], s.force[2]);
            dBodySetTorque(s.body, s.torque[0], s.torque[1], s.torque[2]);
            if (s.enabled)
                dBodyEnable(s.body);
            else
                dBodyDisable(s.body);
        }
    }

    void Step(float dt)
    {
        Collide();
        Advance(dt);
    }

    // The two halves of Step: the contact joints made, then the world
    // stepped and the joints dropped.
    void Collide()
    {
        if (!m_space)
            return;
        MeshCallbacksOff();
        joints = 0;
        dSpaceCollide(m_space, this, Near);
    }

    void Advance(float dt)
    {
        if (!m_space)
            return;
        dWorldSetQuickStepNumIterations(m_physics.GetODEWorld(), 3);
        dWorldQuickStep(m_physics.GetODEWorld(), dt);
        dJointGroupEmpty(m_group);
        MeshCallbacksOn();
    }

    // The game's triangle questions taken off the meshes found by Save, so
    // that what collides with them is the library's work alone; and put back.
    void MeshCallbacksOff()
    {
        for (const Mesh& m : m_meshes) {
            dGeomTriMeshSetCallback(m.geom, nullptr);
            dGeomTriMeshSetArrayCallback(m.geom, nullptr);
            dGeomTriMeshSetRayCallback(m.geom, nullptr);
        }
    }
    void MeshCallbacksOn()
    {
        for (const Mesh& m : m_meshes) {
            dGeomTriMeshSetCallback(m.geom, m.filter);
            dGeomTriMeshSetArrayCallback(m.geom, m.array);
            dGeomTriMeshSetRayCallback(m.geom, m.ray);
        }
    }

    // The space's moved geometries sorted into their places.
    void Sort()
    {
        if (m_physics.GetMainSpace())
            dSpaceClean(reinterpret_cast<dSpaceID>(m_physics.GetMainSpace()->GetODESpace()));
    }

    int32_t joints = 0;
    size_t BodyCount() const { return m_bodies.size(); }

private:
    struct Body {
        dBodyID body;
        dReal position[3], linear[3], angular[3], force[3], torque[3];
        dQuaternion rotation;
        bool enabled;
    };
    struct Mesh {
        dGeomID geom;
        dTriCallback* filter;
        dTriArrayCallback* array;
        dTriRayCallback* ray;
    };

    void Keep(dBodyID b, std::set<dBodyID>& seen)
    {
        if (!b || !seen.insert(b).second)
            return;
        Body s;
        s.body = b;
        std::copy(dBodyGetPosition(b), dBodyGetPosition(b) + 3, s.position);
        std::copy(dBodyGetQuaternion(b), dBodyGetQuaternion(b) + 4, s.rotation);
        std::copy(dBodyGetLinearVel(b), dBodyGetLinearVel(b) + 3, s.linear);
        std::copy(dBodyGetAngularVel(b), dBodyGetAngularVel(b) + 3, s.angular);
        std::copy(dBodyGetForce(b), dBodyGetForce(b) + 3, s.force);
        std::copy(dBodyGetTorque(b), dBodyGetTorque(b) + 3, s.torque);
        s.enabled = dBodyIsEnabled(b) != 0;
        m_bodies.push_back(s);
    }

    // The space's geometries, found by a box over the whole world (the
    // quadtree space cannot list them).
    struct Found {
        PlainWorldStep* self;
        std::set<dBodyID>* seen;
        dGeomID probe;
    };

    static void Visit(void* data, dGeomID, dGeomID g)
    {
        auto* f = static_cast<Found*>(data);
        if (dGeomIsSpace(g)) {
            dSpaceCollide2(f->probe, g, data, Visit);
            return;
        }
        if (dGeomGetClass(g) == dTriMeshClass)
            f->self->m_meshes.push_back(
                {g, dGeomTriMeshGetCallback(g), dGeomTriMeshGetArrayCallback(g), dGeomTriMeshGetRayCallback(g)});
        f->self->Keep(dGeomGetBody(g), *f->seen);
    }

    void Gather(dSpaceID space, std::set<dBodyID>& seen)
    {
        Found found = {this, &seen, dCreateBox(nullptr, 1e7, 1e7, 1e7)};
        dSpaceCollide2(found.probe, reinterpret_cast<dGeomID>(space), &found, Visit);
        dGeomDestroy(found.probe);
    }

    static void Near(void* data, dGeomID a, dGeomID b)
    {
        auto* self = static_cast<PlainWorldStep*>(data);
        if (dGeomIsSpace(a) || dGeomIsSpace(b)) {
            dSpaceCollide2(a, b, data, Near);
            return;
        }
        dBodyID ba = dGeomGetBody(a);
        dBodyID bb = dGeomGetBody(b);
        // Pairs without an awake body are skipped, as the wrapper does.
        if (!(ba && dBodyIsEnabled(ba)) && !(bb && dBodyIsEnabled(bb)))
            return;
        if (ba && ba == bb)
            return;
        dContact* c = self->m_contacts;
        const int n = dCollide(a, b, kPairContacts, &c[0].geom, sizeof(dContact));
        for (int i = 0; i < n; ++i) {
            if (self->joints == dcPhysicsWorld::kMaxContacts)
                return;
            ++self->joints;
            c[i].surface.mode = 0;
            c[i].surface.mu = 1.0;
            dJointID j = dJointCreateContact(self->m_physics.GetODEWorld(), self->m_group, &c[i]);
            dJointAttach(j, ba, bb);
        }
    }

    static constexpr int kPairContacts = 64;
    dcPhysicsWorld& m_physics;
    dJointGroupID m_group;
    dSpaceID m_space = nullptr;
    std::vector<Body> m_bodies;
    std::vector<Mesh> m_meshes;
    dContact m_contacts[kPairContacts] = {};
};

// What the rules ask of the physics library beyond the plain step: every
// pedestrian falling under gravity has its box dropped by this step's fall
// and collided with the main space at each of its updates, then set where
// its contacts push it. Here in plain library calls, each box dropped as its
// update drops it, its pairs collided into a buffer with nothing asked of
// anyone, and the box put back. The space sorts a moved box anew before it
// collides it (after the drop, and at the next pass after it is set again):
// those two re-sorts are timed apart from the test, all in thread CPU time.
// With no one falling, nothing is cleaned or timed.
class PlainGroundTests {
public:
    // The tests of the pedestrians falling now; their thread CPU time in us,
    // and in resortUs (added) that of the space's re-sorts they cause.
    double Run(dcScene& scene, dcPhysicsWorld& physics, float dt, double& resortUs)
    {
        const dcPhysicsSpace* space = physics.GetMainSpace();
        if (!space)
            return 0.0;
        m_falls.clear();
        for (const auto& [id, e] : scene.Entities()) {
            auto* ped = dynamic_cast<dcSmartPed*>(e);
            if (ped && ped->gravity && ped->GetBox() && ped->GetBox()->GetODEGeom()) {
                // The pedestrians' gravity, 275 units/s².
                const float velocity = ped->fallingVelocity + 275.0f * dt;
                m_falls.push_back({ped->GetBox()->GetODEGeom(), velocity * dt, {}, 0});
            }
        }
        if (m_falls.empty())
            return 0.0;
        // What others moved is cleaned in the space first: the collision
        // pass would do that work, not the tests.
        const auto odeSpace = reinterpret_cast<dSpaceID>(space->GetODESpace());
        dSpaceClean(odeSpace);
        for (Fall& fall : m_falls) {
            dGeomCopyPosition(fall.box, fall.at);
            fall.bits = dGeomGetCollideBits(fall.box);
        }
        // One interval for all the tests with their re-sorts, then one for
        // the re-sorts alone: a reading of the thread's clock is a system
        // call that costs more than a test, and disturbs what follows it.
        const double t0 = ThreadCpuUs();
        for (const Fall& fall : m_falls) {
            dGeomSetPosition(fall.box, fall.at[0], fall.at[1] - fall.drop, fall.at[2]);
            dSpaceClean(odeSpace);
            // The rules' collide-with bits while falling (the world's among them).
            dGeomSetCollideBits(fall.box, 0x1203);
            dSpaceCollide2(fall.box, reinterpret_cast<dGeomID>(odeSpace), this, Near);
            dGeomSetCollideBits(fall.box, fall.bits);
            dGeomSetPosition(fall.box, fall.at[0], fall.at[1], fall.at[2]);
            dSpaceClean(odeSpace);
        }
        const double t1 = ThreadCpuUs();
        for (const Fall& fall : m_falls) {
            dGeomSetPosition(fall.box, fall.at[0], fall.at[1] - fall.drop, fall.at[2]);
            dSpaceClean(odeSpace);
            dGeomSetPosition(fall.box, fall.at[0], fall.at[1], fall.at[2]);
            dSpaceClean(odeSpace);
        }
        const double t2 = ThreadCpuUs();
        const double all = CpuSpan(t0, t1);
        const double sorts = std::min(all, CpuSpan(t1, t2));
        resortUs += sorts;
        const double us = all - sorts;
        tests += static_cast<int64_t>(m_falls.size());
        return us;
    }

    int64_t tests = 0;
    int64_t contacts = 0;

private:
    static void Near(void* data, dGeomID a, dGeomID b)
    {
        auto* self = static_cast<PlainGroundTests*>(data);
        if (a == b)
            return;
        if (dGeomIsSpace(a) || dGeomIsSpace(b)) {
            dSpaceCollide2(a, b, data, Near);
            return;
        }
        self->contacts += dCollide(a, b, dcPhysicsWorld::kMaxContacts, self->m_buffer, sizeof(dContactGeom));
    }

    struct Fall {
        dGeomID box;
        float drop;
        dVector3 at;
        unsigned long bits;
    };
    std::vector<Fall> m_falls;
    dContactGeom m_buffer[dcPhysicsWorld::kMaxContacts] = {};
};

// The other library work of the rules: a geometry that hears all is
// collided with every geometry that is not quiet even where neither side
// has an awake body, which the plain step skips: the pedestrians' boxes,
// the fleet cars' chassis while they drive by the road graph with their
// bodies asleep, their sensor boxes ahead of them, the props and the
// probes' rays. Here the pairs of the main space that this makes are found
// (untimed), then collided into a buffer in plain library calls, in thread
// CPU time.
class PlainHearingPairs {
public:
    double Run(dcPhysicsWorld& physics)
    {
        const dcPhysicsSpace* space = physics.GetMainSpace();
        if (!space)
            return 0.0;
        m_pairs.clear();
        dSpaceCollide(reinterpret_cast<dSpaceID>(space->GetODESpace()), this, Gather);
        const double t0 = ThreadCpuUs();
        for (const auto& [a, b] : m_pairs)
            contacts += dCollide(a, b, dcPhysicsWorld::kMaxContacts, m_buffer, sizeof(dContactGeom));
        const double t1 = ThreadCpuUs();
        pairs += static_cast<int64_t>(m_pairs.size());
        return CpuSpan(t0, t1);
    }

    int64_t pairs = 0;
    int64_t contacts = 0;

private:
    static bool Awake(dGeomID g)
    {
        dBodyID body = dGeomGetBody(g);
        return body && dBodyIsEnabled(body);
    }
    static uint32_t Flags(dGeomID g)
    {
        const dcPhysicsGeom* w = dcPhysicsGeom::FromODE(g);
        return w ? w->GetFlags() : 0u;
    }
    static bool Hears(uint32_t hearer, uint32_t other)
    {
        return (hearer & dcPhysicsGeom::kHearsAll)
            && ((other & dcPhysicsGeom::kHearsAll) || !(other & dcPhysicsGeom::kQuiet));
    }
    static void Gather(void* data, dGeomID a, dGeomID b)
    {
        auto* self = static_cast<PlainHearingPairs*>(data);
        if (dGeomIsSpace(a) || dGeomIsSpace(b)) {
            dSpaceCollide2(a, b, data, Gather);
            return;
        }
        // Pairs with an awake body are the plain step's already.
        if (Awake(a) || Awake(b))
            return;
        const uint32_t fa = Flags(a);
        const uint32_t fb = Flags(b);
        if (Hears(fa, fb) || Hears(fb, fa))
            self->m_pairs.emplace_back(a, b);
    }

    std::vector<std::pair<dGeomID, dGeomID>> m_pairs;
    dContactGeom m_buffer[dcPhysicsWorld::kMaxContacts] = {};
};

double g_groundUs = 0.0;
double g_resortUs = 0.0;
double g_pairUs = 0.0;
double g_pairs = 0.0;
double g_pairContacts = 0.0;
double g_frameUs = 0.0;
double g_frameCpuUs = 0.0;
double g_stepUs = 0.0;
double g_stepCpuUs = 0.0;
double g_plainCpuUs = 0.0;
double g_groundTests = 0.0;
double g_groundContacts = 0.0;

// The plain step of the game's world: each timed iteration steps the world
// plainly and puts it back, then (untimed by the benchmark) measures the
// rules' own library work at this moment and runs a game frame so that the
// world moves on as in GameStep; the plain step, that work and the frame
// are each timed in the thread's CPU time for the ratios. How busy a moment
// is varies as the play goes on (pedestrians that flee fall and are tested
// against the world), so the game frames of the ratios are these, not
// GameStep's earlier ones.
void PlainPhysicsStep(benchmark::State& state)
{
    Level& level = TheLevel();
    if (!level.ok) {
        state.SkipWithError(level.why.c_str());
        return;
    }
    PlainWorldStep plain(level.layer->GetWorld().GetPhysicsWorld());
    auto ground = std::make_unique<PlainGroundTests>();
    auto hearing = std::make_unique<PlainHearingPairs>();
    double groundUs = 0.0;
    double resortUs = 0.0;
    double pairUs = 0.0;
    double frameUs = 0.0;
    double frameCpuUs = 0.0;
    double stepUs = 0.0;
    double stepCpuUs = 0.0;
    double plainCpuUs = 0.0;
    int32_t frame = 0;
    ThreadCpuReadingUs(); // measured before the loop
    double joints = 0.0;
    double bodies = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // What the game's frame moved after its last question to the space
        // is sorted in at the next pass, which is the plain step's: sorted
        // in here, and counted to the game.
        const double s0 = ThreadCpuUs();
        plain.Sort();
        const double sorted = CpuSpan(s0, ThreadCpuUs());
        stepCpuUs += sorted;
        frameCpuUs += sorted;
        plain.Save();
        state.ResumeTiming();
        // The plain step with the sorting in of what it moved, which a plain
        // program's next pass would do.
        const double p0 = ThreadCpuUs();
        plain.Step(1.0f / kStepsPerSecond);
        plain.Sort();
        const double p1 = ThreadCpuUs();
        state.PauseTiming();
        plainCpuUs += CpuSpan(p0, p1);
        joints += plain.joints;
        bodies += static_cast<double>(plain.BodyCount());
        // Every body put back marks its geometries moved, asleep or not:
        // sorted in again here, so that the game's pass does not pay for
        // what only the measurement did.
        plain.Restore();
        plain.Sort();
        if (level.layer->GetScene()) {
            dcPhysicsWorld& physics = level.layer->GetWorld().GetPhysicsWorld();
            plain.MeshCallbacksOff();
            pairUs += hearing->Run(physics);
            groundUs += ground->Run(*level.layer->GetScene(), physics, 1.0f / kStepsPerSecond, resortUs);
            plain.MeshCallbacksOn();
        }
        // The frame in the game's order, its two parts timed apart: the
        // fixed step (input, collision, physics, damage, "dcUpdate"), which
        // is the game step of the ratios, then the rest of the frame (the
        // camera, the visibility, the render pass) with no step owed.
        const auto f0 = std::chrono::steady_clock::now();
        level.keys.asked.clear();
        ++level.clock.steps;
        dcWorld& world = level.layer->GetWorld();
        dcWorldStep stages(world, &level.layer->UpdateGroup());
        dcFixedStep::Accumulator() = -1e-5f;
        const double c0 = ThreadCpuUs();
        dcFixedStep::Run(1.0f / kStepsPerSecond, stages, world.physicsTimeScale);
        const double c1 = ThreadCpuUs();
        const auto f1 = std::chrono::steady_clock::now();
        dcFixedStep::Accumulator() = -1.0f;
        dcGetEngine()->Tick();
        const double c2 = ThreadCpuUs();
        stepCpuUs += CpuSpan(c0, c1);
        frameCpuUs += CpuSpan(c0, c2);
        stepUs += std::chrono::duration<double, std::micro>(f1 - f0).count();
        frameUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - f0).count();
        level.Tend(frame++);
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    g_groundUs = groundUs / n;
    g_resortUs = resortUs / n;
    g_pairUs = pairUs / n;
    g_pairs = static_cast<double>(hearing->pairs) / n;
    g_pairContacts = static_cast<double>(hearing->contacts) / n;
    g_frameUs = frameUs / n;
    g_frameCpuUs = frameCpuUs / n;
    g_stepUs = stepUs / n;
    g_stepCpuUs = stepCpuUs / n;
    g_plainCpuUs = plainCpuUs / n;
    g_groundTests = static_cast<double>(ground->tests) / n;
    g_groundContacts = static_cast<double>(ground->contacts) / n;
    state.counters["joints"] = joints / static_cast<double>(state.iterations());
    state.counters["bodies"] = bodies / static_cast<double>(state.iterations());
}
BENCHMARK(PlainPhysicsStep)->Unit(benchmark::kMicrosecond)->Iterations(kTimedSteps);

// The same frames, their parts timed: the frame without its fixed step,
// then the step's stages one by one; before each frame the plain step's two
// halves, the world put back after them.
void Breakdown(const Level& constLevel)
{
    Level& level = const_cast<Level&>(constLevel);
    dcGameLayer& layer = *level.layer;
    TimedStages stages(layer.GetWorld(), layer.UpdateGroup());
    PlainWorldStep plain(layer.GetWorld().GetPhysicsWorld());
    constexpr int32_t kFrames = 1000;
    double rest = 0.0;
    double plainCollide = 0.0;
    double plainAdvance = 0.0;
    for (int32_t i = 0; i < kFrames; ++i) {
        plain.Save();
        const auto p0 = std::chrono::steady_clock::now();
        plain.Collide();
        const auto p1 = std::chrono::steady_clock::now();
        plain.Advance(1.0f / kStepsPerSecond);
        const auto p2 = std::chrono::steady_clock::now();
        plain.Restore();
        plainCollide += std::chrono::duration<double, std::micro>(p1 - p0).count();
        plainAdvance += std::chrono::duration<double, std::micro>(p2 - p1).count();
        level.keys.asked.clear();
        ++level.clock.steps;
        // The frame's own parts: no step is owed, so none runs.
        dcFixedStep::Accumulator() = -1.0f;
        const auto t0 = std::chrono::steady_clock::now();
        dcGetEngine()->Tick();
        const auto t1 = std::chrono::steady_clock::now();
        rest += std::chrono::duration<double, std::micro>(t1 - t0).count();
        dcFixedStep::Accumulator() = -1e-5f;
        dcFixedStep::Run(1.0f / kStepsPerSecond, stages, 1.0f);
        level.Tend(i);
    }
    std::printf("plain step's halves, us per step: collision %.1f, world step %.1f\n", plainCollide / kFrames,
                plainAdvance / kFrames);
    std::printf("breakdown over %d steps, us per step:\n", kFrames);
    std::printf("  %-28s %8.1f\n", "frame without its step", rest / kFrames);
    for (const auto& [name, us] : stages.stages)
        std::printf("  %-28s %8.1f\n", name.c_str(), us / kFrames);
    std::vector<std::pair<double, std::string>> classes;
    for (const auto& [name, us] : stages.byClass)
        classes.emplace_back(us, name);
    std::sort(classes.rbegin(), classes.rend());
    std::printf("\"dcUpdate\" by receiver class, us per step (receivers per step):\n");
    for (const auto& [us, name] : classes)
        std::printf("  %-28s %8.1f  (%lld)\n", name.c_str(), us / kFrames,
                    static_cast<long long>(stages.counts[name] / kFrames));
}

void AfterRun(const BenchReport& report)
{
    Level& level = TheLevel();
    if (!level.ok) {
        std::printf("no game step: %s\n", level.why.c_str());
        return;
    }
    const std::vector<double>& us = level.stepUs;
    double sum = 0.0;
    for (double u : us)
        sum += u;
    const double mean = us.empty() ? 0.0 : sum / static_cast<double>(us.size());
    const double median = Percentile(us, 0.5);
    std::printf("level 0 of the demo data, one game step (1/75 s) on one core: the cab and %d more cars, "
                "%d of %d traffic cars out, %d pedestrians out\n",
                kOtherCars, level.TrafficOut(), level.TrafficFleet(), level.PedestriansOut());
    std::printf("  median %.1f us, mean %.1f us, 95th percentile %.1f us over %zu steps (CPU mean %.1f us)\n", median,
                mean, Percentile(us, 0.95), us.size(), report.CpuNs("GameStep/iterations:" + std::to_string(kTimedSteps)) / 1e3);
    std::printf("  target under %.0f us: %s\n", kTargetUs, median < kTargetUs ? "met" : "MISSED");
    const std::string plain = "PlainPhysicsStep/iterations:" + std::to_string(kTimedSteps);
    const std::string game = "GameStep/iterations:" + std::to_string(kTimedSteps);
    const double plainNs = report.CpuNs(plain);
    std::printf("  plain physics library step of the same world: %.1f us (benchmark's CPU), %.1f us (thread CPU)\n",
                plainNs / 1e3, g_plainCpuUs);
    // The game's frames run between the plain steps too, each timed there in
    // the thread's CPU time as the plain steps are: the ratios take both at
    // the same moments of the same play, whatever else the machine runs.
    // The game step is the frame's fixed step; the whole frame (with its
    // camera, visibility and render pass) is printed beside it.
    const auto share = [](double us) { return g_plainCpuUs > 0.0 ? us / g_plainCpuUs : 0.0; };
    std::printf("game step / plain physics step at the same moments, thread CPU over thread CPU, one core: %.3f\n",
                share(g_stepCpuUs));
    const double rulesUs = g_groundUs + g_resortUs + g_pairUs;
    const double allowed = g_plainCpuUs + rulesUs;
    const double restated = allowed > 0.0 ? g_stepCpuUs / allowed : 0.0;
    std::printf("game step / (plain physics step + the rules' library work) at the same moments, thread CPU "
                "(target at most 1.3): %.3f, %s\n",
                restated, restated <= 1.3 ? "met" : "MISSED");
    std::printf("  the game steps between the plain steps: %.1f us (thread CPU), %.1f us (wall) each\n", g_stepCpuUs,
                g_stepUs);
    std::printf("  their whole frames (the step, then the camera, the visibility and the render pass): %.1f us "
                "(thread CPU), %.1f us (wall) each = %.3f of the plain step, %.3f of the plain step and the rules' "
                "library work\n",
                g_frameCpuUs, g_frameUs, share(g_frameCpuUs), allowed > 0.0 ? g_frameCpuUs / allowed : 0.0);
    std::printf("  the rules' library work: %.1f us per step = %.3f of the plain step, of which\n", rulesUs,
                share(rulesUs));
    std::printf("    the falling pedestrians' ground tests, in plain library calls: %.1f us (%.1f tests, %.1f "
                "contacts) = %.3f of the plain step\n",
                g_groundUs, g_groundTests, g_groundContacts, share(g_groundUs));
    std::printf("    the same with the space re-sorts they cause: %.1f us = %.3f of the plain step\n",
                g_groundUs + g_resortUs, share(g_groundUs + g_resortUs));
    std::printf("    the pairs of geometries that hear all with no awake body (pedestrians' boxes, fleet cars' "
                "chassis and sensors, props, rays): %.1f us (%.1f pairs, %.1f contacts) = %.3f of the "
                "plain step\n",
                g_pairUs, g_pairs, g_pairContacts, share(g_pairUs));
    std::printf("  the game step timed on its own, over the frames before: %.1f us (benchmark's CPU) = %.3f of the "
                "plain step\n",
                report.CpuNs(game) / 1e3, plainNs > 0.0 ? report.CpuNs(game) / plainNs : 0.0);
    std::printf("  (each thread CPU interval less %.2f us, what a reading of the clock costs here)\n",
                ThreadCpuReadingUs());
    std::printf("state after the warm-up and the timed steps: %016llx over %d geometries\n",
                static_cast<unsigned long long>(level.stateHash), level.stateGeoms);
    Breakdown(level);
}

} // namespace

DC_BENCH_MAIN_ONE_CORE(AfterRun)
