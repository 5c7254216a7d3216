// Clip files, and clips played on a skeleton: keys advancing and wrapping,
// loops ending, fades blending and replacing tracks, overlays fading out,
// the last pose held, and files or keys that could hang or bloat playback.
#include "engine/core/dcQuaternion.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcSkeleton.h"
#include "tools/fixtures/ByteWriter.h"
#include "tools/fixtures/DcaWriter.h"
#include "tools/fixtures/DcskWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using fixtures::DcaClip;
using fixtures::DcaKey;

dcString S(const std::string& s) { return dcString::FromChars(s.c_str()); }

struct AnimDir {
    fixtures::WorkDir dir;
    AnimDir() { dcMountFileSystem(new dcDirectoryFileSystem); }
    void Write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(dir.Write(name, bytes)); }
};

// A clip of one bone "Bone0" turned about Z by `angle` and moved to
// (x, 0, 0), with keys of the given durations.
DcaClip TurnClip(float angle, float x, const std::vector<float>& durations)
{
    DcaClip clip;
    clip.bones = {"Bone0"};
    const float axis[3] = {0, 0, 1};
    const float zero[3] = {0, 0, 0};
    for (float d : durations) {
        DcaKey k;
        k.duration = d;
        fixtures::DcaMatrix m = fixtures::DcaJointTurn(zero, axis, angle);
        m[12] = x;
        k.bones = {m};
        clip.keys.push_back(k);
    }
    return clip;
}

// The turn about Z and the x position of a bone matrix.
float Angle(const dcMatrix& m) { return std::atan2(m(0, 1), m(0, 0)); }

// A one-bone skeleton and clips made from TurnClip, loaded from files.
struct Stage {
    AnimDir d;
    std::unique_ptr<dcSkeleton> skeleton;
    std::vector<std::unique_ptr<dcAnimation>> clips;

    Stage()
    {
        d.Write("One.DCSK", fixtures::WriteDcsk(fixtures::MakeChainSkeleton(1)));
        skeleton = std::make_unique<dcSkeleton>(S("One.DCSK"), nullptr);
    }
    dcAnimation* Clip(const DcaClip& c)
    {
        const std::string name = "Clip" + std::to_string(clips.size()) + ".DCA";
        d.Write(name, fixtures::WriteDca(c));
        clips.push_back(std::make_unique<dcAnimation>(S(name), true));
        skeleton->AddAnimation(clips.back().get());
        return clips.back().get();
    }
    const dcAnimTrack& Track(int32_t i) const { return skeleton->GetTrack(i); }
    const dcMatrix& Bone() const { return skeleton->GetBoneMatrix(0); }
};

TEST(Animation, ReadsBonesKeysAndPoses)
{
    AnimDir d;
    DcaClip c;
    c.bones = {"Hip", "Knee", "Hip"};
    const float hipPos[3] = {1, 2, 3};
    const float hipRot[4] = {0, 0, std::sin(0.25f), std::cos(0.25f)}; // 0.5 about Z
    const float kneeRot[4] = {std::sin(-0.5f), 0, 0, std::cos(-0.5f)};  // -1 about X
    const float zero[3] = {0, 0, 0};
    for (float duration : {0.25f, 0.5f}) {
        DcaKey k;
        k.duration = duration;
        k.bones = {fixtures::DcaPose(hipPos, hipRot), fixtures::DcaPose(zero, kneeRot), fixtures::DcaIdentity()};
        c.keys.push_back(k);
    }
    d.Write("Anims\\Step.DCA", fixtures::WriteDca(c));

    fixtures::LogCapture log(3);
    dcAnimation a(S("Anims\\Step.DCA"), true);
    EXPECT_TRUE(log.Lines().empty());
    ASSERT_EQ(a.GetBoneCount(), 3);
    ASSERT_EQ(a.GetKeyCount(), 2);
    EXPECT_FLOAT_EQ(a.GetLength(), 0.75f);
    EXPECT_EQ(a.FindBone(S("Knee")), 1);
    EXPECT_EQ(a.FindBone(S("Hip")), 0); // the first of two
    EXPECT_EQ(a.FindBone(S("knee")), -1);
    const dcBonePose& hip = a.GetPose(0, 1);
    EXPECT_FLOAT_EQ(hip.position.x, 1.0f);
    EXPECT_FLOAT_EQ(hip.position.z, 3.0f);
    // The rotation back from the matrix, up to the sign every rotation has twice.
    const dcQuaternion& q = a.GetPose(1, 0).rotation;
    const float dot = q.x * kneeRot[0] + q.y * kneeRot[1] + q.z * kneeRot[2] + q.w * kneeRot[3];
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-5f);
    EXPECT_NEAR(a.GetPose(0, 0).rotation.z * a.GetPose(0, 0).rotation.w, hipRot[2] * hipRot[3], 1e-5f);
    // Outside the ranges: the identity pose.
    for (auto [bone, key] : {std::pair{3, 0}, std::pair{0, 2}, std::pair{-1, 0}, std::pair{0, -1}}) {
        const dcBonePose& p = a.GetPose(bone, key);
        EXPECT_EQ(p.rotation.w, 1.0f);
        EXPECT_EQ(p.position.x, 0.0f);
    }
}

TEST(Animation, BadFilesLeaveAnEmptyClip)
{
    AnimDir d;
    using fixtures::ByteWriter;
    const std::string head = ByteWriter().Text("DC2").Int(0x100000).Bytes();
    struct Case {
        const char* what;
        std::string bytes; // empty: no file
        bool required;
        std::vector<std::string> lines;
    } cases[] = {
        {"missing, required", "", true, {"Failed loading animation A.DCA"}},
        {"missing, optional", "", false, {}},
        {"nine bytes, required", head.substr(0, 7) + "\0\0", true, {"Failed loading animation A.DCA"}},
        {"nine bytes, optional", head.substr(0, 7) + "\0\0", false, {}},
        {"magic", "DCX" + head.substr(3) + ByteWriter().Int(0).Int(0).Bytes(), false, {"A.DCA is NOT a DCA File"}},
        {"version 0", ByteWriter().Text("DC2").Int(0).Int(0).Int(0).Bytes(), false,
         {"A.DCA is of an unsupported version"}},
        {"version 0x100001", ByteWriter().Text("DC2").Int(0x100001).Int(0).Int(0).Bytes(), true,
         {"A.DCA is of an unsupported version"}},
        // Damage is reported whether or not the clip was required.
        {"bone count beyond the file", head + ByteWriter().Int(0x40000000).Int(0).Bytes(), false,
         {"Failed loading animation A.DCA"}},
        {"name longer than the file", head + ByteWriter().Int(1).Int(1 << 20).Int(0).Bytes(), false,
         {"Failed loading animation A.DCA"}},
        {"key count beyond the file", head + ByteWriter().Int(1).String("B").Int(1000).Float(0.1f).Bytes(), false,
         {"Failed loading animation A.DCA"}},
        {"negative key count", head + ByteWriter().Int(0).Int(-5).Bytes(), false,
         {"Failed loading animation A.DCA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove((d.dir.Path() + "/A.DCA").c_str());
        if (!c.bytes.empty())
            d.Write("A.DCA", c.bytes);
        fixtures::LogCapture log(3);
        dcAnimation a(S("A.DCA"), c.required);
        EXPECT_EQ(log.Lines(), c.lines);
        EXPECT_EQ(a.GetBoneCount(), 0);
        EXPECT_EQ(a.GetKeyCount(), 0);
        EXPECT_EQ(a.GetLength(), 0.0f);
    }
    // Every cut of a whole clip.
    const std::string whole = fixtures::WriteDca(fixtures::MakeIdleClip());
    for (size_t n = 10; n < whole.size(); ++n) {
        d.Write("A.DCA", whole.substr(0, n));
        fixtures::LogCapture log(3);
        dcAnimation a(S("A.DCA"), false);
        ASSERT_EQ(log.Lines(), std::vector<std::string>{"Failed loading animation A.DCA"}) << "cut at " << n;
        ASSERT_EQ(a.GetKeyCount() + a.GetBoneCount(), 0) << "cut at " << n;
    }
}

TEST(Animation, KeysThatRunBackwardsLastNoTime)
{
    AnimDir d;
    d.Write("A.DCA", fixtures::WriteDca(TurnClip(0.1f, 0, {0.5f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                                                           0.25f})));
    dcAnimation a(S("A.DCA"), true);
    ASSERT_EQ(a.GetKeyCount(), 4);
    EXPECT_EQ(a.GetKeyDuration(1), 0.0f);
    EXPECT_EQ(a.GetKeyDuration(2), 0.0f);
    EXPECT_FLOAT_EQ(a.GetLength(), 0.75f);
}

TEST(AnimationPlayback, KeysAdvanceWrapAndEnd)
{
    Stage st;
    dcAnimation* a = st.Clip(TurnClip(0.5f, 0, {0.1f, 0.2f}));
    st.skeleton->PlayAnimation(a, 0.0f, -1, 0.0f, 1.0f);
    st.skeleton->Update(0.25f);
    EXPECT_EQ(st.Track(0).key, 1);
    EXPECT_NEAR(st.Track(0).keyTime, 0.15f, 1e-6f);
    EXPECT_FLOAT_EQ(st.skeleton->GetCurrentTime(), 0.25f);
    // Past the end a looping clip wraps: first key, clip time from 0.
    st.skeleton->Update(0.0625f);
    EXPECT_EQ(st.Track(0).key, 0);
    EXPECT_EQ(st.Track(0).clipTime, 0.0f);
    EXPECT_NEAR(st.Track(0).keyTime, 0.0125f, 1e-6f);
    EXPECT_EQ(st.skeleton->GetCurrentAnimation(), a);

    // Two loops: gone in the update in which the second pass ends.
    Stage twice;
    dcAnimation* b = twice.Clip(TurnClip(0.5f, 0, {0.1f, 0.2f}));
    twice.skeleton->PlayAnimation(b, 0.0f, 2, 0.0f, 1.0f);
    for (int i = 0; i < 4; ++i)
        twice.skeleton->Update(0.125f); // 0.5 s: one pass and a bit
    ASSERT_EQ(twice.skeleton->GetTrackCount(), 1);
    EXPECT_EQ(twice.Track(0).loops, 1);
    twice.skeleton->Update(0.125f); // 0.625 s: the second pass ended at 0.6
    EXPECT_EQ(twice.skeleton->GetTrackCount(), 0);
    EXPECT_EQ(twice.skeleton->GetCurrentAnimation(), nullptr);
    EXPECT_EQ(twice.skeleton->GetCurrentTime(), 0.0f);

    // Speed 1.5 moves the keys faster but not the fade.
    Stage fast;
    dcAnimation* c = fast.Clip(TurnClip(0.5f, 0, {0.25f, 0.25f}));
    fast.skeleton->PlayAnimation(c, 0.0f, -1, 0.25f, 1.5f);
    fast.skeleton->Update(0.125f);
    EXPECT_FLOAT_EQ(fast.Track(0).clipTime, 0.1875f);
    EXPECT_FLOAT_EQ(fast.Track(0).weight, 0.5f);
    fast.skeleton->Update(0.125f);
    EXPECT_EQ(fast.Track(0).key, 1);
    EXPECT_FLOAT_EQ(fast.Track(0).weight, 1.0f);

    // A start time beyond the first key is reached by the next update.
    Stage late;
    dcAnimation* e = late.Clip(TurnClip(0.5f, 0, {0.1f, 0.2f, 0.3f}));
    late.skeleton->PlayAnimation(e, 0.35f, -1, 0.0f, 1.0f);
    late.skeleton->Update(0.0f);
    EXPECT_EQ(late.Track(0).key, 2);
}

TEST(AnimationPlayback, KeysWithoutDurationNeverHang)
{
    // All keys last no time: one pass per update, whatever the loops.
    Stage st;
    dcAnimation* zero = st.Clip(TurnClip(0.5f, 0, {0.0f, 0.0f, 0.0f}));
    st.skeleton->PlayAnimation(zero, 0.0f, -1, 0.0f, 1.0f);
    st.skeleton->PlayAnimation(zero, 0.0f, 3, 0.0f, 1.0f);
    for (int i = 0; i < 2; ++i)
        st.skeleton->Update(0.016f);
    // The newer track replaced the older one; two of its three passes are done.
    ASSERT_EQ(st.skeleton->GetTrackCount(), 1);
    EXPECT_EQ(st.Track(0).loops, 1);
    st.skeleton->Update(0.016f);
    EXPECT_EQ(st.skeleton->GetTrackCount(), 0);

    // Tiny keys and a huge step: whole passes are taken at once.
    Stage tiny;
    dcAnimation* small = tiny.Clip(TurnClip(0.5f, 0, std::vector<float>(1000, 1e-6f)));
    tiny.skeleton->PlayAnimation(small, 0.0f, -1, 0.0f, 1.0f);
    tiny.skeleton->Update(1.0e6f);
    ASSERT_EQ(tiny.skeleton->GetTrackCount(), 1);
    EXPECT_GE(tiny.Track(0).key, 0);
    EXPECT_LT(tiny.Track(0).key, 1000);
    EXPECT_LT(tiny.Track(0).keyTime, small->GetLength() * 1.01f);
    tiny.skeleton->PlayAnimation(small, 0.0f, 5, 0.0f, 1.0f);
    tiny.skeleton->Update(1.0e6f);
    // All five passes in one step: faded in (it has no fade) as it ends,
    // the new track still replaces the endless one and leaves its pose.
    EXPECT_EQ(tiny.skeleton->GetTrackCount(), 0);
    EXPECT_NEAR(Angle(tiny.Bone()), 0.5f, 1e-5f);

    // A clip without keys never advances and poses nothing.
    Stage empty;
    DcaClip none;
    none.bones = {"Bone0"};
    dcAnimation* noKeys = empty.Clip(none);
    empty.skeleton->PlayAnimation(noKeys, 0.0f, 1, 0.0f, 1.0f);
    empty.skeleton->Update(5.0f);
    ASSERT_EQ(empty.skeleton->GetTrackCount(), 1);
    EXPECT_EQ(empty.Track(0).key, 0);
    EXPECT_EQ(Angle(empty.Bone()), 0.0f);
}

TEST(AnimationPlayback, FadeInBlendsThenReplaces)
{
    Stage st;
    dcAnimation* a = st.Clip(TurnClip(0.2f, 1.0f, {10.0f}));
    dcAnimation* b = st.Clip(TurnClip(1.0f, 3.0f, {10.0f}));
    st.skeleton->PlayAnimation(a, 0.0f, -1, 0.0f, 1.0f);
    st.skeleton->Update(0.05f);
    EXPECT_NEAR(Angle(st.Bone()), 0.2f, 1e-5f);
    EXPECT_NEAR(st.Bone()(3, 0), 1.0f, 1e-6f);

    st.skeleton->PlayAnimation(b, 0.0f, -1, 0.25f, 1.0f);
    EXPECT_EQ(st.skeleton->GetCurrentAnimation(), b);
    EXPECT_EQ(st.Track(1).weight, 0.0f);
    st.skeleton->Update(0.1f);
    ASSERT_EQ(st.skeleton->GetTrackCount(), 2);
    EXPECT_NEAR(st.Track(1).weight, 0.4f, 1e-5f);
    // b over a at 0.4: the turn and the position 40 % of the way.
    EXPECT_NEAR(Angle(st.Bone()), 0.2f + 0.4f * 0.8f, 1e-4f);
    EXPECT_NEAR(st.Bone()(3, 0), 1.0f + 0.4f * 2.0f, 1e-5f);

    st.skeleton->Update(0.2f);
    ASSERT_EQ(st.skeleton->GetTrackCount(), 1); // faded in: the older track goes
    EXPECT_EQ(st.skeleton->GetCurrentAnimation(), b);
    EXPECT_EQ(st.Track(0).weight, 1.0f);
    EXPECT_NEAR(Angle(st.Bone()), 1.0f, 1e-5f);

    // Alone at weight 0.5: halfway between the identity and the clip.
    Stage half;
    dcAnimation* c = half.Clip(TurnClip(1.0f, 3.0f, {10.0f}));
    half.skeleton->PlayAnimation(c, 0.0f, -1, 0.25f, 1.0f);
    half.skeleton->Update(0.125f);
    EXPECT_NEAR(Angle(half.Bone()), 0.5f, 1e-5f);
    EXPECT_NEAR(half.Bone()(3, 0), 1.5f, 1e-5f);
}

TEST(AnimationPlayback, OverlayFadesOutAndEnds)
{
    Stage st;
    dcAnimation* base = st.Clip(TurnClip(0.2f, 0.0f, {10.0f}));
    dcAnimation* wave = st.Clip(TurnClip(0.6f, 0.0f, {0.25f, 0.25f, 0.25f, 0.25f}));
    st.skeleton->PlayAnimation(base, 0.0f, -1, 0.0f, 1.0f);
    st.skeleton->Update(0.0625f);
    st.skeleton->PlayOverlay(wave, 0.0f, 0.25f, 1.0f);
    EXPECT_EQ(st.skeleton->GetCurrentAnimation(), wave);
    EXPECT_EQ(st.Track(1).loops, 1);

    // Full weight until the clip has less than the fade-out left, then down
    // by the fade-out's share per step; removed when the clip ends.
    const float weights[] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0.75f, 0.5f, 0.25f};
    for (float w : weights) {
        st.skeleton->Update(0.0625f);
        ASSERT_EQ(st.skeleton->GetTrackCount(), 2);
        EXPECT_FLOAT_EQ(st.Track(1).weight, w) << "clip time " << st.Track(1).clipTime;
        EXPECT_NEAR(Angle(st.Bone()), 0.2f + w * 0.4f, 1e-4f);
    }
    EXPECT_EQ(st.skeleton->GetCurrentAnimation(), wave);
    st.skeleton->Update(0.0625f);
    ASSERT_EQ(st.skeleton->GetTrackCount(), 1);
    EXPECT_EQ(st.skeleton->GetCurrentAnimation(), base);
}

TEST(AnimationPlayback, LastPoseHoldsWhenTheClipEnds)
{
    Stage st;
    dcAnimation* once = st.Clip(TurnClip(0.3f, 2.0f, {0.5f}));
    dcAnimation* twoKeys = st.Clip(fixtures::MakeStripBendClip(1, 2, 0.5f, 0.25f));
    st.skeleton->PlayAnimation(twoKeys, 0.0f, 1, 0.0f, 1.0f);
    st.skeleton->Update(0.75f);
    EXPECT_NEAR(Angle(st.Bone()), 0.5f, 1e-5f);
    st.skeleton->Update(0.5f); // the only pass ends: no track, the pose stays
    EXPECT_EQ(st.skeleton->GetTrackCount(), 0);
    EXPECT_NEAR(Angle(st.Bone()), 0.5f, 1e-5f);
    st.skeleton->Update(1.0f);
    EXPECT_NEAR(Angle(st.Bone()), 0.5f, 1e-5f);
    (void)once;
}

// A clip played once over an endless one (a figure sitting down from its
// idle): whatever the frames, once it has ended it has replaced the older
// tracks and its last key's pose stays, also when one long frame takes it
// through its fade-in and its end at once.
TEST(AnimationPlayback, AClipPlayedOnceEndsInItsLastPoseWhateverTheFrames)
{
    const struct {
        const char* name;
        std::vector<float> frames;
    } cases[] = {
        {"even frames of 1/75 s", std::vector<float>(60, 1.0f / 75.0f)},
        {"even frames of 0.036 s", std::vector<float>(20, 0.036f)},
        {"frames of 0.1 s", std::vector<float>(7, 0.1f)},
        {"one long frame", {0.6f}},
        {"a short frame, then a long one", {0.05f, 0.6f}},
        {"a long frame after the fade", {0.12f, 0.5f}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Stage st;
        dcAnimation* idle = st.Clip(TurnClip(0.2f, 0.0f, {1.0f}));
        dcAnimation* walk = st.Clip(TurnClip(-0.3f, 0.0f, {0.4f}));
        // Two keys: half way down, then seated.
        DcaClip sit = TurnClip(0.4f, 1.0f, {0.25f});
        sit.keys.push_back(TurnClip(0.8f, 2.0f, {0.25f}).keys[0]);
        dcAnimation* once = st.Clip(sit);
        st.skeleton->PlayAnimation(walk, 0.0f, -1, 0.0f, 1.0f);
        st.skeleton->Update(0.02f);
        st.skeleton->PlayAnimation(idle, 0.0f, -1, 0.25f, 1.0f);
        st.skeleton->PlayAnimation(once, 0.0f, 1, 0.1f, 1.0f);
        for (float dt : c.frames)
            st.skeleton->Update(dt);
        EXPECT_EQ(st.skeleton->GetTrackCount(), 0);
        EXPECT_NEAR(Angle(st.Bone()), 0.8f, 1e-5f);
        EXPECT_NEAR(st.Bone()(3, 0), 2.0f, 1e-5f);
        // And it stays so.
        st.skeleton->Update(0.5f);
        EXPECT_NEAR(Angle(st.Bone()), 0.8f, 1e-5f);
    }
}

TEST(AnimationPlayback, BonesAreMatchedByName)
{
    AnimDir d;
    // Skeleton: Root -> Arm -> Hand; the clip names Hand, a bone the
    // skeleton lacks, and Root; Arm keeps the identity pose.
    d.Write("Arm.DCSK", fixtures::WriteDcsk({{"Root", {{"Arm", {{"Hand", {}}}}}}}));
    dcSkeleton s(S("Arm.DCSK"), nullptr);
    DcaClip c;
    c.bones = {"Hand", "Tail", "Root"};
    DcaKey k;
    k.duration = 1.0f;
    const float up[3] = {0, 2, 0};
    const float right[3] = {5, 0, 0};
    const float none[4] = {0, 0, 0, 1};
    k.bones = {fixtures::DcaPose(up, none), fixtures::DcaIdentity(), fixtures::DcaPose(right, none)};
    c.keys = {k};
    d.Write("Arm.DCA", fixtures::WriteDca(c));
    dcAnimation clip(S("Arm.DCA"), true);

    // Playing a clip the skeleton was never given does nothing.
    s.PlayAnimation(&clip, 0.0f, -1, 0.0f, 1.0f);
    s.PlayOverlay(&clip, 0.0f, 0.0f, 1.0f);
    EXPECT_EQ(s.GetTrackCount(), 0);

    s.AddAnimation(&clip);
    s.PlayAnimation(&clip, 0.0f, -1, 0.0f, 1.0f);
    // More clips added while one plays: the playing track keeps its entry.
    std::vector<std::unique_ptr<dcAnimation>> more;
    for (int i = 0; i < 40; ++i) {
        more.push_back(std::make_unique<dcAnimation>(S("Arm.DCA"), true));
        s.AddAnimation(more.back().get());
    }
    s.Update(0.1f);
    const dcAnimTrack& t = s.GetTrack(0);
    EXPECT_EQ(t.entry->animation, &clip);
    ASSERT_EQ(t.entry->boneMap.Count(), 3);
    EXPECT_EQ(t.entry->boneMap[0], &s.GetBone(2));
    EXPECT_EQ(t.entry->boneMap[1], nullptr);
    EXPECT_EQ(t.entry->boneMap[2], &s.GetBone(0));
    // Model space: Root at (5, 0, 0), Arm with it, Hand 2 above.
    EXPECT_NEAR(s.GetBoneMatrix(0)(3, 0), 5.0f, 1e-6f);
    EXPECT_NEAR(s.GetBoneMatrix(1)(3, 0), 5.0f, 1e-6f);
    EXPECT_NEAR(s.GetBoneMatrix(2)(3, 0), 5.0f, 1e-6f);
    EXPECT_NEAR(s.GetBoneMatrix(2)(3, 1), 2.0f, 1e-6f);
    EXPECT_EQ(t.poses[1].position.x, 0.0f);
}

} // namespace
