// A named place in the city where a fare passenger wants to go. The
// single-player games make one per "DROPPOINT" locator when a level begins;
// it is in the game scene (drawn in the world and as an orange map dot)
// only while a passenger rides to it, and the riding passenger asks it
// every step whether the cab has arrived.
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcEntity.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "game/world/dcWorldMessages.h"

#include <memory>

class dcMesh;

// The game's map dot centred on the point's place on the mini-map, in the
// colour, with the game's map shader; nothing outside a game with a device.
void dcDrawMapDot(const dcVector3& point, const dcColor& colour);

class dcVurnDropPoint : public dcEntity {
    DC_DECLARE_ENTITY(dcVurnDropPoint);

public:
    // At the origin with an empty name; loads "Models\Droppoint.DCM".
    dcVurnDropPoint();
    ~dcVurnDropPoint() override;

    const dcVector3& GetPosition() const { return m_position; }
    void SetPosition(const dcVector3& position) { m_position = position; }
    const dcString& GetName() const { return m_name; }
    void SetName(const dcString& name) { m_name = name; }
    // Null when the model did not load.
    dcMesh* GetModel() const { return m_model.get(); }

    // Whether the point lies within the arrival sphere: the squared 3-D
    // distance below mx * mx + mz * mz of the model box's maximum corner.
    bool Contains(const dcVector3& point) const;
    // That squared radius (0 without a model).
    float ArrivalRadiusSquared() const;

private:
    void OnGameReset();
    void Render(dcRenderParams* params);

    std::unique_ptr<dcMesh> m_model;
    dcVector3 m_position = {0.0f, 0.0f, 0.0f};
    dcString m_name;
};
