// One fixed step of a world of 200 boxes resting on a 20,000-triangle ground
// mesh, through the physics wrapper (collision pass with its questions, step
// with its repair and sleep checks) and through plain library calls doing
// the same collision and integration. The wrapper should cost at most 1.3
// times the plain calls.
#include "BenchReport.h"

#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsLibrary.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/physics/dcPhysicsSpace.h"
#include "engine/physics/dcPhysicsTriMesh.h"
#include "engine/physics/dcPhysicsWorld.h"

#include <ode/ode.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr float kDt = 1.0f / 75.0f;
constexpr int kGrid = 100; // cells per side: 2 x 100 x 100 triangles
// 100 cells of 10 make a ground 1,000 units wide, from -500 to 500 on both axes.
constexpr float kCell = 10.0f;
constexpr int kBoxes = 200;
constexpr float kHalf = 2.0f;
// Two seconds of simulated time (150 / 75) for the boxes to drop and come to rest before anything
// is measured.
constexpr int kSettleSteps = 150;
// Resting boxes creep a little every step; put back where they settled every
// so many steps (untimed), so that every measured step is the same scene.
constexpr int kStepsPerRound = 100;

// The one source of height for the mesh vertices, the boxes' starting places and the lift check.
// It stays between -1 and 1 with a slope of at most 0.02, so boxes hardly tend to slide.
float GroundHeight(float x, float z)
{
    return std::sin(x * 0.02f) * std::cos(z * 0.02f);
}

// The mesh both scenes are built from: 101 x 101 = 10,201 vertices, row by row along x, and two
// triangles to a cell.
struct Ground {
    std::vector<dcVector3> vertices;
    std::vector<dcPhysicsTriangle> triangles;

    Ground()
    {
        const float origin = -0.5f * kGrid * kCell;
        for (int j = 0; j <= kGrid; ++j) {
            for (int i = 0; i <= kGrid; ++i) {
                const float x = origin + i * kCell;
                const float z = origin + j * kCell;
                vertices.push_back({x, GroundHeight(x, z), z});
            }
        }
        for (int j = 0; j < kGrid; ++j) {
            for (int i = 0; i < kGrid; ++i) {
                // The cell's four corners: a and b on row j, c and d on the next row, 101 vertices
                // further on. Cell i = 0, j = 1 has a = 101, b = 102, c = 202, d = 203.
                const int32_t a = j * (kGrid + 1) + i;
                const int32_t b = a + 1;
                const int32_t c = a + kGrid + 1;
                const int32_t d = c + 1;
                // Wound so that the faces look up.
                triangles.push_back({{a, c, d}, 0});
                // The second half of the cell, sharing the diagonal from a to d.
                triangles.push_back({{a, d, b}, 0});
            }
        }
    }
};

// Static because the plain scene hands ODE pointers into these vectors, and ODE reads them in
// place; the ground has to outlive every scene.
const Ground& TheGround()
{
    static const Ground ground;
    return ground;
}

// Each box stands inside one triangle of its grid cell, 4 cells from the
// next, so that it rests on four contacts: the 1,024 contact joints of a
// step hold all 200.
dcVector3 BoxStart(int k)
{
    // Twenty boxes to a row, ten rows. Box 21 lands at x = -352.5, z = -257.5, in the cell
    // starting at (-360, -260). Its base covers 5.5 to 9.5 across and 0.5 to 4.5 deep there, so x
    // stays greater than z and the diagonal is not crossed.
    const float x = -400.0f + 40.0f * static_cast<float>(k % 20) + 7.5f;
    const float z = -300.0f + 40.0f * static_cast<float>(k / 20) + 2.5f;
    // The base starts half a unit above the ground, so the box falls into place rather than
    // starting in contact.
    return {x, GroundHeight(x, z) + kHalf + 0.5f, z};
}

// Through the wrapper.
struct WrapperScene {
    // Members are destroyed in reverse order, so the bodies go first, then the geoms and the mesh,
    // and the world they were added to goes last.
    dcPhysicsWorld world;
    dcPhysicsTriMesh mesh;
    std::vector<std::unique_ptr<dcPhysicsBox>> geoms;
    std::vector<std::unique_ptr<dcPhysicsBody>> bodies;

    WrapperScene()
    {
        // Gravity and the quadtree's centre, extents and depth repeat in PlainScene; change them
        // in both or the ratio compares different scenes.
        world.SetGravity({0.0f, -275.0f, 0.0f});
        world.CreateQuadTreeSpace({0.0f, 0.0f, 0.0f}, {1100.0f, 200.0f, 1100.0f}, 5);
        for (const dcVector3& v : TheGround().vertices)
            mesh.Vertices().Add(v);
        for (const dcPhysicsTriangle& t : TheGround().triangles)
            mesh.Triangles().Add(t);
        mesh.Build();
        mesh.AddToWorld(&world);
        for (int k = 0; k < kBoxes; ++k) {
            geoms.push_back(std::make_unique<dcPhysicsBox>(dcVector3{kHalf, kHalf, kHalf}));
            bodies.push_back(std::make_unique<dcPhysicsBody>(&world));
            bodies.back()->SetGeom(geoms.back().get());
            bodies.back()->SetBoxInertia({kHalf, kHalf, kHalf});
            bodies.back()->SetPosition(BoxStart(k));
            bodies.back()->SetFlags(dcPhysicsBody::kRepair);
            bodies.back()->Enable();
            geoms.back()->AddToWorld(&world);
        }
        for (int i = 0; i < kSettleSteps; ++i)
            StepOnce();
        // Recorded only after settling, as the poses Restore returns to.
        for (auto& b : bodies)
            settled.push_back({b->GetPosition(), b->GetQuaternion()});
    }

    // Velocities are cleared along with the poses; otherwise what a box had gathered would carry
    // it off its restored place.
    void Restore()
    {
        for (size_t i = 0; i < bodies.size(); ++i) {
            bodies[i]->SetPosition(settled[i].position);
            bodies[i]->SetQuaternion(settled[i].rotation);
            bodies[i]->SetLinearVel(dcVector3Zero);
            bodies[i]->SetAngularVel(dcVector3Zero);
        }
    }

    std::vector<dcPhysicsBodyState> settled;

    // The joint count is read once the collision pass has made this step's contacts, and StepScene
    // averages it afterwards.
    void StepOnce()
    {
        world.BeginStep();
        world.Collide();
        joints = world.GetUsedContactJoints();
        world.Step(kDt);
    }

    // Mean height of the box centres above the ground: about kHalf at rest.
    double MeanLift()
    {
        double sum = 0.0;
        for (auto& b : bodies) {
            const dcVector3 p = b->GetPosition();
            sum += p.y - GroundHeight(p.x, p.z);
        }
        return sum / kBoxes;
    }

    int32_t joints = 0;
};

// The same work in plain library calls.
struct PlainScene {
    dWorldID world;
    dSpaceID space;
    dJointGroupID contacts;
    dTriMeshDataID meshData;
    dGeomID mesh;
    std::vector<dGeomID> geoms;
    std::vector<dBodyID> bodies;
    // One buffer for the largest number of contacts a pair may return, allocated once and reused
    // by Near for each pair, so the timed steps do not allocate it.
    std::unique_ptr<dContact[]> buffer{new dContact[dcPhysicsWorld::kMaxContacts]()};
    int32_t joints = 0;

    PlainScene()
    {
        // ODE has to be initialised before any other of its calls, so this stays first.
        dcPhysicsStartLibrary();
        world = dWorldCreate();
        dWorldSetERP(world, 0.99f);
        dWorldSetCFM(world, 0.0001f);
        dWorldSetGravity(world, 0.0, -275.0, 0.0);
        const dVector3 centre = {0.0, 0.0, 0.0, 0.0};
        const dVector3 extents = {1100.0, 200.0, 1100.0, 0.0};
        space = dQuadTreeSpaceCreate(nullptr, centre, extents, 5);
        contacts = dJointGroupCreate(0);
        const Ground& g = TheGround();
        meshData = dGeomTriMeshDataCreate();
        // ODE keeps these pointers and does not copy the data. The count is of indices, 3 x 20,000
        // = 60,000, and the stride of a whole dcPhysicsTriangle steps over the field that follows
        // the three indices.
        dGeomTriMeshDataBuildSingle(meshData, g.vertices.data(), sizeof(dcVector3), static_cast<int>(g.vertices.size()),
                                    g.triangles.data(), static_cast<int>(g.triangles.size()) * 3,
                                    sizeof(dcPhysicsTriangle));
        mesh = dCreateTriMesh(space, meshData, nullptr, nullptr, nullptr);
        for (int k = 0; k < kBoxes; ++k) {
            dBodyID b = dBodyCreate(world);
            // ODE takes full side lengths, hence twice kHalf: a box 4 units on a side.
            dGeomID box = dCreateBox(space, 2.0 * kHalf, 2.0 * kHalf, 2.0 * kHalf);
            dGeomSetBody(box, b);
            dMass mass;
            dMassSetBoxTotal(&mass, 1.0, 2.0 * kHalf, 2.0 * kHalf, 2.0 * kHalf);
            dBodySetMass(b, &mass);
            const dcVector3 p = BoxStart(k);
            dBodySetPosition(b, p.x, p.y, p.z);
            bodies.push_back(b);
            geoms.push_back(box);
        }
        for (int i = 0; i < kSettleSteps; ++i)
            StepOnce();
        for (dBodyID b : bodies) {
            Pose pose;
            // ODE returns pointers to the body's live state, so the numbers are copied out; a kept
            // pointer would follow the box as it moves.
            std::copy(dBodyGetPosition(b), dBodyGetPosition(b) + 3, pose.position);
            std::copy(dBodyGetQuaternion(b), dBodyGetQuaternion(b) + 4, pose.rotation);
            settled.push_back(pose);
        }
    }

    void Restore()
    {
        for (size_t i = 0; i < bodies.size(); ++i) {
            const Pose& p = settled[i];
            dBodySetPosition(bodies[i], p.position[0], p.position[1], p.position[2]);
            dBodySetQuaternion(bodies[i], p.rotation);
            dBodySetLinearVel(bodies[i], 0.0, 0.0, 0.0);
            dBodySetAngularVel(bodies[i], 0.0, 0.0, 0.0);
        }
    }

    struct Pose {
        dReal position[3];
        dQuaternion rotation;
    };
    std::vector<Pose> settled;

    double MeanLift() const
    {
        double sum = 0.0;
        for (dBodyID b : bodies) {
            const dReal* p = dBodyGetPosition(b);
            sum += p[1] - GroundHeight(static_cast<float>(p[0]), static_cast<float>(p[2]));
        }
        return sum / kBoxes;
    }

    // Order matters: the geoms leave before the space, which by default destroys whatever it still
    // holds, and the mesh goes before the data it reads. The bodies need no loop of their own,
    // since destroying the world destroys them.
    ~PlainScene()
    {
        dJointGroupDestroy(contacts);
        for (dGeomID g : geoms)
            dGeomDestroy(g);
        dGeomDestroy(mesh);
        dGeomTriMeshDataDestroy(meshData);
        dSpaceDestroy(space);
        dWorldDestroy(world);
    }

    // Called by dSpaceCollide for each pair of geoms that may touch, with the scene as data. It
    // turns the contacts found into joints in the contacts group, which last until StepOnce
    // empties it.
    static void Near(void* data, dGeomID a, dGeomID b)
    {
        auto* scene = static_cast<PlainScene*>(data);
        dBodyID ba = dGeomGetBody(a);
        dBodyID bb = dGeomGetBody(b);
        // Pairs without an awake body are skipped, as the wrapper does.
        if (!(ba && dBodyIsEnabled(ba)) && !(bb && dBodyIsEnabled(bb)))
            return;
        dContact* c = scene->buffer.get();
        // The stride of a whole dContact makes ODE fill the geom part of each buffer element,
        // leaving the surface part to be set below.
        const int n = dCollide(a, b, dcPhysicsWorld::kMaxContacts, &c[0].geom, sizeof(dContact));
        for (int i = 0; i < n; ++i) {
            // The wrapper keeps at most this many contact joints a step.
            if (scene->joints == dcPhysicsWorld::kMaxContacts)
                return;
            // 200 boxes on four contacts each need about 800 joints, below the limit.
            ++scene->joints;
            // No optional surface effects, and friction without a practical limit.
            c[i].surface.mode = 0;
            c[i].surface.mu = FLT_MAX;
            // The joint takes its own copy of the contact, so the buffer is free for the next
            // pair.
            dJointID j = dJointCreateContact(scene->world, scene->contacts, &c[i]);
            // The ground mesh has no body, so one side is null here, and ODE then ties the box to
            // the fixed world.
            dJointAttach(j, ba, bb);
        }
    }

    // Contacts must exist before the solver runs and be gone before the next collision pass, or
    // old joints would go on holding the boxes.
    void StepOnce()
    {
        joints = 0;
        dSpaceCollide(space, this, Near);
        dWorldSetQuickStepNumIterations(world, 3);
        dWorldQuickStep(world, kDt);
        dJointGroupEmpty(contacts);
    }
};

// The same stepping loop for both scenes, so they are measured alike.
template <typename Scene>
void StepScene(benchmark::State& state)
{
    // Built, and settled by its constructor, before the timed loop begins. Any type with StepOnce,
    // Restore, MeanLift and joints fits.
    Scene scene;
    int steps = 0;
    double joints = 0.0;
    for (auto _ : state) {
        // The count goes up before the test, so the first restore comes before step 100 and later
        // ones every 100 steps.
        if (++steps % kStepsPerRound == 0) {
            state.PauseTiming();
            scene.Restore();
            state.ResumeTiming();
        }
        scene.StepOnce();
        joints += scene.joints;
    }
    // Shown beside the times as a check that both scenes did like work: similar joints per step,
    // and a lift near kHalf, meaning that the boxes rest on the ground.
    state.counters["joints"] = joints / steps;
    state.counters["lift"] = scene.MeanLift();
}

void StepWrapper(benchmark::State& state)
{
    StepScene<WrapperScene>(state);
}
BENCHMARK(StepWrapper)->Unit(benchmark::kMicrosecond);

void StepPlainODE(benchmark::State& state)
{
    StepScene<PlainScene>(state);
}
BENCHMARK(StepPlainODE)->Unit(benchmark::kMicrosecond);

void AfterRun(const BenchReport& report)
{
    std::printf("wrapper step: %.1f us\n", report.Ns("StepWrapper") / 1000.0);
    std::printf("plain ODE step: %.1f us\n", report.Ns("StepPlainODE") / 1000.0);
    report.PrintRatio("wrapper / plain ODE step cost (target at most 1.3)", "StepWrapper", "StepPlainODE");
}

} // namespace

DC_BENCH_MAIN(AfterRun)
