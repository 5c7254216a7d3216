/*
 * Describes the three fire records field by field, so that the client scene can hold received
 * values to their ranges. Each shape is built from the struct's size and its fields' names, byte
 * offsets and limits, and dcAcceptWeaponRecords hands all three to the scene. A field added to a
 * record struct needs an entry in its shape as well.
 */
#include "game/weapons/dcWeaponRecords.h"

#include "engine/core/dcClassInfo.h"
#include "engine/net/dcClientScene.h"

#include <cstddef>
#include <string>

// Each id is the hash of the name its shape below is built with, so a change of name belongs in
// both places.
const int32_t dcMsgAirStrikeFire = dcHashName("dcAirStrikeFire");
const int32_t dcMsgMissileFire = dcHashName("dcMissileFire");
const int32_t dcMsgRocketFire = dcHashName("dcRocketFire");

namespace {

// Directions are near unit vectors; anything longer is no direction.
constexpr float kDirectionBound = 1.01f;

std::string Numbered(const char* stem, int32_t i)
{
    return std::string(stem) + " " + std::to_string(i);
}

// Bounds the three floats of a vector one axis at a time: the missile's direction at offset 12
// gives entries at 12, 16 and 20.
void Direction(dcNetRecordShape& shape, const char* name, int32_t offset)
{
    static const char* const kAxes[] = {"x", "y", "z"};
    for (int32_t i = 0; i < 3; ++i)
        shape.FloatRange((std::string(name) + " " + kAxes[i]).c_str(), offset + 4 * i, -kDirectionBound,
                         kDirectionBound);
}

} // namespace

dcNetRecordShape dcAirStrikeFireShape()
{
    using R = dcAirStrikeFireRecord;
    dcNetRecordShape shape("dcAirStrikeFire", sizeof(R));
    shape.Position("target", offsetof(R, target));
    // The target takes 12 bytes, so jitter 0 is at offset 12 and jitter 14 at 68, ending at the
    // record's 72 bytes.
    for (int32_t i = 0; i < R::kRockets; ++i)
        shape.FloatRange(Numbered("jitter", i).c_str(), static_cast<int32_t>(offsetof(R, jitter) + 4 * i), -R::kJitter,
                         R::kJitter);
    return shape;
}

dcNetRecordShape dcMissileFireShape()
{
    using R = dcMissileFireRecord;
    dcNetRecordShape shape("dcMissileFire", sizeof(R));
    shape.Position("position", offsetof(R, position));
    Direction(shape, "direction", offsetof(R, direction));
    Direction(shape, "heading", offsetof(R, heading));
    return shape.FloatRange("speed", offsetof(R, speed), 0.0f, dcNetWorldLimits::kMaxSpeed)
        .InstanceId("target", offsetof(R, target), true);
}

dcNetRecordShape dcRocketFireShape()
{
    using R = dcRocketFireRecord;
    dcNetRecordShape shape("dcRocketFire", sizeof(R));
    shape.Position("position", offsetof(R, position))
        .Rotation("rotation", offsetof(R, rotation))
        .FloatRange("speed", offsetof(R, speed), 0.0f, dcNetWorldLimits::kMaxSpeed);
    // Position, rotation and speed take 12 + 16 + 4 = 32 bytes; phase 0 follows at 32 and phase 7
    // at 60.
    for (int32_t i = 0; i < R::kSalvo; ++i)
        shape.FloatRange(Numbered("phase", i).c_str(), static_cast<int32_t>(offsetof(R, phase) + 4 * i), 0.0f,
                         R::kMaxPhase);
    return shape;
}

void dcAcceptWeaponRecords()
{
    // A local static's initialiser runs once, on the first call, so later calls register nothing
    // again.
    static const bool done = [] {
        dcClientScene::AcceptRecord(dcAirStrikeFireShape());
        dcClientScene::AcceptRecord(dcMissileFireShape());
        dcClientScene::AcceptRecord(dcRocketFireShape());
        return true;
    }();
    (void)done;
}
