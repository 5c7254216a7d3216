// Shared helpers of the script tests: a scene that owns what is left in it,
// a node that records the firings and resets it hears, dumps written into a
// test folder and read back, and the reader set up with the whole factory.
#pragma once

#include "engine/core/dcScene.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/net/dcServerScene.h"
#include "game/script/dcSerialize.h"
#include "game/script/dcTrigger.h"
#include "game/script/dcTriggerFactory.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace scripttest {

inline dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }
inline std::string Str(const dcString& s) { return std::string(s.c_str(), s.Length()); }

// Deletes what was destroyed and every entity still in the scene, one at a
// time: an entity's end may destroy others (a driver its player).
inline void DeleteAll(dcScene* scene)
{
    scene->FlushDeletions();
    while (!scene->Entities().empty()) {
        delete scene->Entities().begin()->second;
        scene->FlushDeletions();
    }
}

// Deletes every entity still in it before it goes.
class OwningScene : public dcServerScene {
public:
    ~OwningScene() override { Clear(); }
    void Clear() { DeleteAll(this); }
    template <typename T>
    T* Get(int32_t id) const { return dynamic_cast<T*>(Find(id)); }
};

// Adds the entity to the scene (expecting it to enter) and returns it.
template <typename T>
T* AddTo(dcScene* scene, T* e)
{
    EXPECT_TRUE(scene->Add(e));
    return e;
}

// Fires the node with the sender.
inline void FireNode(dcEntity* node, int32_t sender = 0)
{
    node->HandleMessage(dcMsgTriggerMessage, &sender, sizeof(sender), 0);
}

// The order in which probes heard firings: one log shared by all probes.
struct FireLog {
    // {probe name, sender}
    std::vector<std::pair<std::string, int32_t>> fired;
    std::vector<std::string> resets;
    std::string Names() const
    {
        std::string s;
        for (const auto& [name, sender] : fired)
            s += name;
        return s;
    }
};

// A node that records "dcTriggerMessage" and "dcTriggerReset", and runs a
// hook when fired.
class Probe : public dcTrigger {
    DC_DECLARE_ENTITY(Probe);

public:
    Probe(FireLog* log, std::string name);

    FireLog* log;
    std::string name;
    void (*hook)(Probe*) = nullptr;
    void* user = nullptr;

private:
    void OnFire(int32_t* sender);
    void OnReset(void*);
};

// A probe that handles "dcTriggerDelay", as a delay node does.
class DelayProbe : public Probe {
    DC_DECLARE_ENTITY(DelayProbe);

public:
    DelayProbe(FireLog* log, std::string name);

private:
    void OnDelay(void*) {}
};

// Answers "dcGetTriggerTarget" with its list, replacing the array's contents
// as maker nodes do.
class Answerer : public dcTrigger {
    DC_DECLARE_ENTITY(Answerer);

public:
    explicit Answerer(std::vector<int32_t> ids = {});
    std::vector<int32_t> ids;

private:
    void OnGetTargets(std::vector<int32_t>* out) { *out = ids; }
};

// An entity that keeps kill listeners, answers where it stands and, when
// killed, tells each listener still in the scene.
class Mortal : public dcEntity {
    DC_DECLARE_ENTITY(Mortal);

public:
    Mortal();
    void Kill(int32_t killer);

    std::vector<int32_t> listeners;
    dcVector3 position = {0.0f, 0.0f, 0.0f};
    dcQuaternion orientation = dcQuaternionIdentity;

private:
    void OnAdd(int32_t* id) { listeners.push_back(*id); }
    void OnOrientation(dcOrientationReply* r)
    {
        r->position = position;
        r->orientation = orientation;
    }
    void OnTarget(dcTargetInfo* t)
    {
        t->position = position;
        t->orientation = orientation;
    }
};

// Folder, mount and reader with the whole factory, per test.
class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        dcTriggerFactory::Build();
    }

    // Writes the bytes as "Scripts\<name>.dcScript" and reads them into the
    // scene; returns the roots.
    std::vector<int32_t> Read(const std::string& bytes, bool* clean = nullptr, const std::string& name = "Test")
    {
        const std::string path = "Scripts\\" + name + ".dcScript";
        EXPECT_TRUE(dir.Write(path, bytes));
        dcSerializeReader reader;
        reader.SetScene(&scene);
        dcTriggerFactory::RegisterAll(reader);
        std::vector<int32_t> roots;
        const bool ok = reader.ReadDump(S(path), roots);
        if (clean)
            *clean = ok;
        return roots;
    }

    // Writes the roots of the scene with the game's writer; returns the bytes.
    std::string Write(const std::vector<int32_t>& roots, int32_t version, const std::string& name = "Out")
    {
        {
            dcWriteFile out(S(name + ".bin"));
            dcSerializeWriter writer(&scene, &out, version);
            writer.WriteDump(roots);
        }
        dcFile* f = dcOpenFile(S(name + ".bin"));
        std::string bytes(static_cast<size_t>(f->size > 0 ? f->size : 0), '\0');
        f->Read(bytes.data(), static_cast<int32_t>(bytes.size()));
        delete f;
        return bytes;
    }

    fixtures::WorkDir dir;
    OwningScene scene;
};

} // namespace scripttest
