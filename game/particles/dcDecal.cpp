/*
 * Collects decals as records of four consecutive vertices in one shared list; a set finds its own
 * by record number. The ring stores decals between frames but draws nothing by itself: a stored
 * decal enters the list only through Refresh, so it needs one after each Clear to stay visible.
 */
#include "game/particles/dcDecal.h"

#include "engine/render/Video.h"

#include <array>

dcDecal::dcDecal() : corners{}, uv{}, colour{1.0f, 1.0f, 1.0f, 1.0f}
{
}

void dcDecal::Submit() const
{
    if (!set)
        return;
    std::vector<dcEffectVertex>& vertices = dcDecalBatch::Vertices();
    // Must come before the vertices are added: with 8 in the list, this record is number 2.
    set->submitted.push_back(static_cast<int32_t>(vertices.size() / 4));
    const uint32_t argb = Video::ColorToARGB(colour);
    for (int32_t i = 0; i < 4; ++i)
        vertices.push_back({corners[i], argb, uv[i][0], uv[i][1]});
}

std::vector<dcEffectVertex>& dcDecalBatch::Vertices()
{
    static std::vector<dcEffectVertex> vertices;
    return vertices;
}

const dcEffectVertex* dcDecalBatch::Record(int32_t n)
{
    std::vector<dcEffectVertex>& vertices = Vertices();
    if (n < 0 || n >= Count())
        return nullptr;
    // Points into the vector, so it holds only until the next Submit or Clear.
    return vertices.data() + 4 * static_cast<size_t>(n);
}

int32_t dcDecalBatch::Count()
{
    return static_cast<int32_t>(Vertices().size() / 4);
}

void dcDecalBatch::Clear()
{
    // Numbering restarts at 0, so numbers left in a set's list would name other decals' records.
    Vertices().clear();
}

namespace {

struct Ring {
    std::array<dcDecal, dcDecalRing::kSize> slots;
    // Numbers handed out so far; never goes back.
    int32_t counter = 0;
};

Ring& TheRing()
{
    static Ring ring;
    return ring;
}

} // namespace

dcDecal& dcDecalRing::Add(dcDecalSet* set)
{
    Ring& ring = TheRing();
    dcDecal& slot = ring.slots[static_cast<size_t>(ring.counter % kSize)];
    slot.set = set;
    ++ring.counter;
    return slot;
}

int32_t dcDecalRing::Store(const dcDecal& decal)
{
    // Read before Add moves the counter on.
    const int32_t number = TheRing().counter;
    Add(decal.set) = decal;
    return number;
}

bool dcDecalRing::Refresh(int32_t number)
{
    Ring& ring = TheRing();
    // The counter only grows: a number below counter - size was overwritten
    // (or a load has begun since), one at or past it was never handed out.
    if (number < 0 || number >= ring.counter || number < ring.counter - kSize)
        return false;
    ring.slots[static_cast<size_t>(number % kSize)].Submit();
    return true;
}

void dcDecalRing::Invalidate()
{
    // A counter of 10 becomes 4106; the newest number, 9, is then below 4106 - 4096 = 10 and
    // Refresh refuses it.
    TheRing().counter += kSize;
}

int32_t dcDecalRing::Counter()
{
    return TheRing().counter;
}
