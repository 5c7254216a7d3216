// The cab's driver: the records it sends (a full stop in the water or while
// the controls are locked), Scroll Lock, and the dashboard of pass 29 by its
// items and its pixels on the device: the health bar, the needles and the
// boost's text.
#include "engine/core/dcScene.h"
#include "engine/render/Texture.h"
#include "engine/render/dcFont.h"
#include "engine/runtime/dcEngine.h"
#include "game/layer/dcEntityCamera.h"
#include "tests/game/modes/DashKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using dashtest::S;
using dashtest::Str;

constexpr dcInputCode kScrollLock = 70;

// A special that answers the dashboard's question with its name.
class NamedSpecial : public dcEntity {
    DC_DECLARE_ENTITY(NamedSpecial);

public:
    NamedSpecial() { DC_MESSAGE(dcMsgVurnSpecialGetName, OnGetName); }
    // The message carries a pointer to the asker's dcString pointer, so both levels are followed
    // and the asker's own string is overwritten. The asker must therefore pass an existing string.
    void OnGetName(dcString** text) { **text = dcString::FromChars("Rocket x2"); }
};
DC_DEFINE_ENTITY(NamedSpecial, dcEntity)

TEST(VurnDriverGauges, NeedleAnglesAndHealthColours)
{
    // The angle rises linearly from -180 at rest and stops at 180: 100 km/h gives 100 / 211.8 *
    // 180 - 180, about -95, while 1000 km/h is held at the end of the dial.
    const struct {
        float kmh;
        float degrees;
    } speeds[] = {{0.0f, -180.0f}, {211.8f, 0.0f}, {100.0f, -95.0f}, {423.6f, 180.0f}, {1000.0f, 180.0f}};
    for (const auto& s : speeds)
        EXPECT_NEAR(dcVurnDriver::SpeedNeedleDegrees(s.kmh / 0.36f), s.degrees, 0.05f) << s.kmh;
    // The expected angle is share * 240 - 180, held between -180 and 170. A share of 1.5 would
    // give 180 and is cut to 170; a negative share rests at -180.
    const struct {
        float share;
        float degrees;
    } revs[] = {{0.0f, -180.0f}, {0.75f, 0.0f}, {1.0f, 60.0f}, {1.5f, 170.0f}, {3.0f, 170.0f}, {-1.0f, -180.0f}};
    for (const auto& r : revs)
        EXPECT_FLOAT_EQ(dcVurnDriver::TachoNeedleDegrees(r.share), r.degrees) << r.share;
    // The expected colours follow the square of the share: green is twice the square and red twice
    // its remainder, each capped at 1. A share of 0.5 squares to 0.25, hence full red and half
    // green; 0.7071 squares to 0.5, where both are full.
    const struct {
        float share;
        dcColor colour;
    } healths[] = {{1.0f, {0.0f, 1.0f, 0.0f, 1.0f}},
                   {0.5f, {1.0f, 0.5f, 0.0f, 1.0f}},
                   {0.70710678f, {1.0f, 1.0f, 0.0f, 1.0f}},
                   {0.0f, {1.0f, 0.0f, 0.0f, 1.0f}}};
    for (const auto& h : healths) {
        const dcColor c = dcVurnDriver::HealthColour(h.share);
        EXPECT_NEAR(c.r, h.colour.r, 1e-5f) << h.share;
        EXPECT_NEAR(c.g, h.colour.g, 1e-5f) << h.share;
        EXPECT_EQ(c.b, 0.0f);
        EXPECT_EQ(c.a, 1.0f);
    }
}

class VurnDriver : public dashtest::DashTest {
protected:
    void SetUp() override
    {
        DashTest::SetUp();
        // A skip or fatal failure in the base's SetUp only leaves that function, so it has to be
        // asked for here before the cab is seated.
        if (IsSkipped() || HasFatalFailure())
            return;
        SeatCab();
    }
    void Step()
    {
        float dt = 1.0f / 75.0f;
        driver->HandleMessage(dcMsgUserInput, &dt, sizeof(dt), 0);
        // The step is closed only after the driver has handled its message, since the driver must
        // still see the keys pressed for this step.
        keys.EndStep();
    }
    std::vector<dcHudItem> Items()
    {
        std::vector<dcHudItem> items;
        driver->BuildDashboard(&mode->GetCamera(), items);
        return items;
    }
    // The result points into the caller's vector, so it is valid only until that vector is changed
    // or destroyed. Textures are matched by pointer, and the first match wins.
    const dcHudItem* ItemOf(const std::vector<dcHudItem>& items, int32_t texture)
    {
        for (const dcHudItem& item : items)
            if (item.texture == driver->GetTexture(texture))
                return &item;
        return nullptr;
    }
    // Pixels of the needle of the dial centred at (cx, cy), at the distance
    // along the direction the angle points (0 up, turning clockwise).
    static uint32_t Along(const std::vector<uint32_t>& shot, float cx, float cy, float degrees, float distance)
    {
        // Screen y grows downward, so the cosine is subtracted. For -95 degrees at distance 30
        // about (64, H - 64) the offsets are -29.9 and +2.6, which samples pixel (34, H - 61).
        const float a = degrees * 3.14159265f / 180.0f;
        return At(shot, static_cast<int32_t>(std::lround(cx + std::sin(a) * distance)),
                  static_cast<int32_t>(std::lround(cy - std::cos(a) * distance)));
    }
    // The low green limit keeps white and yellow pixels from passing as the needle; blue is not
    // looked at.
    static bool IsNeedle(uint32_t p) { return Red(p) > 200 && Green(p) < 90; }
};

TEST_F(VurnDriver, KeysDriveTheCabAndTheWaterStopsIt)
{
    // This key stays held for the whole test, so the later zero throttles come from the water and
    // the lock, not from a release.
    keys.Press(dcKeyUp);
    Step();
    EXPECT_EQ(driver->LastInput().throttleKey, 1.0f);
    // The camera key looks back while held.
    ASSERT_NE(KeyCamera.code1, dcInputNone);
    // The key is put among the held ones directly, because looking back follows the held state and
    // ends in the step after the key is taken out.
    keys.down.insert(KeyCamera.code1);
    Step();
    EXPECT_EQ(mode->GetCamera().lookBack, 1);
    keys.down.erase(KeyCamera.code1);
    Step();
    EXPECT_EQ(mode->GetCamera().lookBack, 0);
    // In the water: controls cleared and a full stop, whatever is held.
    cab->flags |= 8;
    Step();
    EXPECT_EQ(driver->LastInput().throttleKey, 0.0f);
    // The full stop is sent as full reverse with no throttle, not merely as an input with nothing
    // pressed.
    EXPECT_EQ(driver->LastInput().reverseKey, 1.0f);
    // Non-zero values are planted first, so that the zeros after the step show that the driver
    // cleared them.
    cab->steer = 0.7f;
    cab->handbrake = 1.0f;
    Step();
    EXPECT_EQ(cab->steer, 0.0f);
    EXPECT_EQ(cab->handbrake, 0.0f);
    // Scroll Lock does nothing there.
    keys.Press(kScrollLock);
    Step();
    EXPECT_EQ(driver->hudShown, 1);
    // Only this bit is cleared; the cab's other flags stay as they were.
    cab->flags &= ~8u;
    keys.Press(kScrollLock);
    Step();
    EXPECT_EQ(driver->hudShown, 0);
    EXPECT_EQ(driver->LastInput().throttleKey, 1.0f) << "the held key drives again";
    keys.Press(kScrollLock);
    Step();
    EXPECT_EQ(driver->hudShown, 1);
    // Locked controls stop the cab as well.
    mode->controlsLocked = 1;
    Step();
    EXPECT_EQ(driver->LastInput().reverseKey, 1.0f);
    EXPECT_EQ(driver->LastInput().throttleKey, 0.0f);
    mode->controlsLocked = 0;
}

TEST_F(VurnDriver, TheDashboardDrawsOnlyInItsPassWhileShown)
{
    const struct {
        int32_t pass;
        uint8_t shown;
        bool draws;
    } cases[] = {{29, 1, true}, {30, 1, false}, {31, 1, false}, {29, 0, false}};
    // Only the first row draws, so the count has to be that of a single frame: a total carried
    // over from pass 29 would fail the rows after it.
    for (const auto& c : cases) {
        driver->hudShown = c.shown;
        Frame(driver, c.pass);
        EXPECT_EQ(drawCalls > 0, c.draws) << c.pass << " " << int(c.shown);
    }
    // The node display's inspection lines (debug lines, not counted as
    // draws) need no road graph.
    World().showNodes = 1;
    // The last row left the dashboard hidden, so this frame runs with the node display on and the
    // dashboard off. It has no expectation of its own and passes by completing.
    Frame(driver, 29);
    World().showNodes = 0;
    driver->hudShown = 1;
}

TEST_F(VurnDriver, TheHealthBarsLengthAndColour)
{
    // The bar is 90 pixels long at 1000 health and shrinks in proportion, so 500 gives 45. Its
    // colour there is that of share 0.5, where half green is 127.5 of 255, hence 128 with a
    // tolerance of 2.
    const struct {
        float health;
        int32_t length;
        int32_t r, g;
    } cases[] = {{1000.0f, 90, 0, 255}, {500.0f, 45, 255, 128}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.health);
        cab->health = c.health;
        const std::vector<uint32_t> shot = Frame(driver, 29);
        int32_t length = 0;
        for (int32_t x = kW - 100; x < kW; ++x) {
            const uint32_t p = At(shot, x, 102);
            // Any red or green counts toward the length, so the rest of this row's last 100
            // columns must be free of both. Blue is left out of the count and checked apart.
            if (Red(p) > 0 || Green(p) > 0) {
                ++length;
                EXPECT_NEAR(Red(p), c.r, 2) << x;
                EXPECT_NEAR(Green(p), c.g, 2) << x;
                EXPECT_EQ(Blue(p), 0) << x;
            }
        }
        EXPECT_EQ(length, c.length);
        // Rows 99 and 105 must be black in this column, which keeps the bar between them. The mask
        // drops the top byte and compares the colour alone.
        EXPECT_EQ(At(shot, kW - 90, 99) & 0xFFFFFFu, 0u);
        EXPECT_EQ(At(shot, kW - 90, 105) & 0xFFFFFFu, 0u);
    }
}

TEST_F(VurnDriver, TheNeedlesTurnWithSpeedAndRevs)
{
    const float h = static_cast<float>(kH);
    const struct {
        float speed; // units per second
        float revs;
        float speedo;
        float tacho;
    } cases[] = {
        {0.0f, 0.0f, -180.0f, -180.0f},
        {211.8f / 0.36f, 0.75f, 0.0f, 0.0f},
        {100.0f / 0.36f, 1.0f, -95.0f, 60.0f},
        {0.0f, 2.0f, -180.0f, 170.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.speedo);
        // The velocity lies along one axis, so its length is the speed the dial should show.
        cab->SetVelocity({0.0f, 0.0f, c.speed});
        cab->rpm = c.revs;
        const std::vector<uint32_t> shot = Frame(driver, 29);
        // The speedometer's needle turns about (64, H - 64), the
        // tachometer's about (160, H - 32).
        EXPECT_TRUE(IsNeedle(Along(shot, 64.0f, h - 64.0f, c.speedo, 30.0f)));
        // The opposite side must be free of needle colour, otherwise a line through the pivot or a
        // red patch on the dial would pass too. Angles beyond 180 need no wrapping, as sine and
        // cosine repeat.
        EXPECT_FALSE(IsNeedle(Along(shot, 64.0f, h - 64.0f, c.speedo + 180.0f, 30.0f)));
        EXPECT_TRUE(IsNeedle(Along(shot, 160.0f, h - 32.0f, c.tacho, 16.0f)));
        EXPECT_FALSE(IsNeedle(Along(shot, 160.0f, h - 32.0f, c.tacho + 90.0f, 16.0f)));
    }
}

TEST_F(VurnDriver, TheBoostsTextEndsTenPixelsFromTheRightEdge)
{
    auto status = [&]() -> const dcHudItem* {
        std::vector<dcHudItem> items = Items();
        // The item is copied into a static because the list dies with the call. Each call that
        // finds a text overwrites the same object, so a pointer from an earlier call then shows
        // the newer text.
        static dcHudItem found;
        for (const dcHudItem& item : items)
            if (item.kind == dcHudItem::kText) {
                found = item;
                return &found;
            }
        return nullptr;
    };
    cab->GetBoost()->amount = 0.0f;
    EXPECT_EQ(status(), nullptr) << "no boost, no special: no text";
    // The text counts tenths and drops the fraction: 0.35 is 3.5 tenths and reads 3.
    cab->GetBoost()->amount = 0.35f;
    const dcHudItem* text = status();
    ASSERT_TRUE(text);
    const std::string boost = Str(*dcGetEngine()->GetText(7706));
    EXPECT_EQ(boost, "Boost");
    EXPECT_EQ(Str(text->text), boost + ": 3");
    ASSERT_TRUE(text->font);
    EXPECT_EQ(text->font, dcGetEngine()->GetFont());
    // The text is aligned by its right end, so its x depends on the measured width and moves with
    // the wording.
    EXPECT_FLOAT_EQ(text->at.x + text->font->GetTextWidth(text->text), kW - 10.0f);
    EXPECT_FLOAT_EQ(text->at.y, 110.0f);
    // On the device: white letters in its box below the health bar, none in
    // the last 8 columns.
    const int32_t left = static_cast<int32_t>(text->at.x);
    const std::vector<uint32_t> shot = Frame(driver, 29);
    auto lit = [&](int32_t x0, int32_t x1) {
        int32_t n = 0;
        for (int32_t y = 110; y < 130; ++y)
            for (int32_t x = x0; x < x1; ++x)
                n += Red(At(shot, x, y)) > 200 && Blue(At(shot, x, y)) > 200 ? 1 : 0;
        return n;
    };
    EXPECT_GT(lit(left, kW - 10), 30);
    // The two columns between the text's end and this strip are left unchecked, as are the two
    // just left of the text below.
    EXPECT_EQ(lit(kW - 8, kW), 0);
    EXPECT_EQ(lit(0, left - 2), 0);

    // A special names itself in the boost's place.
    static NamedSpecial special;
    // The lambda can return the special without capturing it because the special is static. The
    // boost still holds 0.35 here, so the name has to win over it.
    dcVurnDriver::specialEntity = [](dcCarSpecial*) -> dcEntity* { return &special; };
    cab->special = reinterpret_cast<dcCarSpecial*>(&special); // never used through
    text = status();
    // Both are reset before the assertion, which leaves the test at once on failure; the hook is a
    // static member and would otherwise stay set for later tests. The text found is a copy and
    // outlives the reset.
    cab->special = nullptr;
    dcVurnDriver::specialEntity = nullptr;
    ASSERT_TRUE(text);
    EXPECT_EQ(Str(text->text), "Rocket x2");
}

TEST_F(VurnDriver, PanelsDialsAndTheMiniMapInOrder)
{
    std::vector<dcHudItem> items = Items();
    const dcHudItem* left = ItemOf(items, dcVurnDriver::kLeftPanel);
    const dcHudItem* right = ItemOf(items, dcVurnDriver::kRightPanel);
    const dcHudItem* speedo = ItemOf(items, dcVurnDriver::kSpeedoMeter);
    const dcHudItem* tacho = ItemOf(items, dcVurnDriver::kTachoMeter);
    ASSERT_TRUE(left && right && speedo && tacho);
    EXPECT_FLOAT_EQ(left->at.x, 0.0f);
    EXPECT_FLOAT_EQ(right->at.x + right->texture->ImageWidth(), float(kW));
    EXPECT_FLOAT_EQ(right->at.y, 0.0f);
    EXPECT_FLOAT_EQ(speedo->at.y + speedo->texture->ImageHeight(), float(kH));
    EXPECT_FLOAT_EQ(tacho->at.x, 128.0f);
    EXPECT_FLOAT_EQ(tacho->at.y + tacho->texture->ImageHeight(), float(kH));
    // The driving HUD's mini-map ends it: the player's dot.
    EXPECT_EQ(items.back().kind, dcHudItem::kRect);
    EXPECT_FLOAT_EQ(items.back().colour.r, 0.0f);
    // The mask has to exist for the search below to mean anything, since a null one would match
    // any item without a texture.
    EXPECT_TRUE(mode->mapMaskTexture);
    bool mask = false;
    for (const dcHudItem& item : items)
        mask = mask || item.texture == mode->mapMaskTexture;
    EXPECT_TRUE(mask);

    driver->leftPanelShown = 0;
    driver->rightPanelShown = 0;
    // Refilling the list makes the item pointers taken above invalid, so the panels are looked up
    // afresh.
    items = Items();
    EXPECT_FALSE(ItemOf(items, dcVurnDriver::kLeftPanel));
    EXPECT_FALSE(ItemOf(items, dcVurnDriver::kRightPanel));
}

// The driving HUD's mini-map, shared: centred in the bottom-right corner
// (by half the arrow's 128 pixels) with the player's dot at its centre.
TEST_F(VurnDriver, TheMiniMapSitsInTheBottomRightCorner)
{
    // The guide counts only when its frame number equals the engine's current one, so a number one
    // behind switches it off.
    mode->guideFrame = dcGetEngine()->GetFrameCount() - 1; // the plain border
    const std::vector<uint32_t> shot = Frame(driver, 29);
    const int32_t cx = kW - 64;
    const int32_t cy = kH - 64;
    // The border is sampled 61 pixels right, left and above the centre, just inside the 64 that
    // reach the screen's edge.
    for (const auto& [x, y] : {std::pair{cx + 61, cy}, std::pair{cx - 61, cy}, std::pair{cx, cy - 61}}) {
        const uint32_t p = At(shot, x, y);
        EXPECT_GT(Red(p), 200) << x << "," << y;
        EXPECT_GT(Blue(p), 200) << x << "," << y;
    }
    EXPECT_EQ(At(shot, cx, cy) & 0xFFFFFFu, 0u) << "the player's dot";
    // Halfway out the map must show something other than black, which tells it apart from the dot
    // and from an empty frame.
    EXPECT_NE(At(shot, cx, cy - 30) & 0xFFFFFFu, 0u) << "the map inside the border";
}

} // namespace
