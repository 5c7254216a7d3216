#include "game/script/dcSerialize.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcWriteFile.h"
#include "game/script/dcScriptDepth.h"
#include "game/script/dcScriptMessages.h"

#include <cstring>
#include <memory>

dcSerializeReader::dcSerializeReader() = default;

dcSerializeReader::~dcSerializeReader() = default;

void dcSerializeReader::RegisterCreator(const dcTriggerCreator* creator)
{
    if (creator)
        m_creators.emplace(creator->GetClassId(), creator);
}

void dcSerializeReader::Stop(const char* why)
{
    if (m_stopped)
        return;
    m_stopped = true;
    dcLogger::Error(dcGetLogger(), "dcSerializeReader: %s in %s; the rest of it is not read", why, m_name.c_str());
}

bool dcSerializeReader::ReadBytes(void* buffer, int32_t count)
{
    if (!m_stopped && count >= 0 && count <= m_left) {
        std::memcpy(buffer, m_bytes.data() + m_at, static_cast<size_t>(count));
        m_at += static_cast<size_t>(count);
        m_left -= count;
        return true;
    }
    Stop("a record runs past the end");
    if (count > 0)
        std::memset(buffer, 0, static_cast<size_t>(count));
    return false;
}

int32_t dcSerializeReader::ReadInt()
{
    int32_t v = 0;
    ReadBytes(&v, 4);
    return v;
}

float dcSerializeReader::ReadFloat()
{
    float v = 0.0f;
    ReadBytes(&v, 4);
    return v;
}

bool dcSerializeReader::ReadBool()
{
    uint8_t v = 0;
    ReadBytes(&v, 1);
    return v != 0;
}

dcString dcSerializeReader::ReadString()
{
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

int32_t dcSerializeReader::ReadCount(int32_t itemBytes)
{
    const int32_t n = ReadInt();
    if (m_stopped)
        return 0;
    if (n < 0 || (itemBytes > 0 && n > m_left / itemBytes)) {
        Stop("a count overruns the file");
        return 0;
    }
    return n;
}

bool dcSerializeReader::ReadDump(const dcString& name, std::vector<int32_t>& roots)
{
    // The new script's nodes start with the whole allowance of hand-ons.
    dcScriptDepth::NewBatch();
    roots.clear();
    m_handles.clear();
    m_handleIds.clear();
    m_handleKnown.clear();
    m_made = 0;
    m_nesting = 0;
    m_stopped = false;
    m_name = name;
    m_bytes.clear();
    m_at = 0;
    m_left = 0;
    {
        std::unique_ptr<dcFile> file(dcOpenFile(name));
        if (file->size < 10)
            return false;
        // Grown as the bytes arrive, not to the size a package member claims.
        constexpr int32_t kStep = 1 << 16;
        for (int32_t want = file->Remaining(); want > 0;) {
            const int32_t step = want < kStep ? want : kStep;
            const size_t have = m_bytes.size();
            m_bytes.resize(have + static_cast<size_t>(step));
            const int32_t got = file->Read(m_bytes.data() + have, step);
            m_bytes.resize(have + static_cast<size_t>(got > 0 ? got : 0));
            if (got != step)
                break;
            want -= step;
        }
    }
    m_left = static_cast<int32_t>(m_bytes.size());
    if (m_left < 10 || std::memcmp(m_bytes.data(), "DC2", 3) != 0)
        return false;
    m_at = 3;
    m_left -= 3;
    ReadInt();
    const int32_t kind = ReadInt();
    m_version = ReadInt();
    if (m_stopped)
        return false;
    if (kind != dcSerializeDumpKind) {
        dcLogger::Print(dcGetLogger(), "%s is not a serialisation dump", name.c_str());
        return false;
    }
    const int32_t n = ReadCount(4);
    roots.assign(static_cast<size_t>(n), 0);
    for (int32_t i = 0; i < n && !m_stopped; ++i) {
        int32_t id = 0;
        ReadRef(id);
        roots[static_cast<size_t>(i)] = id;
    }
    m_bytes.clear();
    m_bytes.shrink_to_fit();
    return !m_stopped;
}

int32_t dcSerializeReader::ReadRef(int32_t& out)
{
    if (m_stopped)
        return 0;
    const int32_t handle = ReadInt();
    if (m_stopped)
        return 0;
    // A node takes at least 8 bytes, so no sound dump has more handles
    // than its size in bytes.
    const bool dense = handle >= 0 && static_cast<size_t>(handle) < m_bytes.size();
    if (dense && static_cast<size_t>(handle) < m_handleKnown.size() && m_handleKnown[static_cast<size_t>(handle)]) {
        out = m_handleIds[static_cast<size_t>(handle)];
        return out;
    }
    if (!dense) {
        auto known = m_handles.find(handle);
        if (known != m_handles.end()) {
            out = known->second;
            return out;
        }
    }
    const int32_t classId = ReadInt();
    if (m_stopped)
        return 0;
    if (classId == 0) {
        out = 0;
        return 0;
    }
    auto creator = m_creators.find(classId);
    if (creator == m_creators.end()) {
        dcLogger::Error(dcGetLogger(), "Unknown ClassID while reading %s", m_name.c_str());
        // No record lengths: nothing after this can be placed.
        m_stopped = true;
        return 0;
    }
    if (m_nesting >= kMaxNesting) {
        Stop("references nest too deep");
        return 0;
    }
    dcEntity* entity = creator->second->Create();
    if (!entity || !m_scene) {
        delete entity;
        Stop(entity ? "there is no scene for the nodes" : "a node cannot be made");
        return 0;
    }
    const int32_t id = static_cast<int32_t>(m_scene->NextId());
    if (!m_scene->Insert(entity, id)) {
        delete entity;
        Stop("a node cannot enter the scene");
        return 0;
    }
    out = id;
    if (dense) {
        if (m_handleKnown.size() <= static_cast<size_t>(handle)) {
            m_handleKnown.resize(static_cast<size_t>(handle) + 1, 0);
            m_handleIds.resize(static_cast<size_t>(handle) + 1, 0);
        }
        m_handleKnown[static_cast<size_t>(handle)] = 1;
        m_handleIds[static_cast<size_t>(handle)] = id;
    } else {
        m_handles[handle] = id;
    }
    ++m_made;
    ++m_nesting;
    dcSerializeReader* self = this;
    entity->HandleMessage(dcMsgSerializeLoad, self, sizeof(self), 0);
    --m_nesting;
    dcSendSceneAdd(entity);
    return id;
}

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
    const int32_t handle = m_nextHandle++;
    m_out->WriteInt(handle);
    dcEntity* entity = id != 0 && m_scene ? m_scene->Find(id) : nullptr;
    if (!entity) {
        m_out->WriteInt(0);
        return id;
    }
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
    m_out->WriteInt(text.Length());
    if (text.Length() != 0)
        m_out->Write(text.c_str(), text.Length());
}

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
