// Screens on the headless device: the picture blended over the screen below
// at the fade's alpha while the cursor stays opaque, a focused caption drawn
// at the focus offset, a stale list index drawing no item, the render
// targets' lifetime across switches and pops, counted on the device, and the
// shared pictures released before the device goes.
#include "engine/gui/dcGUIButton.h"
#include "engine/gui/dcGUIList.h"
#include "engine/gui/dcGUIScreen.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/render/DepthStencil.h"
#include "engine/render/Texture.h"
#include "tests/engine/gui/GuiTestKit.h"
#include "tools/fixtures/DctWriter.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

using namespace guitest;

// Clears the frame white: the screen a menu fades in over.
class WhiteMLP : public MLP {
public:
    void Render() override
    {
        dcGetEngine()->GetVideo()->Clear(ClearFlags::Target | ClearFlags::Depth, {1.0f, 1.0f, 1.0f, 1.0f}, 1.0f, 0);
    }
};

uint32_t Channel(uint32_t argb, int shift)
{
    return (argb >> shift) & 0xFFu;
}

// Any drawn pixel (text or its shadow) over the black backdrop.
bool Lit(uint32_t px)
{
    return (px & 0xFFFFFFu) != 0;
}

// The smallest rectangle around the lit pixels within an area; empty
// (min > max) when there are none.
dcIntRect Bounds(const dcArray<uint32_t>& pixels, int32_t width, const dcIntRect& within)
{
    dcIntRect r = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int32_t y = within.minY; y < within.maxY; ++y) {
        for (int32_t x = within.minX; x < within.maxX; ++x) {
            if (!Lit(pixels[y * width + x]))
                continue;
            r.minX = std::min(r.minX, x);
            r.minY = std::min(r.minY, y);
            r.maxX = std::max(r.maxX, x);
            r.maxY = std::max(r.maxY, y);
        }
    }
    return r;
}

class Drawn : public GuiTest {
protected:
    Drawn() : GuiTest(true) {}

    void SetUp() override
    {
        GuiTest::SetUp();
        // A plain black backdrop, shadowing nothing of the package.
        fixtures::DctImage black;
        black.width = black.height = 16;
        black.pixels.assign(256, 0xFF000000u);
        ASSERT_TRUE(dir.Write("Menu\\Black.DCT", fixtures::MakeDctFile(0, {black}).Bytes()));
    }

    dcArray<uint32_t> Shot()
    {
        dcArray<uint32_t> pixels;
        EXPECT_TRUE(video->GetScreenshot(pixels));
        EXPECT_EQ(pixels.Count(), 800 * 600);
        return pixels;
    }

    dcGUIScreen* BlackScreen(const char* name) { return Keep(new dcGUIScreen(name, S("Black.DCT"))); }
};

TEST_F(Drawn, HalfFadedScreenBlendsOverTheOneBelowAndTheCursorStaysOpaque)
{
    WhiteMLP white;
    white.transition = 1.0f;
    engine->SetMLP(&white, true);
    Frame(10);
    dcGUIScreen* menu = BlackScreen("Menu");
    input->SetCursor({400, 300});
    engine->SwitchMLP(menu, true);
    Frame(500); // the fade-in is half done
    ASSERT_NEAR(menu->transition, 0.5f, 1e-6);
    const dcArray<uint32_t> p = Shot();
    for (const dcGUIPoint at : {dcGUIPoint{50, 50}, dcGUIPoint{700, 500}, dcGUIPoint{420, 330}}) {
        SCOPED_TRACE(::testing::Message() << at.x << ", " << at.y);
        const uint32_t px = p[at.y * 800 + at.x];
        for (int shift : {0, 8, 16}) {
            EXPECT_GE(Channel(px, shift), 126u) << std::hex << px;
            EXPECT_LE(Channel(px, shift), 129u) << std::hex << px;
        }
    }
    // The cursor's black rim at its tip and its white inside, unblended
    // (half blended they would be grey).
    const uint32_t rim = p[300 * 800 + 400];
    const uint32_t inside = p[306 * 800 + 402];
    for (int shift : {0, 8, 16}) {
        EXPECT_LE(Channel(rim, shift), 4u) << std::hex << rim;
        EXPECT_GE(Channel(inside, shift), 251u) << std::hex << inside;
    }

    // Fully faded in, the stack is popped and the picture is plain black.
    Frame(600);
    EXPECT_TRUE(engine->GetStack().empty());
    const dcArray<uint32_t> q = Shot();
    EXPECT_EQ(q[500 * 800 + 700] & 0xFFFFFFu, 0x000000u);
}

TEST_F(Drawn, FocusedCaptionIsDrawnAtTheFocusOffset)
{
    CountingCommand first, second;
    dcGUIScreen* screen = BlackScreen("Captions");
    auto* a = new dcGUIButton(S("Focus"), &first);
    auto* b = new dcGUIButton(S("Focus"), &second);
    a->SetPosition({100, 100}, false);
    b->SetPosition({100, 200}, false);
    screen->AddControl(a);
    screen->AddControl(b);
    Show(screen);
    input->SetCursor({790, 590});
    ASSERT_TRUE(a->IsFocused());
    ASSERT_FALSE(b->IsFocused());
    Frame(10);
    const dcArray<uint32_t> p = Shot();
    const dcIntRect focused = Bounds(p, 800, {80, 80, 300, 150});
    const dcIntRect plain = Bounds(p, 800, {80, 180, 300, 250});
    ASSERT_LE(plain.minX, plain.maxX) << "the caption is drawn";
    EXPECT_GE(plain.minX, 100);
    EXPECT_LE(plain.minX, 103);
    EXPECT_EQ(focused.minX - plain.minX, -2);
    EXPECT_EQ(focused.minY - (plain.minY - 100), 2);
    EXPECT_EQ(focused.maxX - plain.maxX, -2);
}

TEST_F(Drawn, StaleListIndexDrawsNoItem)
{
    dcGUIScreen* screen = BlackScreen("Lists");
    dcGUIListValue good(1), stale(9);
    for (dcGUIListValue* v : {&good, &stale}) {
        dcStringArray items;
        for (const char* s : {"Low", "Medium", "High"})
            items.Add(S(s));
        auto* list = new dcGUIList(S("Detail"), items, v);
        list->SetPosition({100, v == &good ? 100 : 200}, false);
        screen->AddControl(list);
    }
    Show(screen);
    input->SetCursor({790, 590});
    Frame(10);
    const dcArray<uint32_t> p = Shot();
    const dcIntRect goodItem = Bounds(p, 800, {340, 90, 700, 140});
    const dcIntRect staleItem = Bounds(p, 800, {340, 190, 700, 240});
    EXPECT_LE(goodItem.minX, goodItem.maxX) << "the current item is drawn";
    EXPECT_GT(staleItem.minX, staleItem.maxX) << "no item for an index past the items";
    const dcIntRect staleCaption = Bounds(p, 800, {80, 190, 300, 240});
    EXPECT_LE(staleCaption.minX, staleCaption.maxX) << "the caption still is";
}

TEST_F(Drawn, RenderTargetsLiveFromTheFirstEnterToTheMatchingPop)
{
    dcGUIScreen* a = BlackScreen("A");
    dcGUIScreen* b = BlackScreen("B");
    const int32_t textures = video->textureResources.Count();
    const int32_t depths = video->depthStencils.Count();

    engine->SetMLP(a, true);
    a->transition = 1.0f;
    Frame(10);
    // The backdrop (one image for both screens through the texture cache)
    // and the target; each target comes with its depth-stencil surface.
    EXPECT_EQ(video->textureResources.Count(), textures + 2);
    const int32_t withBackground = textures + 1;
    EXPECT_EQ(video->depthStencils.Count(), depths + 1);
    ASSERT_NE(a->GetRenderTarget(), nullptr);
    EXPECT_EQ(a->GetRenderTarget()->SurfaceWidth(), 1024.0f);
    EXPECT_EQ(a->GetRenderTarget()->SurfaceHeight(), 1024.0f);
    EXPECT_EQ(a->GetRenderTarget()->ImageWidth(), 800.0f);
    EXPECT_EQ(a->GetRenderTarget()->ImageHeight(), 600.0f);
    EXPECT_EQ(a->GetTargetDepth()->width, 1024);
    Texture* targetA = a->GetRenderTarget();

    // Back and forth faster than either fades in: each keeps its target.
    for (MLP* next : {static_cast<MLP*>(b), static_cast<MLP*>(a), static_cast<MLP*>(b)}) {
        engine->SwitchMLP(next, true);
        Frame(20);
        Frame(20);
    }
    EXPECT_EQ(a->TargetUses(), 2);
    EXPECT_EQ(b->TargetUses(), 2);
    EXPECT_EQ(a->GetRenderTarget(), targetA);
    ASSERT_NE(b->GetRenderTarget(), nullptr);
    EXPECT_EQ(video->textureResources.Count(), withBackground + 2);
    EXPECT_EQ(video->depthStencils.Count(), depths + 2);

    // B fades in fully: the stack (A, B, A) is popped; A was entered twice
    // and popped twice, so its target and depth surface are freed; B, still
    // active, keeps one use.
    Frame(1000);
    Frame(10);
    EXPECT_TRUE(engine->GetStack().empty());
    EXPECT_EQ(a->TargetUses(), 0);
    EXPECT_EQ(a->GetRenderTarget(), nullptr);
    EXPECT_EQ(a->GetTargetDepth(), nullptr);
    EXPECT_EQ(b->TargetUses(), 1);
    EXPECT_NE(b->GetRenderTarget(), nullptr);
    EXPECT_EQ(video->textureResources.Count(), withBackground + 1);
    EXPECT_EQ(video->depthStencils.Count(), depths + 1);
}

// The cursor is one handle on the device's texture cache for every screen;
// released before the device goes (a handle cannot be deleted after it), and
// loaded again by the next screen.
TEST_F(Drawn, SharedPicturesAreReleasedWhileTheirDeviceIsThere)
{
    auto cursorHandles = [this] {
        size_t n = 0;
        for (const TextureCacheEntry& e : video->textureCache) {
            std::string name = Str(e.name);
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (name.ends_with("MOUSE.DCT"))
                n += e.handles.size();
        }
        return n;
    };
    BlackScreen("A");
    BlackScreen("B");
    EXPECT_EQ(cursorHandles(), 1u);
    dcGUIReleaseSharedTextures();
    EXPECT_EQ(cursorHandles(), 0u);
    BlackScreen("C");
    EXPECT_EQ(cursorHandles(), 1u);
}

} // namespace
