/*
 * Spawns smoke puffs from fixed points near the camera. An update message reaches Tick through
 * OnTick; Tick credits each point in reach with the time passed and spends the credit on puffs
 * from the smoke maker, which then ages and draws them.
 */
#include "game/effects/dcSteamer.h"

#include "engine/core/dcCamera.h"
#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMathUtil.h"
#include "game/effects/dcParticleMakers.h"
#include "game/world/dcWorld.h"

DC_DEFINE_ENTITY(dcSteamer, dcEntity)

dcSteamer::dcSteamer(SmokeMaker* maker, dcWorld* world) : m_maker(maker), m_world(world)
{
    DC_MESSAGE(dcMsgUpdate, OnTick);
}

void dcSteamer::AddPoint(const dcVector3& position, const dcVector3& source)
{
    m_points.push_back({position, source, 0.0f});
}

bool dcSteamer::OnTick(void* payload, int32_t size, int32_t)
{
    if (!payload || size < static_cast<int32_t>(sizeof(float)))
        return false;
    Tick(*static_cast<const float*>(payload));
    return true;
}

void dcSteamer::Tick(float dt)
{
    const dcCamera* camera = m_world ? m_world->GetCamera() : nullptr;
    if (!m_maker || !camera)
        return;
    for (dcSteamPoint& point : m_points) {
        // A point out of reach earns no credit, so no burst is waiting when the camera returns.
        if ((point.position - camera->GetPosition()).LengthSq() > kReach * kReach)
            continue;
        point.credit += 0.1f * dt;
        while (point.credit > 0.0f) {
            // Paid before the spawn, so the loop ends even when no puff comes. From 0, a tick of
            // 0.25 seconds adds 0.025: three puffs leave and -0.005 carries over.
            point.credit -= 0.01f;
            auto* puff = static_cast<dcSmokeParticle*>(m_maker->Spawn(dcParticleEmitter::kRecycleOldest));
            if (!puff)
                continue;
            // Additive, drifting away from the source.
            puff->shaderIndex = 1;
            puff->position = point.position;
            const dcVector3 away = point.position - point.source;
            const dcVector3 direction = away.LengthSq() > 0.0f ? dcVec3Normalize(away) : dcVector3{0.0f, 0.0f, 1.0f};
            puff->velocity = direction * (5.0f + dcRandomFloat(-2.0f, 5.0f));
            puff->colour[3] = 1.0f;
            puff->lifeDivisor = 15;
            puff->spin = 2;
            puff->colour[0] = puff->colour[1] = puff->colour[2] = dcRandomFloat(0.0f, 1.0f) * 0.5f;
        }
    }
}
