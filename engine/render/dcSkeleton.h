// A bone hierarchy read from a .DCSK file that animates one skinned model:
// it plays clips on its bones (blending and fading them), keeps one
// model-space matrix per bone and turns them into the skinning palette the
// model's "WorldArray[%d]" shader variables receive. Pedestrians make one
// per figure (or share one among the figures of a kind).
#pragma once

#include "engine/core/dcArray.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcString.h"
#include "engine/render/dcAnimTrack.h"
#include "engine/render/dcAnimation.h"

#include <cstdint>
#include <memory>
#include <vector>

class ShaderVarBlock;
class dcMesh;
class dcModelReader;

struct dcBone {
    dcString name;
    // In file order.
    std::vector<dcBone> children;
};

// Bone variables a model has: WorldArray[0] .. WorldArray[19].
constexpr int32_t dcSkeletonBoneVars = 20;
// Matrices in the one palette all skeletons share.
constexpr int32_t dcSkeletonPaletteSize = 100;
// Deepest bone nesting a skeleton file may have.
constexpr int32_t dcSkeletonMaxDepth = 128;

class dcFile;

class dcSkeleton {
public:
    // Binds the bone variables in the model when one is given, then reads
    // the file; a file that fails leaves a skeleton without bones, whose
    // tracks still advance. The model may be null and set later.
    dcSkeleton(const dcString& fileName, dcMesh* model);
    // The same from the file's bytes already open (or held) as `file`.
    dcSkeleton(const dcString& fileName, dcFile& file, dcMesh* model);
    ~dcSkeleton();
    dcSkeleton(const dcSkeleton&) = delete;
    dcSkeleton& operator=(const dcSkeleton&) = delete;

    // The name of bone variable i: "WorldArray[%d]".
    static dcString BoneVarName(int32_t i);
    // The bone plus all its descendants.
    static int32_t CountBones(const dcBone& bone);

    dcMesh* GetModel() const { return m_model; }
    // The owner may point the skeleton at another mesh at any time, after
    // BindBoneVars on it.
    void SetModel(dcMesh* model) { m_model = model; }
    // Registers WorldArray[0] .. WorldArray[19] in the block (matrices,
    // private) and keeps their ids; ids depend only on the names, so
    // binding a second block changes nothing for the first.
    void BindBoneVars(ShaderVarBlock* block);
    int32_t GetBoneVarId(int32_t i) const { return m_boneVars[i]; }

    // Sets the bone variables of the model from the palette and draws the
    // model for the pass; without bones only the model is drawn.
    void Draw(const dcMatrix& world, int32_t pass);

    const std::vector<dcBone>& GetRoots() const { return m_roots; }
    // Bones in bone order: depth first, parent before children, children
    // and roots in file order.
    int32_t GetBoneCount() const { return static_cast<int32_t>(m_order.size()); }
    const dcBone& GetBone(int32_t i) const { return *m_order[i]; }
    // Index of the parent in bone order, -1 for a root.
    int32_t GetParent(int32_t i) const { return m_parent[i]; }
    // Model-space matrix of bone i; identity until the first pose.
    const dcMatrix& GetBoneMatrix(int32_t i) const { return m_matrices[i]; }

    // Writes palette entry i = transpose(bone matrix i x world) for the
    // bones that have a variable (at most 20; bones beyond are not bound)
    // and returns how many were written.
    int32_t WritePalette(const dcMatrix& world) const;
    // The shared palette, dcSkeletonPaletteSize matrices, identity until
    // first written; each skeleton rewrites it right before its model draws.
    static const dcMatrix* GetPalette();

    // Animations: known clips, tracks playing.
    void AddAnimation(dcAnimation* animation);
    void PlayAnimation(dcAnimation* animation, float startTime, int32_t loops, float fadeIn, float speed);
    void PlayOverlay(dcAnimation* animation, float fadeIn, float fadeOut, float speed);
    // Advances, prunes, blends and composes; once per frame before drawing.
    void Update(float dt);
    // The clip of the most recently started track still running, or null.
    dcAnimation* GetCurrentAnimation() const;
    // That track's clip time, 0 when none.
    float GetCurrentTime() const;

    int32_t GetTrackCount() const { return static_cast<int32_t>(m_tracks.size()); }
    const dcAnimTrack& GetTrack(int32_t i) const { return *m_tracks[i]; }

private:
    bool Read(dcModelReader& r);
    bool ReadBone(dcModelReader& r, dcBone& bone, int32_t depth);
    void ListBones(const dcBone& bone, int32_t parent);
    dcSkeletonAnim* FindEntry(const dcAnimation* animation) const;
    void StartTrack(dcAnimTrack* track, dcSkeletonAnim* entry);
    // Takes out finished and replaced tracks; gives back a track that
    // finished in this update after replacing the ones before it, when no
    // track started after it.
    std::unique_ptr<dcAnimTrack> Prune();
    void Sample(dcAnimTrack& track) const;
    void BlendAndCompose();

    dcString m_fileName;
    dcMesh* m_model = nullptr;
    int32_t m_boneVars[dcSkeletonBoneVars];
    std::vector<dcBone> m_roots;
    // Filled once after reading; the tree never changes after that, so the
    // pointers stay valid.
    std::vector<const dcBone*> m_order;
    std::vector<int32_t> m_parent;
    dcArray<dcMatrix> m_matrices;
    // Held by pointer: tracks refer to entries, which must not move when
    // another clip is added.
    std::vector<std::unique_ptr<dcSkeletonAnim>> m_anims;
    std::vector<std::unique_ptr<dcAnimTrack>> m_tracks;
};
