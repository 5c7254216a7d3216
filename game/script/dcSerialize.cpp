/*
 * Turns script dumps into scene entities and back by walking the node graph depth first. ReadDump
 * loads the file, checks the header and calls ReadRef for each root; a new handle makes an entity,
 * whose load message hands it this reader for its own fields and further references. Failure is
 * sticky: once m_stopped is set, reads deliver zeros, so several fields can be read before one
 * test. The writer mirrors this through WriteRef and the save message, so a change to the order or
 * width of a field has to be made on both sides.
 */
#include "game/script/dcSerialize.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcWriteFile.h"
#include "game/script/dcScriptDepth.h"
#include "game/script/dcScriptMessages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

dcSerializeReader::dcSerializeReader() = default;

dcSerializeReader::~dcSerializeReader() = default;

namespace {

// Multiplies in 32 bits with wrap-around and drops the low 7 bits. The mask replaces a modulo,
// which works only while the table size is a power of two.
size_t SlotOf(int32_t classId, size_t mask)
{
    // ClassIDs are name hashes, but a foreign one need not be: mixed first.
    return (static_cast<uint32_t>(classId) * 0x9E3779B1u >> 7) & mask;
}

} // namespace

void dcSerializeReader::RegisterCreator(const dcTriggerCreator* creator)
{
    if (!creator || FindCreator(creator->GetClassId()))
        return;
    // At most a quarter full, so that a lookup rarely probes twice.
    if (static_cast<size_t>(m_creatorCount + 1) * 4 > m_creators.size()) {
        // 32 creators fill a quarter of the first 128 slots; the 33rd (33 * 4 = 132) doubles the
        // table to 256. After the swap, old holds the earlier slots, and each creator is placed
        // anew because its index depends on the mask.
        std::vector<CreatorSlot> old(m_creators.size() < 64 ? 128 : m_creators.size() * 2);
        old.swap(m_creators);
        m_creatorCount = 0;
        for (const CreatorSlot& kept : old) {
            if (kept.creator)
                RegisterCreator(kept.creator);
        }
    }
    const size_t mask = m_creators.size() - 1;
    size_t i = SlotOf(creator->GetClassId(), mask);
    while (m_creators[i].creator)
        i = (i + 1) & mask;
    m_creators[i] = {creator->GetClassId(), creator};
    ++m_creatorCount;
}

inline const dcTriggerCreator* dcSerializeReader::FindCreator(int32_t classId) const
{
    if (m_creators.empty())
        return nullptr;
    const size_t mask = m_creators.size() - 1;
    // An empty slot ends the search. That holds because creators are never removed and the table
    // never fills up.
    for (size_t i = SlotOf(classId, mask); m_creators[i].creator; i = (i + 1) & mask) {
        if (m_creators[i].classId == classId)
            return m_creators[i].creator;
    }
    return nullptr;
}

// m_size decides whether a handle lives in the array or the map, so it must not change between
// Bind and a later lookup.
inline const int32_t* dcSerializeReader::BoundId(int32_t handle) const
{
    // A node takes at least 8 bytes, so no sound dump has more handles
    // than its size in bytes.
    if (handle >= 0 && static_cast<size_t>(handle) < m_size) {
        const size_t i = static_cast<size_t>(handle);
        return i < m_handleSlots.size() && m_handleSlots[i].known ? &m_handleSlots[i].id : nullptr;
    }
    auto known = m_handles.find(handle);
    return known != m_handles.end() ? &known->second : nullptr;
}

inline void dcSerializeReader::Bind(int32_t handle, int32_t id)
{
    if (handle >= 0 && static_cast<size_t>(handle) < m_size) {
        // Writers hand out handles in the order they are read: the next one
        // goes at the end.
        const size_t i = static_cast<size_t>(handle);
        if (i == m_handleSlots.size()) {
            m_handleSlots.push_back({id, true});
            return;
        }
        // Gaps come from numbers that were never bound. The writer starts at 1, so the first Bind
        // makes slots 0 and 1 and leaves 0 unknown; a reference to none uses up a number as well.
        if (i > m_handleSlots.size())
            m_handleSlots.resize(i + 1);
        m_handleSlots[i] = {id, true};
    } else {
        m_handles[handle] = id;
    }
}

void dcSerializeReader::Stop(const char* why)
{
    // Only the first failure is logged, since later ones follow from it.
    if (m_stopped)
        return;
    m_stopped = true;
    dcLogger::Error(dcGetLogger(), "dcSerializeReader: %s in %s; the rest of it is not read", why, m_name.c_str());
}

bool dcSerializeReader::ReadPastEnd(void* buffer, int32_t count)
{
    Stop("a record runs past the end");
    // ReadBool and ReadWord use the buffer without looking at the result, so it must hold zeros.
    if (count > 0)
        std::memset(buffer, 0, static_cast<size_t>(count));
    return false;
}

bool dcSerializeReader::ReadBool()
{
    uint8_t v = 0;
    ReadBytes(&v, 1);
    return v != 0;
}

dcString dcSerializeReader::ReadString()
{
    // The count is checked against the bytes left before the string is sized, so a damaged length
    // cannot ask for a huge allocation.
    const int32_t n = ReadCount(1);
    if (n == 0)
        return dcString::MakeEmpty();
    dcString s = dcString::MakeEmpty();
    s.Resize(n);
    if (!ReadBytes(s.Data(), n))
        return dcString::MakeEmpty();
    return s;
}

// Braced lists evaluate in order, so the fields come in file order.
dcVector3 dcSerializeReader::ReadVector3()
{
    return {ReadFloat(), ReadFloat(), ReadFloat()};
}

dcQuaternion dcSerializeReader::ReadQuaternion()
{
    return {ReadFloat(), ReadFloat(), ReadFloat(), ReadFloat()};
}

dcColor dcSerializeReader::ReadColor()
{
    return {ReadFloat(), ReadFloat(), ReadFloat(), ReadFloat()};
}

int32_t dcSerializeReader::CountOverruns()
{
    Stop("a count overruns the file");
    return 0;
}

bool dcSerializeReader::ReadDump(const dcString& name, std::vector<int32_t>& roots)
{
    // The new script's nodes start with the whole allowance of hand-ons.
    dcScriptDepth::NewBatch();
    roots.clear();
    m_handles.clear();
    m_handleSlots.clear();
    m_made = 0;
    m_nesting = 0;
    m_stopped = false;
    m_name = name;
    m_bytes.reset();
    m_size = 0;
    m_at = 0;
    m_left = 0;
    {
        std::unique_ptr<dcFile> file(dcOpenFile(name));
        if (file->size < 10 || !ReadWhole(*file))
            return false;
    }
    m_left = static_cast<int32_t>(m_size);
    if (m_left < 10 || std::memcmp(m_bytes.get(), "DC2", 3) != 0)
        return false;
    // Room for as many handles as the dump can hold nodes; only what is used
    // is touched. Every node record holds at least a handle, a ClassID and
    // the base record, so the scene makes room once for as many as fit.
    constexpr size_t kMostHandles = size_t{1} << 20;
    m_handleSlots.reserve(std::min(m_size / 8 + 1, kMostHandles));
    if (m_scene)
        m_scene->Reserve(static_cast<int32_t>(std::min(m_size / kLeastNodeBytes, kMostHandles)));
    m_at = 3;
    m_left -= 3;
    // The writer puts 0 in this word; it is read past without a check.
    ReadInt();
    const int32_t kind = ReadInt();
    m_version = ReadInt();
    if (m_stopped)
        return false;
    if (kind != dcSerializeDumpKind) {
        dcLogger::Print(dcGetLogger(), "%s is not a serialisation dump", name.c_str());
        return false;
    }
    // Each root takes at least its 4-byte handle, so 40 bytes left allow no more than 10 roots.
    const int32_t n = ReadCount(4);
    roots.assign(static_cast<size_t>(n), 0);
    // Roots not reached when the reading stops keep the 0 assigned above.
    for (int32_t i = 0; i < n && !m_stopped; ++i) {
        int32_t id = 0;
        ReadRef(id);
        roots[static_cast<size_t>(i)] = id;
    }
    m_bytes.reset();
    m_size = 0;
    return !m_stopped;
}

bool dcSerializeReader::ReadWhole(dcFile& file)
{
    // Held in one piece up to a size no script comes near, without clearing
    // it first; past that it grows as the bytes arrive, not to the size a
    // package member claims.
    constexpr int32_t kStep = 1 << 16;
    constexpr int32_t kTrusted = 64 << 20;
    int32_t want = std::max(file.Remaining(), 0);
    size_t capacity = static_cast<size_t>(want < kTrusted ? want : kTrusted);
    m_bytes.reset(new (std::nothrow) char[capacity]);
    if (!m_bytes)
        return false;
    while (want > 0) {
        if (m_size == capacity) {
            // Doubles the buffer: a file of 100 MiB starts with 64 MiB and grows once, to 128 MiB.
            const size_t grown = capacity + std::max(capacity, static_cast<size_t>(kStep));
            std::unique_ptr<char[]> bigger(new (std::nothrow) char[grown]);
            if (!bigger)
                break;
            std::memcpy(bigger.get(), m_bytes.get(), m_size);
            m_bytes = std::move(bigger);
            capacity = grown;
        }
        const size_t room = capacity - m_size;
        const int32_t step = static_cast<size_t>(want) < room ? want : static_cast<int32_t>(room);
        const int32_t got = file.Read(m_bytes.get() + m_size, step);
        m_size += static_cast<size_t>(got > 0 ? got : 0);
        // A short read still returns true. m_size counts only what arrived, so a record that needs
        // more stops the reading later.
        if (got != step)
            break;
        want -= step;
    }
    return true;
}

int32_t dcSerializeReader::ReadRef(int32_t& out)
{
    if (m_stopped)
        return 0;
    const int32_t handle = ReadInt();
    if (m_stopped)
        return 0;
    if (const int32_t* known = BoundId(handle)) {
        out = *known;
        return out;
    }
    const int32_t classId = ReadInt();
    if (m_stopped)
        return 0;
    // None is not bound, so its handle stays new and a later use of that number would again be
    // followed by a ClassID.
    if (classId == 0) {
        out = 0;
        return 0;
    }
    const dcTriggerCreator* creator = FindCreator(classId);
    if (!creator) {
        dcLogger::Error(dcGetLogger(), "Unknown ClassID while reading %s", m_name.c_str());
        // No record lengths: nothing after this can be placed.
        m_stopped = true;
        return 0;
    }
    // Each level of nesting is a real recursion through the node's load handler, so this limit
    // protects the stack.
    if (m_nesting >= kMaxNesting) {
        Stop("references nest too deep");
        return 0;
    }
    dcEntity* entity = creator->Create();
    if (!entity || !m_scene) {
        delete entity;
        Stop(entity ? "there is no scene for the nodes" : "a node cannot be made");
        return 0;
    }
    // Scene ids are handed out afresh and need not match the handles. Until Insert succeeds the
    // entity is still owned here, so the failure path deletes it.
    const int32_t id = static_cast<int32_t>(m_scene->NextId());
    if (!m_scene->Insert(entity, id)) {
        delete entity;
        Stop("a node cannot enter the scene");
        return 0;
    }
    out = id;
    // Must come before the load message. If A refers to B and B back to A, B's reference finds A's
    // handle bound and gets its id while A is still loading; without this, A's handle would be
    // taken as new and a ClassID read where there is none.
    Bind(handle, id);
    ++m_made;
    ++m_nesting;
    dcSerializeReader* self = this;
    entity->HandleMessage(dcMsgSerializeLoad, self, sizeof(self), 0);
    --m_nesting;
    // Sent once the node's record has been read, so nodes first made inside that record are
    // announced before it. It is also sent when the record was cut short.
    dcSendSceneAdd(entity);
    return id;
}

// Without a scene, every id is written as none.
dcSerializeWriter::dcSerializeWriter(dcScene* scene, dcWriteStream* out, int32_t version)
    : m_scene(scene), m_out(out), m_version(version)
{
}

void dcSerializeWriter::WriteDump(const std::vector<int32_t>& roots)
{
    m_out->Write("DC2", 3);
    m_out->WriteInt(0);
    m_out->WriteInt(dcSerializeDumpKind);
    m_out->WriteInt(m_version);
    // The count must equal the number of references that follow, as the reader has no other mark
    // for the end of the roots.
    m_out->WriteInt(static_cast<int32_t>(roots.size()));
    for (int32_t id : roots)
        WriteRef(id);
}

int32_t dcSerializeWriter::WriteRef(int32_t id)
{
    auto known = m_handles.find(id);
    if (known != m_handles.end()) {
        m_out->WriteInt(known->second);
        return id;
    }
    // For a root 41 met first, this writes handle 1, the ClassID and the record; a second
    // reference to 41 writes just the 1. An id that is not found takes a new number every time and
    // is followed by ClassID 0.
    const int32_t handle = m_nextHandle++;
    m_out->WriteInt(handle);
    dcEntity* entity = id != 0 && m_scene ? m_scene->Find(id) : nullptr;
    if (!entity) {
        m_out->WriteInt(0);
        return id;
    }
    // Bound before the save message, so a cycle back to this node writes its handle instead of
    // recursing without end.
    m_handles[id] = handle;
    m_out->WriteInt(entity->GetClassId());
    dcSerializeWriter* self = this;
    entity->HandleMessage(dcMsgSerializeSave, self, sizeof(self), 0);
    return id;
}

void dcSerializeWriter::WriteBool(bool value)
{
    const uint8_t b = value ? 1 : 0;
    m_out->Write(&b, 1);
}

void dcSerializeWriter::WriteString(const dcString& text)
{
    // The length has no terminator after it, and an empty string is the count 0 alone, which
    // ReadString takes as complete.
    m_out->WriteInt(text.Length());
    if (text.Length() != 0)
        m_out->Write(text.c_str(), text.Length());
}

// The order of the list is the order in the file, and the braced lists of the matching read
// functions rely on it.
void dcSerializeWriter::WriteFloats(std::initializer_list<float> values)
{
    for (float v : values)
        m_out->WriteFloat(v);
}

void dcSerializeWriter::WriteVector3(const dcVector3& v)
{
    WriteFloats({v.x, v.y, v.z});
}

void dcSerializeWriter::WriteQuaternion(const dcQuaternion& q)
{
    WriteFloats({q.x, q.y, q.z, q.w});
}

void dcSerializeWriter::WriteColor(const dcColor& c)
{
    WriteFloats({c.r, c.g, c.b, c.a});
}
