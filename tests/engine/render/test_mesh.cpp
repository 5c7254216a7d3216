// Mesh files of every version, the shared data cache, bounds, pass masks
// and the draw walk; files whose counts overrun them are rejected, records
// that refer outside the mesh are skipped.
#include "engine/core/dcQuaternion.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshData.h"
#include "tools/fixtures/ByteWriter.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using fixtures::DcmModel;

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

int CountLines(const fixtures::LogCapture& log, const std::string& line)
{
    int n = 0;
    for (const std::string& l : log.Lines())
        n += l == line;
    return n;
}

void ExpectVec(const dcVector3& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

// A working directory with the file systems mounted; no device is set, so
// meshes are read but nothing is made.
struct MeshDir {
    fixtures::WorkDir dir;
    MeshDir() { dcMountFileSystem(new dcDirectoryFileSystem); }
    void Write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(dir.Write(name, bytes)); }
};

TEST(MeshFile, EveryVersionLoadsWithItsLogLines)
{
    MeshDir d;
    const DcmModel wheel = fixtures::MakeWheelModel(8);
    // One group and two nodes: version 1 asks for a re-export per group and
    // per node, version 2 per group only, version 0 once; 5 reads like 4.
    const int expectedLines[] = {1, 3, 1, 0, 0, 0};
    for (int32_t version = 0; version <= 5; ++version) {
        SCOPED_TRACE(version);
        DcmModel m = wheel;
        m.version = version;
        const std::string name = "Models\\Wheel" + std::to_string(version) + ".DCM";
        d.Write(name, fixtures::WriteDcm(m));

        fixtures::LogCapture log(3);
        dcMesh mesh(S(name));
        EXPECT_EQ(CountLines(log, "Please re-export " + name), expectedLines[version]);
        EXPECT_EQ(log.Lines().size(), static_cast<size_t>(expectedLines[version]));

        const dcMeshData& data = *mesh.GetData();
        EXPECT_EQ(data.GetVersion(), version);
        ASSERT_EQ(data.GetParts().size(), 1u);
        const dcMeshPart& part = data.GetParts()[0];
        const fixtures::DcmPart& src = m.parts[0];
        EXPECT_EQ(part.vertexCount, src.vertexCount);
        ASSERT_EQ(part.elements.Count(), 3);
        EXPECT_EQ(part.elements[2].offset, 24);
        EXPECT_EQ(part.elements[2].usage, dcMeshUsageTexCoord);
        ASSERT_EQ(part.streams.size(), 1u);
        EXPECT_EQ(part.streams[0].stride, 32);
        EXPECT_EQ(std::string(part.streams[0].bytes.begin(), part.streams[0].bytes.end()), src.streams[0].bytes);
        EXPECT_EQ(part.indices, src.indices);

        ASSERT_EQ(data.GetMaterials().size(), 2u);
        const dcMaterial& rim = data.GetMaterials()[1];
        EXPECT_STREQ(rim.GetShaderName().c_str(), "Rim.DCS");
        ASSERT_EQ(rim.GetParams().size(), 2u);
        EXPECT_STREQ(rim.GetParams()[0].name.c_str(), "Tex0");
        EXPECT_EQ(rim.GetParams()[0].type, 1);
        EXPECT_STREQ(rim.GetParams()[0].textureName.c_str(), "Rim.DCT");
        EXPECT_EQ(rim.GetParams()[1].value.size(), 4u);

        ASSERT_EQ(data.GetGroups().size(), version == 0 ? 2u : 1u);
        const std::vector<dcMeshSubset>& subsets = data.GetGroups()[0].subsets;
        ASSERT_EQ(subsets.size(), 2u);
        EXPECT_EQ(subsets[1].material, 1);
        EXPECT_EQ(subsets[1].vertexRange.first, m.groups[0].subsets[1].firstVertex);
        EXPECT_EQ(subsets[1].indexRange.count, m.groups[0].subsets[1].indexCount);
        EXPECT_EQ(subsets[1].passMask, 0); // no shader yet: draws in no pass

        std::vector<dcMeshNode>& nodes = mesh.GetNodes();
        ASSERT_EQ(nodes.size(), 2u);
        EXPECT_STREQ(nodes[1].name.c_str(), "WheelR");
        ExpectVec(nodes[1].position, 1, 0, 0);
        EXPECT_EQ(nodes[1].rotation.y, 1.0f);
        EXPECT_EQ(nodes[0].group, 0);
        EXPECT_EQ(nodes[1].group, version == 0 ? 1 : 0); // version 0: a group per node
        EXPECT_FALSE(nodes[1].hidden);
        ASSERT_EQ(mesh.GetPoints().size(), 1u);
        EXPECT_STREQ(mesh.GetPoints()[0].name.c_str(), "Hub");

        // The node's box: the group's box placed by the node from version 4,
        // the node's position before (no box in the file), zero in version 0.
        const dcMeshBox& box = nodes[1].box;
        if (version >= 4) {
            ExpectVec(box.centre, 1, 0, 0);
            ExpectVec(box.halfExtents, 0.125f, 0.5f, 0.5f);
        } else if (version >= 1) {
            ExpectVec(box.centre, 1, 0, 0);
            ExpectVec(box.halfExtents, 0, 0, 0);
        } else {
            ExpectVec(box.centre, 0, 0, 0);
            ExpectVec(box.halfExtents, 0, 0, 0);
        }
    }
    EXPECT_EQ(dcMeshData::CacheCount(), 0);
}

TEST(MeshFile, InstancesShareTheirFilesData)
{
    MeshDir d;
    d.Write("Models\\Box.DCM", fixtures::WriteDcm(fixtures::MakeBoxModel()));
    const int32_t before = dcMeshData::CacheCount();

    auto* a = new dcMesh(S("Models\\Box.DCM"));
    auto* b = new dcMesh(S("Models\\Box.DCM"));
    ASSERT_EQ(a->GetData(), b->GetData());
    dcMeshData* data = a->GetData();
    EXPECT_EQ(data->GetUseCount(), 2);
    EXPECT_EQ(dcMeshData::CacheCount(), before + 1);
    EXPECT_EQ(dcMeshData::FindCached(S("Models\\Box.DCM")), data);

    // Each instance has its own nodes: hiding one in a hides nothing in b.
    a->GetNodes()[0].hidden = true;
    EXPECT_FALSE(b->GetNodes()[0].hidden);
    EXPECT_FALSE(data->GetNodes()[0].hidden);

    delete a;
    EXPECT_EQ(dcMeshData::FindCached(S("Models\\Box.DCM")), data);
    EXPECT_EQ(data->GetUseCount(), 1);
    delete b;
    EXPECT_EQ(dcMeshData::FindCached(S("Models\\Box.DCM")), nullptr);
    EXPECT_EQ(dcMeshData::CacheCount(), before);
}

TEST(MeshFile, MissingNamesAndForeignFiles)
{
    MeshDir d;
    {
        // Not found: the factory's warning, an empty instance, nothing cached.
        fixtures::LogCapture log(3);
        dcMesh mesh(S("Nowhere.DCM"));
        EXPECT_TRUE(log.Contains("ResourceFactory: Resource ^1Nowhere.DCM^7 not found!"));
        EXPECT_TRUE(mesh.GetData()->IsEmpty());
        EXPECT_EQ(dcMeshData::CacheCount(), 0);
        ExpectVec(mesh.GetCentre(), 0, 0, 0);
        ExpectVec(mesh.GetHalfExtents(), -100000000.0f, -100000000.0f, -100000000.0f);
        EXPECT_EQ(mesh.GetPassMask(), 0);
    }

    fixtures::ByteWriter kind2;
    kind2.Text(fixtures::WriteDcmHeader(2, 4)).Int(0).Int(0).Int(0).Int(0).Int(0);
    struct Case {
        std::string name;
        std::string bytes;
        std::string line;
    } cases[] = {
        {"Models\\Short.DCM", std::string("DC2\0\0\0\0\3\0", 9), "Models\\Short.DCM is not a valid mesh"},
        {"Models\\Magic.DCM", "DC3" + fixtures::WriteDcm(fixtures::MakeBoxModel()).substr(3),
         "Models\\Magic.DCM is not a valid mesh"},
        {"Models\\Kind.DCM", kind2.Bytes(), "Models\\Kind.DCM is not a mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        d.Write(c.name, c.bytes);
        fixtures::LogCapture log(1);
        auto* first = new dcMesh(S(c.name));
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line});
        EXPECT_TRUE(first->GetData()->IsEmpty());
        EXPECT_TRUE(first->GetNodes().empty());
        // The failed data stays cached: a second instance does not try again.
        log.Clear();
        dcMesh second(S(c.name));
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(second.GetData(), first->GetData());
        delete first;
    }
}

// Loads bytes as mesh data directly (no cache) and returns the log lines.
std::vector<std::string> LoadLines(MeshDir& d, const std::string& bytes, bool& empty)
{
    d.Write("Bad.DCM", bytes);
    fixtures::LogCapture log(3);
    dcMeshData data(S("Bad.DCM"));
    data.Load();
    empty = data.IsEmpty() && data.GetMaterials().empty() && data.GetGroups().empty();
    return log.Lines();
}

TEST(MeshFile, FilesWhoseCountsOverrunThemAreRejectedWhole)
{
    MeshDir d;
    using fixtures::ByteWriter;
    const std::string header = fixtures::WriteDcmHeader(3, 4);
    auto huge = [](int32_t n) { return ByteWriter().Int(n).Bytes(); };
    // One part with one position element and `streams` streams of
    // `vertices` x 12 bytes each, then an index count and no indices.
    auto part = [](int32_t vertices, int32_t streams, int32_t stride, int32_t indexCount) {
        ByteWriter w;
        w.Int(1).Int(1).Short(0).Short(0).Char(fixtures::kDcmFloat3).Char(0).Char(0).Char(0);
        w.Int(vertices).Int(streams);
        for (int32_t s = 0; s < streams; ++s)
            w.Char(0).Int(stride).Text(std::string(static_cast<size_t>(vertices) * 12, '\0'));
        w.Int(indexCount);
        return w.Bytes();
    };
    // No materials, groups, nodes or points.
    const std::string emptyTail = huge(0) + huge(0) + huge(0) + huge(0);
    using Edit = std::function<void(DcmModel&)>;
    const DcmModel box = fixtures::MakeBoxModel();
    struct Case {
        const char* what;
        std::string bytes;
    };
    auto edited = [&](const Edit& e) {
        DcmModel m = box;
        e(m);
        return fixtures::WriteDcm(m);
    };
    const Case cases[] = {
        {"part count beyond the file", header + huge(0x7fffffff)},
        {"negative part count", header + huge(-1)},
        {"element count beyond the file", header + huge(1) + huge(0x10000000) + std::string(64, '\0')},
        {"17 streams, all present", header + part(1, 17, 12, 0) + emptyTail},
        {"vertices x stride past 32 bits", header + huge(1) + huge(0) + huge(65536) + huge(1) + std::string(1, '\0') +
                                                   huge(65536) + std::string(64, '\0')},
        {"index count beyond the file", header + part(3, 1, 12, 0x40000000)},
        {"shader name longer than the file", header + huge(0) + huge(1) + huge(0x7ffffff0) + std::string(16, '\0')},
        {"parameter value longer than the file",
         header + huge(0) + huge(1) + ByteWriter().String("X.DCS").Int(1).String("Alpha").Int(2).Int(1 << 30).Bytes()},
        {"zero stride", edited([](DcmModel& m) { m.parts[0].streams[0].stride = 0; m.parts[0].streams[0].bytes.clear(); })},
        {"negative stride", edited([](DcmModel& m) { m.parts[0].streams[0].stride = -32; })},
        {"vertex bytes short of the count", edited([](DcmModel& m) { m.parts[0].vertexCount += 1000; })},
    };
    {
        // The stream bound is what rejects 17: 16 load.
        bool empty = true;
        EXPECT_EQ(LoadLines(d, header + part(1, 16, 12, 0) + emptyTail, empty), std::vector<std::string>{});
        EXPECT_FALSE(empty);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool empty = false;
        EXPECT_EQ(LoadLines(d, c.bytes, empty), std::vector<std::string>{"Bad.DCM is not a valid mesh"});
        EXPECT_TRUE(empty);
    }

    // Every cut of a whole file is rejected the same way (every fifth cut
    // for the older versions, which share most of the layout).
    for (int32_t version = 0; version <= 4; ++version) {
        DcmModel m = fixtures::MakeWheelModel(3);
        m.version = version;
        const std::string whole = fixtures::WriteDcm(m);
        for (size_t n = 0; n < whole.size(); n += version == 4 ? 1 : 5) {
            bool empty = false;
            const std::vector<std::string> lines = LoadLines(d, whole.substr(0, n), empty);
            ASSERT_FALSE(lines.empty()) << version << " cut at " << n;
            EXPECT_EQ(lines.back(), "Bad.DCM is not a valid mesh") << version << " cut at " << n;
            ASSERT_TRUE(empty) << version << " cut at " << n;
        }
    }
}

TEST(MeshFile, RecordsThatReferOutsideTheMeshAreSkipped)
{
    MeshDir d;
    using Edit = std::function<void(DcmModel&)>;
    // One part of 12 vertices: the tread (8 vertices, 18 indices, material
    // 0) and the rim (4 vertices, 9 indices, material 1) in one group,
    // placed by the nodes WheelL and WheelR.
    const DcmModel wheel = fixtures::MakeWheelModel(3);
    ASSERT_EQ(wheel.parts[0].vertexCount, 12);
    const std::string element1 = "Bad.DCM: vertex element 1 of part 0 does not fit its stream, skipped";
    const std::string element2 = "Bad.DCM: vertex element 2 of part 0 does not fit its stream, skipped";
    const std::string subset0 = "Bad.DCM: subset 0 of group 0 lies outside the mesh, skipped";
    const std::string subset1 = "Bad.DCM: subset 1 of group 0 lies outside the mesh, skipped";
    const std::vector<int32_t> both = {0, 1};
    const std::vector<std::string> nodes = {"WheelL", "WheelR"};
    struct Case {
        const char* what;
        Edit edit;
        std::string line;
        // What is left: vertex elements, the materials of the subsets, the nodes.
        int32_t elements;
        std::vector<int32_t> subsetMaterials;
        std::vector<std::string> nodeNames;
    };
    const Case cases[] = {
        {"element in a stream the part lacks", [](DcmModel& m) { m.parts[0].elements[1].stream = 1; }, element1, 2,
         both, nodes},
        {"element past the stride", [](DcmModel& m) { m.parts[0].elements[2].offset = 28; }, element2, 2, both, nodes},
        {"element of an unknown type", [](DcmModel& m) { m.parts[0].elements[2].type = 99; }, element2, 2, both, nodes},
        {"subset part out of range", [](DcmModel& m) { m.groups[0].subsets[0].part = 1; }, subset0, 3, {1}, nodes},
        {"subset material out of range", [](DcmModel& m) { m.groups[0].subsets[1].material = 2; }, subset1, 3, {0},
         nodes},
        {"subset material below -1", [](DcmModel& m) { m.groups[0].subsets[0].material = -2; }, subset0, 3, {1},
         nodes},
        {"subset indices past the part", [](DcmModel& m) { m.groups[0].subsets[1].indexCount += 1; }, subset1, 3, {0},
         nodes},
        {"subset vertices past the part", [](DcmModel& m) { m.groups[0].subsets[0].vertexCount = 13; }, subset0, 3,
         {1}, nodes},
        {"subset range that wraps",
         [](DcmModel& m) {
             m.groups[0].subsets[0].firstIndex = 0x7fffffff;
             m.groups[0].subsets[0].indexCount = 0x7fffffff;
         },
         subset0, 3, {1}, nodes},
        {"negative subset count", [](DcmModel& m) { m.groups[0].subsets[1].indexCount = -3; }, subset1, 3, {0}, nodes},
        {"tread index at the vertex count", [](DcmModel& m) { m.parts[0].indices[5] = 12; }, subset0, 3, {1}, nodes},
        {"negative rim index", [](DcmModel& m) { m.parts[0].indices[20] = -1; }, subset1, 3, {0}, nodes},
        {"node group out of range", [](DcmModel& m) { m.nodes[0].group = 1; },
         "Bad.DCM: node 0 names group 1, which the mesh lacks; skipped", 3, both, {"WheelR"}},
        {"negative node group", [](DcmModel& m) { m.nodes[1].group = -1; },
         "Bad.DCM: node 1 names group -1, which the mesh lacks; skipped", 3, both, {"WheelL"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DcmModel m = wheel;
        c.edit(m);
        d.Write("Bad.DCM", fixtures::WriteDcm(m));
        fixtures::LogCapture log(3);
        dcMeshData data(S("Bad.DCM"));
        data.Load();
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line});
        ASSERT_EQ(data.GetParts().size(), 1u);
        EXPECT_EQ(data.GetParts()[0].elements.Count(), c.elements);
        ASSERT_EQ(data.GetGroups().size(), 1u);
        std::vector<int32_t> materials;
        for (const dcMeshSubset& s : data.GetGroups()[0].subsets)
            materials.push_back(s.material);
        EXPECT_EQ(materials, c.subsetMaterials);
        std::vector<std::string> names;
        for (const dcMeshNode& n : data.GetNodes())
            names.push_back(n.name.c_str());
        EXPECT_EQ(names, c.nodeNames);
        // What follows the damaged record is all there.
        EXPECT_EQ(data.GetMaterials().size(), 2u);
        ASSERT_EQ(data.GetPoints().size(), 1u);
        EXPECT_STREQ(data.GetPoints()[0].name.c_str(), "Hub");
    }

    // A file of the oldest version, whose nodes carry their subsets.
    DcmModel old = wheel;
    old.version = 0;
    old.groups[0].subsets[1].part = 3;
    d.Write("Bad.DCM", fixtures::WriteDcm(old));
    fixtures::LogCapture log(3);
    dcMeshData data(S("Bad.DCM"));
    data.Load();
    EXPECT_EQ(CountLines(log, "Bad.DCM: subset 1 of group 0 lies outside the mesh, skipped"), 1);
    EXPECT_EQ(CountLines(log, "Bad.DCM: subset 1 of group 1 lies outside the mesh, skipped"), 1);
    ASSERT_EQ(data.GetGroups().size(), 2u);
    EXPECT_EQ(data.GetGroups()[1].subsets.size(), 1u);
    EXPECT_EQ(data.GetNodes().size(), 2u);
}

TEST(MeshFile, NodesWithShortNamesFitTheirFile)
{
    // The smallest node records (one-letter names, no second name) and no
    // points: every count check must still let a whole file through.
    MeshDir d;
    for (int32_t version : {0, 1, 2, 4}) {
        SCOPED_TRACE(version);
        DcmModel m = fixtures::MakeBoxModel();
        m.version = version;
        m.points.clear();
        m.nodes.resize(3, m.nodes[0]);
        for (size_t i = 0; i < m.nodes.size(); ++i) {
            m.nodes[i].name = std::string(1, static_cast<char>('A' + i));
            m.nodes[i].secondName.clear();
        }
        bool empty = true;
        const std::vector<std::string> lines = LoadLines(d, fixtures::WriteDcm(m), empty);
        for (const std::string& l : lines)
            EXPECT_EQ(l, "Please re-export Bad.DCM");
        EXPECT_FALSE(empty);
        dcMeshData data(S("Bad.DCM"));
        data.Load();
        ASSERT_EQ(data.GetNodes().size(), 3u);
        EXPECT_STREQ(data.GetNodes()[2].name.c_str(), "C");
    }
}

// Records what a walk hands on.
struct Recorder : dcMeshDrawVisitor {
    std::vector<std::string> events;
    std::vector<dcMatrix> worlds;
    void SetWorld(const dcMatrix& m) override
    {
        events.push_back("world");
        worlds.push_back(m);
    }
    void DrawSubset(const dcMeshPart&, const dcMeshSubset& s) override
    {
        events.push_back("subset " + std::to_string(s.material));
    }
};

TEST(Mesh, BoundsFromNodeBoxes)
{
    MeshDir d;
    DcmModel m = fixtures::MakeWheelModel(8);
    // The right wheel a quarter turn about Y: its box swaps x and z extents.
    const float s = std::sqrt(0.5f);
    m.nodes[1].rotation[0] = 0;
    m.nodes[1].rotation[1] = s;
    m.nodes[1].rotation[2] = 0;
    m.nodes[1].rotation[3] = s;
    m.nodes[1].position[1] = 2.0f;
    m.groups[0].box[0] = 0.5f; // off-centre box: its centre turns with the node
    d.Write("Models\\Turned.DCM", fixtures::WriteDcm(m));

    dcMesh mesh(S("Models\\Turned.DCM"));
    const dcMeshBox& right = mesh.GetNodes()[1].box;
    ExpectVec(right.centre, 1.0f, 2.0f, -0.5f);
    ExpectVec(right.halfExtents, 0.5f, 0.5f, 0.125f);
    const dcMeshBox& left = mesh.GetNodes()[0].box;
    ExpectVec(left.centre, -0.5f, 0.0f, 0.0f);
    // x from -0.625 to 1.5, y from -0.5 to 2.5, z from -0.625 to 0.5.
    ExpectVec(mesh.GetCentre(), 0.4375f, 1.0f, -0.0625f);
    ExpectVec(mesh.GetHalfExtents(), 1.0625f, 1.5f, 0.5625f);
}

TEST(Mesh, WalkDrawsOnlyWhatThePassAsksFor)
{
    MeshDir d;
    DcmModel m = fixtures::MakeWheelModel(8);
    // A third material used by nobody, a second group with a subset without
    // material, and a node placing that group.
    m.materials.push_back(m.materials[0]);
    fixtures::DcmGroup bare = m.groups[0];
    bare.subsets = {m.groups[0].subsets[0]};
    bare.subsets[0].material = -1;
    m.groups.push_back(bare);
    fixtures::DcmNode spare;
    spare.name = "Spare";
    spare.group = 1;
    m.nodes.push_back(spare);
    d.Write("Models\\Passes.DCM", fixtures::WriteDcm(m));

    dcMesh mesh(S("Models\\Passes.DCM"));
    EXPECT_EQ(mesh.GetPassMask(), 0);
    std::vector<dcMaterial>& mats = mesh.GetData()->GetMaterials();
    mats[0].SetPassMask((1 << 3) | (1 << 1)); // tyre: passes 1 and 3
    mats[1].SetPassMask(1 << 1);              // rim: pass 1
    mats[2].SetPassMask(1 << 7);
    mesh.UpdatePassMasks();
    EXPECT_EQ(mesh.GetPassMask(), (1 << 3) | (1 << 1));
    EXPECT_EQ(mesh.GetData()->GetGroups()[1].passMask, 0);

    dcMatrix world = dcMatrixIdentity;
    world(3, 0) = 10.0f;
    world(3, 2) = -4.0f;
    {
        Recorder r;
        mesh.Walk(world, 1, r);
        EXPECT_EQ(r.events, (std::vector<std::string>{"world", "subset 0", "subset 1", "world", "subset 0",
                                                      "subset 1"}));
        // "World" is node matrix x world, transposed for the shaders.
        ASSERT_EQ(r.worlds.size(), 2u);
        const dcMatrix expected = dcMatrixTranspose(dcMesh::NodeMatrix(mesh.GetNodes()[1]) * world);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(r.worlds[1].m[i], expected.m[i], 1e-6f) << i;
        EXPECT_NEAR(r.worlds[1](0, 3), 11.0f, 1e-6f); // translation in the fourth column
    }
    {
        // Pass 35 is pass 3; the rim is not drawn; the hidden node is skipped.
        mesh.GetNodes()[0].hidden = true;
        Recorder r;
        mesh.Walk(world, 35, r);
        EXPECT_EQ(r.events, (std::vector<std::string>{"world", "subset 0"}));
        mesh.GetNodes()[0].hidden = false;
    }
    {
        // No subset has pass 7 and pass 2 is in no shader: nothing at all.
        Recorder r;
        mesh.Walk(world, 7, r);
        mesh.Walk(world, 2, r);
        EXPECT_TRUE(r.events.empty());
    }
    {
        // A shader that gains a pass after set-up is asked again at draw
        // time, but only within the groups' masks from set-up.
        mats[1].SetPassMask((1 << 1) | (1 << 3));
        Recorder r;
        mesh.Walk(world, 3, r);
        EXPECT_EQ(r.events, (std::vector<std::string>{"world", "subset 0", "subset 1", "world", "subset 0",
                                                      "subset 1"}));
    }
}

TEST(Mesh, ShininessMapsAreFoundByTheTextureFactory)
{
    MeshDir d;
    DcmModel m = fixtures::MakeBoxModel();
    m.materials[0].params[0].texture = "Wall.DCT";
    fixtures::DcmParam second = m.materials[0].params[0];
    second.name = "Tex1";
    second.texture = "Door.DCT";
    m.materials[0].params.push_back(second);
    d.Write("Models\\Wall.DCM", fixtures::WriteDcm(m));
    d.Write("Wall_S.DCT", "shine");

    fixtures::LogCapture log(3);
    dcMesh mesh(S("Models\\Wall.DCM"));
    const std::vector<dcMaterialParam>& params = mesh.GetData()->GetMaterials()[0].GetParams();
    EXPECT_STREQ(params[0].shininessName.c_str(), "Wall_S.DCT");
    EXPECT_TRUE(params[2].shininessName.IsEmpty());
    EXPECT_TRUE(log.Lines().empty()); // a missing shininess map is no warning
    EXPECT_STREQ(dcMaterial::ShininessName(S("abc")).c_str(), "_S.DCT");
}

} // namespace
