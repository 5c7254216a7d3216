/*
 * Turns a lamp's state bits into three bulb intensities, and those into the alphas of its halos
 * and ground pools. SetRed and SetState write only the state and the node's stop byte; Fade then
 * moves the intensities toward that state, and Draw submits whatever Fade last left. PlacePools
 * gives the pools their shape and set, and Draw submits neither pool while the red one has no set.
 */
#include "game/world/dcTrafficLamp.h"

#include "engine/core/dcColor.h"
#include "engine/core/dcQuaternion.h"
#include "game/world/dcDynamicObject.h"
#include "game/services/dcFrontEndServices.h"
#include "game/world/dcWorldHost.h"
#include "game/world/dcLightResources.h"
#include "game/world/dcNodeGraph.h"
#include "game/particles/dcParticle.h"
#include "game/world/dcWorld.h"

#include <algorithm>

namespace {

// Bulb colours and their intensities when lit first.
const dcColor kBulbColours[dcTrafficLamp::kBulbs] = {
    {207.0f / 255.0f, 42.0f / 255.0f, 62.0f / 255.0f, 1.0f},
    {244.0f / 255.0f, 246.0f / 255.0f, 125.0f / 255.0f, 128.0f / 255.0f},
    {114.0f / 255.0f, 201.0f / 255.0f, 48.0f / 255.0f, 64.0f / 255.0f},
};
constexpr float kBulbSpacing = 5.5f;

} // namespace

dcTrafficLamp::dcTrafficLamp(dcDynamicObject* object, dcGraphNode* node)
    : dcObjectExtension(true), m_object(object), m_node(node)
{
    dcVector3 base = dcVector3Zero;
    if (object) {
        // The rows of the matrix are the prop's axes in the world: row 1 is up, row 2 is forward.
        const dcMatrix r = dcQuatToMatrix(object->GetRotation());
        const dcVector3 up = {r(1, 0), r(1, 1), r(1, 2)};
        const dcVector3 forward = {r(2, 0), r(2, 1), r(2, 2)};
        base = object->GetPosition() + up * 1.3f - forward * 8.0f;
    }
    // The spacing runs along the world's y, not the prop's up: with the base at y 10, red sits at
    // 15.5 and green at 4.5, even on a leaning prop.
    m_bulbPositions[kRedBulb] = base + dcVector3{0.0f, kBulbSpacing, 0.0f};
    m_bulbPositions[kAmberBulb] = base;
    m_bulbPositions[kGreenBulb] = base - dcVector3{0.0f, kBulbSpacing, 0.0f};
    dcWorld* world = dcGetWorld();
    Texture* halo = world ? world->GetLightResources().ForTrafficLamps().halo.get() : nullptr;
    for (int32_t i = 0; i < kBulbs; ++i) {
        // The state is still 0 here, so unless it is set first, a Fade dims all three from these
        // values, amber from about 0.5.
        m_intensity[i] = kBulbColours[i].a;
        m_bulbs[i] = dcMakeHalo(m_bulbPositions[i], halo, kBulbColours[i]);
    }
    if (object)
        object->AddExtension(this);
}

dcTrafficLamp::~dcTrafficLamp()
{
    for (dcParticle* bulb : m_bulbs)
        dcReleaseHalo(bulb);
}

void dcTrafficLamp::SetRed()
{
    m_state = kRed;
    if (m_node)
        m_node->stop = 1;
}

void dcTrafficLamp::SetState(int32_t bits)
{
    m_state = bits | (m_state & kDisabled);
    if (!m_node)
        return;
    // Green is looked for in the bits passed in, so a disabled lamp frees its node too. Stopping
    // compares the whole state: a disabled lamp given amber holds 0x102, which equals neither
    // kAmber nor kRed, and the stop byte stays.
    if (bits & kGreen)
        m_node->stop = 0;
    else if (m_state == kAmber || m_state == kRed)
        m_node->stop = 1;
}

void dcTrafficLamp::PlacePools(const dcVector3& point, const dcMatrix& rotation)
{
    dcWorld* world = dcGetWorld();
    dcLightResources::TrafficLamps* shared = world ? &world->GetLightResources().ForTrafficLamps() : nullptr;
    dcLayLightPool(m_redPool, shared ? &shared->red : nullptr, point, rotation);
    // One quad for both.
    m_greenPool.set = shared ? &shared->green : nullptr;
    // The alpha is not copied: Fade works out each pool's own.
    for (int32_t i = 0; i < 4; ++i) {
        m_greenPool.corners[i] = m_redPool.corners[i];
        m_greenPool.uv[i][0] = m_redPool.uv[i][0];
        m_greenPool.uv[i][1] = m_redPool.uv[i][1];
    }
}

bool dcTrafficLamp::Fade(float frameTime)
{
    const float t = frameTime;
    bool resting = true;
    for (int32_t i = 0; i < kBulbs; ++i) {
        // Bit i belongs to bulb i: 1 red, 2 amber, 4 green. The disabled bit, 0x100, lies above
        // them, so a disabled lamp goes on fading.
        if (m_state & (1 << i)) {
            m_intensity[i] = std::min(1.0f, m_intensity[i] + 4.0f * t);
            // Comparing floats exactly works because the clamp yields exactly 1 or 0. With frames
            // of 0.1 a dark bulb goes 0.4, 0.8, 1 and rests on the third.
            resting = resting && m_intensity[i] == 1.0f;
        } else {
            m_intensity[i] = std::max(0.0f, m_intensity[i] - t);
            resting = resting && m_intensity[i] == 0.0f;
        }
        if (m_bulbs[i])
            m_bulbs[i]->colour[3] = m_intensity[i];
    }
    m_redPool.colour.a = std::min(1.0f, m_intensity[kRedBulb] + m_intensity[kAmberBulb]);
    m_greenPool.colour.a = std::min(1.0f, m_intensity[kGreenBulb] + m_intensity[kAmberBulb]);
    return resting;
}

void dcTrafficLamp::Draw()
{
    if ((m_state & kDisabled) || dcGetConfig().effectsDetail == 0)
        return;
    for (dcParticle* bulb : m_bulbs)
        if (bulb)
            bulb->flags |= dcParticle::kDraw;
    if (!m_redPool.set)
        return;
    if (m_redPool.colour.a != 0.0f)
        m_redPool.Submit();
    if (m_greenPool.colour.a != 0.0f)
        m_greenPool.Submit();
}
