#include "engine/render/dcSkeleton.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcQuaternion.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcModelReader.h"

#include <cstring>
#include <memory>

// The file kind a skeleton carries after the magic.
static constexpr int32_t kSkeletonKind = 4;
// Smallest bone record: name length and child count.
static constexpr int64_t kMinBoneBytes = 8;

static dcMatrix* Palette()
{
    static dcMatrix* palette = [] {
        auto* p = new dcMatrix[dcSkeletonPaletteSize];
        for (int32_t i = 0; i < dcSkeletonPaletteSize; ++i)
            p[i] = dcMatrixIdentity;
        return p;
    }();
    return palette;
}

const dcMatrix* dcSkeleton::GetPalette()
{
    return Palette();
}

dcString dcSkeleton::BoneVarName(int32_t i)
{
    return dcFormat("WorldArray[%d]", i);
}

// Storage kind of a matrix variable.
static constexpr int32_t kMatrixStorage = 3;

dcSkeleton::dcSkeleton(const dcString& fileName, dcMesh* model)
    : dcSkeleton(fileName, *std::unique_ptr<dcFile>(dcOpenFile(fileName)), model)
{
}

dcSkeleton::dcSkeleton(const dcString& fileName, dcFile& file, dcMesh* model) : m_fileName(fileName), m_model(model)
{
    for (int32_t& id : m_boneVars)
        id = -1;
    if (model)
        BindBoneVars(model);
    char magic[3] = {0, 0, 0};
    if (file.size < 10 || file.Read(magic, 3) != 3 || std::memcmp(magic, "DC2", 3) != 0) {
        dcLogger::Error(dcGetLogger(), "%s is not a valid skeleton", fileName.c_str());
        return;
    }
    dcModelReader r(file);
    int32_t unused;
    int32_t kind;
    r.Int(unused);
    // The kind decides as soon as it is read, whatever follows it.
    if (r.Int(kind) && kind != kSkeletonKind) {
        dcLogger::Error(dcGetLogger(), "%s is not a skeleton", fileName.c_str());
        return;
    }
    r.Int(unused);
    if (r.Failed() || !Read(r)) {
        // Half a tree would bind the wrong matrices to the wrong vertices.
        m_roots.clear();
        dcLogger::Error(dcGetLogger(), "%s is not a valid skeleton", fileName.c_str());
        return;
    }

    for (const dcBone& root : m_roots)
        ListBones(root, -1);
    for (size_t i = 0; i < m_order.size(); ++i)
        m_matrices.Add(dcMatrixIdentity);
    if (GetBoneCount() > dcSkeletonBoneVars)
        dcLogger::Print(dcGetLogger(), "BoneCount for %s = %d", fileName.c_str(), GetBoneCount());
}

dcSkeleton::~dcSkeleton() = default;

bool dcSkeleton::Read(dcModelReader& r)
{
    int32_t roots;
    if (!r.Count(roots, kMinBoneBytes))
        return false;
    for (int32_t i = 0; i < roots; ++i)
        if (!ReadBone(r, m_roots.emplace_back(), 1))
            return false;
    return true;
}

bool dcSkeleton::ReadBone(dcModelReader& r, dcBone& bone, int32_t depth)
{
    // Nesting is bounded so that a crafted file cannot exhaust the stack.
    if (depth > dcSkeletonMaxDepth)
        return false;
    int32_t children;
    if (!r.String(bone.name) || !r.Count(children, kMinBoneBytes))
        return false;
    for (int32_t i = 0; i < children; ++i)
        if (!ReadBone(r, bone.children.emplace_back(), depth + 1))
            return false;
    return true;
}

void dcSkeleton::ListBones(const dcBone& bone, int32_t parent)
{
    const int32_t self = static_cast<int32_t>(m_order.size());
    m_order.push_back(&bone);
    m_parent.push_back(parent);
    for (const dcBone& child : bone.children)
        ListBones(child, self);
}

int32_t dcSkeleton::CountBones(const dcBone& bone)
{
    int32_t n = 1;
    for (const dcBone& child : bone.children)
        n += CountBones(child);
    return n;
}

int32_t dcSkeleton::WritePalette(const dcMatrix& world) const
{
    // Only the bones with a variable are bound; neither table is written
    // past its end whatever the file held.
    const int32_t n = dcMin(dcMin(GetBoneCount(), dcSkeletonBoneVars), dcSkeletonPaletteSize);
    dcMatrix* palette = Palette();
    for (int32_t i = 0; i < n; ++i)
        palette[i] = dcMatrixTranspose(m_matrices[i] * world);
    return n;
}

void dcSkeleton::BindBoneVars(ShaderVarBlock* block)
{
    if (!block)
        return;
    for (int32_t i = 0; i < dcSkeletonBoneVars; ++i)
        m_boneVars[i] = block->AddVar(BoneVarName(i), kMatrixStorage, 1);
}

void dcSkeleton::Draw(const dcMatrix& world, int32_t pass)
{
    if (!m_model)
        return;
    const int32_t n = WritePalette(world);
    const dcMatrix* palette = GetPalette();
    for (int32_t i = 0; i < n; ++i)
        m_model->SetMatrix(m_boneVars[i], &palette[i]);
    m_model->Draw(world, pass);
}

// --- Animations -------------------------------------------------------------

dcSkeletonAnim* dcSkeleton::FindEntry(const dcAnimation* animation) const
{
    for (const std::unique_ptr<dcSkeletonAnim>& e : m_anims)
        if (e->animation == animation)
            return e.get();
    return nullptr;
}

void dcSkeleton::AddAnimation(dcAnimation* animation)
{
    if (!animation)
        return;
    auto entry = std::make_unique<dcSkeletonAnim>();
    entry->animation = animation;
    const int32_t animBones = animation->GetBoneCount();
    for (int32_t j = 0; j < animBones; ++j)
        entry->boneMap.Add(nullptr);
    // Which skeleton bone each animation bone drives; a later skeleton bone
    // of the same name takes the entry over.
    std::vector<int32_t> mapped(static_cast<size_t>(animBones), -1);
    for (int32_t i = 0; i < GetBoneCount(); ++i) {
        const int32_t j = animation->FindBone(m_order[i]->name);
        if (j >= 0) {
            entry->boneMap[j] = m_order[i];
            mapped[j] = i;
        }
    }
    // And the reverse, kept so that sampling needs no search: the first
    // animation bone mapped to each skeleton bone.
    for (int32_t i = 0; i < GetBoneCount(); ++i)
        entry->source.Add(-1);
    for (int32_t j = 0; j < animBones; ++j)
        if (mapped[j] >= 0 && entry->source[mapped[j]] < 0)
            entry->source[mapped[j]] = j;
    m_anims.push_back(std::move(entry));
}

void dcSkeleton::StartTrack(dcAnimTrack* track, dcSkeletonAnim* entry)
{
    track->entry = entry;
    for (int32_t i = 0; i < GetBoneCount(); ++i)
        track->poses.Add(dcBonePoseIdentity);
    m_tracks.emplace_back(track);
}

void dcSkeleton::PlayAnimation(dcAnimation* animation, float startTime, int32_t loops, float fadeIn, float speed)
{
    dcSkeletonAnim* entry = FindEntry(animation);
    if (!entry)
        return;
    auto* t = new dcAnimTrack;
    t->clipTime = startTime;
    t->keyTime = startTime;
    t->loops = loops;
    t->fadeInRemaining = t->fadeInTotal = fadeIn;
    t->speed = speed;
    StartTrack(t, entry);
}

void dcSkeleton::PlayOverlay(dcAnimation* animation, float fadeIn, float fadeOut, float speed)
{
    dcSkeletonAnim* entry = FindEntry(animation);
    if (!entry)
        return;
    auto* t = new dcAnimTrack;
    t->loops = 1;
    t->oneShot = true;
    t->fadeInRemaining = t->fadeInTotal = fadeIn;
    t->fadeOutRemaining = t->fadeOutTotal = fadeOut;
    t->speed = speed;
    StartTrack(t, entry);
}

dcAnimation* dcSkeleton::GetCurrentAnimation() const
{
    return m_tracks.empty() ? nullptr : m_tracks.back()->entry->animation;
}

float dcSkeleton::GetCurrentTime() const
{
    return m_tracks.empty() ? 0.0f : m_tracks.back()->clipTime;
}

void dcSkeleton::Update(float dt)
{
    for (std::unique_ptr<dcAnimTrack>& t : m_tracks) {
        t->wasPlaying = t->loops != 0;
        t->Advance(dt);
    }
    std::unique_ptr<dcAnimTrack> ended = Prune();
    if (m_tracks.empty() && ended) {
        // A clip played once that ends in the update in which it has faded
        // in (a long frame) leaves its last pose, as it would over shorter
        // frames.
        const int32_t keys = ended->entry->animation->GetKeyCount();
        ended->key = keys > 0 ? keys - 1 : 0;
        ended->weight = 1.0f;
        m_tracks.push_back(std::move(ended));
        Sample(*m_tracks.back());
        BlendAndCompose();
        m_tracks.clear();
        return;
    }
    if (m_tracks.empty())
        return; // the bone matrices keep their last values
    for (std::unique_ptr<dcAnimTrack>& t : m_tracks)
        Sample(*t);
    BlendAndCompose();
}

std::unique_ptr<dcAnimTrack> dcSkeleton::Prune()
{
    // Finished tracks go; an ordinary track that has faded in fully
    // replaces every track started before it, even when it finished in the
    // same update: otherwise how long the frames were decides whether a
    // clip played once replaces the older ones. The last such finished
    // track is handed back while nothing started after it.
    std::unique_ptr<dcAnimTrack> ended;
    size_t kept = 0;
    for (size_t i = 0; i < m_tracks.size(); ++i) {
        std::unique_ptr<dcAnimTrack>& t = m_tracks[i];
        const bool replaces = !t->oneShot && t->fadeInRemaining <= 0.0f && (t->loops != 0 || t->wasPlaying);
        if (replaces) {
            for (size_t j = 0; j < kept; ++j)
                m_tracks[j].reset();
            kept = 0;
            ended.reset();
        }
        if (t->loops == 0) {
            if (replaces)
                ended = std::move(t);
            else
                t.reset();
            continue;
        }
        ended.reset();
        if (kept != i)
            m_tracks[kept] = std::move(t);
        ++kept;
    }
    m_tracks.resize(kept);
    return ended;
}

void dcSkeleton::Sample(dcAnimTrack& track) const
{
    const dcAnimation& clip = *track.entry->animation;
    const dcArray<int32_t>& source = track.entry->source;
    const bool hasKeys = clip.GetKeyCount() > 0;
    for (int32_t i = 0; i < GetBoneCount(); ++i) {
        const int32_t j = source[i];
        track.poses[i] = hasKeys && j >= 0 ? clip.GetPose(j, track.key) : dcBonePoseIdentity;
    }
}

static dcVector3 Vec3Lerp(const dcVector3& a, const dcVector3& b, float t)
{
    t = dcClamp(t, 0.0f, 1.0f);
    return a + (b - a) * t;
}

void dcSkeleton::BlendAndCompose()
{
    for (int32_t i = 0; i < GetBoneCount(); ++i) {
        dcVector3 position = {0.0f, 0.0f, 0.0f};
        dcQuaternion rotation = dcQuaternionIdentity;
        for (const std::unique_ptr<dcAnimTrack>& t : m_tracks) {
            const float w = dcClamp(t->weight, 0.0f, 1.0f);
            const dcBonePose& pose = t->poses[i];
            position = Vec3Lerp(position, pose.position, w);
            rotation = dcQuaternionSlerp(rotation, pose.rotation, w);
        }
        dcMatrix m = dcQuatToMatrix(rotation);
        m(3, 0) = position.x;
        m(3, 1) = position.y;
        m(3, 2) = position.z;
        // Bone order puts every parent before its children, so the parent
        // is already in model space here.
        const int32_t parent = m_parent[i];
        m_matrices[i] = parent < 0 ? m : m * m_matrices[parent];
    }
}
