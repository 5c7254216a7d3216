// What a record from a peer must look like before any handler sees it: its
// name, its exact size and every field with the check that field needs.
// The subsystem that owns a record describes it once and accepts it with
// that description (dcServerScene::AcceptRecord, dcClientScene::
// AcceptRecord); the network scenes hold every received record to it
// (dcNetRecordGate) and drop or clamp it, with a counted log line, before
// delivery. So a handler never sees a record of the wrong size, a float that
// is not finite, a control outside its range, a body outside the world or an
// id outside its table.
//
// A fixed shape declares every byte: its fields must tile the record, so a
// field added to a record without a check is refused when the record is
// accepted. Checks run in the order the fields were declared; the first one
// that fails drops the record.
#pragma once

#include "engine/core/dcVector.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class dcNetRecordShape {
public:
    enum class Kind : uint8_t {
        Bytes,      // flags and padding: any value
        Int,        // an int32 that may hold any value (bit sets)
        IntRange,   // an int32 type or index in [lo, hi]; dropped outside
        IntClamp,   // an int32 clamped to [lo, hi]
        InstanceId, // an entity's or a client's id: 3 or more, or 0 for none where allowed
        OneOf,      // an int32 from a list (class ids)
        Float,      // a finite float
        FloatClamp, // a finite control value, clamped to [lo, hi]
        FloatRange, // a finite float in [lo, hi]; dropped outside
        Position,   // three floats inside the world's bounds
        Velocity,   // three floats no faster than the world's speed limit
        Spin,       // three floats no faster than the world's spin limit
        Rotation,   // four floats of a unit quaternion {x, y, z, w}
        Text,       // characters ending in a zero inside the field; one that
                    // fills it has its last byte made the zero
    };

    struct Field {
        std::string name;
        int32_t offset = 0;
        int32_t bytes = 0;
        Kind kind = Kind::Bytes;
        float low = 0.0f;
        float high = 0.0f;
        int32_t intLow = 0;
        int32_t intHigh = 0;
        std::vector<int32_t> values;
    };

    enum class Verdict {
        Pass,    // delivered as it came
        Clamped, // delivered with controls clamped in place
        Dropped, // not delivered
    };

    // A record of exactly size bytes; its id is dcHashName(name).
    dcNetRecordShape(const char* name, int32_t size);
    // A record of any size up to a frame with no fields to check: only for
    // records whose bytes the program does not act on (the transport's own
    // tests). A game record is never opaque.
    static dcNetRecordShape Opaque(const char* name);
    // A record of 0 to maxBytes bytes of text (chat): any bytes, its length
    // the payload's size; longer ones are dropped.
    static dcNetRecordShape TextOf(const char* name, int32_t maxBytes);

    // The fields, at their byte offsets.
    dcNetRecordShape& Bytes(const char* name, int32_t offset, int32_t count);
    dcNetRecordShape& Int(const char* name, int32_t offset);
    dcNetRecordShape& IntRange(const char* name, int32_t offset, int32_t low, int32_t high);
    dcNetRecordShape& IntClamp(const char* name, int32_t offset, int32_t low, int32_t high);
    dcNetRecordShape& InstanceId(const char* name, int32_t offset, bool noneAllowed);
    dcNetRecordShape& OneOf(const char* name, int32_t offset, std::initializer_list<int32_t> values);
    dcNetRecordShape& Float(const char* name, int32_t offset);
    dcNetRecordShape& FloatClamp(const char* name, int32_t offset, float low, float high);
    dcNetRecordShape& FloatRange(const char* name, int32_t offset, float low, float high);
    dcNetRecordShape& Position(const char* name, int32_t offset);
    dcNetRecordShape& Velocity(const char* name, int32_t offset);
    dcNetRecordShape& Spin(const char* name, int32_t offset);
    dcNetRecordShape& Rotation(const char* name, int32_t offset);
    dcNetRecordShape& Text(const char* name, int32_t offset, int32_t bytes);

    const std::string& Name() const { return m_name; }
    int32_t Id() const { return m_id; }
    // The exact size; -1 for an opaque record or a text record.
    int32_t Size() const { return m_size; }
    bool IsOpaque() const { return m_size < 0 && m_textLimit == 0; }
    // The longest text record; 0 for every other.
    int32_t TextLimit() const { return m_textLimit; }
    const std::vector<Field>& Fields() const { return m_fields; }

    // True when the fields cover every byte once and stay inside the record
    // (always for an opaque one); otherwise why tells the first fault.
    bool IsComplete(std::string* why) const;

    // Holds a received payload to the shape, clamping controls in place.
    // why, when not null, gets the first reason for a drop or a clamp.
    Verdict Check(void* payload, int32_t size, std::string* why) const;

private:
    dcNetRecordShape& Add(const char* name, int32_t offset, int32_t bytes, Kind kind);
    dcNetRecordShape& IntBounds(const char* name, int32_t offset, Kind kind, int32_t low, int32_t high);
    dcNetRecordShape& FloatBounds(const char* name, int32_t offset, Kind kind, float low, float high);

    std::string m_name;
    int32_t m_id = 0;
    int32_t m_size = 0;
    int32_t m_textLimit = 0;
    std::vector<Field> m_fields;
};

// The bounds the positions and velocities of records are held to: the loaded
// world's box with a margin all round, cars never going faster than a speed
// and spin no body of the game reaches. Program-wide, like the record lists;
// the world publishes its box when it loads one.
class dcNetWorldLimits {
public:
    // Room round the world's box for cars thrown high or off its edge.
    static constexpr float kMargin = 4096.0f;
    // Before any world is loaded: a box this far round the origin.
    static constexpr float kDefaultHalfExtent = 65536.0f;
    // Units per second; about 3,600 km/h.
    static constexpr float kMaxSpeed = 10000.0f;
    // Radians per second (wheels included).
    static constexpr float kMaxSpin = 20000.0f;

    // The world's box; the bounds are it grown by kMargin.
    static void SetWorldBox(const dcBox& box);
    // Back to the box round the origin.
    static void Reset();
    static const dcBox& Bounds();
    static bool Inside(const dcVector3& p);
};
