// Textures from .DCT files written by the fixture writer: every format code
// with and without mip levels, broken files, the cache and the checkerboard.
#include "engine/files/ResourceFactory.h"
#include "engine/files/dcDirectoryFileSystem.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/D3D9Texture.h"
#include "os/osGpuSurface.h"
#include "tests/engine/render/RenderTestKit.h"
#include "tools/fixtures/DctWriter.h"
#include "tools/fixtures/LogCapture.h"
#include "tools/fixtures/TempDir.h"
#include "tools/fixtures/WorkDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace rendertest;
using fixtures::DctFile;
using fixtures::DctImage;

namespace {

// The text is passed on as a C string, so a name with a zero byte in it would end there.
dcString S(const std::string& s)
{
    return dcString::FromChars(s.c_str());
}

// Each test writes its files into its own work folder and loads them by name through the scene's
// video object. Texture handles are locals of the test bodies, so they are destroyed before
// TearDown drops the scene, and the scene goes before the folder does. Keep that order when adding
// members or longer-lived handles.
struct TextureFixture : ::testing::Test {
    fixtures::WorkDir dir;
    std::unique_ptr<Scene> scene;

    void SetUp() override
    {
        dcMountFileSystem(new dcDirectoryFileSystem);
        // SetUp runs for each test, but the factory's folder list is meant to get "Textures" once
        // per process, so the flag is static and outlives the fixture object.
        static bool folders = false;
        if (!folders) {
            dcTextureFactory().AddFolder("Textures");
            folders = true;
        }
        scene = std::make_unique<Scene>(8, 8);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use the device
        // without checking for it again.
        ASSERT_TRUE(scene->video->Gpu());
    }
    void TearDown() override { scene.reset(); }

    Video* video() { return scene->video.get(); }

    // A failed ASSERT returns only from this helper. The test is marked as failed but its body
    // carries on with the file not written.
    void Write(const std::string& name, const std::string& bytes) { ASSERT_TRUE(dir.Write("Textures\\" + name, bytes)); }

    // Gives null for a handle without a resource. The handle itself must not be null.
    static osGpuTexture* Platform(Texture* t) { return t->GetResource() ? t->GetResource()->platform : nullptr; }

    // A texture with no platform object gives an empty vector instead of a crash, so callers
    // compare the size before they index into the pixels.
    static std::vector<uint32_t> Level(Texture* t, int32_t level)
    {
        std::vector<uint32_t> pixels;
        osGpuTexture* p = Platform(t);
        if (p)
            p->Read(level, 0, pixels);
        return pixels;
    }

    static bool IsChecker(Texture* t)
    {
        if (!t || t->GetFormat() != TextureFormat::R8G8B8 || t->ImageWidth() != 64 || t->ImageHeight() != 64)
            return false;
        std::vector<uint32_t> px = Level(t, 0);
        return px.size() == 64 * 64 && px[0] == 0xFF000000u && px[1] == 0xFFFFFFFFu && px[64] == 0xFFFFFFFFu &&
               px[65] == 0xFF000000u;
    }
};

// Largest channel difference between two ARGB pixels.
int32_t ChannelError(uint32_t a, uint32_t b)
{
    int32_t worst = 0;
    // Visits all four bytes, alpha included. For 0xFF102030 against 0xFF0E2033 the differences are
    // 3, 0, 2 and 0 from the lowest byte up, so the result is 3.
    for (int32_t s = 0; s < 32; s += 8)
        worst = std::max(worst, std::abs(static_cast<int32_t>((a >> s) & 255) - static_cast<int32_t>((b >> s) & 255)));
    return worst;
}

// One file format code, the texture format it must load as, and the largest ChannelError allowed.
// Uncompressed formats must match exactly; the DXT formats may be off by 2 per channel.
struct FormatCase {
    int8_t code;
    TextureFormat format;
    int32_t tolerance;
};

TEST_F(TextureFixture, EveryFormatCodeLoadsWithAndWithoutMips)
{
    const FormatCase cases[] = {
        {0, TextureFormat::A8R8G8B8, 0}, {5, TextureFormat::R8G8B8, 0}, {8, TextureFormat::DXT1, 2},
        {9, TextureFormat::DXT3, 2},     {10, TextureFormat::DXT5, 2},
    };
    for (const FormatCase& c : cases) {
        // Six levels are the full chain for 32x16: 32x16, 16x8, 8x4, 4x2, 2x1 and 1x1. The DXT
        // cases therefore also cover levels smaller than one 4x4 block.
        for (int32_t levels : {1, 6}) {
            SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " levels " << levels);
            std::vector<DctImage> chain = fixtures::MakeDctChain(c.code, 32, 16, levels, 7 + c.code);
            char name[32];
            // Code and level count make the name unique, for example F8L6.DCT, so no case can be
            // served with another case's texture.
            std::snprintf(name, sizeof(name), "F%dL%d.DCT", c.code, levels);
            Write(name, fixtures::MakeDctFile(c.code, chain).Bytes());
            std::unique_ptr<Texture> t(video()->GetTexture(S(name)));
            ASSERT_NE(t, nullptr);
            // A failed load hands back the checkerboard and not null, so the null check alone
            // would not notice it.
            ASSERT_FALSE(IsChecker(t.get()));
            EXPECT_EQ(t->GetFormat(), c.format);
            EXPECT_EQ(t->SurfaceWidth(), 32.0f);
            EXPECT_EQ(t->SurfaceHeight(), 16.0f);
            ASSERT_EQ(Platform(t.get())->Levels(), levels);
            for (int32_t level = 0; level < levels; ++level) {
                std::vector<uint32_t> got = Level(t.get(), level);
                const DctImage& want = chain[level];
                ASSERT_EQ(got.size(), want.pixels.size()) << "level " << level;
                // Only the worst pixel is kept, so a bad level reports one failure and not one for
                // each pixel.
                int32_t worst = 0;
                for (size_t i = 0; i < got.size(); ++i)
                    worst = std::max(worst, ChannelError(got[i], want.pixels[i]));
                EXPECT_LE(worst, c.tolerance) << "level " << level;
            }
        }
    }
}

// Follows one cache entry through its life: two handles share it, dropping the first leaves it in
// place, and dropping the last removes both the entry and its resource.
TEST_F(TextureFixture, CacheSharesOneResourceBetweenHandles)
{
    Write("Mouse.DCT", fixtures::MakeDctFile(0, {fixtures::MakeDctPattern(0, 4, 4, 1)}).Bytes());
    std::unique_ptr<Texture> a(video()->GetTexture(S("Mouse.DCT")));
    std::unique_ptr<Texture> b(video()->GetTexture(S("Mouse.DCT")));
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a->GetResource(), b->GetResource());
    ASSERT_EQ(video()->textureCache.size(), 1u);
    // Entries are keyed by the resolved path, with the folder in front and in upper case, and not
    // by the name the caller passed.
    EXPECT_STREQ(video()->textureCache[0].name.c_str(), "TEXTURES\\MOUSE.DCT");
    EXPECT_EQ(video()->textureCache[0].handles.size(), 2u);
    // Sampler settings belong to the handle although the resource is shared, so the other handle
    // keeps its 1.
    b->SetAddressU(3);
    EXPECT_EQ(a->addressU, 1u);
    // Counted while both handles are alive, as the baseline for the two checks below: unchanged
    // after the first reset, one lower after the second.
    int32_t resources = scene->video->textureResources.Count();
    a.reset();
    EXPECT_EQ(video()->textureCache[0].handles.size(), 1u);
    EXPECT_EQ(scene->video->textureResources.Count(), resources);
    b.reset();
    EXPECT_TRUE(video()->textureCache.empty());
    EXPECT_EQ(scene->video->textureResources.Count(), resources - 1);
}

TEST_F(TextureFixture, MissingOrUndecodableNamesGiveTheCheckerboard)
{
    fixtures::LogCapture log(0);
    std::unique_ptr<Texture> a(video()->GetTexture(S("Nothing.DCT")));
    EXPECT_TRUE(IsChecker(a.get()));
    // Exactly one line for each failed request. A second message on the same load would break this
    // count and the next one.
    EXPECT_EQ(log.Lines().size(), 1u);
    std::unique_ptr<Texture> b(video()->GetTexture(S("Nothing.DCT")));
    EXPECT_EQ(log.Lines().size(), 2u); // warned again
    // Both failures are given the same checkerboard resource, not one each.
    EXPECT_EQ(a->GetResource(), b->GetResource());
    // Drops the warnings about the missing file so that the check below sees only what the TGA
    // request logs.
    log.Clear();
    Write("Picture.TGA", "not a texture we read");
    std::unique_ptr<Texture> c(video()->GetTexture(S("Picture.TGA")));
    EXPECT_TRUE(IsChecker(c.get()));
    // Either spelling of the name is accepted, the resolved path or the one passed in.
    EXPECT_TRUE(log.Contains("TextureFactory: Texture TEXTURES\\PICTURE.TGA cannot be decoded!") ||
                log.Contains("TextureFactory: Texture Picture.TGA cannot be decoded!"))
        << (log.Lines().empty() ? "" : log.Lines()[0]);
}

// Each case breaks one thing in a good two-level 8x8 A8R8G8B8 file.
struct BrokenCase {
    const char* what;
    // Edits the file description before it is turned into bytes. A plain function pointer is
    // enough because the lambdas capture nothing.
    void (*breakFile)(DctFile& f);
    size_t cut; // bytes removed from the end
    // A format string with one %s for the resolved name, or null if no captured line may mention
    // the file at all.
    const char* line;
};

TEST_F(TextureFixture, BrokenFilesBecomeTheCheckerboard)
{
    // The good file holds 8x8x4 = 256 and 4x4x4 = 64 bytes of pixels. A byte count of 260 is thus
    // one pixel too many for level 0, and cutting 350 bytes removes more than the 320 bytes of
    // pixels. An 8x8 image has at most four levels (8, 4, 2, 1), so five is impossible, while
    // three is possible but not stored.
    const BrokenCase cases[] = {
        {"kind", [](DctFile& f) { f.kind = 3; }, 0, "%s is not a valid texture"},
        {"frames", [](DctFile& f) { f.frames = 2; }, 0, "Multiframe texture %s is not supported"},
        {"format code", [](DctFile& f) { f.code = 7; }, 0, nullptr},
        {"no levels", [](DctFile& f) { f.levelCount = 0; }, 0, "%s is not a valid texture"},
        {"too many levels", [](DctFile& f) { f.levelCount = 5; }, 0, "%s is not a valid texture"},
        {"more levels than stored", [](DctFile& f) { f.levelCount = 3; }, 0, "%s is not a valid texture"},
        {"byte count too large", [](DctFile& f) { f.levels[0].byteCount = 8 * 8 * 4 + 4; }, 0,
         "%s is not a valid texture"},
        {"byte count too small", [](DctFile& f) { f.levels[1].byteCount = 4; }, 0, "%s is not a valid texture"},
        {"negative byte count", [](DctFile& f) { f.levels[0].byteCount = -5; }, 0, "%s is not a valid texture"},
        {"next level size", [](DctFile& f) { f.levels[1].width = 8; }, 0, "%s is not a valid texture"},
        {"huge size", [](DctFile& f) { f.width = 1 << 20; }, 0, "%s is not a valid texture"},
        {"zero height", [](DctFile& f) { f.height = 0; }, 0, "%s is not a valid texture"},
        {"ends early", [](DctFile&) {}, 10, "%s is not a valid texture"},
        {"ends in header", [](DctFile&) {}, 350, "%s is not a valid texture"},
        {"no magic", [](DctFile&) {}, 0, "%s is not a valid texture"},
    };
    int32_t n = 0;
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Built afresh for each case, so one case's damage does not carry over into the next.
        DctFile f = fixtures::MakeDctFile(0, fixtures::MakeDctChain(0, 8, 8, 2, 3));
        // Pins the starting point that the cases rely on: two levels, the second 4x4 with 64
        // bytes. This must come before breakFile, or it would undo edits such as the changed width
        // of level 1.
        f.levels.resize(2);
        f.levels[1].bytes.resize(4 * 4 * 4);
        f.levels[1].width = f.levels[1].height = 4;
        c.breakFile(f);
        std::string bytes = f.Bytes();
        // Truncation works on the finished bytes, so the counts in the headers still promise the
        // full data.
        bytes.resize(bytes.size() - c.cut);
        // The magic is damaged in the finished bytes, not through breakFile. The case is picked by
        // its text, so renaming it in the table would leave its file intact and the test would
        // fail.
        if (std::string(c.what) == "no magic")
            bytes[2] = '3';
        std::string name = "Broken" + std::to_string(n++) + ".DCT";
        Write(name, bytes);
        fixtures::LogCapture log(3);
        std::unique_ptr<Texture> t(video()->GetTexture(S(name)));
        EXPECT_TRUE(IsChecker(t.get()));
        // n was already advanced when the name was made, so n - 1 is this case's number: the first
        // file is Broken0.DCT and n is 1 here.
        std::string resolved = "TEXTURES\\BROKEN" + std::to_string(n - 1) + ".DCT";
        if (c.line) {
            char expected[256];
            std::snprintf(expected, sizeof(expected), c.line, resolved.c_str());
            EXPECT_TRUE(log.Contains(expected)) << expected;
        } else {
            // The texture must still be the checkerboard, but none of the captured lines may name
            // the file.
            for (const std::string& line : log.Lines())
                EXPECT_EQ(line.find(resolved), std::string::npos) << line;
        }
    }
}

// The last argument of MakeDctFile is the bias stored in the file, and the handle gets that value
// minus 1.5: 1.5 gives 0 and 2.0 gives 0.5. The 16x8 texture gets address mode 1 and mip filter 2.
// The 20x12 one, with sides that are not powers of two, gets 3 and 0.
TEST_F(TextureFixture, AddressingFollowsPowerOfTwoAndBiasIsRelative)
{
    Write("Pow.DCT", fixtures::MakeDctFile(5, {fixtures::MakeDctPattern(5, 16, 8, 1)}, 1.5f).Bytes());
    Write("Odd.DCT", fixtures::MakeDctFile(5, {fixtures::MakeDctPattern(5, 20, 12, 1)}, 2.0f).Bytes());
    std::unique_ptr<Texture> pow(video()->GetTexture(S("Pow.DCT")));
    std::unique_ptr<Texture> odd(video()->GetTexture(S("Odd.DCT")));
    EXPECT_EQ(pow->addressU, 1u);
    EXPECT_EQ(pow->addressV, 1u);
    EXPECT_EQ(pow->mipFilter, 2u);
    EXPECT_EQ(pow->mipLodBias, 0.0f);
    EXPECT_EQ(odd->addressU, 3u);
    EXPECT_EQ(odd->addressV, 3u);
    EXPECT_EQ(odd->mipFilter, 0u);
    EXPECT_EQ(odd->mipLodBias, 0.5f);
}

TEST_F(TextureFixture, EveryCopyStartsWithTheFilesSamplerSettings)
{
    // Clamped without mips and biased by the file, or wrapped and mipped.
    Write("Odd.DCT", fixtures::MakeDctFile(5, {fixtures::MakeDctPattern(5, 20, 12, 1)}, 2.5f).Bytes());
    Write("Pow.DCT", fixtures::MakeDctFile(5, {fixtures::MakeDctPattern(5, 16, 8, 1)}, 0.5f).Bytes());
    // The expected biases follow from the stored ones less 1.5: 2.5 gives 1.0 and 0.5 gives -1.0.
    const struct {
        const char* name;
        uint32_t address;
        uint32_t mipFilter;
        float bias;
    } cases[] = {{"Odd.DCT", 3u, 0u, 1.0f}, {"Pow.DCT", 1u, 2u, -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto expectFiles = [&](const Texture& t) {
            EXPECT_EQ(t.addressU, c.address);
            EXPECT_EQ(t.addressV, c.address);
            // The third address mode stays at 1 in both cases, even where U and V are 3.
            EXPECT_EQ(t.addressW, 1u);
            EXPECT_EQ(t.mipFilter, c.mipFilter);
            EXPECT_EQ(t.mipLodBias, c.bias);
        };
        std::unique_ptr<Texture> first(video()->GetTexture(S(c.name)));
        // Taken while the first handle is alive, so it comes from the shared resource and must
        // still get the file's settings.
        std::unique_ptr<Texture> second(video()->GetTexture(S(c.name)));
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->GetResource(), first->GetResource());
        expectFiles(*first);
        expectFiles(*second);
        // What a user sets on one copy is that copy's own; later copies
        // still start from the file, also once the first handle is gone.
        first->SetAddressU(2);
        first->SetAddressV(2);
        // Passes true where the file's filter is 0 and false where it is 2, so the first handle is
        // asked for the opposite of the file's setting. The address 2 and bias 7 likewise match
        // neither case, so a setting leaking into a later copy would show up.
        first->SetMipFilter(c.mipFilter == 0);
        first->SetMipLodBias(7.0f);
        std::unique_ptr<Texture> third(video()->GetTexture(S(c.name)));
        expectFiles(*third);
        first.reset();
        // The second and third handles still hold the resource, so this is another shared copy and
        // not a fresh load.
        std::unique_ptr<Texture> fourth(video()->GetTexture(S(c.name)));
        expectFiles(*fourth);
    }
}

TEST_F(TextureFixture, ImageSizeMayBeSmallerThanTheSurface)
{
    DctFile f = fixtures::MakeDctFile(0, {fixtures::MakeDctPattern(0, 16, 16, 4)});
    // Only the image size changes; the stored level stays 16x16.
    f.imageWidth = 10;
    f.imageHeight = 6;
    Write("Part.DCT", f.Bytes());
    std::unique_ptr<Texture> t(video()->GetTexture(S("Part.DCT")));
    EXPECT_EQ(t->ImageWidth(), 10.0f);
    EXPECT_EQ(t->SurfaceWidth(), 16.0f);
    dcArray<uint32_t> pixels;
    ASSERT_TRUE(video()->GetTextureData(t.get(), pixels));
    // 10 x 6 = 60: the data covers the image area, not the 256 pixels of the surface.
    EXPECT_EQ(pixels.Count(), 60);
}

TEST_F(TextureFixture, RectIsTheImageAreaOfEveryKind)
{
    TextureDesc plain;
    plain.width = 10;
    plain.height = 6;
    // For a 2D texture this is the surface width, which goes with surfaceHeight; for the volume
    // below the same field is the depth.
    plain.thirdSize = 16;
    plain.surfaceHeight = 8;
    std::unique_ptr<Texture> t(video()->CreateTexture(plain));
    TextureDesc cube;
    cube.kind = TextureKind::Cube;
    // A cube needs only its edge length. The height is left unset, yet the rectangle must come out
    // as 16x16.
    cube.width = 16;
    std::unique_ptr<Texture> c(video()->CreateTexture(cube));
    TextureDesc volume;
    volume.kind = TextureKind::Volume;
    volume.width = 8;
    volume.height = 4;
    volume.thirdSize = 2;
    std::unique_ptr<Texture> v(video()->CreateTexture(volume));
    // The face and slice pointers are borrowed from the cube and the volume and must not be
    // deleted here. The last case passes null, which has to give an empty rectangle.
    const struct {
        const char* what;
        const Texture* texture;
        float width;
        float height;
    } cases[] = {
        {"2D: the image, not the surface", t.get(), 10.0f, 6.0f},
        {"cube: the edge", c.get(), 16.0f, 16.0f},
        {"cube face", c->GetFace(3), 16.0f, 16.0f},
        {"volume: width and height", v.get(), 8.0f, 4.0f},
        {"volume slice", v->GetSlice(1), 8.0f, 4.0f},
        {"none", nullptr, 0.0f, 0.0f},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const dcRect r = Texture::GetRect(k.texture);
        EXPECT_EQ(r.minX, 0.0f);
        EXPECT_EQ(r.minY, 0.0f);
        EXPECT_EQ(r.maxX, k.width);
        EXPECT_EQ(r.maxY, k.height);
    }
}

TEST_F(TextureFixture, UnsupportedDxtFallsBackAndConverts)
{
    osGpuDevice* gpu = scene->video->Gpu();
    // All three block formats are denied, so the fallback cannot settle on another DXT format.
    // Video is initialised again afterwards, with the denials already in force.
    for (osGpuFormat f : {osGpuFormat::DXT1, osGpuFormat::DXT3, osGpuFormat::DXT5})
        gpu->DenyFormat(f, true);
    scene->video->Init(nullptr, {8, 8});
    DctImage image = fixtures::MakeDctPattern(8, 8, 8, 5);
    Write("Fallback.DCT", fixtures::MakeDctFile(8, {image}).Bytes());
    std::unique_ptr<Texture> t(video()->GetTexture(S("Fallback.DCT")));
    ASSERT_FALSE(IsChecker(t.get()));
    EXPECT_EQ(t->GetFormat(), TextureFormat::X8R8G8B8);
    std::vector<uint32_t> got = Level(t.get(), 0);
    ASSERT_EQ(got.size(), image.pixels.size());
    // The file's data is still DXT1, hence the tolerance of 2. Alpha is compared as well, so
    // reading back the X8R8G8B8 texture has to give the image's alpha too.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_LE(ChannelError(got[i], image.pixels[i]), 2) << i;
}

// A same-format upload of a whole level goes over as it is; its source rows
// may lie further apart than the level's width, with bytes between them
// that must not reach the texture.
struct PitchCase {
    // The format code for the fixture encoder; it must describe the same layout as the texture
    // format next to it.
    int8_t code;
    TextureFormat format;
    int32_t width, height;
    int32_t padding; // bytes after each source row
    int32_t tolerance;
};

TEST_F(TextureFixture, SameFormatUploadsStepOverTheSourcePitch)
{
    // Paddings such as 3, 5, 7 and 9 give pitches that are not a multiple of four bytes, and the
    // case with padding 0 covers tightly packed rows.
    const PitchCase cases[] = {
        {0, TextureFormat::A8R8G8B8, 8, 4, 0, 0},  {0, TextureFormat::A8R8G8B8, 8, 4, 12, 0},
        {5, TextureFormat::R8G8B8, 6, 5, 9, 0},    {5, TextureFormat::R8G8B8, 6, 5, 5, 0},
        {10, TextureFormat::DXT5, 8, 8, 16, 2},    {10, TextureFormat::DXT5, 8, 8, 3, 2},
        {8, TextureFormat::DXT1, 4, 4, 7, 2},
    };
    for (const PitchCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << int(c.code) << " padding " << c.padding);
        DctImage image = fixtures::MakeDctPattern(c.code, c.width, c.height, 11);
        std::string tight = fixtures::EncodeDctLevel(c.code, image);
        bool blocks = c.code >= 8;
        // Block formats store one row of data for each four pixel rows, rounded up. An 8x8 DXT5
        // level has 2 rows of two 16-byte blocks, so 64 bytes / 2 = 32 per row, and a padding of 3
        // makes the pitch 35.
        int32_t rows = blocks ? (c.height + 3) / 4 : c.height;
        int32_t rowBytes = static_cast<int32_t>(tight.size()) / rows;
        int32_t pitch = rowBytes + c.padding;
        // The filler is not zero, so an upload that ignores the pitch puts 0xCD bytes into the
        // texture and fails the pixel comparison.
        std::string padded(static_cast<size_t>(pitch) * rows, '\xCD');
        for (int32_t r = 0; r < rows; ++r)
            std::memcpy(&padded[static_cast<size_t>(r) * pitch], tight.data() + static_cast<size_t>(r) * rowBytes,
                        rowBytes);
        TextureDesc desc;
        desc.format = c.format;
        desc.width = desc.thirdSize = c.width;
        desc.height = desc.surfaceHeight = c.height;
        desc.levels = 1;
        std::unique_ptr<Texture> t(video()->CreateTexture(desc));
        // If creation had fallen back to another format, the upload below would convert and the
        // same-format path would go untested.
        ASSERT_EQ(t->GetFormat(), c.format);
        ASSERT_TRUE(t->Upload({0, 0, c.width, c.height}, 0, {padded.data(), pitch}, c.format));
        std::vector<uint32_t> got = Level(t.get(), 0);
        ASSERT_EQ(got.size(), image.pixels.size());
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_LE(ChannelError(got[i], image.pixels[i]), c.tolerance) << i;
    }
}

TEST_F(TextureFixture, SaveWritesTheImageAreaAsBmp)
{
    DctImage image = fixtures::MakeDctPattern(0, 8, 4, 9);
    DctFile f = fixtures::MakeDctFile(0, {image});
    // Narrower than the 8-pixel surface, so saving whole surface rows would give the wrong size
    // and width below.
    f.imageWidth = 6;
    Write("Save.DCT", f.Bytes());
    std::unique_ptr<Texture> t(video()->GetTexture(S("Save.DCT")));
    ASSERT_TRUE(t->Save(S("Out.BMP")));
    std::string bmp = fixtures::ReadWholeFile(dir.Path() + "/Out.BMP");
    // 54 bytes of headers (14 for the file, 40 for the image), then 6 x 4 pixels of 4 bytes: 150
    // in all. Rows of 24 bytes need no padding, as BMP rows are aligned to four.
    ASSERT_EQ(bmp.size(), 54u + 6 * 4 * 4);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    int32_t width;
    // The width field is at offset 18 of a BMP file. It is copied out because the string's bytes
    // need not be aligned for an int32_t.
    std::memcpy(&width, bmp.data() + 18, 4);
    EXPECT_EQ(width, 6);
    // Rows are stored bottom-up: the first stored pixel is the image's
    // bottom-left one.
    uint32_t first;
    std::memcpy(&first, bmp.data() + 54, 4);
    EXPECT_EQ(first, image.At(0, 3));
}

// Covers what differs from 2D textures: faces and slices are reached through the parent handle, an
// index past the end gives null, and the resource outlives the handle.
TEST_F(TextureFixture, CubeAndVolumeHandles)
{
    fixtures::LogCapture log(3);
    TextureDesc cube;
    cube.kind = TextureKind::Cube;
    cube.width = 16;
    std::unique_ptr<Texture> c(video()->CreateTexture(cube));
    EXPECT_TRUE(log.Contains("D3D9Video: Cube texture created"));
    EXPECT_EQ(c->ImageSize().x, 16.0f);
    // A cube reports its edge through ImageSize, while its surface width is 0.
    EXPECT_EQ(c->SurfaceWidth(), 0.0f);
    ASSERT_NE(c->GetFace(5), nullptr);
    EXPECT_EQ(c->GetFace(6), nullptr);
    EXPECT_EQ(c->GetFace(2)->GetKind(), TextureKind::CubeFace);
    EXPECT_EQ(c->GetFace(2)->ImageWidth(), 16.0f);
    TextureLock lock = c->GetFace(2)->Lock(nullptr, 0);
    ASSERT_NE(lock.bits, nullptr);
    // Fills exactly one row, 16 pixels of 4 bytes. Pixel 0 must then read 0x7F7F7F7F, while pixel
    // 16, the first of the second row, is still 0.
    std::memset(lock.bits, 0x7F, 16 * 4);
    // The lock is released before the pixels are read back.
    c->GetFace(2)->Unlock(0);
    dcArray<uint32_t> pixels;
    ASSERT_TRUE(video()->GetTextureData(c->GetFace(2), pixels));
    EXPECT_EQ(pixels[0], 0x7F7F7F7Fu);
    EXPECT_EQ(pixels[16], 0u);

    TextureDesc volume;
    volume.kind = TextureKind::Volume;
    volume.format = TextureFormat::A8;
    volume.width = 8;
    volume.height = 4;
    volume.thirdSize = 3;
    std::unique_ptr<Texture> v(video()->CreateTexture(volume));
    EXPECT_TRUE(log.Contains("D3D9Video: Volume texture created"));
    EXPECT_EQ(v->GetDepth(), 3);
    EXPECT_EQ(v->ImageHeight(), 4.0f);
    ASSERT_NE(v->GetSlice(2), nullptr);
    EXPECT_EQ(v->GetSlice(3), nullptr);
    EXPECT_EQ(v->GetSlice(1)->ImageWidth(), 8.0f);
    // A volume cannot be locked through its own handle; the returned bits are null, so callers
    // must check them.
    EXPECT_EQ(v->Lock(nullptr, 0).bits, nullptr);
    // For a volume this returns the same handle and not a copy. Giving the result an owner of its
    // own would delete the handle twice.
    EXPECT_EQ(v->NewInstance(), v.get());
    // Block formats cannot make a volume here: the fallback chain moves on
    // to a format that can.
    volume.format = TextureFormat::DXT1;
    std::unique_ptr<Texture> dxtVolume(video()->CreateTexture(volume));
    EXPECT_EQ(dxtVolume->GetFormat(), TextureFormat::X8R8G8B8);
    EXPECT_NE(dxtVolume->GetResource()->platform, nullptr);
    dxtVolume.reset();
    // Deleting these handles leaves their resources with the device, and
    // the samplers they were bound to no longer name them (a new handle at
    // the same address must be bound afresh).
    scene->video->BindTexture(3, c.get());
    scene->video->BindTexture(4, v.get());
    // Taken after the DXT volume is gone and before the cube and volume are deleted. The count
    // must not change, unlike for cached textures, where the last handle takes the resource with
    // it.
    int32_t resources = scene->video->textureResources.Count();
    c.reset();
    v.reset();
    EXPECT_EQ(scene->video->textureResources.Count(), resources);
    EXPECT_EQ(scene->video->boundTextures[3], nullptr);
    EXPECT_EQ(scene->video->boundTextures[4], nullptr);
}

// Needs no scene or files, so it does not use the fixture. A 4x4 image is a single block, and the
// match must be exact, without the tolerance of 2 that the texture tests allow.
TEST(DxtEncoder, TwoColourBlocksRoundTripExactly)
{
    // Decoded with the device layer's own decoder, independent of GL.
    for (int8_t code : {8, 9, 10}) {
        DctImage image = fixtures::MakeDctPattern(code, 4, 4, 11);
        std::string bytes = fixtures::EncodeDctLevel(code, image);
        std::vector<uint32_t> decoded;
        osGpuFormat format = code == 8 ? osGpuFormat::DXT1 : code == 9 ? osGpuFormat::DXT3 : osGpuFormat::DXT5;
        // The decoder is given the encoded size, which for one block is 8 bytes in DXT1 and 16 in
        // DXT3 and DXT5.
        ASSERT_TRUE(osGpuDecodeRect(bytes.data(), static_cast<int32_t>(bytes.size()), format, {0, 0, 4, 4}, decoded));
        EXPECT_EQ(decoded, image.pixels) << int(code);
    }
}

} // namespace
