// A pedestrian that a script places and drives: it stands (state 0), walks
// to a target entity (state 1, following it as it moves), holds a script
// clip (state 6) or cowers (state 9) as its commands say, answers where it
// is and what it is made of, keeps its listeners, and reacts to cars and
// hits as a wandering pedestrian does. Never part of the population.
#pragma once

#include "game/population/dcAmbientPed.h"
#include "game/script/dcScriptMessages.h"
#include "game/world/dcPedGraph.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcAnimation;
class dcScene;

class dcScriptPed : public dcAmbientPed {
    DC_DECLARE_ENTITY(dcScriptPed);

public:
    explicit dcScriptPed(dcPedType* type);
    ~dcScriptPed() override;

    // Sets the pose and the target (0 for none), then enters the game scene
    // under a new id; false (logged) without one.
    bool Spawn(const dcVector3& position, const dcQuaternion& orientation, int32_t target);

    // Clips the pedestrian shares with its maker, kept while it lives.
    void Keep(const std::shared_ptr<dcAnimation>& clip);

    int32_t targetId = 0;
    // The last "dcPedScript" command, whatever state it selected.
    int32_t scriptCode = 0;
    std::vector<int32_t> listeners;
    // The path's two points: the start, and the end that follows the target.
    dcPedNode startPoint;
    dcPedNode endPoint;

protected:
    void OnSceneAdd(dcEntity** self) override;
    void Update(float* dt) override;
    dcVolumeGroup* CryGroup() const override;

private:
    // Each declines (and leaves alone) a payload too small for its record.
    dcHandled OnPedScript(dcPedScriptMessage* m, int32_t size, int32_t extra);
    dcHandled OnOrientation(dcOrientationReply* r, int32_t size, int32_t extra);
    dcHandled OnGetGeometry(dcPhysicsGeom** out, int32_t size, int32_t extra);
    dcHandled OnTargetMessage(dcTargetInfo* r, int32_t size, int32_t extra);
    void OnCamNothing(void*) {}
    dcHandled OnAddListener(int32_t* id, int32_t size, int32_t extra);
    dcHandled OnDelListener(int32_t* id, int32_t size, int32_t extra);
    // The target's position now, asked in the scene with the full record;
    // false, out untouched, when the target is missing or does not answer.
    bool TargetPosition(dcScene* scene, dcVector3& out) const;

    std::vector<std::shared_ptr<dcAnimation>> m_clips;
};
