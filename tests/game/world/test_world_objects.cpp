// World objects and props without drawing: what wakes a prop (a table of
// kinds, categories and speeds, through the message and through a real
// collision pass), rest and retirement, the reset back to the standing
// pose, extension chains, culling and visibility answers, and the drop-point
// probe's street names.
#include "engine/core/dcEngineMessages.h"
#include "engine/physics/dcPhysicsBody.h"
#include "engine/physics/dcPhysicsMessages.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "game/world/dcDropPointRay.h"
#include "game/world/dcDynamicObject.h"
#include "game/world/dcObjectExtension.h"
#include "game/world/dcWorldCollision.h"
#include "tests/game/GameTestKit.h"
#include "tools/fixtures/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

namespace {

using gametest::Quad;

// A material-less mesh of one streamed quad 2 x 4 units, half depth 1.
class PropTest : public gametest::GameTest {
protected:
    void SetUp() override
    {
        GameTest::SetUp();
        if (IsSkipped())
            return;
        m_mesh = AddMesh({{-1.0f, 0.0f, 1.0f, 4.0f, -1, false}}, 1.0f);
        World().CreateDynamicSpace();
        Scene()->Add(&Render());
    }

    // A prop of the kind at the position, in the scene, with a collision
    // box in the props' space.
    dcDynamicObject* AddProp(int32_t kind, const dcVector3& position, int32_t code = 1)
    {
        auto prop = std::make_unique<dcDynamicObject>();
        prop->SetMesh(Mesh(m_mesh));
        prop->Place(position, dcQuaternionIdentity);
        prop->kind = kind;
        prop->collisionCode = code;
        dcPhysicsBox& box = prop->GetGeometry();
        box.SetHalfExtents({1.0f, 2.0f, 1.0f});
        box.SetFlags(0x31);
        box.SetCategoryBits(12);
        box.SetCollideBits(0xFFFFFFFFu);
        prop->PlaceGeometry();
        World().GetDynamicSpace()->Add(&box);
        Scene()->Add(prop.get());
        World().DynamicObjects().push_back(std::move(prop));
        return World().DynamicObjects().back().get();
    }

    // Tells the prop that a geometry of these category bits touched it,
    // moving at `speed` (no body when speed is negative).
    void Touch(dcDynamicObject* prop, uint32_t category, float speed)
    {
        dcPhysicsSphere other(1.0f);
        other.SetCategoryBits(category);
        std::unique_ptr<dcPhysicsBody> body;
        if (speed >= 0.0f) {
            body = std::make_unique<dcPhysicsBody>(&World().GetPhysicsWorld());
            other.SetBody(body.get());
            body->SetLinearVel({0.0f, 0.0f, speed});
        }
        dcGeometryCollisionMessage m = {&prop->GetGeometry(), &other, 1};
        prop->HandleMessage(dcMsgGeometryCollision, &m, sizeof(m), 0);
        other.SetBody(nullptr);
    }

    void ResetGame()
    {
        uint8_t byte = 0;
        Scene()->Broadcast(dcMsgGameReset, &byte, 1, 0);
    }

    int32_t m_mesh = -1;
};

TEST_F(PropTest, WhatWakesAProp)
{
    constexpr uint32_t kChassis = 0x200;
    // Every category bit but the waking ones: what a pedestrian may carry.
    constexpr uint32_t kPedestrian = ~(0x200u | 0x08u | 0x40u | 0x80u);
    struct Case {
        const char* what;
        int32_t kind;
        uint32_t category;
        float speed; // negative: no body
        bool wakes;
    };
    const Case cases[] = {
        {"barrier, car at 299", 4, kChassis, 299.0f, false},
        {"barrier, car at 300", 4, kChassis, 300.0f, true},
        {"barrier, chassis without a body", 4, kChassis, -1.0f, false},
        {"barrier, moving prop", 4, 0x08, -1.0f, true},
        {"kind 1, slow car", 1, kChassis, 10.0f, true},
        {"kind 2, bit 0x80", 2, 0x80, -1.0f, true},
        {"kind 1, bit 0x40", 1, 0x40, -1.0f, true},
        {"kind 1, pedestrian", 1, kPedestrian, 50.0f, false},
        {"kind 2, pedestrian", 2, kPedestrian, 50.0f, false},
        {"barrier, pedestrian", 4, kPedestrian, 500.0f, false},
        {"kind 1, a pedestrian's one bit", 1, 0x20, -1.0f, false},
        {"kind 3 never", 3, kChassis, 1000.0f, false},
        {"kind 0 never", 0, kChassis, 1000.0f, false},
        {"kind 5 never", 5, kChassis, 1000.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dcDynamicObject* prop = AddProp(c.kind, {0.0f, 0.0f, 0.0f});
        Touch(prop, c.category, c.speed);
        EXPECT_EQ(prop->IsAwake(), c.wakes);
        EXPECT_EQ(dcDynamicObject::Awake().size(), c.wakes ? 1u : 0u);
        ResetGame();
        // Out of the way of the next case's prop, which stands here too.
        World().GetDynamicSpace()->Remove(&prop->GetGeometry());
    }

    // Out of the camera's reach (1.25 x its nearest LOD class distance for
    // this small mesh) nothing wakes.
    const float reach = 1.25f * camera.GetLODDistance(Mesh(m_mesh)->lodClass);
    dcDynamicObject* far = AddProp(1, {0.0f, 0.0f, 10.0f - reach - 5.0f});
    Touch(far, kChassis, 400.0f);
    EXPECT_FALSE(far->IsAwake());
}

TEST_F(PropTest, ACarHitsABarrierInACollisionPass)
{
    dcPhysicsWorld& physics = World().GetPhysicsWorld();
    physics.CreateQuadTreeSpace({0, 0, 0}, {100, 50, 100}, 4);
    World().GetDynamicSpace()->AddToWorld(&physics);
    for (float speed : {299.0f, 300.0f}) {
        SCOPED_TRACE(speed);
        dcDynamicObject* barrier = AddProp(4, {0.0f, 0.0f, 0.0f});
        dcPhysicsBody chassis(&physics);
        dcPhysicsBox geometry({1.0f, 1.0f, 1.0f});
        geometry.SetCategoryBits(0x200);
        geometry.SetCollideBits(0xFFFFFFFFu);
        geometry.SetBody(&chassis);
        geometry.AddToWorld(&physics);
        chassis.SetPosition({0.0f, 1.0f, 1.5f});
        chassis.SetLinearVel({0.0f, 0.0f, -speed});
        chassis.Enable();
        physics.CleanSpace();
        physics.BeginStep();
        physics.Collide();
        EXPECT_EQ(barrier->IsAwake(), speed >= 300.0f);
        geometry.SetBody(nullptr);
        geometry.RemoveFromWorld(&physics);
        physics.CleanSpace();
        ResetGame();
        World().GetDynamicSpace()->Remove(&barrier->GetGeometry());
        physics.CleanSpace();
    }
}

TEST_F(PropTest, ARestingPropSleepsButStaysAwakeListed)
{
    dcDynamicObject* prop = AddProp(1, {0.0f, 0.0f, 0.0f});
    Touch(prop, 0x08, -1.0f);
    ASSERT_TRUE(prop->IsAwake());
    ASSERT_TRUE(prop->GetBody()->IsEnabled());
    float dt = 0.1f;
    for (int i = 0; i < 7; ++i)
        Render().HandleMessage(dcMsgUpdate, &dt, 4, 0);
    EXPECT_TRUE(prop->GetBody()->IsEnabled()) << "0.7 s is not yet rest";
    Render().HandleMessage(dcMsgUpdate, &dt, 4, 0);
    EXPECT_FALSE(prop->GetBody()->IsEnabled()) << "0.8 s still is rest";
    ASSERT_EQ(dcDynamicObject::Awake().size(), 1u);
    EXPECT_EQ(dcDynamicObject::Awake()[0], prop);
    EXPECT_FALSE(prop->IsHidden());

    // Once the camera has left, the prop hides, then goes back to rest.
    camera.SetPosition({0.0f, 0.0f, 5000.0f});
    Render().HandleMessage(dcMsgUpdate, &dt, 4, 0);
    EXPECT_TRUE(prop->IsHidden());
    EXPECT_FALSE(prop->IsAwake());
    EXPECT_TRUE(dcDynamicObject::Awake().empty());
    EXPECT_EQ(dcDynamicObject::PooledBodies(), 1);
}

TEST_F(PropTest, APropThatFellBelowTheCarsFloorIsOutOfPlay)
{
    // Past a few awake props a woken one skips the world mesh, so nothing
    // stops it: it falls through the ground and the cars' floor.
    dcDynamicObject* falling = AddProp(1, {0.0f, 0.0f, 0.0f});
    dcDynamicObject* above = AddProp(1, {10.0f, 0.0f, 0.0f});
    Touch(falling, 0x08, -1.0f);
    Touch(above, 0x08, -1.0f);
    ASSERT_TRUE(falling->IsAwake() && above->IsAwake());
    const float floor = dcWorldCollision::kFloorHeight;
    falling->GetBody()->SetPosition({0.0f, floor - 1.0f, 0.0f});
    falling->GetBody()->SetLinearVel({0.0f, -2000.0f, 0.0f});
    above->GetBody()->SetPosition({10.0f, floor + 1.0f, 0.0f});
    above->GetBody()->SetLinearVel({0.0f, -2000.0f, 0.0f});
    float dt = 0.01f;
    Render().HandleMessage(dcMsgUpdate, &dt, 4, 0);
    EXPECT_FALSE(falling->GetBody()->IsEnabled()) << "no longer stepped";
    EXPECT_TRUE(falling->IsHidden()) << "neither drawn nor collided";
    EXPECT_TRUE(above->GetBody()->IsEnabled()) << "above the floor it still falls";
    EXPECT_FALSE(above->IsHidden());
    EXPECT_EQ(dcDynamicObject::Awake().size(), 2u);

    // It is retired like any hidden prop once the camera has left.
    camera.SetPosition({0.0f, 0.0f, 5000.0f});
    Render().HandleMessage(dcMsgUpdate, &dt, 4, 0);
    EXPECT_FALSE(falling->IsAwake());
    EXPECT_TRUE(falling->IsHidden());
}

TEST_F(PropTest, AfterTheResetEveryPropStandsWhereItStood)
{
    const dcVector3 places[3] = {{0, 0, 0}, {3, 0, -2}, {-4, 1, 1}};
    const dcQuaternion turned = {0.0f, 0.38268343f, 0.0f, 0.92387953f};
    std::vector<dcDynamicObject*> props;
    std::vector<dcMatrix> matrices;
    std::vector<dcBox> boxes;
    std::vector<dcVector3> geometry;
    for (const dcVector3& p : places) {
        props.push_back(AddProp(1, p));
        props.back()->Place(p, turned);
        props.back()->PlaceGeometry();
        matrices.push_back(props.back()->GetWorldMatrix());
        boxes.push_back(props.back()->GetWorldBox());
        geometry.push_back(props.back()->GetGeometry().GetPosition());
    }
    const int32_t bodiesBefore = World().GetPhysicsWorld().GetBodyCount();
    for (dcDynamicObject* prop : props) {
        Touch(prop, 0x200, 50.0f);
        ASSERT_TRUE(prop->IsAwake());
        // Knocked away and turned over.
        prop->GetBody()->SetPosition(prop->GetPosition() + dcVector3{7.0f, 3.0f, 2.0f});
        prop->GetBody()->SetQuaternion({0.70710677f, 0.0f, 0.0f, 0.70710677f});
    }
    float dt = 0.01f;
    Render().HandleMessage(dcMsgUpdate, &dt, 4, 0);
    EXPECT_NE(std::memcmp(&props[0]->GetWorldMatrix(), &matrices[0], sizeof(dcMatrix)), 0)
        << "the matrix followed the body";
    EXPECT_EQ(World().GetPhysicsWorld().GetBodyCount(), bodiesBefore + 3);

    ResetGame();
    EXPECT_EQ(dcDynamicObject::PooledBodies(), 3);
    EXPECT_TRUE(dcDynamicObject::Awake().empty());
    for (size_t i = 0; i < props.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(props[i]->IsAwake());
        const dcVector3 p = props[i]->GetPosition();
        EXPECT_FLOAT_EQ(p.x, places[i].x);
        EXPECT_FLOAT_EQ(p.y, places[i].y);
        EXPECT_FLOAT_EQ(p.z, places[i].z);
        // The matrix too: chunked parts are drawn where the prop collides.
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(props[i]->GetWorldMatrix().m[k], matrices[i].m[k], 1e-5f) << k;
        EXPECT_NEAR(props[i]->GetWorldBox().centre.x, boxes[i].centre.x, 1e-4f);
        EXPECT_NEAR(props[i]->GetWorldBox().centre.y, boxes[i].centre.y, 1e-4f);
        EXPECT_NEAR(props[i]->GetWorldBox().centre.z, boxes[i].centre.z, 1e-4f);
        const dcVector3 g = props[i]->GetGeometry().GetPosition();
        EXPECT_NEAR(g.x, geometry[i].x, 1e-4f);
        EXPECT_NEAR(g.y, geometry[i].y, 1e-4f);
        EXPECT_NEAR(g.z, geometry[i].z, 1e-4f);
    }

    // Woken again, props take the pooled bodies: no new body is made.
    for (dcDynamicObject* prop : props)
        Touch(prop, 0x08, -1.0f);
    EXPECT_EQ(dcDynamicObject::PooledBodies(), 0);
    EXPECT_EQ(World().GetPhysicsWorld().GetBodyCount(), bodiesBefore + 3);
}

// Writes down what the prop tells it, in order, into a shared log.
class Recorder : public dcObjectExtension {
public:
    Recorder(const std::string& name, bool open, std::vector<std::string>* log)
        : dcObjectExtension(open), m_name(name), m_log(log)
    {
    }
    void Disable() override { m_log->push_back(m_name + " disable"); }
    void Hit(const dcVector3& p) override
    {
        m_log->push_back(m_name + " hit " + std::to_string(static_cast<int>(p.x)));
    }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

TEST_F(PropTest, ChainsKeepAHitSoundLast)
{
    std::vector<std::string> told;
    auto names = [](dcDynamicObject* prop) {
        std::string s;
        for (dcObjectExtension* e = prop->GetExtensions(); e; e = e->next)
            s += (s.empty() ? "" : " ") + static_cast<Recorder*>(e)->Name();
        return s;
    };
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, bool>> added; // name, open
        std::string chain;
        int32_t refusalLevel; // -1: none refused
    };
    const Case cases[] = {
        {"a light after a sound goes first", {{"sound", false}, {"light", true}}, "light sound", -1},
        {"open ones keep their order before the sound",
         {{"light", true}, {"sound", false}, {"lamp", true}},
         "light lamp sound",
         -1},
        {"a second sound after a light", {{"light", true}, {"sound", false}, {"sound2", false}}, "light sound", 0},
        {"a second sound after a sound", {{"sound", false}, {"sound2", false}}, "sound", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Told at its level, and not below it.
        const int32_t levels[2] = {c.refusalLevel < 0 ? 3 : c.refusalLevel, c.refusalLevel - 1};
        for (int32_t level : levels) {
            if (level < 0)
                continue;
            dcDynamicObject* prop = AddProp(1, {0.0f, 0.0f, 0.0f});
            fixtures::LogCapture log(level);
            for (const auto& [name, open] : c.added)
                prop->AddExtension(new Recorder(name, open, &told));
            EXPECT_EQ(names(prop), c.chain);
            EXPECT_EQ(log.Contains("Extension loop not possible!!"), c.refusalLevel >= 0 && level >= c.refusalLevel)
                << "at warning level " << level;
        }
    }

    // Waking tells every extension, first to last: disable, then the hit at
    // the prop's place.
    dcDynamicObject* prop = AddProp(1, {3.0f, 0.0f, 0.0f});
    prop->AddExtension(new Recorder("sound", false, &told));
    prop->AddExtension(new Recorder("light", true, &told));
    told.clear();
    Touch(prop, 0x08, -1.0f);
    EXPECT_EQ(told, (std::vector<std::string>{"light disable", "light hit 3", "sound disable", "sound hit 3"}));
}

// Writes its name into a shared log each time it is made to draw.
class DrawLog : public dcObjectExtension {
public:
    DrawLog(const std::string& name, std::vector<std::string>* log) : dcObjectExtension(true), m_name(name), m_log(log)
    {
    }
    void Draw() override { m_log->push_back(m_name); }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

// A frame's drawing follows the props and chains as they stand at that
// frame, in their order, whatever changed since the one before: a link
// added to a chain, a prop added, a prop gone, a prop put in another's
// place.
TEST_F(PropTest, EachFrameDrawsTheExtensionsAsTheChainsNowStand)
{
    std::vector<std::string> drawn;
    auto frame = [&] {
        drawn.clear();
        World().DrawExtensions();
        std::string s;
        for (const std::string& name : drawn)
            s += (s.empty() ? "" : " ") + name;
        return s;
    };
    auto& props = World().DynamicObjects();
    dcDynamicObject* a = AddProp(1, {0.0f, 0.0f, 0.0f});
    a->AddExtension(new DrawLog("a1", &drawn));
    EXPECT_EQ(frame(), "a1");
    EXPECT_EQ(frame(), "a1") << "a frame with nothing changed";
    a->AddExtension(new DrawLog("a2", &drawn));
    EXPECT_EQ(frame(), "a1 a2") << "a link added to the chain";
    dcDynamicObject* b = AddProp(1, {10.0f, 0.0f, 0.0f});
    b->AddExtension(new DrawLog("b1", &drawn));
    EXPECT_EQ(frame(), "a1 a2 b1") << "a prop added";
    AddProp(1, {20.0f, 0.0f, 0.0f});
    EXPECT_EQ(frame(), "a1 a2 b1") << "a prop without extensions added";
    props.erase(props.begin());
    EXPECT_EQ(frame(), "b1") << "a prop gone with its chain";
    // Made with its chain before it takes the place of another.
    auto c = std::make_unique<dcDynamicObject>();
    c->AddExtension(new DrawLog("c1", &drawn));
    EXPECT_EQ(frame(), "b1") << "a prop not yet among the world's";
    props[0] = std::move(c);
    EXPECT_EQ(frame(), "c1") << "a prop in another's place";
    auto d = std::make_unique<dcDynamicObject>();
    d->AddExtension(new DrawLog("d1", &drawn));
    EXPECT_EQ(frame(), "c1");
    props[1] = std::move(d);
    EXPECT_EQ(frame(), "c1 d1") << "a prop in the place of one without extensions";
    props.clear();
    EXPECT_EQ(frame(), "");
}

TEST_F(PropTest, CullingAndTheConfigurationSwitch)
{
    struct Case {
        const char* what;
        bool hidden;
        int32_t code;
        int32_t propSwitch;
        uint8_t collide;
        uint8_t visible;
    };
    const Case cases[] = {
        {"plain prop", false, 1, 0, 1, 1},
        {"hidden", true, 1, 0, 0, 0},
        {"switched off with a box", false, 1, 1, 0, 0},
        {"switch on, no box", false, 0, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dcGetConfig().dynamicPropSwitch = c.propSwitch;
        dcDynamicObject* prop = AddProp(1, {0.0f, 0.0f, 0.0f}, c.code);
        prop->SetHidden(c.hidden);
        dcPhysicsSphere other(1.0f);
        dcCollisionCullMessage cull = {&prop->GetGeometry(), &other, 7};
        prop->HandleMessage(dcMsgCollisionCull, &cull, sizeof(cull), 0);
        EXPECT_EQ(cull.collide, c.collide);
        dcVisTestParams params = {&camera, 1, 31, 0, 1};
        prop->HandleMessage(dcMsgVisTest, &params, sizeof(params), 0);
        EXPECT_EQ(params.visible, c.visible);
        if (c.visible) {
            EXPECT_EQ(params.listed, 0) << "drawn by the batches, not through dcRender";
        }
    }
}

TEST_F(PropTest, VisibilityAnswersAndRenderInfo)
{
    const int32_t material = AddMaterial("World.DCS", "Red.DCT");
    const int32_t mesh = AddMesh({{-1, 0, 1, 2, material, false}, {-1, 2, 1, 4, material, false}});
    AddStatics({{mesh, {0, 0, 0}}, {mesh, {0, 0, 30}}, {mesh, {0, 0, -400}}});
    dcMaterialBatch& batch = dcMaterialBatch::All()[static_cast<size_t>(material)];
    struct Case {
        const char* what;
        dcWorldObject* object;
        bool hidden;
        uint8_t visible;
    };
    const Case cases[] = {
        {"in view", &Static(0), false, 1},
        {"behind the camera", &Static(1), false, 0},
        {"hidden", &Static(0), true, 0},
        // Static objects meet no distance test, only the frustum.
        {"far ahead", &Static(2), false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Render().ClearBatches();
        c.object->SetHidden(c.hidden);
        dcVisTestParams params = {&camera, 1, 31, 0, 1};
        c.object->HandleMessage(dcMsgVisTest, &params, sizeof(params), 0);
        EXPECT_EQ(params.visible, c.visible);
        EXPECT_EQ(batch.queue.size(), c.visible ? 2u : 0u);
        if (c.visible) {
            EXPECT_EQ(params.listed, 0);
        }
        c.object->SetHidden(false);
    }

    // A prop of kind 0 is culled like a static object; one of another kind
    // is culled by distance first.
    dcDynamicObject* asStatic = AddProp(0, {0.0f, 0.0f, -400.0f});
    dcDynamicObject* small = AddProp(1, {0.0f, 0.0f, -400.0f});
    dcVisTestParams params = {&camera, 1, 31, 0, 1};
    asStatic->HandleMessage(dcMsgVisTest, &params, sizeof(params), 0);
    EXPECT_EQ(params.visible, 1);
    params = {&camera, 1, 31, 0, 1};
    small->HandleMessage(dcMsgVisTest, &params, sizeof(params), 0);
    EXPECT_EQ(params.visible, 0);

    // The occlusion record: mesh box, placing matrix, weight.
    dcOcclusionRenderInfo info = {};
    Static(1).HandleMessage(dcMsgOcclusionData, &info, sizeof(info), 0);
    EXPECT_FLOAT_EQ(info.weight, 1.0f);
    EXPECT_FLOAT_EQ(info.matrix(3, 2), 30.0f);
    EXPECT_FLOAT_EQ(info.box.halfExtents.y, 2.0f);
    small->HandleMessage(dcMsgOcclusionData, &info, sizeof(info), 0);
    EXPECT_FLOAT_EQ(info.weight, 0.15f);
    asStatic->HandleMessage(dcMsgOcclusionData, &info, sizeof(info), 0);
    EXPECT_FLOAT_EQ(info.weight, 1.0f);
}

TEST_F(PropTest, ACopyIsInNoScene)
{
    AddStatics({{m_mesh, {1, 2, 3}}});
    Static(0).name = gametest::S("Canal Street");
    dcWorldObject copy(Static(0));
    EXPECT_EQ(copy.GetScene(), nullptr);
    EXPECT_NE(Static(0).GetScene(), nullptr);
    EXPECT_TRUE(copy.name.SharesRecordWith(Static(0).name));
    EXPECT_FLOAT_EQ(copy.GetPosition().z, 3.0f);
    EXPECT_TRUE(copy.HandlesMessage(dcMsgOcclusionData));
}

TEST_F(PropTest, TheDropPointProbeNamesTheStreet)
{
    World().ResizeStaticObjects(3);
    Static(0).name = gametest::S("Canal Street");
    Static(2).name = gametest::S("Tram Lane");
    dcPhysicsTriMesh& mesh = World().GetCollision();
    // Triangle k belongs to the static object owners[k].
    const int32_t owners[] = {-1, 0, 1, 3, INT_MIN, 2};
    for (int32_t k = 0; k < 6; ++k) {
        const int32_t v = mesh.Vertices().Count();
        const float x = static_cast<float>(k) * 300.0f;
        mesh.Vertices().Add({x, 0.0f, -5.0f});
        mesh.Vertices().Add({x, 0.0f, 5.0f});
        mesh.Vertices().Add({x + 5.0f, 0.0f, 0.0f});
        mesh.Triangles().Add({{v, v + 1, v + 2}, owners[k]});
    }
    ASSERT_TRUE(mesh.Build());

    struct Step {
        int32_t triangle;
        const char* street;
    };
    const Step steps[] = {
        {0, ""},             // a negative owner names none
        {1, "Canal Street"}, // a named object
        {2, "Canal Street"}, // an unnamed object keeps the name
        {3, "Canal Street"}, // an owner past the table names none
        {4, "Canal Street"},
        {5, "Tram Lane"},    // the last named one wins
        {99, "Tram Lane"},   // no such triangle
        {-3, "Tram Lane"},
    };
    dcDropPointRay probe;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.triangle);
        dcTriangleContactMessage m = {&probe.GetSphere(), &mesh, s.triangle, 1};
        probe.HandleMessage(dcMsgTriangleContact, &m, sizeof(m), 0);
        EXPECT_STREQ(probe.GetStreetName().c_str(), s.street);
        EXPECT_EQ(m.accept, 1);
    }

    // Collided for real over the second triangle alone: the road's name.
    dcDropPointRay placed;
    placed.GetSphere().SetPosition({250.0f, 50.0f, 0.0f});
    dcPhysicsCollideGeoms(&World().GetPhysicsWorld(), &placed.GetSphere(), &mesh);
    EXPECT_STREQ(placed.GetStreetName().c_str(), "Canal Street");
}

} // namespace
