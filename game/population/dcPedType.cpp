#include "game/population/dcPedType.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFile.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcSkeleton.h"
#include "game/population/dcPedestrians.h"
#include "game/layer/dcGameLayer.h"

#include <cmath>
#include <strings.h>

namespace {

const char* const kClipFiles[dcPedType::kClipCount] = {
    "Walk", "Jump", "Run", "Launch", "Show1", "Show2", "StandShoot",
    "RunFShoot", "WalkLShoot", "WalkRShoot", "Wave", "Idle", "Pray",
};
const char* const kSoundSets[dcPedType::kSoundSetCount] = {"Hit", "Die", "Jump", "Shout", "gun_fire", "Pray"};

// The preview skeleton all types share, made from the first drawn type.
std::unique_ptr<dcSkeleton>& PreviewSkeleton()
{
    static std::unique_ptr<dcSkeleton> skeleton;
    return skeleton;
}

} // namespace

dcPedType::dcPedType() = default;
dcPedType::~dcPedType() = default;

uint32_t dcPedType::KindOf(const dcString& typeName)
{
    dcString upper = dcString::FromBytes(typeName.c_str(), typeName.Length());
    upper.ToUpper();
    auto begins = [&](const char* prefix) { return dcString::StartsWith(upper, dcString::FromChars(prefix)); };
    uint32_t kind = 0;
    if (begins("TERRORIST"))
        kind |= kArmed;
    if (begins("HOOKER"))
        kind |= kStanding;
    if (begins("COP"))
        kind |= kPolice;
    if (begins("SPECIAL") || begins("SP_"))
        kind |= kSpecial;
    return kind == 0 ? kOrdinary : kind;
}

// The most of a skeleton file a type keeps for its figures.
constexpr int32_t kMostKeptSkeletonBytes = 4 << 20;

std::unique_ptr<dcPedType> dcPedType::Make(const dcString& typeName)
{
    auto type = std::make_unique<dcPedType>();
    const char* n = typeName.c_str();
    type->name = typeName;
    type->skeletonFile = dcFormat("Pedestrians\\%s\\Body.DCSK", n);
    {
        // The size is what the file (or the package's member) declares, -1
        // for a missing one: a skeleton is kilobytes, and one claiming more
        // is read by each figure as before.
        std::unique_ptr<dcFile> file(dcOpenFile(type->skeletonFile));
        if (file->size > 0 && file->size <= kMostKeptSkeletonBytes) {
            type->skeletonBytes.resize(static_cast<size_t>(file->size));
            if (file->Read(type->skeletonBytes.data(), file->size) != file->size || file->Failed())
                type->skeletonBytes.clear();
        }
    }
    type->body = std::make_unique<dcMesh>(dcFormat("Pedestrians\\%s\\Body.DCM", n));
    const dcString body2 = dcFormat("Pedestrians\\%s\\Body2.DCM", n);
    if (dcFileExists(body2))
        type->body2 = std::make_unique<dcMesh>(body2);

    // The bounds as the figure stands in the world: turned half about y.
    dcMatrix turn = dcMatrixIdentity;
    dcMatrixRotateAxis(turn, {0.0f, 1.0f, 0.0f}, 3.14159265f);
    const dcBox box = dcTransformBox({type->body->GetCentre(), type->body->GetHalfExtents()}, turn);
    // A body that did not load has empty bounds: such a type has no size
    // rather than one that would cover the world.
    const dcVector3 h = box.halfExtents;
    const bool sane = std::isfinite(h.x) && std::isfinite(h.y) && std::isfinite(h.z) && h.x >= 0.0f && h.y >= 0.0f &&
                      h.z >= 0.0f && h.x < 1e5f && h.y < 1e5f && h.z < 1e5f;
    type->bodyCentre = sane ? box.centre : dcVector3Zero;
    type->bodySize = sane ? dcVector3{2.0f * h.x, 2.0f * h.y, 2.0f * h.z} : dcVector3Zero;
    type->kind = KindOf(typeName);

    for (int32_t c = 0; c < kClipCount; ++c) {
        const dcString file = dcFormat("Pedestrians\\%s\\%s.DCA", n, kClipFiles[c]);
        // Only walk, jump and run are expected; the loader logs their lack.
        const bool required = c == kWalk || c == kJump || c == kRun;
        if (dcFileExists(file))
            type->clips[c] = std::make_unique<dcAnimation>(file, required);
        else if (required)
            dcAnimation(file, true);
    }
    for (int32_t s = 0; s < kSoundSetCount; ++s) {
        const dcStringArray listed = dcListFiles(dcFormat("Pedestrians\\%s\\%s*.WAV", n, kSoundSets[s]));
        for (int32_t i = 0; i < listed.Count(); ++i)
            type->sounds[s].push_back(dcFormat("Pedestrians\\%s\\%s", n, listed[i].c_str()));
    }
    type->walkSpeed = 20.0f;
    type->runSpeed = 60.0f;
    type->shootWalkSpeed = 20.0f;
    return type;
}

void dcPedType::RenderAt(const dcMatrix& world, int32_t pass)
{
    if (dcWorld* w = dcGetWorld())
        body->SetParent(w);
    auto& skeleton = PreviewSkeleton();
    if (!skeleton)
        skeleton = std::make_unique<dcSkeleton>(skeletonFile, body.get());
    skeleton->BindBoneVars(body.get());
    skeleton->SetModel(body.get());
    dcMatrix m = dcMatrixIdentity;
    dcMatrixScale(m, {1.4f, 1.4f, 1.4f});
    m = dcMatrixMultiply(m, world);
    const dcVector3 up = {0.0f, 1.4f * (bodyCentre.y + 10.0f), 0.0f};
    dcMatrixTranslate(m, up);
    dcMatrixTranslate(m, up);
    skeleton->Draw(m, pass);
}

std::vector<std::unique_ptr<dcPedType>>& dcPedTypes()
{
    static std::vector<std::unique_ptr<dcPedType>> types;
    return types;
}

namespace {

// The folders listed for a table being filled a type per call, and the
// types read so far; the table takes them once all are read.
struct PendingPedTypes {
    bool listed = false;
    dcStringArray folders;
    std::vector<std::unique_ptr<dcPedType>> types;
};

PendingPedTypes& Pending()
{
    static PendingPedTypes pending;
    return pending;
}

} // namespace

bool dcLoadNextPedType()
{
    auto& types = dcPedTypes();
    PendingPedTypes& pending = Pending();
    if (!types.empty()) {
        pending = PendingPedTypes();
        return true;
    }
    if (!pending.listed) {
        pending.folders = dcListFolders(dcString::FromChars("Pedestrians"));
        pending.listed = true;
        pending.types.reserve(static_cast<size_t>(pending.folders.Count()));
    }
    const auto read = static_cast<int32_t>(pending.types.size());
    if (read < pending.folders.Count())
        pending.types.push_back(dcPedType::Make(pending.folders[read]));
    if (static_cast<int32_t>(pending.types.size()) < pending.folders.Count())
        return false;
    types = std::move(pending.types);
    pending = PendingPedTypes();
    return true;
}

void dcLoadPedTypes()
{
    while (!dcLoadNextPedType()) {
    }
}

void dcFreePedTypes()
{
    PreviewSkeleton().reset();
    // The kind lists point into the table.
    dcPedestrians::ArmedTypes().clear();
    dcPedestrians::StandingTypes().clear();
    dcPedestrians::PoliceTypes().clear();
    dcPedTypes().clear();
    Pending() = PendingPedTypes();
}

dcPedType* dcFindPedType(const dcString& name)
{
    auto& types = dcPedTypes();
    for (auto& type : types)
        if (strcasecmp(type->name.c_str(), name.c_str()) == 0)
            return type.get();
    dcLogger::Print(dcGetLogger(), "Unable to find Ped: %s", name.c_str());
    if (types.empty()) {
        dcLogger::Error(dcGetLogger(), "No pedestrian types; no Ped %s is made", name.c_str());
        return nullptr;
    }
    return types.front().get();
}
