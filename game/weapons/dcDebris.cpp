#include "game/weapons/dcDebris.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcMesh.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorld.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Pieces are drawn in the first opaque pass.
constexpr int32_t kDebrisPass = 1;
// Debris falls slower than the world's bodies.
constexpr float kGravityShare = 0.25f;
// Tumble rate per unit of spin, radians per second.
constexpr float kSpinRate = 5.0f;

// What every shower shares. Never destroyed: the objects live for the whole
// run, and the meshes must not outlive their device at exit (Shutdown lets
// them go with the game layer).
struct Shared {
    std::vector<std::unique_ptr<dcDebris>> all;
    // Taken from the front, given back at the end.
    std::vector<dcDebris*> free;
    std::vector<dcDebris*> active;
    std::vector<std::unique_ptr<dcMesh>> meshes;
    // The meshes were looked for since the last Shutdown.
    bool meshesSought = false;
};

Shared& TheShared()
{
    static Shared* shared = new Shared;
    return *shared;
}

// One mesh for each "Models\Debris*.dcm", in name order, under the world's
// shader variables.
void FindMeshes(Shared& shared, dcWorld* world)
{
    shared.meshesSought = true;
    dcStringArray files;
    dcFindFiles(files, dcString::FromChars("Models\\Debris*.dcm"), false, true);
    for (const dcString& file : files) {
        auto mesh = std::make_unique<dcMesh>(dcFormat("Models\\%s", file.c_str()));
        mesh->SetParent(world);
        shared.meshes.push_back(std::move(mesh));
    }
}

// A unit quaternion or vector of random parts, each in -0.5..0.5.
float Centred()
{
    return dcRandomFloat(0.0f, 1.0f) - 0.5f;
}

} // namespace

dcDebris::dcDebris() = default;

dcDebris::~dcDebris() = default;

dcDebris* dcDebris::Spawn(const dcVector3& position, float life, int32_t least, int32_t greatest, float speed,
                          bool playSound, const char* soundName)
{
    Shared& shared = TheShared();
    dcWorld* world = dcGetWorld();
    if (world && !shared.meshesSought)
        FindMeshes(shared, world);
    // Without meshes (or a world to show them in) there is no shower, and
    // the pool keeps what it had.
    if (!world || shared.meshes.empty())
        return nullptr;

    dcDebris* debris = nullptr;
    if (!shared.free.empty()) {
        debris = shared.free.front();
        shared.free.erase(shared.free.begin());
    } else {
        shared.all.push_back(std::make_unique<dcDebris>());
        debris = shared.all.back().get();
    }
    debris->m_pieces.clear();
    debris->m_world = world;
    world->GetPhysicsWorld().AddStepListener(debris);
    world->AddRenderable(debris);

    const int32_t n = static_cast<int32_t>(dcRandomFloat(static_cast<float>(least), static_cast<float>(greatest)));
    const int32_t meshCount = static_cast<int32_t>(shared.meshes.size());
    for (int32_t i = 0; i < n; ++i) {
        Piece p;
        p.mesh = std::rand() % meshCount;
        p.position = position;
        p.orientation = {Centred(), Centred(), Centred(), Centred()};
        dcQuatNormalize(p.orientation);
        // Mostly sideways, slightly upward.
        const dcVector3 out = {dcRandomFloat(-0.25f, 0.25f), dcRandomFloat(0.02f, 0.2f), dcRandomFloat(-0.25f, 0.25f)};
        p.velocity = dcVec3Scale(dcVec3Normalize(out), speed);
        p.spin = dcVec3Normalize({Centred(), Centred(), Centred()});
        p.life = life;
        debris->m_pieces.push_back(p);
    }
    shared.active.push_back(debris);

    if (playSound && soundName) {
        dcEngine* engine = dcGetEngine();
        dcAudioDevice* audio = engine ? engine->GetAudio() : nullptr;
        dcVolumeGroup* effects = dcGetSoundEffectsGroup();
        if (audio)
            audio->PlaySoundAsync(soundName, effects ? effects->GetEffectiveVolume() : 1.0f, nullptr);
    }
    return debris;
}

void dcDebris::Release(dcDebris* debris)
{
    Shared& shared = TheShared();
    auto it = debris ? std::find(shared.active.begin(), shared.active.end(), debris) : shared.active.end();
    if (it == shared.active.end())
        return;
    // A world already gone has cut its listeners loose; its lists went
    // with it.
    if (dcPhysicsWorld* physics = debris->GetWorld()) {
        physics->RemoveStepListener(debris);
        debris->m_world->RemoveRenderable(debris);
    }
    debris->m_world = nullptr;
    shared.free.push_back(debris);
    shared.active.erase(std::find(shared.active.begin(), shared.active.end(), debris));
}

void dcDebris::OnStep(dcPhysicsWorld* world, float dt)
{
    const dcVector3 fall = dcVec3Scale(world->GetGravity(), kGravityShare * dt);
    for (Piece& p : m_pieces) {
        p.velocity = p.velocity + fall;
        dcQuatRotateY(p.orientation, dt * kSpinRate * p.spin.x);
        dcQuatRotateZ(p.orientation, dt * kSpinRate * p.spin.y);
        dcQuatRotateNegX(p.orientation, dt * kSpinRate * p.spin.z);
        p.position = p.position + dcVec3Scale(p.velocity, dt);
        p.life -= dt;
        // One life for all: the first piece to run out ends the shower.
        if (p.life <= 0.0f) {
            Release(this);
            return;
        }
    }
    // A shower of no pieces has no life to run out.
    if (m_pieces.empty())
        Release(this);
}

void dcDebris::Render(dcCamera* camera)
{
    piecesDrawn = 0;
    const std::vector<std::unique_ptr<dcMesh>>& meshes = TheShared().meshes;
    if (!camera)
        return;
    for (const Piece& p : m_pieces) {
        if (p.mesh < 0 || p.mesh >= static_cast<int32_t>(meshes.size()))
            continue;
        dcMesh& mesh = *meshes[static_cast<size_t>(p.mesh)];
        const dcBox box = {p.position + mesh.GetCentre(), mesh.GetHalfExtents()};
        if (!camera->IsBoxVisible(box))
            continue;
        dcMatrix world = dcQuatToMatrix(p.orientation);
        world(3, 0) = box.centre.x;
        world(3, 1) = box.centre.y;
        world(3, 2) = box.centre.z;
        mesh.Draw(world, kDebrisPass);
        ++piecesDrawn;
    }
}

int32_t dcDebris::LiveCount()
{
    return static_cast<int32_t>(TheShared().active.size());
}

int32_t dcDebris::PooledCount()
{
    return static_cast<int32_t>(TheShared().free.size());
}

const std::vector<dcDebris*>& dcDebris::Active()
{
    return TheShared().active;
}

int32_t dcDebris::MeshCount()
{
    return static_cast<int32_t>(TheShared().meshes.size());
}

void dcDebris::Shutdown()
{
    Shared& shared = TheShared();
    while (!shared.active.empty())
        Release(shared.active.front());
    shared.meshes.clear();
    shared.meshesSought = false;
}
