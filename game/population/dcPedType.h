// A kind of pedestrian: everything pedestrians of one look share, loaded
// from one folder under "Pedestrians" (the folder name is the type's name):
// the body, the skeleton file, the clips, six sound sets, the body's size,
// three speeds and the kind flags. The types form one program-wide table.
#pragma once

#include "engine/core/dcMatrix.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcAnimation;
class dcMesh;
class dcSkeleton;

struct dcPedType {
    // Kind flags, from the upper-cased name's prefix.
    enum : uint32_t {
        kArmed = 0x1,    // "TERRORIST"
        kStanding = 0x2, // "HOOKER"
        kPolice = 0x4,   // "COP"
        kOrdinary = 0x8, // none of the others
        kSpecial = 0x10, // "SPECIAL" or "SP_"
    };
    // The clips, in load order.
    enum Clip : int32_t {
        kWalk,
        kJump,
        kRun,
        kLaunch,
        kShow1,
        kShow2,
        kStandShoot,
        kRunFShoot,
        kWalkLShoot,
        kWalkRShoot,
        kWave,
        kIdle,
        kPray,
        kClipCount
    };
    enum SoundSet : int32_t { kHit, kDie, kJumpSound, kShout, kGunFire, kPraySound, kSoundSetCount };

    dcPedType();
    ~dcPedType();

    dcString name;
    dcString skeletonFile;
    // The skeleton file's bytes, read once for every figure of the type
    // (a pool makes tens of them in one frame); empty when the file could
    // not be read whole, and each figure then reads it itself.
    std::vector<char> skeletonBytes;
    std::unique_ptr<dcMesh> body;
    // "Body2.DCM" when the folder has one.
    std::unique_ptr<dcMesh> body2;
    // Null where the folder lacks the clip.
    std::unique_ptr<dcAnimation> clips[kClipCount];
    // Full file names of each set's sounds, sorted.
    std::vector<dcString> sounds[kSoundSetCount];
    dcVector3 bodyCentre = {0.0f, 0.0f, 0.0f};
    dcVector3 bodySize = {0.0f, 0.0f, 0.0f};
    float walkSpeed = 20.0f;
    float runSpeed = 60.0f;
    float shootWalkSpeed = 20.0f;
    uint32_t kind = kOrdinary;

    dcAnimation* GetClip(Clip c) const { return clips[c].get(); }
    // The type of that folder.
    static std::unique_ptr<dcPedType> Make(const dcString& name);
    // Kind flags of a type name.
    static uint32_t KindOf(const dcString& name);
    // Draws the body for a preview with one skeleton shared by all types.
    void RenderAt(const dcMatrix& world, int32_t pass);
};

// The pedestrian types in folder order; never freed while the program runs.
std::vector<std::unique_ptr<dcPedType>>& dcPedTypes();
// Fills the table when it is empty, one type per folder under
// "Pedestrians" (on disk or in the package).
void dcLoadPedTypes();
// The same a type per call, for a load screen that keeps drawing: true once
// the table is filled (at once when it is not empty).
bool dcLoadNextPedType();
// Empties the table (and the preview skeleton); the meshes go while the
// video device is still there.
void dcFreePedTypes();
// The type of the name, compared without case; a name no type has logs
// "Unable to find Ped: %s" and gives the first type. With no types at all
// it logs the same line and gives null.
dcPedType* dcFindPedType(const dcString& name);
