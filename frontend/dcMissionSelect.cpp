/*
 * Runs the level selection screen as a small state machine. Enter puts the panels at their
 * starting places and picks the level to show; while state is Choosing, Update eases the panels in
 * and Input moves between levels. Back, Go and the instant button do not switch screens at once:
 * they change state, after which the panels ease out until panelsOut is set. A later Input call
 * sees that flag and makes the switch, to the main menu or through Start to a load screen. The
 * positions in m_pos are shared by animation, drawing and the mouse tests, so a button is clicked
 * where it currently stands.
 */
#include "frontend/dcMissionSelect.h"

#include "engine/core/dcLogger.h"
#include "engine/gui/dcGUIObject.h"
#include "engine/gui/dcGUIShared.h"
#include "engine/input/dcInputCode.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcMainMenu.h"
#include "frontend/dcProgression.h"
#include "frontend/dcScreenKeeper.h"
#include "game/modes/dcVurnLoadScreen.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

constexpr int32_t kLevelCountKey = 9980000;
// A level owns a block of 100 keys from here, and its text starts 50 into the block: level 3 reads
// from 9990000 + 300 + 50 = 9990350.
constexpr int32_t kLevelTextKey = 9990000;
constexpr float kButtonSize = 75.0f;
const dcColor kWhite = {1.0f, 1.0f, 1.0f, 1.0f};

// The panels' textures, in the order they are loaded.
enum PanelTexture : int32_t {
    // These values index m_textures, so their order must match kPanelTextures entry for entry.
    TexBack,
    TexGo,
    TexMapBack,
    TexInstant,
    TexBottom,
    TexBorderLine,
    TexNext,
    TexPrev,
    TexNextBack,
    TexPrevBack,
    TexTextBox
};
const char* const kPanelTextures[] = {"sp_back.dct",  "sp_next.dct",   "sp_mapback.dct", "sp_instant.dct",
                                      "sp_bottom.dct", "sp_borderline.dct", "spnext.dct", "spprev.dct",
                                      "spbgnext.dct", "spbgprev.dct",  "sp_txtbox.dct"};

// The map's clip rectangle on the page.
const dcRect kMapArea = {185.0f, 160.0f, 185.0f + 430.0f, 160.0f + 280.0f};

// p += clamp(rate x dt) x (target - p).
void Ease(float& p, float target, float rate, float dt)
{
    // The clamp keeps a long frame from overshooting: at rate 8 a dt of 0.05 covers 40% of the
    // gap, and from 0.125 up p lands on the target. With short frames p only creeps closer, which
    // is why the callers test thresholds a little short of the target.
    p += std::clamp(rate * dt, 0.0f, 1.0f) * (target - p);
}

bool Inside(float x, float y, const dcVector2& at, const dcVector2& size)
{
    // The right and bottom edges are excluded, so a zero size, as Size returns for a missing
    // texture, can never be hit.
    return x >= at.x && x < at.x + size.x && y >= at.y && y < at.y + size.y;
}

// A level count from the language: a number, bounded, so a damaged table
// cannot make the screen load pictures without end.
int32_t ReadLevelCount()
{
    const dcString* text = dcGetEngine()->GetText(kLevelCountKey);
    // strtol gives 0 for text that does not begin with a number, so that case joins the missing
    // text in the warning below.
    const long n = text ? std::strtol(text->c_str(), nullptr, 10) : 0;
    if (n <= 0) {
        dcLogger::Warning(dcGetLogger(), "Mission select: no level count (key %d)", kLevelCountKey);
        return 0;
    }
    if (n > dcMissionSelectScreen::MaxLevels) {
        dcLogger::Warning(dcGetLogger(), "Mission select: %ld levels, only the first %d are shown", n,
                          dcMissionSelectScreen::MaxLevels);
        return dcMissionSelectScreen::MaxLevels;
    }
    return static_cast<int32_t>(n);
}

// The console commands of the screen.
class UnlockCommand : public dcConsoleCommand {
public:
    UnlockCommand() : dcConsoleCommand("UNLOCK") {}
    void Execute(const dcString& argument) override { dcShowUnlockScreen(argument); }
};

class MapsCommand : public dcConsoleCommand {
public:
    explicit MapsCommand(const dcMissionSelectScreen& screen) : dcConsoleCommand("MAPS"), m_screen(screen) {}
    // Levels count from 0, so 12 levels store 11; with no levels the max stores 0 instead of -1.
    void Execute(const dcString&) override { dcGetConfig().highestLevel = std::max(m_screen.LevelCount() - 1, 0); }

private:
    const dcMissionSelectScreen& m_screen;
};

} // namespace

MLP* dcMakeLevelLoadScreen(int32_t gameType)
{
    // It deletes itself once the engine pops it.
    return new dcVurnLoadScreen(gameType);
}

// The lists are filled in index order, so m_pictures[level] and m_textures[PanelTexture] can be
// addressed directly. Without a video both stay empty, and the bounds checks in LevelPicture, Size
// and DrawAt turn that into nothing drawn.
dcMissionSelectScreen::dcMissionSelectScreen() : dcGUIScreen("SP", dcString::FromChars("MissionSelect.DCT"))
{
    m_levelCount = ReadLevelCount();
    // Remembered because the later dcGUITextureAlive checks need the video the textures were
    // loaded from.
    m_video = dcGUIVideo();
    if (m_video) {
        for (int32_t level = 0; level < m_levelCount; ++level)
            m_pictures.push_back(m_video->GetTexture(dcFormat("Menu\\MissionImg_%d.dct", level + 1)));
        for (const char* name : kPanelTextures)
            m_textures.push_back(m_video->GetTexture(dcString::FromChars(name)));
    }
    // The screen keeps ownership through the unique_ptrs; AddCommand is handed plain pointers.
    m_unlock = std::make_unique<UnlockCommand>();
    m_maps = std::make_unique<MapsCommand>(*this);
    AddCommand(m_unlock.get());
    AddCommand(m_maps.get());
}

dcMissionSelectScreen::~dcMissionSelectScreen()
{
    ReleaseTextures();
}

// Deletes the textures that still pass the alive check and forgets the others. m_video is cleared
// last because the check needs it; a second call finds empty lists and does nothing.
void dcMissionSelectScreen::ReleaseTextures()
{
    for (std::vector<Texture*>* list : {&m_pictures, &m_textures}) {
        for (Texture* texture : *list)
            if (dcGUITextureAlive(m_video, texture))
                delete texture;
        list->clear();
    }
    m_video = nullptr;
}

int32_t dcMissionSelectScreen::HighestChoice() const
{
    // Must come before the clamp, whose upper bound would otherwise be -1, below its lower bound.
    // With 10 levels, a stored 12 gives 9 and a stored -3 gives 0.
    if (m_levelCount == 0)
        return -1;
    // A negative value from a hand-edited file still allows level 0.
    return std::clamp(dcGetConfig().highestLevel, 0, m_levelCount - 1);
}

Texture* dcMissionSelectScreen::LevelPicture(int32_t level) const
{
    if (level < 0 || level >= static_cast<int32_t>(m_pictures.size()))
        return nullptr;
    Texture* picture = m_pictures[static_cast<size_t>(level)];
    return dcGUITextureAlive(m_video, picture) ? picture : nullptr;
}

// Image size of a panel texture, or zero when the index is outside the list or the texture is no
// longer alive. The layout sums and hit tests then go on with zeros.
dcVector2 dcMissionSelectScreen::Size(int32_t texture) const
{
    if (texture < 0 || texture >= static_cast<int32_t>(m_textures.size()))
        return {0.0f, 0.0f};
    Texture* t = m_textures[static_cast<size_t>(texture)];
    return dcGUITextureAlive(m_video, t) ? t->ImageSize() : dcVector2{0.0f, 0.0f};
}

// Resets everything a previous visit left behind, since the same screen object can be entered
// again. The selection comes from the stored currentLevel: with 5 levels a stored 9 becomes 4, and
// with none it becomes 0, which Go refuses.
void dcMissionSelectScreen::Enter()
{
    dcGUIScreen::Enter();
    dcSetResumeItem(0);
    if (dcGameLayer* layer = dcGameLayer::Get())
        layer->Shutdown();
    // What the last game's progression showed (unlock or end screen) goes.
    dcReleaseUnusedScreens();

    const float w = Size(TexNext).x;
    // a and b are half the difference between the back plate and the arrow, which centres the
    // arrow on its plate: a plate 60 wide and an arrow 40 wide give a = 10. Choose derives its
    // targets from the same sums, so change both together.
    const float a = (Size(TexNextBack).x - Size(TexNext).x) / 2.0f;
    const float b = (Size(TexNextBack).y - Size(TexNext).y) / 2.0f;
    m_pos[BottomBar] = {0.0f, 610.0f};
    m_pos[BackButton] = {-500.0f, 520.0f};
    m_pos[GoButton] = {800.0f, 520.0f};
    m_pos[BorderLine] = {810.0f, 150.0f};
    m_pos[MapFrame] = {0.0f, -290.0f};
    m_pos[Picture] = {15.0f, -300.0f};
    m_pos[InstantButton] = {850.0f, 30.0f};
    m_pos[TextBox] = {100.0f, 650.0f};
    // The two next and two previous parts start 500 to the right and left of the resting places
    // that Choose eases them to.
    m_pos[NextBack] = {725.0f - w + 500.0f, 230.0f};
    m_pos[PrevBack] = {75.0f - 500.0f, 230.0f};
    m_pos[NextArrow] = {725.0f - w + a + 500.0f, 230.0f + b};
    m_pos[PrevArrow] = {75.0f + a - 500.0f, 230.0f + b};
    slide = 0;
    introPhase = 0;
    state = Choosing;
    previousLevel = -1;
    panelsOut = 0;
    introDone = 0;
    instant = 0;
    // A level above the unlocked ones may be shown (Go then refuses it);
    // never one outside the list.
    selectedLevel = std::clamp(std::min(m_levelCount - 1, dcGetConfig().currentLevel), 0, std::max(m_levelCount - 1, 0));
}

void dcMissionSelectScreen::Update()
{
    Animate(dcGUIFrameTime());
    dcGUIScreen::Update();
}

void dcMissionSelectScreen::Animate(float dt)
{
    if (state == Choosing)
        Choose(dt);
    else
        LeaveAnimation(dt);
}

// The entrance runs in stages: introPhase 1 once the border line has crossed x = 0, 2 once the map
// frame has landed, 3 once the previous arrow is within 1 of its place. The outer panels move from
// the first frame regardless of the phase.
void dcMissionSelectScreen::Choose(float dt)
{
    const float w = Size(TexNext).x;
    const float a = (Size(TexNextBack).x - Size(TexNext).x) / 2.0f;
    Ease(m_pos[BottomBar].y, 400.0f, 8.0f, dt);
    Ease(m_pos[BackButton].x, 0.0f, 11.0f, dt);
    Ease(m_pos[GoButton].x, 725.0f, 11.0f, dt);
    Ease(m_pos[InstantButton].x, 650.0f, 6.0f, dt);
    Ease(m_pos[TextBox].y, 465.0f, 6.0f, dt);
    Ease(m_pos[BorderLine].x, -10.0f, 8.0f, dt);
    // The line's target is -10 rather than 0, so easing really crosses this threshold.
    if (introPhase == 0 && m_pos[BorderLine].x < 0.0f)
        introPhase = 1;
    if (introPhase >= 1) {
        Ease(m_pos[MapFrame].y, 0.0f, 10.0f, dt);
        if (introPhase == 1 && m_pos[MapFrame].y > -1.0f) {
            // Snapped into place because easing alone would keep approaching 0 in ever smaller
            // steps.
            m_pos[MapFrame].y = 0.0f;
            introPhase = 2;
        }
        // The picture drops in alongside the map frame. introDone stops this vertical easing and
        // lets Input accept the arrows and the instant button.
        if (!introDone) {
            Ease(m_pos[Picture].y, 15.0f, 5.0f, dt);
            if (m_pos[Picture].y > 14.0f) {
                m_pos[Picture].y = 15.0f;
                introDone = 1;
            }
        }
    }
    if (introPhase >= 2) {
        Ease(m_pos[NextBack].x, 725.0f - w, 10.0f, dt);
        Ease(m_pos[PrevBack].x, 75.0f, 10.0f, dt);
        Ease(m_pos[NextArrow].x, 725.0f - w + a, 8.0f, dt);
        Ease(m_pos[PrevArrow].x, 75.0f + a, 8.0f, dt);
        if (introPhase == 2 && std::abs(m_pos[PrevArrow].x - (75.0f + a)) <= 1.0f)
            introPhase = 3;
    }
    // Finishes the sideways move begun by Step. The test depends on the side: from -400 the
    // picture has arrived above 14, from 400 below 16; a single test would end one of the two
    // slides on its first frame.
    if (slide != 0) {
        Ease(m_pos[Picture].x, 15.0f, 8.0f, dt);
        if ((slide == 1 && m_pos[Picture].x > 14.0f) || (slide == 2 && m_pos[Picture].x < 16.0f)) {
            m_pos[Picture].x = 15.0f;
            slide = 0;
        }
    }
}

// The reverse of Choose, with no phases except that the border line waits for the picture to rise
// past y = -200. The line leaves last, so its passing x = 800 on the way to 810 marks the panels
// as out.
void dcMissionSelectScreen::LeaveAnimation(float dt)
{
    const float a = (Size(TexNextBack).x - Size(TexNext).x) / 2.0f;
    Ease(m_pos[BottomBar].y, 650.0f, 8.0f, dt);
    Ease(m_pos[BackButton].x, -600.0f, 6.0f, dt);
    Ease(m_pos[GoButton].x, 900.0f, 6.0f, dt);
    Ease(m_pos[MapFrame].y, -500.0f, 6.0f, dt);
    Ease(m_pos[Picture].y, -400.0f, 7.0f, dt);
    Ease(m_pos[InstantButton].x, 850.0f, 6.0f, dt);
    Ease(m_pos[TextBox].y, 650.0f, 6.0f, dt);
    Ease(m_pos[NextBack].x, 950.0f, 8.0f, dt);
    Ease(m_pos[PrevBack].x, -250.0f, 8.0f, dt);
    Ease(m_pos[NextArrow].x, a + 850.0f, 4.0f, dt);
    Ease(m_pos[PrevArrow].x, a - 150.0f, 4.0f, dt);
    if (m_pos[Picture].y < -200.0f)
        Ease(m_pos[BorderLine].x, 810.0f, 6.0f, dt);
    if (m_pos[BorderLine].x > 800.0f)
        panelsOut = 1;
}

// Moves the selection by one with wrap-around over the unlocked levels: if the highest choice is
// 4, right from 4 gives 0 and left from 0 gives 4. The sound plays even when there is nothing to
// move to.
void dcMissionSelectScreen::Step(int32_t direction)
{
    dcGUIPlaySound("SPTrack.WAV");
    const int32_t highest = HighestChoice();
    if (dcGetConfig().highestLevel == 0 || highest < 0)
        return;
    slide = direction < 0 ? 1 : 2;
    // The new picture starts beside its resting place, and Choose slides it to x = 15.
    m_pos[Picture] = {direction < 0 ? -400.0f : 400.0f, 15.0f};
    // Kept so that DrawContent can show the old picture beneath the one sliding in.
    previousLevel = selectedLevel;
    if (direction < 0)
        selectedLevel = selectedLevel == 0 ? highest : selectedLevel - 1;
    else
        // From a level above the unlocked ones (a hand-edited file) the next
        // one is level 0 too, never one past the list.
        selectedLevel = selectedLevel >= highest ? 0 : selectedLevel + 1;
}

void dcMissionSelectScreen::Input()
{
    // The finished exit is handled before anything else and returns, so no key or click is
    // processed in the call that switches screens.
    if (state == Starting && panelsOut) {
        Start();
        return;
    }
    if (state == GoingBack && panelsOut) {
        if (MLP* menu = dcGetMainMenu())
            dcGetEngine()->SwitchMLP(menu, true);
        return;
    }
    dcGUIScreen::Input();
    const bool click = dcGUIPressed(dcInputMouseButton0);
    const dcGUIPoint cursor = dcGUICursor();
    const float x = static_cast<float>(cursor.x);
    const float y = static_cast<float>(cursor.y);
    // Back and Go are tested against a fixed 75 x 75 square, unlike the arrows and the instant
    // button, which use their texture's size.
    const dcVector2 button = {kButtonSize, kButtonSize};

    if (dcGUIPressed(dcKeyEscape) || (click && Inside(x, y, m_pos[BackButton], button))) {
        state = GoingBack;
        dcGUIPlaySound("SPLeave.WAV");
    }
    if (dcGUIPressed(dcKeyPadEnter) || dcGUIPressed(dcKeyReturn) || (click && Inside(x, y, m_pos[GoButton], button))) {
        dcGUIPlaySound("SPGo.WAV");
        // Without any level there is nothing to start.
        if (m_levelCount > 0 && selectedLevel <= HighestChoice())
            state = Starting;
    }
    // Until the picture has landed, only Back and Go respond; Step would otherwise reposition a
    // picture that is still dropping in.
    if (!introDone)
        return;
    if (click && Inside(x, y, m_pos[InstantButton], Size(TexInstant))) {
        dcGUIPlaySound("SPInstant.WAV");
        instant = 1;
        // Needs no level check: Start passes CruisingGame instead of the selected level.
        state = Starting;
    }
    if (dcGUIPressed(dcKeyLeft) || (click && Inside(x, y, m_pos[PrevArrow], Size(TexPrev))))
        Step(-1);
    if (dcGUIPressed(dcKeyRight) || (click && Inside(x, y, m_pos[NextArrow], Size(TexNext))))
        Step(1);
}

// Hands the chosen game type to its load screen. A normal start stores the level in currentLevel,
// from which the next Enter restores the selection; an instant start leaves the stored level
// untouched.
void dcMissionSelectScreen::Start()
{
    dcSetResumeItem(1);
    int32_t gameType = CruisingGame;
    if (!instant) {
        gameType = selectedLevel;
        dcGetConfig().currentLevel = selectedLevel;
    }
    dcGetEngine()->SwitchMLP(dcMakeLevelLoadScreen(gameType), true);
}

void dcMissionSelectScreen::DrawAt(int32_t texture, const dcVector2& at)
{
    dcSpriteBatch* sprites = dcGUISprites();
    if (!sprites || texture < 0 || texture >= static_cast<int32_t>(m_textures.size()))
        return;
    Texture* t = m_textures[static_cast<size_t>(texture)];
    if (dcGUITextureAlive(m_video, t))
        sprites->DrawSprite(t, Texture::GetRect(t), at, kWhite, dcGUIShader());
}

// Draws from back to front, so the order of the calls decides what covers what: the arrows come
// after their plates, and the text after its box.
void dcMissionSelectScreen::DrawContent()
{
    DrawBackground();
    DrawAt(TexBottom, m_pos[BottomBar]);
    DrawAt(TexBack, m_pos[BackButton]);
    DrawAt(TexGo, m_pos[GoButton]);
    DrawAt(TexBorderLine, m_pos[BorderLine]);

    Video* video = dcGUIVideo();
    dcSpriteBatch* sprites = dcGUISprites();
    if (video && sprites) {
        // The full viewport is saved and put back after the map, or the arrows, text box and text
        // would be clipped to the map area too.
        const dcRect whole = video->viewport;
        video->SetViewport(nullptr, kMapArea, 0.0f, 1.0f);
        DrawAt(TexMapBack, m_pos[MapFrame]);
        // Pictures are not drawn while leaving, although LeaveAnimation still moves m_pos[Picture]
        // to time the border line.
        if (state == Choosing) {
            // Drawn first and at the resting place, so the selected picture slides over it. Before
            // the first Step previousLevel is -1, for which LevelPicture returns null.
            if (Texture* previous = LevelPicture(previousLevel))
                sprites->DrawSprite(previous, Texture::GetRect(previous), {15.0f, 15.0f}, kWhite, dcGUIShader());
            if (Texture* picture = LevelPicture(selectedLevel))
                sprites->DrawSprite(picture, Texture::GetRect(picture), m_pos[Picture], kWhite, dcGUIShader());
        }
        video->SetViewport(nullptr, whole, 0.0f, 1.0f);
    }

    DrawAt(TexNextBack, m_pos[NextBack]);
    DrawAt(TexPrevBack, m_pos[PrevBack]);
    DrawAt(TexNext, m_pos[NextArrow]);
    DrawAt(TexPrev, m_pos[PrevArrow]);
    DrawAt(TexInstant, m_pos[InstantButton]);
    DrawAt(TexTextBox, m_pos[TextBox]);
    DrawLevelText();
}

void dcMissionSelectScreen::DrawLevelText()
{
    dcSpriteBatch* sprites = dcGUISprites();
    if (!sprites || selectedLevel < 0 || selectedLevel >= m_levelCount)
        return;
    // The default font stands in for both sizes when there is no game layer or it has no such
    // Arial.
    dcFont* title = dcGUIDefaultFont();
    dcFont* text = dcGUIDefaultFont();
    if (dcGameLayer* layer = dcGameLayer::Get()) {
        if (dcFont* f = layer->Fonts().Arial(20))
            title = f;
        if (dcFont* f = layer->Fonts().Arial(14))
            text = f;
    }
    if (!title || !text)
        return;
    dcVector2 at = {m_pos[TextBox].x + 10.0f, m_pos[TextBox].y + 10.0f};
    const int32_t base = kLevelTextKey + 100 * selectedLevel + 50;
    for (int32_t line = 0; line < 7; ++line) {
        dcFont* font = line == 0 ? title : text;
        if (const dcString* s = dcGetEngine()->GetText(base + line))
            sprites->DrawText(*s, font, at, kWhite, dcGUIShader(), false);
        // Advances even when a line has no text, which leaves a gap and keeps later lines in
        // place. A title font of size 20 moves down 30, a text font of size 14 moves down 18.2.
        at.y += (line == 0 ? 1.5f : 1.3f) * static_cast<float>(font->GetSize());
    }
}
