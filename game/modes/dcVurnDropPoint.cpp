/*
 * Gives a fare's destination its look and its arrival test. The constructor loads the model and
 * ties it to the layer's world; the size of that model's box then sets how near counts as arrived.
 * Each render message draws the model in the pass at hand, and the map pass adds a dot through the
 * shared dot function.
 */
#include "game/modes/dcVurnDropPoint.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/render/Texture.h"
#include "engine/runtime/dcEngine.h"
#include "game/modes/dcGame.h"
#include "game/layer/dcGameLayer.h"

DC_DEFINE_ENTITY(dcVurnDropPoint, dcEntity)

namespace {
constexpr int32_t kMapPass = 30;
// Sprite centred on the point; screen anchor top-left.
constexpr int32_t kSpriteCentre = 18;
constexpr int32_t kScreenTopLeft = 9;
} // namespace

void dcDrawMapDot(const dcVector3& point, const dcColor& colour)
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcGame* game = dynamic_cast<dcGame*>(dcGetGameMode());
    dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch();
    // The dot exists only if the game does, so testing the dot below also covers the later use of
    // the game's map shader.
    Texture* dot = game ? game->GetMapDot() : nullptr;
    if (!layer || !sprites || !dot)
        return;
    const dcRect whole = {0.0f, 0.0f, dot->ImageWidth(), dot->ImageHeight()};
    // Queued: the dots of a pass (one a pedestrian) join into one draw.
    sprites->QueueSpriteAligned(dot, whole, kSpriteCentre, layer->WorldToScreen(point), kScreenTopLeft, colour,
                                game->mapShader);
}

dcVurnDropPoint::dcVurnDropPoint() : m_model(std::make_unique<dcMesh>(dcString::FromChars("Models\\Droppoint.DCM")))
{
    DC_MESSAGE(dcMsgGameReset, OnGameReset);
    DC_MESSAGE(dcMsgRender, Render);
    if (dcGameLayer* layer = dcGameLayer::Get())
        m_model->SetParent(&layer->GetWorld());
}

// Defined here because the header only declares dcMesh, and destroying the model needs the full
// type.
dcVurnDropPoint::~dcVurnDropPoint() = default;

float dcVurnDropPoint::ArrivalRadiusSquared() const
{
    // A model that did not load has an inverted, vast box: no arrival
    // radius at all, rather than one that takes in the whole city.
    if (!m_model)
        return 0.0f;
    const dcVector3 half = m_model->GetHalfExtents();
    // Written as a negated test so that a NaN extent fails it too.
    if (!(half.x >= 0.0f && half.y >= 0.0f && half.z >= 0.0f))
        return 0.0f;
    const dcVector3 max = m_model->GetCentre() + half;
    // A box reaching 100 in x and z gives 20000, a radius of about 141. Height adds nothing to the
    // radius, yet Contains measures distance in all three axes.
    return max.x * max.x + max.z * max.z;
}

bool dcVurnDropPoint::Contains(const dcVector3& point) const
{
    return (point - m_position).LengthSq() < ArrivalRadiusSquared();
}

void dcVurnDropPoint::OnGameReset()
{
    RemoveSelf();
}

void dcVurnDropPoint::Render(dcRenderParams* params)
{
    if (!params)
        return;
    if (m_model) {
        dcMatrix world = dcMatrixIdentity;
        world(3, 0) = m_position.x;
        world(3, 1) = m_position.y;
        world(3, 2) = m_position.z;
        m_model->Draw(world, params->pass);
    }
    if (params->pass == kMapPass) {
        const dcGame* game = dynamic_cast<dcGame*>(dcGetGameMode());
        dcDrawMapDot(m_position, game ? game->orange : dcColor{1.0f, 150.0f / 255.0f, 0.0f, 1.0f});
    }
}
