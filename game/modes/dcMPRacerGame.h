// The race to drop points (game types 30 and 31): the world's drop points
// are the checkpoints, and a car that comes within 100 units of its point
// scores one and is given the next of a fixed sequence. In the separate
// race (variant 0) each player follows the sequence at its own pace; in
// the shared race (variant 1) all chase one point and the first there moves
// everyone on. The host decides; the clients show the point they are sent
// and count the scores they are told of.
#pragma once

#include "game/modes/dcMPGame_C.h"
#include "game/modes/dcMPGame_S.h"
#include "game/modes/dcVurnDropPoint.h"

#include <cstdint>
#include <memory>
#include <vector>

extern const int32_t dcMsgNewPointMessage; // "dcNewPointMessage": int32 point index
extern const int32_t dcMsgScoreMessage;    // "dcScoreMessage": int32 client id of the scorer

dcNetRecordShape dcNewPointShape();
dcNetRecordShape dcScoreShape();

// The point after point t of a race over count points: |t x 1664525 +
// 1013904223| mod count in 32-bit arithmetic that wraps. -1 without points.
int32_t dcNextRacePoint(int32_t t, int32_t count);

// The drop points of the race, in the order of the world's "DROPPOINT"
// markers, and the one shown (the only one in the game scene).
class dcRacePoints {
public:
    ~dcRacePoints();

    // Once: one point per marker whose upper-cased name starts with
    // "DROPPOINT", named by the rest of the name after its first blank.
    void Collect();
    bool Collected() const { return m_collected; }
    int32_t Count() const { return static_cast<int32_t>(m_points.size()); }
    dcVurnDropPoint* At(int32_t index) const;
    // Takes the shown point out of the scene and puts the one at the index
    // in (none for an index outside the list).
    void Show(int32_t index, dcScene* scene);
    dcVurnDropPoint* Shown() const { return m_shown; }
    int32_t ShownIndex() const { return m_shownIndex; }

private:
    std::vector<std::unique_ptr<dcVurnDropPoint>> m_points;
    dcVurnDropPoint* m_shown = nullptr;
    int32_t m_shownIndex = -1;
    bool m_collected = false;
};

class dcMPRacerGame_S : public dcMPGame_S {
    DC_DECLARE_ENTITY(dcMPRacerGame_S);

public:
    // A car nearer than this to its point reaches it.
    static constexpr float kReach = 100.0f;

    // Variant 1 is the shared race, 0 the separate one.
    explicit dcMPRacerGame_S(int32_t variant);

    // The base's start, the points collected, the first chosen.
    void RestartPopulation() override;

    int32_t variant = 0;
    // Each player's point, in player order.
    std::vector<int32_t> targets;
    dcRacePoints points;

protected:
    void OnUpdate(float* dt) override;
    void OnRender(dcRenderParams* params) override;
    virtual void OnNewPoint(void* payload, int32_t size, int32_t extra);
    virtual void OnScore(void* payload, int32_t size, int32_t extra);

private:
    void Checkpoints();
};

class dcMPRacerGame_C : public dcMPGame_C {
    DC_DECLARE_ENTITY(dcMPRacerGame_C);

public:
    dcMPRacerGame_C();

    // The base's start, the points collected.
    void RestartPopulation() override;

    dcRacePoints points;

protected:
    void OnRender(dcRenderParams* params) override;
    // The host's point to show, and a player's point scored.
    virtual void OnNewPoint(void* payload, int32_t size, int32_t extra);
    virtual void OnScore(void* payload, int32_t size, int32_t extra);
};

// The arrow toward the point and its green mark on the mini-map, shared by
// both forms.
void dcDrawRacePoint(dcMPGame& game, const dcVurnDropPoint* point, const dcRenderParams& params);
