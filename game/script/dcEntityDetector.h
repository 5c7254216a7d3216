// A sphere that follows an entity (or stands still) and tells its owner when
// one of the entities it watches starts or stops touching it, with
// "dcVolumeEnter" and "dcVolumeLeave". The script volumes make these; the
// detector answers the entity queries itself, so scripts, cameras and weapons
// can aim at it.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcVector.h"
#include "game/script/dcScriptMessages.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcPhysicsSphere;

class dcEntityDetector : public dcEntity {
    DC_DECLARE_ENTITY(dcEntityDetector);

public:
    struct Watched {
        int32_t id;
        // -1 not yet tested, 0 outside, 1 inside.
        int32_t state;
    };

    // The sphere joins the game's physics world (when there is one) outside
    // the normal collision pass; every watched entry starts untested.
    dcEntityDetector(int32_t target, const dcVector3& offset, float radius, bool destroyWithTarget,
                     const std::vector<int32_t>& watched);
    ~dcEntityDetector() override;

    dcPhysicsSphere& GetSphere() { return *m_sphere; }
    const std::vector<Watched>& GetWatched() const { return m_watched; }
    int32_t GetTarget() const { return m_target; }

    // The entity that hears the enter and leave messages; set by the creator.
    int32_t owner = 0;

private:
    void OnOrientation(dcOrientationReply* reply);
    void OnTargetMessage(dcTargetInfo* reply);
    void OnGetGeometry(dcPhysicsGeom** reply);
    void Update(float* dt);

    std::unique_ptr<dcPhysicsSphere> m_sphere;
    dcVector3 m_offset;
    int32_t m_target;
    bool m_destroyWithTarget;
    std::vector<Watched> m_watched;
};
