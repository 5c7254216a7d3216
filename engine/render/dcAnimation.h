// An animation clip read from a .DCA file: bone names and a sequence of
// keys, each with a duration and one local pose per bone. Loaded by its
// owner (pedestrians load walk, idle and the rest by type) and played on
// skeletons, which only refer to it.
#pragma once

#include "engine/core/dcArray.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcStringArray.h"
#include "engine/core/dcVector.h"

#include <cstdint>

class dcModelReader;

// A bone's local placement relative to its parent.
struct dcBonePose {
    dcVector3 position;
    dcQuaternion rotation;
};

inline constexpr dcBonePose dcBonePoseIdentity = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};

// The version word a clip file must carry.
constexpr int32_t dcAnimationVersion = 0x100000;

class dcAnimation {
public:
    // Reads the file. A missing or short file logs "Failed loading
    // animation %s" only when `required`; any failure leaves the clip
    // without bones and keys, of length 0.
    dcAnimation(const dcString& fileName, bool required);
    dcAnimation(const dcAnimation&) = delete;
    dcAnimation& operator=(const dcAnimation&) = delete;

    // Sum of the key durations, seconds.
    float GetLength() const { return m_length; }
    // Index of the first bone with exactly this name, -1 when none.
    int32_t FindBone(const dcString& name) const;
    // The pose of a bone in a key; the identity pose outside the ranges.
    const dcBonePose& GetPose(int32_t bone, int32_t key) const;

    int32_t GetBoneCount() const { return m_boneNames.Count(); }
    const dcString& GetBoneName(int32_t bone) const { return m_boneNames[bone]; }
    int32_t GetKeyCount() const { return m_durations.Count(); }
    float GetKeyDuration(int32_t key) const { return m_durations[key]; }
    const dcString& GetFileName() const { return m_fileName; }

private:
    bool Read(dcModelReader& r);
    void MakeEmpty();

    dcString m_fileName;
    dcStringArray m_boneNames;
    float m_length = 0.0f;
    // Key k's duration, and its poses at [k x bone count, (k + 1) x bone count).
    dcArray<float> m_durations;
    dcArray<dcBonePose> m_poses;
};
