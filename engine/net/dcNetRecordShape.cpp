/*
 * Describes a record as a list of fields, each with a kind and its bounds, and holds received
 * payloads to that description. The builder methods append through Add and return the shape
 * itself, so a description can be written as one chain of calls. IsComplete then proves that the
 * fields tile the record, and Check relies on this when it reads at the stored offsets. Position
 * checks also read g_bounds, shared by all shapes and replaced through dcNetWorldLimits.
 */
#include "engine/net/dcNetRecordShape.h"

#include "engine/core/dcClassInfo.h"
#include "engine/net/dcNetHeader.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

float ReadFloat(const uint8_t* at)
{
    // Copied rather than read through a cast pointer, because a field may sit at any alignment
    // inside the payload.
    float v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

int32_t ReadInt(const uint8_t* at)
{
    int32_t v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

std::string Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Printf(const char* format, ...)
{
    // Longer messages are cut to 255 characters; vsnprintf still ends them with a zero.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

void Tell(std::string* why, std::string text)
{
    if (why)
        *why = std::move(text);
}

// Length squared in double, so that huge finite components cannot overflow
// into a length that passes.
double LengthSq(const float* v, int32_t n)
{
    double sum = 0.0;
    for (int32_t i = 0; i < n; ++i)
        sum += static_cast<double>(v[i]) * static_cast<double>(v[i]);
    return sum;
}

// Half extents, so the box runs from -65,536 to 65,536 on each axis until SetWorldBox replaces it.
dcBox g_bounds = {{0.0f, 0.0f, 0.0f},
                  {dcNetWorldLimits::kDefaultHalfExtent, dcNetWorldLimits::kDefaultHalfExtent,
                   dcNetWorldLimits::kDefaultHalfExtent}};

} // namespace

dcNetRecordShape::dcNetRecordShape(const char* name, int32_t size)
    : m_name(name ? name : ""), m_id(dcHashName(name ? name : "")), m_size(std::max(size, 0))
{
}

dcNetRecordShape dcNetRecordShape::Opaque(const char* name)
{
    dcNetRecordShape shape(name, 0);
    // Set after construction, since the constructor would turn -1 into 0.
    shape.m_size = -1;
    return shape;
}

dcNetRecordShape dcNetRecordShape::TextOf(const char* name, int32_t maxBytes)
{
    dcNetRecordShape shape(name, 0);
    shape.m_size = -1;
    // At least 1, because a size of -1 with a text limit of 0 is what IsOpaque takes for an opaque
    // record. The upper end keeps the text within one frame.
    shape.m_textLimit = std::clamp(maxBytes, 1, dcNetHeader::kMaxPayload);
    return shape;
}

// Stores the field without judging it; a bad offset or size comes to light in IsComplete. The new
// field is the last in the list, which is why the callers can set its bounds through back().
dcNetRecordShape& dcNetRecordShape::Add(const char* name, int32_t offset, int32_t bytes, Kind kind)
{
    Field f;
    f.name = name ? name : "";
    f.offset = offset;
    f.bytes = bytes;
    f.kind = kind;
    m_fields.push_back(std::move(f));
    return *this;
}

dcNetRecordShape& dcNetRecordShape::Bytes(const char* name, int32_t offset, int32_t count)
{
    return Add(name, offset, count, Kind::Bytes);
}

dcNetRecordShape& dcNetRecordShape::Int(const char* name, int32_t offset)
{
    return Add(name, offset, 4, Kind::Int);
}

dcNetRecordShape& dcNetRecordShape::IntBounds(const char* name, int32_t offset, Kind kind, int32_t low, int32_t high)
{
    Add(name, offset, 4, kind);
    m_fields.back().intLow = low;
    m_fields.back().intHigh = high;
    return *this;
}

dcNetRecordShape& dcNetRecordShape::FloatBounds(const char* name, int32_t offset, Kind kind, float low, float high)
{
    Add(name, offset, 4, kind);
    m_fields.back().low = low;
    m_fields.back().high = high;
    return *this;
}

dcNetRecordShape& dcNetRecordShape::IntRange(const char* name, int32_t offset, int32_t low, int32_t high)
{
    return IntBounds(name, offset, Kind::IntRange, low, high);
}

dcNetRecordShape& dcNetRecordShape::IntClamp(const char* name, int32_t offset, int32_t low, int32_t high)
{
    // low must not be above high, as Check hands both to std::clamp, which requires that order.
    return IntBounds(name, offset, Kind::IntClamp, low, high);
}

dcNetRecordShape& dcNetRecordShape::InstanceId(const char* name, int32_t offset, bool noneAllowed)
{
    Add(name, offset, 4, Kind::InstanceId);
    // intLow serves as the flag for this kind: 0 lets Check accept a zero id, 3 does not. The
    // reserved ids 1 and 2 fail either way.
    m_fields.back().intLow = noneAllowed ? 0 : dcNetFirstId;
    return *this;
}

dcNetRecordShape& dcNetRecordShape::OneOf(const char* name, int32_t offset, std::initializer_list<int32_t> values)
{
    Add(name, offset, 4, Kind::OneOf);
    // The values are copied, so the caller's list may be a temporary. With an empty list Check
    // drops every record of this shape.
    m_fields.back().values.assign(values.begin(), values.end());
    return *this;
}

dcNetRecordShape& dcNetRecordShape::Float(const char* name, int32_t offset)
{
    return Add(name, offset, 4, Kind::Float);
}

dcNetRecordShape& dcNetRecordShape::FloatClamp(const char* name, int32_t offset, float low, float high)
{
    return FloatBounds(name, offset, Kind::FloatClamp, low, high);
}

dcNetRecordShape& dcNetRecordShape::FloatRange(const char* name, int32_t offset, float low, float high)
{
    return FloatBounds(name, offset, Kind::FloatRange, low, high);
}

dcNetRecordShape& dcNetRecordShape::Position(const char* name, int32_t offset)
{
    return Add(name, offset, 12, Kind::Position);
}

dcNetRecordShape& dcNetRecordShape::Velocity(const char* name, int32_t offset)
{
    return Add(name, offset, 12, Kind::Velocity);
}

dcNetRecordShape& dcNetRecordShape::Spin(const char* name, int32_t offset)
{
    return Add(name, offset, 12, Kind::Spin);
}

dcNetRecordShape& dcNetRecordShape::Rotation(const char* name, int32_t offset)
{
    return Add(name, offset, 16, Kind::Rotation);
}

dcNetRecordShape& dcNetRecordShape::Text(const char* name, int32_t offset, int32_t bytes)
{
    return Add(name, offset, bytes, Kind::Text);
}

bool dcNetRecordShape::IsComplete(std::string* why) const
{
    // These two forms have no fields to tile; their size is bounded in Check instead.
    if (IsOpaque() || m_textLimit > 0)
        return true;
    // Sorts pointers, not the fields, so that m_fields keeps the declaration order in which Check
    // runs.
    std::vector<const Field*> order;
    for (const Field& f : m_fields)
        order.push_back(&f);
    std::sort(order.begin(), order.end(), [](const Field* a, const Field* b) { return a->offset < b->offset; });
    // The first byte no field has covered yet; each field in offset order must start exactly
    // there.
    int32_t at = 0;
    for (const Field* f : order) {
        // Subtracting from m_size avoids the overflow that offset + bytes could have with a huge
        // offset. In a 20-byte record a 12-byte field may start at 8 but not at 9.
        if (f->bytes <= 0 || f->offset < 0 || f->offset > m_size - f->bytes) {
            Tell(why, Printf("field %s (%d bytes at %d) lies outside the record", f->name.c_str(), f->bytes,
                             f->offset));
            return false;
        }
        // After an int at 0, at is 4: a next field at 8 leaves bytes 4 to 7 uncovered, one at 2
        // overlaps.
        if (f->offset != at) {
            Tell(why, f->offset > at ? Printf("bytes %d to %d have no field", at, f->offset - 1)
                                     : Printf("field %s overlaps the one before it", f->name.c_str()));
            return false;
        }
        at += f->bytes;
    }
    // Catches uncovered bytes at the end. A record of size 0 without fields passes, as 0 equals 0.
    if (at != m_size) {
        Tell(why, Printf("bytes %d to %d have no field", at, m_size - 1));
        return false;
    }
    return true;
}

dcNetRecordShape::Verdict dcNetRecordShape::Check(void* payload, int32_t size, std::string* why) const
{
    if (IsOpaque())
        return size >= 0 && size <= dcNetHeader::kMaxPayload ? Verdict::Pass : Verdict::Dropped;
    if (m_textLimit > 0) {
        // Empty text may come with a null payload; any other length needs one.
        if (size >= 0 && size <= m_textLimit && (size == 0 || payload))
            return Verdict::Pass;
        Tell(why, Printf("%d bytes of text, more than %d", size, m_textLimit));
        return Verdict::Dropped;
    }
    // The size must match exactly. Together with the tiling proved by IsComplete, this keeps every
    // access below inside the payload.
    if (size != m_size || (size > 0 && !payload)) {
        Tell(why, Printf("%d bytes, not %d", size, m_size));
        return Verdict::Dropped;
    }
    auto* bytes = static_cast<uint8_t*>(payload);
    // Moves from Pass to Clamped and not back. A field that fails later still drops the record, so
    // a dropped payload may already have had earlier fields altered.
    Verdict verdict = Verdict::Pass;
    for (const Field& f : m_fields) {
        uint8_t* at = bytes + f.offset;
        const char* name = f.name.c_str();
        switch (f.kind) {
        case Kind::Bytes:
        case Kind::Int:
            break;
        case Kind::IntRange:
        case Kind::IntClamp: {
            const int32_t v = ReadInt(at);
            if (v >= f.intLow && v <= f.intHigh)
                break;
            if (f.kind == Kind::IntRange) {
                Tell(why, Printf("%s %d outside %d..%d", name, v, f.intLow, f.intHigh));
                return Verdict::Dropped;
            }
            const int32_t c = std::clamp(v, f.intLow, f.intHigh);
            // Written back into the payload, so the handler reads the clamped value: with bounds 0
            // to 5, a 9 becomes 5.
            std::memcpy(at, &c, sizeof(c));
            // Only the first clamp is told; later ones still take effect but leave its reason in
            // place.
            if (verdict == Verdict::Pass)
                Tell(why, Printf("%s %d clamped to %d", name, v, c));
            verdict = Verdict::Clamped;
            break;
        }
        case Kind::InstanceId: {
            const int32_t v = ReadInt(at);
            if (v >= dcNetFirstId || (v == 0 && f.intLow == 0))
                break;
            Tell(why, Printf("%s %d is no instance id", name, v));
            return Verdict::Dropped;
        }
        case Kind::OneOf: {
            const int32_t v = ReadInt(at);
            if (std::find(f.values.begin(), f.values.end(), v) != f.values.end())
                break;
            Tell(why, Printf("%s %d is none of its %d values", name, v, static_cast<int32_t>(f.values.size())));
            return Verdict::Dropped;
        }
        case Kind::Float:
        case Kind::FloatClamp:
        case Kind::FloatRange: {
            const float v = ReadFloat(at);
            // Must come before the range tests: a NaN fails every comparison, and std::clamp would
            // hand it back unchanged.
            if (!std::isfinite(v)) {
                Tell(why, Printf("%s is not finite", name));
                return Verdict::Dropped;
            }
            if (f.kind == Kind::Float || (v >= f.low && v <= f.high))
                break;
            if (f.kind == Kind::FloatRange) {
                Tell(why, Printf("%s %g outside %g..%g", name, v, f.low, f.high));
                return Verdict::Dropped;
            }
            const float c = std::clamp(v, f.low, f.high);
            std::memcpy(at, &c, sizeof(c));
            if (verdict == Verdict::Pass)
                Tell(why, Printf("%s %g clamped to %g", name, v, c));
            verdict = Verdict::Clamped;
            break;
        }
        case Kind::Position:
        case Kind::Velocity:
        case Kind::Spin:
        case Kind::Rotation: {
            float v[4] = {};
            // 3 for the 12-byte kinds, 4 for a rotation; v has room for both.
            const int32_t n = f.bytes / 4;
            std::memcpy(v, at, static_cast<size_t>(f.bytes));
            for (int32_t i = 0; i < n; ++i) {
                if (!std::isfinite(v[i])) {
                    Tell(why, Printf("%s is not finite", name));
                    return Verdict::Dropped;
                }
            }
            if (f.kind == Kind::Position && !dcNetWorldLimits::Inside({v[0], v[1], v[2]})) {
                Tell(why, Printf("%s (%g, %g, %g) outside the world", name, v[0], v[1], v[2]));
                return Verdict::Dropped;
            }
            // Used for velocity and spin alone. Comparing squares needs no root to decide, and the
            // limit itself is allowed: a velocity of (8000, 6000, 0) squares to 100,000,000,
            // exactly 10,000 squared, and passes.
            const double limit = f.kind == Kind::Velocity ? dcNetWorldLimits::kMaxSpeed : dcNetWorldLimits::kMaxSpin;
            if ((f.kind == Kind::Velocity || f.kind == Kind::Spin) && LengthSq(v, 3) > limit * limit) {
                Tell(why, Printf("%s of %g beyond the limit %g", name, std::sqrt(LengthSq(v, 3)), limit));
                return Verdict::Dropped;
            }
            // Normalised on the sender; a little drift is fine, a zero or
            // scaled quaternion is not.
            if (f.kind == Kind::Rotation) {
                // This is the squared length, so 0.81 and 1.21 stand for lengths of 0.9 and 1.1.
                const double length = LengthSq(v, 4);
                if (length < 0.81 || length > 1.21) {
                    Tell(why, Printf("%s is not a unit quaternion", name));
                    return Verdict::Dropped;
                }
            }
            break;
        }
        case Kind::Text: {
            if (std::memchr(at, 0, static_cast<size_t>(f.bytes)))
                break;
            // The last character gives way to the zero: a 4-byte field holding ABCD becomes ABC.
            // Without it, a handler reading the text as a C string would run on past the field.
            at[f.bytes - 1] = 0;
            if (verdict == Verdict::Pass)
                Tell(why, Printf("%s has no end inside its %d bytes; cut", name, f.bytes));
            verdict = Verdict::Clamped;
            break;
        }
        }
    }
    return verdict;
}

void dcNetWorldLimits::SetWorldBox(const dcBox& box)
{
    const dcVector3& h = box.halfExtents;
    const float values[] = {box.centre.x, box.centre.y, box.centre.z, h.x, h.y, h.z};
    // One bad number discards the whole box for the default one. A NaN centre would otherwise put
    // every position outside, and an infinite extent would switch off the limit on its axis.
    for (float v : values)
        if (!std::isfinite(v)) {
            Reset();
            return;
        }
    // The absolute value lets a box with negative half extents work too: both 100 and -100 give
    // 4,196 with the margin.
    g_bounds = {box.centre,
                {std::fabs(h.x) + kMargin, std::fabs(h.y) + kMargin, std::fabs(h.z) + kMargin}};
}

void dcNetWorldLimits::Reset()
{
    g_bounds = {{0.0f, 0.0f, 0.0f}, {kDefaultHalfExtent, kDefaultHalfExtent, kDefaultHalfExtent}};
}

const dcBox& dcNetWorldLimits::Bounds()
{
    return g_bounds;
}

bool dcNetWorldLimits::Inside(const dcVector3& p)
{
    const dcBox& b = g_bounds;
    // Points on the faces count as inside. A NaN coordinate makes its comparison false and so
    // counts as outside.
    return std::fabs(p.x - b.centre.x) <= b.halfExtents.x && std::fabs(p.y - b.centre.y) <= b.halfExtents.y
        && std::fabs(p.z - b.centre.z) <= b.halfExtents.z;
}
