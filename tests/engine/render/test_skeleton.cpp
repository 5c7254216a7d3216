// Skeleton files, bone order, the skinning palette and its shader
// variables, and a skinned strip posed by a clip, checked on the CPU.
#include "engine/core/dcQuaternion.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/ShaderVarRegistry.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcSkeleton.h"
#include "tools/fixtures/ByteWriter.h"
#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/DcmWriter.h"
#include "tools/fixtures/DcskWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using fixtures::DcskBone;

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

struct SkelDir {
    fixtures::WorkDir dir;
    SkelDir() { dcMountFileSystem(new dcDirectoryFileSystem); }
    void Write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(dir.Write(name, bytes)); }
};

void ExpectMatrix(const dcMatrix& a, const dcMatrix& b, float eps = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

std::vector<std::string> Order(const dcSkeleton& s)
{
    std::vector<std::string> names;
    for (int32_t i = 0; i < s.GetBoneCount(); ++i)
        names.emplace_back(s.GetBone(i).name.c_str());
    return names;
}

DcskBone Bone(const std::string& name, std::vector<DcskBone> children = {})
{
    return {name, std::move(children)};
}

TEST(Skeleton, BonesInDepthFirstOrder)
{
    SkelDir d;
    // One root with two children, the first of which has one child; then a
    // second root.
    d.Write("Body.DCSK", fixtures::WriteDcsk({Bone("Root", {Bone("First", {Bone("Inner")}), Bone("Second")}),
                                              Bone("Other")}));
    fixtures::LogCapture log(3);
    dcSkeleton s(S("Body.DCSK"), nullptr);
    EXPECT_EQ(Order(s), (std::vector<std::string>{"Root", "First", "Inner", "Second", "Other"}));
    const int32_t parents[] = {-1, 0, 1, 0, -1};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(s.GetParent(i), parents[i]) << i;
    ASSERT_EQ(s.GetRoots().size(), 2u);
    EXPECT_EQ(dcSkeleton::CountBones(s.GetRoots()[0]), 4);
    for (int32_t i = 0; i < 5; ++i)
        ExpectMatrix(s.GetBoneMatrix(i), dcMatrixIdentity, 0.0f);
    EXPECT_TRUE(log.Lines().empty());

    // The walker: 20 bones in the fixture's order, no bone-count line.
    d.Write("Walker.DCSK", fixtures::WriteDcsk(fixtures::MakeWalkerSkeleton()));
    dcSkeleton walker(S("Walker.DCSK"), nullptr);
    EXPECT_EQ(Order(walker), fixtures::DcskBoneOrder(fixtures::MakeWalkerSkeleton()));
    EXPECT_EQ(walker.GetBoneCount(), 20);
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(walker.GetParent(i), fixtures::WalkerJoints()[i].parent) << i;
    EXPECT_TRUE(log.Lines().empty());

    // 21 bones are more than the variables: said once, loaded all the same.
    d.Write("Long.DCSK", fixtures::WriteDcsk(fixtures::MakeChainSkeleton(21)));
    dcSkeleton chain(S("Long.DCSK"), nullptr);
    EXPECT_EQ(chain.GetBoneCount(), 21);
    EXPECT_EQ(log.Lines(), std::vector<std::string>{"BoneCount for Long.DCSK = 21"});
}

// A chain of `depth` nested bones, written without recursion.
std::string DeepChain(int32_t depth)
{
    fixtures::ByteWriter w;
    w.Text("DC2").Int(0).Int(4).Int(0).Int(1);
    for (int32_t i = 0; i < depth; ++i)
        w.String("B").Int(i + 1 < depth ? 1 : 0);
    return w.Bytes();
}

TEST(Skeleton, BadFilesLeaveNoBones)
{
    SkelDir d;
    using fixtures::ByteWriter;
    const std::string head = ByteWriter().Text("DC2").Int(0).Int(4).Int(0).Bytes();
    struct Case {
        const char* what;
        std::string bytes;
        const char* line;
    } cases[] = {
        {"nine bytes", std::string("DC2\0\0\0\0\4\0", 9), "S.DCSK is not a valid skeleton"},
        {"third byte", "DC3" + head.substr(3) + ByteWriter().Int(0).Bytes(), "S.DCSK is not a valid skeleton"},
        {"kind 3", ByteWriter().Text("DC2").Int(0).Int(3).Int(0).Int(0).Bytes(), "S.DCSK is not a skeleton"},
        {"kind 3, nothing after it", ByteWriter().Text("DC2").Int(0).Int(3).Bytes(), "S.DCSK is not a skeleton"},
        {"root count beyond the file", head + ByteWriter().Int(1000).String("A").Int(0).Bytes(),
         "S.DCSK is not a valid skeleton"},
        {"negative root count", head + ByteWriter().Int(-1).Bytes(), "S.DCSK is not a valid skeleton"},
        {"child count beyond the file", head + ByteWriter().Int(1).String("A").Int(0x7fffffff).Bytes(),
         "S.DCSK is not a valid skeleton"},
        {"name longer than the file", head + ByteWriter().Int(1).Int(0x10000).Int(0).Bytes(),
         "S.DCSK is not a valid skeleton"},
        {"nesting deeper than 128", DeepChain(dcSkeletonMaxDepth + 1), "S.DCSK is not a valid skeleton"},
        // A crafted file of a hundred thousand nested bones must not take the
        // stack with it.
        {"nesting 100000 deep", DeepChain(100000), "S.DCSK is not a valid skeleton"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        d.Write("S.DCSK", c.bytes);
        fixtures::LogCapture log(3);
        dcSkeleton s(S("S.DCSK"), nullptr);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{c.line});
        EXPECT_EQ(s.GetBoneCount(), 0);
        EXPECT_TRUE(s.GetRoots().empty());
        EXPECT_EQ(s.WritePalette(dcMatrixIdentity), 0);
        s.Update(0.1f); // no bones: nothing to do, nothing to break
    }
    {
        // 128 deep is still a skeleton.
        d.Write("S.DCSK", DeepChain(dcSkeletonMaxDepth));
        fixtures::LogCapture log(1);
        dcSkeleton s(S("S.DCSK"), nullptr);
        EXPECT_EQ(s.GetBoneCount(), dcSkeletonMaxDepth);
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"BoneCount for S.DCSK = 128"});
    }
    // Every cut of the walker's file.
    const std::string whole = fixtures::WriteDcsk(fixtures::MakeWalkerSkeleton());
    for (size_t n = 0; n < whole.size(); ++n) {
        d.Write("S.DCSK", whole.substr(0, n));
        fixtures::LogCapture log(3);
        dcSkeleton s(S("S.DCSK"), nullptr);
        ASSERT_EQ(log.Lines(), std::vector<std::string>{"S.DCSK is not a valid skeleton"}) << "cut at " << n;
        ASSERT_EQ(s.GetBoneCount(), 0) << "cut at " << n;
    }
}

TEST(Skeleton, PaletteFeedsTheBoneVariables)
{
    SkelDir d;
    d.Write("Models\\Strip.DCM", fixtures::WriteDcm(fixtures::MakeSkinnedStripModel(4)));
    d.Write("Strip.DCSK", fixtures::WriteDcsk(fixtures::MakeChainSkeleton(4)));
    dcMesh mesh(S("Models\\Strip.DCM"));
    dcSkeleton s(S("Strip.DCSK"), &mesh);

    // Twenty private matrix variables in the model, ids by name alone.
    for (int32_t i = 0; i < dcSkeletonBoneVars; ++i) {
        const dcString name = dcFormat("WorldArray[%d]", i);
        EXPECT_EQ(s.GetBoneVarId(i), ShaderVarRegistry::GetId(name)) << i;
        ShaderVarBinding* b = mesh.FindVar(s.GetBoneVarId(i));
        ASSERT_NE(b, nullptr) << i;
        EXPECT_EQ(b->owner, &mesh);
        EXPECT_TRUE(b->IsPrivate());
        EXPECT_EQ(b->storage, 3);
    }
    const int32_t bindings = mesh.BindingCount();
    s.BindBoneVars(&mesh); // again: same ids, no second binding
    EXPECT_EQ(mesh.BindingCount(), bindings);

    // Never updated: every entry is the transposed world matrix.
    dcMatrix world = dcMatrixFromAxisAngle({0, 1, 0}, 0.7f, {3, -2, 9});
    s.Draw(world, 1);
    const dcMatrix* palette = dcSkeleton::GetPalette();
    for (int32_t i = 0; i < 4; ++i) {
        ExpectMatrix(palette[i], dcMatrixTranspose(world));
        ShaderVarBinding* b = mesh.FindVar(s.GetBoneVarId(i));
        EXPECT_EQ(b->value.pointer, &palette[i]);
        EXPECT_EQ(b->Size(), 64);
        EXPECT_EQ(b->changeCount, 1);
    }
    // Bones the skeleton does not have leave their variables unset.
    EXPECT_EQ(mesh.FindVar(s.GetBoneVarId(4))->changeCount, 0);

    // 25 bones: only the 20 with a variable are written; the rest of the
    // shared palette stays as it was.
    d.Write("Long.DCSK", fixtures::WriteDcsk(fixtures::MakeChainSkeleton(25)));
    dcSkeleton longer(S("Long.DCSK"), nullptr);
    std::vector<dcMatrix> before(palette, palette + dcSkeletonPaletteSize);
    dcMatrix shifted = dcMatrixIdentity;
    shifted(3, 1) = 42.0f;
    EXPECT_EQ(longer.WritePalette(shifted), dcSkeletonBoneVars);
    for (int32_t i = 0; i < dcSkeletonPaletteSize; ++i)
        ExpectMatrix(palette[i], i < dcSkeletonBoneVars ? dcMatrixTranspose(shifted) : before[i], 0.0f);
    longer.Draw(shifted, 1); // no model: nothing to draw, nothing to set
}

// The skinned position of vertex v of the part: the blend of the position
// through the palette matrices its indices name.
dcVector3 Skin(const dcMeshPart& part, int32_t v, const dcMatrix* palette)
{
    const VertexElement* pe = part.FindElement(dcMeshUsagePosition, 0);
    const VertexElement* we = part.FindElement(dcMeshUsageBlendWeight, 0);
    const VertexElement* ie = part.FindElement(dcMeshUsageBlendIndices, 0);
    float p[3];
    float w[4];
    uint8_t idx[4];
    std::memcpy(p, part.Vertex(pe->stream, v) + pe->offset, sizeof(p));
    std::memcpy(w, part.Vertex(we->stream, v) + we->offset, sizeof(w));
    std::memcpy(idx, part.Vertex(ie->stream, v) + ie->offset, sizeof(idx));
    dcVector3 out = {0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        if (w[k] == 0.0f)
            continue;
        const dcMatrix bone = dcMatrixTranspose(palette[idx[k]]);
        out += dcVec3TransformCoord({p[0], p[1], p[2]}, bone) * w[k];
    }
    return out;
}

// Where vertex v of the strip belongs when every joint is bent by `angle`:
// segment k is turned by (k + 1) x angle and starts where segment k - 1 ends.
dcVector3 BentStrip(int32_t v, float angle)
{
    const int32_t column = v / 2;
    const float y = v % 2 ? 0.5f : -0.5f;
    auto dir = [](float a) { return dcVector3{std::cos(a), std::sin(a), 0}; };
    auto perp = [](float a) { return dcVector3{-std::sin(a), std::cos(a), 0}; };
    auto joint = [&](int32_t k) {
        dcVector3 j = {0, 0, 0};
        for (int32_t i = 0; i < k; ++i)
            j += dir((i + 1) * angle);
        return j;
    };
    const int32_t bones = 4;
    if (column % 2) {
        const int32_t k = column / 2;
        return joint(k) + dir((k + 1) * angle) * 0.5f + perp((k + 1) * angle) * y;
    }
    const int32_t j = column / 2;
    const int32_t left = j == 0 ? 0 : j - 1;
    const int32_t right = j == bones ? bones - 1 : j;
    const dcVector3 a = joint(j) + perp((left + 1) * angle) * y;
    const dcVector3 b = joint(j) + perp((right + 1) * angle) * y;
    return (a + b) * 0.5f;
}

TEST(Skeleton, SkinnedStripFollowsItsBones)
{
    SkelDir d;
    d.Write("Models\\Strip.DCM", fixtures::WriteDcm(fixtures::MakeSkinnedStripModel(4)));
    d.Write("Strip.DCSK", fixtures::WriteDcsk(fixtures::MakeChainSkeleton(4)));
    d.Write("Bend.DCA", fixtures::WriteDca(fixtures::MakeStripBendClip(4, 2, 0.5f, 0.25f)));
    dcMesh mesh(S("Models\\Strip.DCM"));
    dcSkeleton s(S("Strip.DCSK"), &mesh);
    dcAnimation bend(S("Bend.DCA"), true);
    s.AddAnimation(&bend);
    s.PlayAnimation(&bend, 0.0f, -1, 0.0f, 1.0f);

    const dcMatrix world = dcMatrixFromAxisAngle({0, 1, 0}, 0.3f, {10, 0, 5});
    const dcMeshPart& part = mesh.GetData()->GetParts()[0];
    ASSERT_EQ(part.vertexCount, 18);
    const struct {
        float dt;
        float angle;
    } steps[] = {{0.1f, 0.25f}, {0.5f, 0.5f}, {0.5f, 0.25f}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.angle);
        s.Update(step.dt);
        s.Draw(world, 0);
        for (int32_t v = 0; v < part.vertexCount; ++v) {
            const dcVector3 got = Skin(part, v, dcSkeleton::GetPalette());
            const dcVector3 want = dcVec3TransformCoord(BentStrip(v, step.angle), world);
            EXPECT_NEAR(got.x, want.x, 1e-4f) << "vertex " << v;
            EXPECT_NEAR(got.y, want.y, 1e-4f) << "vertex " << v;
            EXPECT_NEAR(got.z, want.z, 1e-4f) << "vertex " << v;
        }
    }
    // The tip bone's model-space matrix: three joints' turns about the
    // joints before it, then its own.
    const dcVector3 tip = dcVec3TransformCoord({4, 0, 0}, s.GetBoneMatrix(3));
    const dcVector3 want = BentStrip(16, 0.25f) + BentStrip(17, 0.25f);
    EXPECT_NEAR(tip.x, want.x * 0.5f, 1e-4f);
    EXPECT_NEAR(tip.y, want.y * 0.5f, 1e-4f);
}

TEST(Skeleton, WalkerBlendsWalkAndIdle)
{
    SkelDir d;
    d.Write("Models\\Walker.DCM", fixtures::WriteDcm(fixtures::MakeWalkerModel()));
    d.Write("Walker.DCSK", fixtures::WriteDcsk(fixtures::MakeWalkerSkeleton()));
    d.Write("Walk.DCA", fixtures::WriteDca(fixtures::MakeWalkClip()));
    d.Write("Idle.DCA", fixtures::WriteDca(fixtures::MakeIdleClip()));
    fixtures::LogCapture log(3);
    dcMesh body(S("Models\\Walker.DCM"));
    dcSkeleton s(S("Walker.DCSK"), &body);
    dcAnimation walk(S("Walk.DCA"), true);
    dcAnimation idle(S("Idle.DCA"), false);
    EXPECT_TRUE(log.Lines().empty());
    ASSERT_EQ(body.GetData()->GetParts()[0].vertexCount, 20 * 8);
    s.AddAnimation(&walk);
    s.AddAnimation(&idle);
    s.PlayAnimation(&walk, 0.0f, -1, 0.0f, 1.0f);
    s.PlayAnimation(&idle, 0.0f, -1, 1.0f, 1.0f);

    // The left foot's box (bone 16) follows the swing of the thigh and shin.
    const dcMeshPart& part = body.GetData()->GetParts()[0];
    auto footCentre = [&] {
        s.Draw(dcMatrixIdentity, 0);
        dcVector3 c = {0, 0, 0};
        for (int32_t v = 16 * 8; v < 17 * 8; ++v)
            c += Skin(part, v, dcSkeleton::GetPalette()) * 0.125f;
        return c;
    };
    s.Update(0.0625f); // key 0 of the walk, idle at weight 1/16
    const dcVector3 first = footCentre();
    for (int i = 0; i < 4; ++i)
        s.Update(0.0625f); // half a step later: key 2
    const dcVector3 later = footCentre();
    EXPECT_EQ(s.GetTrackCount(), 2);
    EXPECT_GT(std::fabs(later.z - first.z), 0.1f);
    // Every bone of both clips found its skeleton bone.
    for (int32_t t = 0; t < 2; ++t)
        for (const dcBone* b : s.GetTrack(t).entry->boneMap)
            EXPECT_NE(b, nullptr);
}

} // namespace
