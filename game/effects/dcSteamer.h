// The world's steam points: each feeds grey puffs into the slow-fading
// smoke maker while the camera is within reach, about ten a second. The
// world has one, made empty; nothing adds points to it yet.
#pragma once

#include "engine/core/dcEntity.h"
#include "engine/core/dcVector.h"

#include <cstdint>
#include <vector>

class SmokeMaker;
class dcWorld;

struct dcSteamPoint {
    dcVector3 position;
    // The steam leaves away from this point.
    dcVector3 source;
    // Puffs owed: it grows with time and each puff pays for itself.
    float credit = 0.0f;
};

class dcSteamer : public dcEntity {
    DC_DECLARE_ENTITY(dcSteamer);

public:
    // Points farther than this from the camera are left alone.
    static constexpr float kReach = 5000.0f;

    // Puffs go to the maker; the world gives the camera. Either may be null
    // (then nothing is emitted).
    dcSteamer(SmokeMaker* maker = nullptr, dcWorld* world = nullptr);

    void AddPoint(const dcVector3& position, const dcVector3& source);
    void Tick(float dt);
    const std::vector<dcSteamPoint>& GetPoints() const { return m_points; }

private:
    bool OnTick(void* payload, int32_t size, int32_t extra);

    SmokeMaker* m_maker;
    dcWorld* m_world;
    std::vector<dcSteamPoint> m_points;
};
