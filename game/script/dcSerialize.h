// Script dumps ("Scripts\%s.dcScript"): a graph of script nodes with
// references between them. The reader makes each node through the creator
// registered for its ClassID, puts it into the scene under a fresh id and
// lets it read its own record; the writer is its exact counterpart. Both bind
// a handle before a record, so cycles and shared nodes come out as they went
// in.
#pragma once

#include "engine/core/dcColor.h"
#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/files/dcWriteFile.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

class dcEntity;
class dcFile;
class dcScene;

// The header's kind of a script dump.
constexpr int32_t dcSerializeDumpKind = 5;

// Makes a fresh node of one class for the reader.
class dcTriggerCreator {
public:
    explicit dcTriggerCreator(int32_t classId) : m_classId(classId) {}
    virtual ~dcTriggerCreator() = default;

    // The new node's receiver, or null when it cannot be made.
    virtual dcEntity* Create() const = 0;
    int32_t GetClassId() const { return m_classId; }

private:
    int32_t m_classId;
};

class dcSerializeReader {
public:
    // References nest no deeper than this (a long chain written depth first
    // nests once per node).
    static constexpr int32_t kMaxNesting = 1000;
    // A node's handle, ClassID, opaque block and target count.
    static constexpr size_t kLeastNodeBytes = 28;

    dcSerializeReader();
    ~dcSerializeReader();
    dcSerializeReader(const dcSerializeReader&) = delete;
    dcSerializeReader& operator=(const dcSerializeReader&) = delete;

    // Keeps the first creator of a ClassID; not owned.
    void RegisterCreator(const dcTriggerCreator* creator);
    void SetScene(dcScene* scene) { m_scene = scene; }
    dcScene* GetScene() const { return m_scene; }

    // Reads a whole dump: one entity id per root in roots (0 for a root that
    // reads as none). A file that is missing, short or not a dump gives no
    // roots. Damage ends the reading with a log line; what was made before it
    // stays. False when the dump was not read to its end cleanly.
    bool ReadDump(const dcString& name, std::vector<int32_t>& roots);
    // One reference: the id of the node it names (made now when it is new),
    // also stored in out; 0 for none. Once the reading has stopped, reads
    // nothing and leaves out as it was.
    int32_t ReadRef(int32_t& out);

    // What the nodes' Load reads with. Every read is checked against the
    // bytes left: one that does not fit stops the reading (log line) and
    // delivers zeros, an empty string or count 0.
    int32_t GetVersion() const { return m_version; }
    bool ReadBytes(void* buffer, int32_t count)
    {
        if (!m_stopped && count >= 0 && count <= m_left) [[likely]] {
            std::memcpy(buffer, m_bytes.get() + m_at, static_cast<size_t>(count));
            m_at += static_cast<size_t>(count);
            m_left -= count;
            return true;
        }
        return ReadPastEnd(buffer, count);
    }
    int32_t ReadInt() { return ReadWord<int32_t>(); }
    float ReadFloat() { return ReadWord<float>(); }
    bool ReadBool();
    dcString ReadString();
    dcVector3 ReadVector3();
    dcQuaternion ReadQuaternion();
    dcColor ReadColor();
    // A count of items of at least itemBytes bytes each; a negative count or
    // one whose items cannot fit in what is left stops the reading.
    int32_t ReadCount(int32_t itemBytes)
    {
        const int32_t n = ReadInt();
        if (m_stopped)
            return 0;
        if (n < 0 || (itemBytes > 0 && static_cast<int64_t>(n) * itemBytes > m_left)) [[unlikely]]
            return CountOverruns();
        return n;
    }

    // True once damage or an unknown class ended the reading.
    bool Stopped() const { return m_stopped; }
    // Nodes made by the last ReadDump.
    int32_t MadeCount() const { return m_made; }

private:
    // A bound handle: the id its node got.
    struct HandleSlot {
        int32_t id = 0;
        bool known = false;
    };

    void Stop(const char* why);
    // What a read that does not fit does: stops the reading and delivers
    // zeros; false.
    bool ReadPastEnd(void* buffer, int32_t count);
    // Stops the reading over a bad count; count 0.
    int32_t CountOverruns();
    // The whole file into m_bytes; false when it could not be held.
    bool ReadWhole(dcFile& file);
    const dcTriggerCreator* FindCreator(int32_t classId) const;
    // The id bound to a handle, or null when the handle is new.
    const int32_t* BoundId(int32_t handle) const;
    void Bind(int32_t handle, int32_t id);

    // Four bytes, inline: the reads of every node record go through here.
    template <typename T>
    T ReadWord()
    {
        T v{};
        if (!m_stopped && m_left >= 4) [[likely]] {
            std::memcpy(&v, m_bytes.get() + m_at, 4);
            m_at += 4;
            m_left -= 4;
        } else {
            ReadPastEnd(&v, 4);
        }
        return v;
    }

    struct CreatorSlot {
        int32_t classId = 0;
        const dcTriggerCreator* creator = nullptr;
    };
    // The creators in an open-addressed table keyed by ClassID (a power of
    // two in size): one probe per node as a rule.
    std::vector<CreatorSlot> m_creators;
    int32_t m_creatorCount = 0;
    // Handles of this dump and the ids their nodes got, looked up once per
    // reference. Writers number handles from 0 up, so they index an array;
    // the map keeps any others a damaged or foreign dump holds.
    std::vector<HandleSlot> m_handleSlots;
    std::unordered_map<int32_t, int32_t> m_handles;
    dcScene* m_scene = nullptr;
    // The whole dump, read before any record; m_at is the read position.
    std::unique_ptr<char[]> m_bytes;
    size_t m_size = 0;
    size_t m_at = 0;
    dcString m_name;
    int32_t m_version = 0;
    int32_t m_left = 0;
    int32_t m_nesting = 0;
    int32_t m_made = 0;
    bool m_stopped = false;
};

class dcSerializeWriter {
public:
    // Writes into out (not owned); node ids are looked up in scene. Version 1
    // selects the older record layouts.
    dcSerializeWriter(dcScene* scene, dcWriteStream* out, int32_t version = 2);

    // The header ("DC2", 0, kind 5, version, root count) and one reference
    // per root.
    void WriteDump(const std::vector<int32_t>& roots);
    // One reference: the handle, and for an entity met here for the first
    // time its ClassID and record; an id not in the scene is written as none.
    int32_t WriteRef(int32_t id);

    dcWriteStream& Out() { return *m_out; }
    int32_t GetVersion() const { return m_version; }
    void WriteBool(bool value);
    // The byte count, then the bytes when there are any.
    void WriteString(const dcString& text);
    void WriteFloats(std::initializer_list<float> values);
    void WriteVector3(const dcVector3& v);
    void WriteQuaternion(const dcQuaternion& q);
    void WriteColor(const dcColor& c);

private:
    std::map<int32_t, int32_t> m_handles;
    int32_t m_nextHandle = 1;
    dcScene* m_scene;
    dcWriteStream* m_out;
    int32_t m_version;
};
