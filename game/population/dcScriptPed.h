// A pedestrian that a script places and drives: it stands (state 0) or walks
// to its destination entity (state 1), plays the clips its script starts,
// answers where it is, and keeps the listeners that hear of its death. As
// yet a stand-in with the walker's body; walking and dying come with the
// population.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"
#include "game/script/dcScriptMessages.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcAnimation;
class dcMesh;
class dcSkeleton;
struct dcPedType;

class dcScriptPed : public dcEntity {
    DC_DECLARE_ENTITY(dcScriptPed);

public:
    explicit dcScriptPed(dcPedType* type);
    ~dcScriptPed() override;

    // Sets the pose; a destination (not 0) selects state 1, 0 state 0. Then
    // into the game scene under a new id; false (logged) without one.
    bool Spawn(const dcVector3& position, const dcQuaternion& orientation, int32_t destination);

    dcSkeleton& GetSkeleton() { return *m_skeleton; }
    dcPedType* GetType() const { return m_type; }
    // Clips the pedestrian shares with its maker, kept while it lives.
    void Keep(const std::shared_ptr<dcAnimation>& clip);

    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion orientation = dcQuaternionIdentity;
    int32_t destination = 0;
    int32_t state = 0;
    // The last "dcPedScript" code, whatever state it selected.
    int32_t scriptCode = 0;
    std::vector<int32_t> listeners;

private:
    void OnPedScript(dcPedScriptMessage* m);
    void OnOrientation(dcOrientationReply* r);
    void OnTargetMessage(dcTargetInfo* r);
    void OnUpdate(float* dt);
    void OnRender(void* params);
    void OnAddListener(int32_t* id);
    void OnDelListener(int32_t* id);

    dcPedType* m_type;
    std::unique_ptr<dcMesh> m_body;
    std::unique_ptr<dcSkeleton> m_skeleton;
    std::vector<std::shared_ptr<dcAnimation>> m_clips;
};
