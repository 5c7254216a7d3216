// The way to the goal in a timed single-player level, drawn on the headless
// device with the demo data: seen from a chase camera, the arrow over the
// cab shows its face and points where the goal lies, and the mini-map's
// notch points the same way, both set by the level's own drawing.
#include "game/modes/dcVurnCarChoice.h"
#include "tests/game/modes/DashKit.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {


constexpr int32_t kModelPass = 1;

class Guide : public dashtest::DashTest {
protected:
    void SetUp() override
    {
        DashTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SeatCab();
        if (HasFatalFailure())
            return;
        // The demo cab's chase view: 32 units up, looking along -z and 10
        // degrees down, narrowed to see the arrow large; the dashboard's
        // camera the same.
        const float pitch = 10.0f * 3.14159265f / 180.0f;
        for (dcCamera* c : {static_cast<dcCamera*>(&camera), static_cast<dcCamera*>(&mode->GetCamera())}) {
            c->SetViewport(0, 0, kW, kH);
            c->SetFieldOfView(0.7853982f);
            c->SetPosition(kEye);
            c->SetOrientation({std::sin(pitch / 2.0f), 0.0f, 0.0f, std::cos(pitch / 2.0f)});
            c->Update();
        }
    }
    // One pass of the level's drawing toward the goal (and, for the
    // dashboard's pass, the driver's); the picture.
    std::vector<uint32_t> Level(const dcVector3& goal, int32_t pass)
    {
        BeginFrame();
        dcRenderParams render{&camera, pass, dcPassBit(pass)};
        dcVurnDrawTimedLevel(*mode, &render, kVurnPlaying, choice, end, &goal);
        if (pass == dcVurnDriver::kDashboardPass)
            driver->HandleMessage(dcMsgRender, &render, sizeof(render), 0);
        return EndFrame();
    }

    static bool Yellow(uint32_t p) { return Red(p) > 150 && Green(p) > 100 && Blue(p) < Red(p) / 2; }
    // The arrow's shaft: a deep orange, redder than the head.
    static bool Shaft(uint32_t p) { return Red(p) > 100 && Green(p) * 2 < Red(p) && Green(p) * 8 > Red(p) && Blue(p) < Green(p); }

    static constexpr dcVector3 kEye = {0.0f, 32.0f, 0.0f};
    dcVurnCarChoice choice;
    dcVurnLevelEnd end;
};

// A goal far to each side, ahead and behind: the arrow's head forms a
// wedge whose narrow end (past the middle of its box, away from where
// most of its pixels are) lies toward the goal's side of the picture, as
// the world draws the way from the arrow toward the goal, and its shaft
// trails behind it; the mini-map shows its notch on that side. Above the
// eye line, as the level had it, the arrow was a sliver seen from below.
TEST_F(Guide, TheArrowAndTheMiniMapPointToTheGoal)
{
    ASSERT_NE(mode->GetGuideArrow(), nullptr);
    const struct {
        const char* name;
        dcVector3 way;
    } cases[] = {{"east", {1.0f, 0.0f, 0.0f}},
                 {"west", {-1.0f, 0.0f, 0.0f}},
                 {"ahead", {0.0f, 0.0f, -1.0f}},
                 {"behind", {0.0f, 0.0f, 1.0f}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const dcVector3 goal = kEye + c.way * 2000.0f;
        // Where the way goes on the picture: from the arrow's place toward
        // a point a little along the way from it.
        const dcMatrix m = dcGuideArrowMatrix(c.way.x, c.way.z, &camera, 0.0f);
        const dcVector3 at{m(3, 0), m(3, 1), m(3, 2)};
        const dcVector2 from = camera.ProjectPoint(at);
        const dcVector2 to = camera.ProjectPoint(at + c.way * 5.0f);
        const float wx = to.x - from.x;
        const float wy = to.y - from.y;
        const float wl = std::hypot(wx, wy);
        ASSERT_GT(wl, 0.0f);

        const std::vector<uint32_t> shot = Level(goal, kModelPass);
        int32_t count = 0;
        float sx = 0.0f, sy = 0.0f;
        int32_t x0 = kW, y0 = kH, x1 = -1, y1 = -1;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (Yellow(At(shot, x, y))) {
                    ++count;
                    sx += static_cast<float>(x);
                    sy += static_cast<float>(y);
                    x0 = std::min(x0, x);
                    x1 = std::max(x1, x);
                    y0 = std::min(y0, y);
                    y1 = std::max(y1, y);
                }
        ASSERT_GT(count, 600) << "the arrow shows its face";
        EXPECT_GT(std::min(x1 - x0, y1 - y0), 12) << "not a thin bar: " << x1 - x0 << " x " << y1 - y0 << ", " << count;
        const float tx = (static_cast<float>(x0 + x1) / 2.0f - sx / static_cast<float>(count));
        const float ty = (static_cast<float>(y0 + y1) / 2.0f - sy / static_cast<float>(count));
        const float tl = std::hypot(tx, ty);
        ASSERT_GT(tl, 1.0f) << "a wedge, not a bar";
        EXPECT_GT((tx * wx + ty * wy) / (tl * wl), 0.8f) << "tip " << tx << "," << ty << " way " << wx << "," << wy;

        // The shaft in its own colour trails the head: from the shaft's
        // middle to the head's the picture runs the way to the goal.
        int32_t shaft = 0;
        float bx = 0.0f, by = 0.0f;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                if (Shaft(At(shot, x, y))) {
                    ++shaft;
                    bx += static_cast<float>(x);
                    by += static_cast<float>(y);
                }
        ASSERT_GT(shaft, 100) << "the shaft shows";
        const float hx = sx / static_cast<float>(count) - bx / static_cast<float>(shaft);
        const float hy = sy / static_cast<float>(count) - by / static_cast<float>(shaft);
        const float hl = std::hypot(hx, hy);
        ASSERT_GT(hl, 3.0f) << "head and shaft apart";
        EXPECT_GT((hx * wx + hy * wy) / (hl * wl), 0.8f) << "shaft to head " << hx << "," << hy << " way " << wx << "," << wy;

        // The notch on the ring, 56 pixels out from the map's centre on the
        // way's side of the picture; none on the opposite side.
        const std::vector<uint32_t> hud = Level(goal, dcVurnDriver::kDashboardPass);
        EXPECT_EQ(mode->guideFrame, dcGetEngine()->GetFrameCount());
        const bool across = std::abs(wx) > std::abs(wy);
        const int32_t dx = across ? (wx > 0.0f ? 1 : -1) : 0;
        const int32_t dy = across ? 0 : (wy > 0.0f ? 1 : -1);
        const int32_t cx = kW - 64;
        const int32_t cy = kH - 64;
        EXPECT_TRUE(Yellow(At(hud, cx + 56 * dx, cy + 56 * dy))) << std::hex << At(hud, cx + 56 * dx, cy + 56 * dy);
        EXPECT_FALSE(Yellow(At(hud, cx - 56 * dx, cy - 56 * dy)));
    }
}

} // namespace
