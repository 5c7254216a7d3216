/*
 * Walks the configuration file's bytes step by step to learn whether a stored count agrees with
 * the file's length. RestFits chains StepEnd over the steps, each handing the next its start, and
 * accepts only a walk that stops exactly at the last byte. The constructor makes that walk once
 * for the whole file; Resolve repeats it from a single count and tries other values when the
 * stored one fails. Offset 0 stands for failure, as a real end lies past the start of the file.
 * The bytes are not copied, so they must outlive the object.
 */
#include "frontend/dcConfigLayout.h"

#include <cstring>

namespace {

// Magic and version.
constexpr size_t kHeaderBytes = 7;
// Ten option ints, two volumes, 24 binding codes, three test values.
constexpr size_t kValueBytes = (10 + 2 + 24 + 3) * 4;
// A flag block: its count and eleven entries of three bytes.
constexpr size_t kFlagBlockBytes = 4 + 33;
// After a record's name and a high score's two names.
constexpr size_t kRecordValueBytes = 5 * 4;
constexpr size_t kScoreValueBytes = 3 * 4;

bool IsString(dcConfigLayout::Step step)
{
    return step == dcConfigLayout::FileName || step == dcConfigLayout::Resolution ||
           step == dcConfigLayout::PlayerName || step == dcConfigLayout::SecondName;
}

int32_t Limit(dcConfigLayout::Step step)
{
    if (step == dcConfigLayout::Records0 || step == dcConfigLayout::Records1)
        return dcConfigLayout::MaxRecords;
    if (step == dcConfigLayout::HighScores)
        return dcConfigLayout::MaxHighScores;
    return dcConfigLayout::MaxString;
}

// Relies on the enumerators being consecutive and in file order; End has no successor.
dcConfigLayout::Step Next(dcConfigLayout::Step step)
{
    return static_cast<dcConfigLayout::Step>(static_cast<int>(step) + 1);
}

} // namespace

dcConfigLayout::dcConfigLayout(const uint8_t* bytes, size_t size) : m_bytes(bytes), m_size(size)
{
    m_whole = size >= kHeaderBytes && RestFits(FileName, kHeaderBytes);
}

bool dcConfigLayout::Int(size_t at, int32_t& out) const
{
    // Compared by subtraction, so that a huge offset cannot wrap round.
    if (at > m_size || m_size - at < 4)
        return false;
    std::memcpy(&out, m_bytes + at, 4);
    return true;
}

// A length of 5 at offset 7 gives end 16; on failure `end` keeps its value.
bool dcConfigLayout::StringFits(size_t at, size_t& end) const
{
    int32_t n = 0;
    if (!Int(at, n) || n < 0 || n > MaxString || m_size - (at + 4) < static_cast<size_t>(n))
        return false;
    end = at + 4 + static_cast<size_t>(n);
    return true;
}

bool dcConfigLayout::TailPlausible(size_t at) const
{
    // Levels, then the lobby's game type, minutes, percent, pedestrians and
    // sky; the car id may be anything.
    const int32_t highest[7] = {MaxLevels, MaxLevels, 3, 29, 10, 10, 3};
    for (int i = 0; i < 7; ++i) {
        int32_t v = 0;
        if (!Int(at + 4 * static_cast<size_t>(i), v) || v < 0 || v > highest[i])
            return false;
    }
    return true;
}

size_t dcConfigLayout::ItemEnd(Step step, size_t at) const
{
    size_t end = at;
    // A string's item is one character; a record is a name and 20 bytes, a high score two names
    // and 12.
    if (IsString(step))
        return at < m_size ? at + 1 : 0;
    if (!StringFits(end, end))
        return 0;
    if (step == HighScores && !StringFits(end, end))
        return 0;
    const size_t values = step == HighScores ? kScoreValueBytes : kRecordValueBytes;
    return m_size - end >= values ? end + values : 0;
}

size_t dcConfigLayout::StepEnd(Step step, size_t at) const
{
    size_t fixed = 0;
    switch (step) {
    case Values:
        fixed = kValueBytes;
        break;
    case FlagBlock0:
    case FlagBlock1:
        fixed = kFlagBlockBytes;
        break;
    case FlagByte:
        fixed = 1;
        break;
    case Tail:
        if (!TailPlausible(at))
            return 0;
        fixed = TailBytes;
        break;
    case End:
        return 0;
    default: {
        int32_t count = 0;
        if (!Int(at, count) || count < 0 || count > Limit(step))
            return 0;
        size_t end = at + 4;
        if (IsString(step))
            return m_size - end >= static_cast<size_t>(count) ? end + static_cast<size_t>(count) : 0;
        for (int32_t i = 0; i < count && end != 0; ++i)
            end = ItemEnd(step, end);
        return end;
    }
    }
    return at <= m_size && m_size - at >= fixed ? at + fixed : 0;
}

bool dcConfigLayout::RestFits(Step step, size_t at) const
{
    for (Step s = step; s != End; s = Next(s)) {
        at = StepEnd(s, at);
        if (at == 0)
            return false;
    }
    return at == m_size;
}

dcConfigLayout::Count dcConfigLayout::Resolve(Step step, size_t at) const
{
    Count result;
    int32_t stored = 0;
    if (!Int(at, stored)) {
        result.stop = true;
        return result;
    }
    result.count = stored;
    const int32_t limit = Limit(step);
    const bool sane = stored >= 0 && stored <= limit;
    if (m_whole || (sane && RestFits(step, at)))
        return result;
    // The count that makes the rest of the file read to its end.
    size_t end = at + 4;
    // Grows the list one item at a time, so the smallest fitting count wins: a length stored as
    // 5000 whose text has 9 characters is mended to 9 once the walk from at + 13 reaches the
    // file's end. ItemEnd's 0 ends the search when the bytes run out.
    for (int32_t c = 0; c <= limit && end != 0; ++c) {
        if (c != stored && RestFits(Next(step), end)) {
            result.count = c;
            result.mended = true;
            return result;
        }
        end = ItemEnd(step, end);
    }
    // When nothing fits, a string length of 20 is kept as stored, while -1 or 5000 gives count 0
    // and stop.
    result.stop = !sane;
    if (result.stop)
        result.count = 0;
    return result;
}
