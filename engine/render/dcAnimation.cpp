#include "engine/render/dcAnimation.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcMatrix.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcModelReader.h"

#include <cmath>
#include <cstring>
#include <memory>

// Bytes of one bone's matrix in a key.
static constexpr int64_t kMatrixBytes = 64;

dcAnimation::dcAnimation(const dcString& fileName, bool required) : m_fileName(fileName)
{
    std::unique_ptr<dcFile> file(dcOpenFile(fileName));
    if (file->size < 10) {
        if (required)
            dcLogger::Print(dcGetLogger(), "Failed loading animation %s", fileName.c_str());
        return;
    }
    char magic[3] = {0, 0, 0};
    if (file->Read(magic, 3) != 3 || std::memcmp(magic, "DC2", 3) != 0) {
        dcLogger::Print(dcGetLogger(), "%s is NOT a DCA File", fileName.c_str());
        return;
    }
    dcModelReader r(*file);
    int32_t version;
    if (!r.Int(version) || version != dcAnimationVersion) {
        dcLogger::Print(dcGetLogger(), "%s is of an unsupported version", fileName.c_str());
        return;
    }
    if (!Read(r)) {
        // A clip cut short or with counts its file cannot hold: nothing of
        // it is played, whether or not the caller required it.
        MakeEmpty();
        dcLogger::Print(dcGetLogger(), "Failed loading animation %s", fileName.c_str());
    }
}

void dcAnimation::MakeEmpty()
{
    m_boneNames.Clear();
    m_durations.Clear();
    m_poses.Clear();
    m_length = 0.0f;
}

bool dcAnimation::Read(dcModelReader& r)
{
    int32_t bones;
    if (!r.Count(bones, 4))
        return false;
    for (int32_t i = 0; i < bones; ++i) {
        dcString name;
        if (!r.String(name))
            return false;
        m_boneNames.Add(name);
    }
    // Every key must fit what is left: the poses then never take more
    // memory than the file itself.
    int32_t keys;
    if (!r.Count(keys, 4 + int64_t(bones) * kMatrixBytes))
        return false;
    for (int32_t k = 0; k < keys; ++k) {
        float duration;
        if (!r.Float(duration))
            return false;
        // A negative or NaN duration would stall or reverse the key
        // advance; such a key lasts no time.
        if (!(duration >= 0.0f))
            duration = 0.0f;
        m_durations.Add(duration);
        m_length += duration;
        for (int32_t b = 0; b < bones; ++b) {
            dcMatrix m;
            if (!r.Floats(m.m, 16))
                return false;
            dcBonePose pose = dcBonePoseIdentity;
            pose.position = {m(3, 0), m(3, 1), m(3, 2)};
            pose.rotation = dcQuatFromMatrix(m);
            m_poses.Add(pose);
        }
    }
    return true;
}

int32_t dcAnimation::FindBone(const dcString& name) const
{
    for (int32_t i = 0; i < m_boneNames.Count(); ++i)
        if (dcString::Equals(m_boneNames[i], name))
            return i;
    return -1;
}

const dcBonePose& dcAnimation::GetPose(int32_t bone, int32_t key) const
{
    const int32_t bones = m_boneNames.Count();
    if (bone < 0 || bone >= bones || key < 0 || key >= m_durations.Count())
        return dcBonePoseIdentity;
    return m_poses[key * bones + bone];
}
