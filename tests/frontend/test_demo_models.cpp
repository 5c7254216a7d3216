// The demo data's models on the headless device, read from the package the
// way the game reads them: every mesh, the walker's skeleton and clips load
// and draw without a complaint, the crate shows its texture lit by the key
// light, the walker's skinned body follows its walk clip, and the cab shows
// its paint, lamps and roof sign where its definition puts them.
#include "tests/DemoDataCache.h"
#include "tools/dcmkdata/DemoCar.h"
#include "tools/dcmkdata/DemoPeds.h"
#include "tools/dcmkdata/DemoTrams.h"

#include "engine/core/dcCamera.h"
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcPackageFileSystem.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/Shader.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshData.h"
#include "engine/render/dcSkeleton.h"
#include "tools/fixtures/DcskWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int32_t kSize = 128;
constexpr int32_t kModelPass = 1;

dcString S(const char* s) { return dcString::FromChars(s); }

// The factories are program-wide and the engine adds its folders on every
// start, so a test adds only what is missing.
void AddFolderOnce(ResourceFactory& factory, const char* folder)
{
    for (const dcString& f : factory.Folders())
        if (std::strcmp(f.c_str(), folder) == 0)
            return;
    factory.AddFolder(folder);
}

// The demo walker is made at the city's scale; drawn through this world
// matrix it stands at the size it was modelled at (1.8 units, feet at the
// origin), where these tests look.
dcMatrix WalkerAtModelSize()
{
    dcMatrix m = dcMatrixIdentity;
    for (int32_t i = 0; i < 3; ++i) {
        m(i, i) = 1.0f / kDemoWalkerScale;
        m(3, i) = -kDemoWalkerLift[i] / kDemoWalkerScale;
    }
    return m;
}

dcVector3 WalkerPlaced(const dcVector3& p)
{
    return {p.x * kDemoWalkerScale + kDemoWalkerLift[0], p.y * kDemoWalkerScale + kDemoWalkerLift[1],
            p.z * kDemoWalkerScale + kDemoWalkerLift[2]};
}

dcMatrix Transposed(const dcMatrix& m)
{
    dcMatrix t;
    for (int32_t r = 0; r < 4; ++r)
        for (int32_t c = 0; c < 4; ++c)
            t(r, c) = m(c, r);
    return t;
}

// A left-handed view from `eye` towards `at`, y up: the engine's convention.
dcMatrix LookAt(const dcVector3& eye, const dcVector3& at)
{
    const dcVector3 z = dcVec3Normalize(dcVec3Sub(at, eye));
    const dcVector3 x = dcVec3Normalize(dcVec3Cross(dcVector3Up, z));
    const dcVector3 y = dcVec3Cross(z, x);
    dcMatrix v = dcMatrixIdentity;
    const dcVector3 axes[3] = {x, y, z};
    for (int32_t c = 0; c < 3; ++c) {
        v(0, c) = axes[c].x;
        v(1, c) = axes[c].y;
        v(2, c) = axes[c].z;
        v(3, c) = -dcVec3Dot(axes[c], eye);
    }
    return v;
}

// What the world gives the models' shaders: "View" and "Proj" of a camera.
class CameraBlock : public ShaderVarBlock {
public:
    CameraBlock()
    {
        m_viewVar = AddVar(S("View"), 3, 0);
        m_projVar = AddVar(S("Proj"), 3, 0);
        camera.SetViewport(0, 0, kSize, kSize);
        camera.SetNearPlane(0.1f);
        camera.SetFarPlane(100.0f);
        camera.SetFieldOfView(50.0f * 3.14159265f / 180.0f);
        camera.UpdateProjection();
    }

    void Look(const dcVector3& eye, const dcVector3& at)
    {
        camera.SetViewMatrix(LookAt(eye, at));
        m_view = Transposed(camera.GetViewMatrix());
        m_proj = Transposed(camera.GetProjectionMatrix());
        SetMatrix(m_viewVar, &m_view);
        SetMatrix(m_projVar, &m_proj);
    }

    dcCamera camera;

private:
    int32_t m_viewVar = -1;
    int32_t m_projVar = -1;
    dcMatrix m_view = dcMatrixIdentity;
    dcMatrix m_proj = dcMatrixIdentity;
};

struct Rgb {
    int32_t r, g, b;
};

Rgb Channels(uint32_t argb)
{
    return {static_cast<int32_t>((argb >> 16) & 255), static_cast<int32_t>((argb >> 8) & 255),
            static_cast<int32_t>(argb & 255)};
}

std::string Hex(uint32_t v)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", v);
    return text;
}

bool IsBackground(uint32_t p) { return (p & 0xFFFFFFu) == 0; }
// Wood, in light or shade: red over green over blue, clearly warm.
bool IsCrate(uint32_t p)
{
    const Rgb c = Channels(p);
    return c.r > c.g && c.g > c.b && 2 * c.r >= 3 * c.b;
}
bool IsShirt(uint32_t p)
{
    const Rgb c = Channels(p);
    return c.b > c.r + 40 && c.b > c.g + 20;
}
// Brown leather: red well above green, unlike skin's pale tones.
bool IsShoe(uint32_t p)
{
    const Rgb c = Channels(p);
    return c.r > 20 && c.g * 10 < c.r * 6 && c.b <= c.g;
}

class DemoModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dcTestDemoData(dir.Path()));
        // As the game mounts them: loose files first, then the package.
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcMountFileSystem(new dcPackageFileSystem(S("Data.DCP")));
        video.reset(static_cast<D3D9Video*>(dcCreateVideo()));
        video->Init(nullptr, {kSize, kSize});
        if (!video->Gpu())
            GTEST_SKIP() << "no headless GL device";
        AddFolderOnce(dcTextureFactory(), "Textures");
        AddFolderOnce(dcTextureFactory(), "Menu");
        AddFolderOnce(dcShaderFactory(), "Shaders");
        AddFolderOnce(dcResourceFactory(), "Models");
        dcMeshData::SetVideo(video.get());
    }
    void TearDown() override
    {
        dcMeshData::SetVideo(nullptr);
        video.reset();
    }

    void Begin()
    {
        video->BeginScene();
        video->Clear(ClearFlags::Target | ClearFlags::Depth, {0, 0, 0, 1}, 1.0f, 0);
    }
    std::vector<uint32_t> Shot()
    {
        video->EndScene();
        video->Present();
        dcArray<uint32_t> pixels;
        EXPECT_TRUE(video->GetScreenshot(pixels));
        return std::vector<uint32_t>(pixels.begin(), pixels.end());
    }
    // The pixel a world point lands on.
    static uint32_t At(const std::vector<uint32_t>& shot, const dcCamera& camera, const dcVector3& point)
    {
        const dcVector2 p = camera.ProjectPoint(point);
        const int32_t x = static_cast<int32_t>(p.x);
        const int32_t y = static_cast<int32_t>(p.y);
        if (x < 0 || y < 0 || x >= kSize || y >= kSize || shot.size() != static_cast<size_t>(kSize * kSize))
            return 0;
        return shot[static_cast<size_t>(y) * kSize + x];
    }

    fixtures::WorkDir dir;
    std::unique_ptr<D3D9Video> video;
    CameraBlock camera;
};

// Nothing the loaders or the shaders log as a warning, error or plain line: no
// missing file, no invalid file, no shader that fails to compile or validate,
// no constant without its variable.
TEST_F(DemoModels, EveryModelLoadsAndDrawsWithoutComplaint)
{
    fixtures::LogCapture log(2);
    struct Model {
        const char* name;
        size_t materials;
        int32_t drawCalls; // nodes x subsets
    };
    const Model models[] = {
        {"Box.DCM", 1, 1},
        {"Wheel.DCM", 2, 4},
        {"Pedestrians\\Walker\\Body.DCM", 1, 1},
        {"Currency.DCM", 1, 1},
        {"Droppoint.DCM", 1, 1},
    };
    camera.Look({2.0f, 1.5f, 3.0f}, {0.0f, 0.5f, 0.0f});
    for (const Model& m : models) {
        SCOPED_TRACE(m.name);
        auto mesh = std::make_unique<dcMesh>(S(m.name));
        const dcMeshData* data = mesh->GetData();
        ASSERT_FALSE(data->IsEmpty());
        ASSERT_EQ(data->GetMaterials().size(), m.materials);
        for (const dcMaterial& material : data->GetMaterials()) {
            ASSERT_NE(material.GetShader(), nullptr);
            EXPECT_EQ(material.GetTextures().size(), 1u);
            EXPECT_EQ(material.GetPassMask(), 1 << kModelPass);
        }
        EXPECT_EQ(mesh->GetPassMask(), 1 << kModelPass);

        // The skinned body draws through its skeleton, the others alone.
        mesh->SetParent(&camera);
        std::unique_ptr<dcSkeleton> skeleton;
        if (data->GetParts()[0].FindElement(dcMeshUsageBlendIndices, 0))
            skeleton = std::make_unique<dcSkeleton>(S("Pedestrians\\Walker\\Body.DCSK"), mesh.get());
        Begin();
        if (skeleton)
            skeleton->Draw(WalkerAtModelSize(), kModelPass);
        else
            mesh->Draw(dcMatrixIdentity, kModelPass);
        EXPECT_EQ(video->stats.drawCalls, m.drawCalls);
        const std::vector<uint32_t> shot = Shot();
        size_t drawn = 0;
        for (uint32_t p : shot)
            drawn += IsBackground(p) ? 0 : 1;
        EXPECT_GT(drawn, 100u) << "the model is in view";
    }

    dcSkeleton skeleton(S("Pedestrians\\Walker\\Body.DCSK"), nullptr);
    ASSERT_EQ(skeleton.GetBoneCount(), 20);
    dcAnimation walk(S("Pedestrians\\Walker\\Walk.DCA"), true);
    dcAnimation idle(S("Pedestrians\\Walker\\Idle.DCA"), false);
    EXPECT_EQ(walk.GetKeyCount(), 8);
    EXPECT_FLOAT_EQ(walk.GetLength(), 1.0f);
    EXPECT_EQ(idle.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(idle.GetLength(), 2.0f);
    // The walk moves every bone; the idle only names upper-body bones, all of
    // which the skeleton has.
    for (int32_t b = 0; b < skeleton.GetBoneCount(); ++b)
        EXPECT_GE(walk.FindBone(skeleton.GetBone(b).name), 0) << skeleton.GetBone(b).name.c_str();
    ASSERT_GT(idle.GetBoneCount(), 0);
    for (int32_t i = 0; i < idle.GetBoneCount(); ++i) {
        bool found = false;
        for (int32_t b = 0; b < skeleton.GetBoneCount(); ++b)
            found = found || std::strcmp(skeleton.GetBone(b).name.c_str(), idle.GetBoneName(i).c_str()) == 0;
        EXPECT_TRUE(found) << idle.GetBoneName(i).c_str();
    }

    for (const std::string& line : log.Lines())
        ADD_FAILURE() << "logged: " << line;
}

// The crate fills the middle of the picture in wood colours, lit by the key
// light from above, in front and to the right. Seen from that side, the top
// is brightest, then the front, then the right side; seen from behind and to
// the left, the back and left sides get no light at all. Faces wound the
// wrong way would be culled and show the lit insides of the far faces.
TEST_F(DemoModels, CrateShowsItsTextureLitByTheKeyLight)
{
    auto box = std::make_unique<dcMesh>(S("Box.DCM"));
    box->SetParent(&camera);
    camera.Look({1.2f, 1.4f, 2.0f}, {0.0f, 0.0f, 0.0f});
    Begin();
    box->Draw(dcMatrixIdentity, kModelPass);
    std::vector<uint32_t> shot = Shot();

    const uint32_t centre = shot[(kSize / 2) * kSize + kSize / 2];
    EXPECT_TRUE(IsCrate(centre)) << Hex(centre);
    EXPECT_TRUE(IsBackground(shot[0])) << Hex(shot[0]);
    EXPECT_TRUE(IsBackground(shot[kSize * kSize - 1])) << Hex(shot[kSize * kSize - 1]);

    // Points on the faces in view, on planks away from the brace and frame.
    const uint32_t top = At(shot, camera.camera, {-0.22f, 0.5f, 0.0f});
    const uint32_t front = At(shot, camera.camera, {0.0f, -0.22f, 0.5f});
    const uint32_t right = At(shot, camera.camera, {0.5f, 0.0f, -0.22f});
    for (uint32_t p : {top, front, right})
        EXPECT_TRUE(IsCrate(p)) << Hex(p);
    EXPECT_GT(Channels(top).r, Channels(front).r + 10) << Hex(top) << " " << Hex(front);
    EXPECT_GT(Channels(front).r, Channels(right).r + 10) << Hex(front) << " " << Hex(right);

    camera.Look({-1.2f, 1.4f, -2.0f}, {0.0f, 0.0f, 0.0f});
    Begin();
    box->Draw(dcMatrixIdentity, kModelPass);
    shot = Shot();
    const uint32_t lit = At(shot, camera.camera, {-0.22f, 0.5f, 0.0f});
    const uint32_t back = At(shot, camera.camera, {0.0f, 0.3f, -0.5f});
    const uint32_t left = At(shot, camera.camera, {-0.5f, 0.3f, -0.22f});
    for (uint32_t p : {lit, back, left})
        EXPECT_TRUE(IsCrate(p)) << Hex(p);
    EXPECT_LT(2 * Channels(back).r, Channels(lit).r) << Hex(back) << " " << Hex(lit);
    EXPECT_LT(2 * Channels(left).r, Channels(lit).r) << Hex(left) << " " << Hex(lit);

    // Moved by its world matrix, it leaves the middle.
    dcMatrix away = dcMatrixIdentity;
    away(3, 0) = -3.0f;
    Begin();
    box->Draw(away, kModelPass);
    const std::vector<uint32_t> moved = Shot();
    EXPECT_TRUE(IsBackground(moved[(kSize / 2) * kSize + kSize / 2]));
}

// The walker on its skeleton, seen from its right side: at the start of the
// walk its legs stand together, a quarter of the clip later they have swung
// apart. Each time the near shoe is drawn where the pose puts it and not
// where the other time put it; the chest stays in the shirt's colour.
TEST_F(DemoModels, WalkerFollowsItsWalkClip)
{
    auto body = std::make_unique<dcMesh>(S("Pedestrians\\Walker\\Body.DCM"));
    body->SetParent(&camera);
    dcSkeleton skeleton(S("Pedestrians\\Walker\\Body.DCSK"), body.get());
    dcAnimation walk(S("Pedestrians\\Walker\\Walk.DCA"), true);
    skeleton.AddAnimation(&walk);
    skeleton.PlayAnimation(&walk, 0.0f, -1, 0.0f, 1.0f);
    camera.Look({3.0f, 0.9f, 0.0f}, {0.0f, 0.9f, 0.0f});

    int32_t foot = -1;
    for (int32_t b = 0; b < skeleton.GetBoneCount(); ++b)
        if (std::strcmp(skeleton.GetBone(b).name.c_str(), "RFoot") == 0)
            foot = b;
    ASSERT_GE(foot, 0);
    // The middle of the right shoe (the one nearer the camera) in the rest pose.
    const float* joint = fixtures::WalkerJoints()[static_cast<size_t>(foot)].joint;
    const dcVector3 shoe = {joint[0], joint[1] * 0.5f, joint[2] + 0.05f};

    std::vector<uint32_t> shots[2];
    dcVector3 posed[2];
    const float steps[2] = {0.0f, 0.25f};
    for (int32_t i = 0; i < 2; ++i) {
        skeleton.Update(steps[i]);
        Begin();
        skeleton.Draw(WalkerAtModelSize(), kModelPass);
        shots[i] = Shot();
        posed[i] = dcVec3TransformCoord(dcVec3TransformCoord(WalkerPlaced(shoe), skeleton.GetBoneMatrix(foot)),
                                        WalkerAtModelSize());
        const uint32_t chest = At(shots[i], camera.camera, {0.0f, 1.4f, 0.0f});
        EXPECT_TRUE(IsShirt(chest)) << "time " << steps[i] << ": " << Hex(chest);
    }
    const dcVector2 a = camera.camera.ProjectPoint(posed[0]);
    const dcVector2 b = camera.camera.ProjectPoint(posed[1]);
    EXPECT_GT(std::hypot(b.x - a.x, b.y - a.y), 8.0f) << "the foot swings";
    for (int32_t i = 0; i < 2; ++i) {
        const uint32_t here = At(shots[i], camera.camera, posed[i]);
        const uint32_t there = At(shots[i], camera.camera, posed[1 - i]);
        EXPECT_TRUE(IsShoe(here)) << "time " << steps[i] << ": " << Hex(here);
        EXPECT_FALSE(IsShoe(there)) << "time " << steps[i] << ": " << Hex(there);
    }

    // The light stays with the world: turned half a turn, the walker shows
    // its back where its chest was, and it is lit the same.
    camera.Look({0.0f, 1.3f, 3.0f}, {0.0f, 1.3f, 0.0f});
    dcMatrix turned = dcMatrixIdentity;
    turned(0, 0) = turned(2, 2) = -1.0f;
    uint32_t shirt[2];
    for (int32_t i = 0; i < 2; ++i) {
        Begin();
        skeleton.Draw(i ? WalkerAtModelSize() * turned : WalkerAtModelSize(), kModelPass);
        shirt[i] = At(Shot(), camera.camera, {0.0f, 1.4f, 0.1f});
        EXPECT_TRUE(IsShirt(shirt[i])) << Hex(shirt[i]);
    }
    EXPECT_NEAR(Channels(shirt[0]).b, Channels(shirt[1]).b, 8) << Hex(shirt[0]) << " " << Hex(shirt[1]);
}

// The cab from ahead and from behind: a yellow body of many materials (not
// one box), a pale lamp where each head-light point is and a red one where
// each tail-light point is (the points stand half a unit before the
// glass), the paint above them, and the roof sign standing on the roof.
TEST_F(DemoModels, TheCabShowsItsLampsAtItsLightPointsAndItsRoofSign)
{
    auto cab = std::make_unique<dcMesh>(S("Vehicles\\DEMO\\Chassis0.DCM"));
    ASSERT_FALSE(cab->GetData()->IsEmpty());
    EXPECT_GE(cab->GetData()->GetMaterials().size(), 8u) << "paint, glass, trim, chrome, lamps, plates, sign";
    cab->SetParent(&camera);
    camera.camera.SetFarPlane(1000.0f);
    camera.camera.UpdateProjection();
    const fixtures::TxcCar car = dcDemoCarHandling();
    const dcDemoBody body = dcDemoCabBody();
    // Its mesh stands half a unit below the ground it is built on, as the
    // car type lowers its wheels.
    const float ground = car.wheels[0][1] - body.wheelRadius - 0.5f;
    auto isPaint = [](uint32_t p) {
        const Rgb c = Channels(p);
        return c.r > 120 && c.g > 80 && c.b * 3 < c.g && c.r >= c.g;
    };
    // Pale and colourless, in light or shade: far brighter than the trim.
    auto isLamp = [](uint32_t p) {
        const Rgb c = Channels(p);
        return c.r > 70 && c.g > 70 && c.b > 70 && std::abs(c.r - c.b) < 30 && std::abs(c.g - c.b) < 30;
    };
    auto isRed = [](uint32_t p) {
        const Rgb c = Channels(p);
        return c.r > 100 && c.g * 2 < c.r && c.b * 2 < c.r;
    };
    auto point = [](const float p[3], float dz) { return dcVector3{p[0], p[1], p[2] + dz}; };

    const struct {
        const char* view;
        dcVector3 eye;
        const std::vector<fixtures::TxcLight>& lights;
        float toGlass;
        bool red;
    } views[] = {{"front", {0.0f, 25.0f, -110.0f}, car.headLights, 0.7f, false},
                 {"back", {0.0f, 25.0f, 110.0f}, car.tailLights, -0.7f, true}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.view);
        camera.Look(v.eye, {0.0f, 7.0f, 0.0f});
        Begin();
        cab->Draw(dcMatrixIdentity, kModelPass);
        const std::vector<uint32_t> shot = Shot();
        ASSERT_EQ(v.lights.size(), 2u);
        for (const fixtures::TxcLight& light : v.lights) {
            const uint32_t p = At(shot, camera.camera, point(light.position, v.toGlass));
            EXPECT_TRUE(v.red ? isRed(p) : isLamp(p)) << Hex(p);
        }
        // The body between the lamps, above them, is painted.
        const float end = v.lights[0].position[2];
        const uint32_t paint = At(shot, camera.camera, {0.0f, body.belt + ground - 0.3f, end + v.toGlass * 2.0f});
        EXPECT_TRUE(isPaint(paint)) << Hex(paint);
        // Above the roof's middle stands the sign, not paint.
        const uint32_t sign = At(shot, camera.camera, {0.0f, body.roof + ground + 0.7f, 2.0f});
        EXPECT_FALSE(IsBackground(sign)) << Hex(sign);
        EXPECT_FALSE(isPaint(sign)) << Hex(sign);
    }
}

// Each walker of the crowd on the walker's skeleton, seen from the front:
// a figure as tall as the walker, its shirt a colour of its own.
TEST_F(DemoModels, EachWalkerWearsClothesOfItsOwn)
{
    std::vector<Rgb> shirts;
    camera.Look({0.0f, 1.2f, 3.0f}, {0.0f, 1.0f, 0.0f});
    for (std::string folder : dcDemoWalkerFolders()) {
        std::replace(folder.begin(), folder.end(), '/', '\\');
        SCOPED_TRACE(folder);
        auto body = std::make_unique<dcMesh>(S((folder + "Body.DCM").c_str()));
        ASSERT_FALSE(body->GetData()->IsEmpty());
        body->SetParent(&camera);
        dcSkeleton skeleton(S((folder + "Body.DCSK").c_str()), body.get());
        ASSERT_EQ(skeleton.GetBoneCount(), 20);
        Begin();
        skeleton.Draw(WalkerAtModelSize(), kModelPass);
        const std::vector<uint32_t> shot = Shot();
        EXPECT_FALSE(IsBackground(At(shot, camera.camera, {0.0f, 1.7f, 0.1f}))) << "the head";
        EXPECT_FALSE(IsBackground(At(shot, camera.camera, {0.1f, 0.1f, 0.1f}))) << "the feet";
        shirts.push_back(Channels(At(shot, camera.camera, {0.0f, 1.3f, 0.15f})));
    }
    ASSERT_GE(shirts.size(), 4u);
    for (size_t i = 0; i < shirts.size(); ++i)
        for (size_t j = i + 1; j < shirts.size(); ++j) {
            const int32_t d = std::abs(shirts[i].r - shirts[j].r) + std::abs(shirts[i].g - shirts[j].g) +
                              std::abs(shirts[i].b - shirts[j].b);
            EXPECT_GT(d, 60) << "walkers " << i << " and " << j;
        }
}

// A tram car fills the box the rails are laid for and reads as a tram from
// its side: its livery below, a band of windows, a light band above them
// and the pantograph standing on the roof.
TEST_F(DemoModels, TheTramShowsItsLiveryWindowsAndPantograph)
{
    auto tram = std::make_unique<dcMesh>(S("Tram1.dcm"));
    ASSERT_FALSE(tram->GetData()->IsEmpty());
    for (int32_t k = 0; k < 3; ++k) {
        const float half[3] = {tram->GetHalfExtents().x, tram->GetHalfExtents().y, tram->GetHalfExtents().z};
        EXPECT_NEAR(half[k], kDemoTramHalf[k], 0.05f) << k;
    }
    tram->SetParent(&camera);
    camera.camera.SetFarPlane(1000.0f);
    camera.camera.UpdateProjection();
    camera.Look({-150.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f});
    Begin();
    tram->Draw(dcMatrixIdentity, kModelPass);
    const std::vector<uint32_t> shot = Shot();
    const float side = -kDemoTramHalf[0];
    // Between the doors and the pillars.
    const Rgb livery = Channels(At(shot, camera.camera, {side, -6.0f, 5.0f}));
    const Rgb window = Channels(At(shot, camera.camera, {side, 2.5f, 9.0f}));
    const Rgb band = Channels(At(shot, camera.camera, {side, 7.2f, 5.0f}));
    EXPECT_GT(livery.r, 2 * livery.g) << "red below";
    EXPECT_GT(window.b, window.r) << "dark glass";
    EXPECT_LT(window.r + window.g + window.b, livery.r + band.r) << "darker than the paint";
    EXPECT_GT(band.g, 2 * window.g) << "a light band above the windows";

    // From above: the pantograph's dark bar over the light roof.
    camera.Look({-40.0f, 45.0f, 2.7f}, {0.0f, 10.0f, 2.7f});
    Begin();
    tram->Draw(dcMatrixIdentity, kModelPass);
    const std::vector<uint32_t> above = Shot();
    const Rgb bar = Channels(At(above, camera.camera, {0.0f, kDemoTramHalf[1], 2.7f}));
    const Rgb roof = Channels(At(above, camera.camera, {0.0f, 9.5f, -8.0f}));
    EXPECT_LT(bar.r + bar.g + bar.b, 150) << "the pantograph";
    EXPECT_GT(roof.r + roof.g + roof.b, 200) << "the roof";
}

} // namespace
