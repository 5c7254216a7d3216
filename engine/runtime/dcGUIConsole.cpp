/*
 * Keeps the console's text, edit line and slide position, and draws them. Tick moves the slide and
 * trims both lists; Type reads the keys, keeps the edit line within its limits and, on Enter, puts
 * the command in m_queue, where TakeQueuedLine picks it up. Open and Close flip m_open, play the
 * sound and add or remove m_target at the input device, so Render goes on drawing while the slide
 * runs back to 0. Both lists hold the newest entry first, which trimming, the history keys and
 * drawing all depend on.
 */
#include "engine/runtime/dcGUIConsole.h"

#include "engine/core/dcLogger.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcFont.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcVolumeGroup.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr dcInputCode kKeyUp = 200;
constexpr dcInputCode kKeyDown = 208;
constexpr dcInputCode kKeyEnter = 28;
constexpr dcInputCode kKeyPadEnter = 156;
constexpr float kRepeatDelay = 0.25f;
constexpr float kRepeatInterval = 0.05f;
// Anchor flags that anchor nothing.
constexpr int32_t kNoAnchor = 9;

} // namespace

dcGUIConsole::dcGUIConsole() : m_editLine(dcString::MakeEmpty())
{
    MLP::SetName("dcGUIConsole");
    dcConsole::m_name = dcString::FromChars("dcEngine default graphical console");
    m_target.text = &m_editLine;
    m_target.caret = 0;
}

dcGUIConsole::~dcGUIConsole()
{
    // The input device must not keep a pointer to m_target, which dies with this object.
    if (dcInputDevice* input = dcGetEngine()->GetInput())
        input->RemoveTextTarget(&m_target);
    delete m_background;
}

void dcGUIConsole::Write(const dcString& text)
{
    m_lines.insert(m_lines.begin(), text);
}

void dcGUIConsole::PlayConsoleSound()
{
    dcEngine* engine = dcGetEngine();
    if (dcAudioDevice* audio = engine->GetAudio())
        audio->PlaySoundAsync("Console.WAV", engine->GetVolumeGroup().GetEffectiveVolume(), nullptr);
}

void dcGUIConsole::Open()
{
    dcEngine* engine = dcGetEngine();
    if (!m_background && engine->GetVideo())
        m_background = engine->GetVideo()->GetTexture(dcString::FromChars("Console.DCT"));
    m_open = true;
    PlayConsoleSound();
    if (dcInputDevice* input = engine->GetInput())
        input->PushTextTarget(&m_target);
}

void dcGUIConsole::Close()
{
    m_open = false;
    PlayConsoleSound();
    if (dcInputDevice* input = dcGetEngine()->GetInput())
        input->RemoveTextTarget(&m_target);
}

void dcGUIConsole::Tick(float dt)
{
    time += dt;
    m_blink = std::sin(10.0f * time);
    // Moves by dt towards 1 or 0, so a full slide takes about ten ticks of 0.1. Closing halfway
    // starts back from where the slide stands.
    m_slide = m_open ? std::min(m_slide + dt, 1.0f) : std::max(m_slide - dt, 0.0f);
    // Trimmed in steps, so the cut happens once per quarter of the limit.
    if (static_cast<float>(m_lines.size()) >= 1.25f * kLineLimit)
        m_lines.resize(kLineLimit);
    // With a limit of 8, the list grows to 10 and is cut back to 8. Type never sets m_historyIndex
    // above 7, so the cut cannot leave it past the end.
    if (static_cast<float>(m_history.size()) >= 1.25f * kHistoryLimit)
        m_history.resize(kHistoryLimit);
}

dcString dcGUIConsole::TakeQueuedLine()
{
    // An empty result does not prove an empty queue, since Enter on a blank line queues an empty
    // command; HasQueuedLine tells the two apart.
    if (m_queue.empty())
        return dcString::MakeEmpty();
    dcString line = m_queue.front();
    m_queue.pop_front();
    return line;
}

void dcGUIConsole::Type(float)
{
    dcEngine* engine = dcGetEngine();
    dcInputDevice* input = engine->GetInput();
    if (!input)
        return;
    const int32_t historySize = static_cast<int32_t>(m_history.size());

    if (input->Repeat(kKeyUp, kRepeatDelay, kRepeatInterval)) {
        // The index starts at -1, so the first Up gives 0, the newest line. An empty history gives
        // min(0, 8) - 1 = -1 and leaves the edit line alone.
        m_historyIndex = std::min(m_historyIndex + 1, std::min(historySize, kHistoryLimit) - 1);
        if (m_historyIndex != -1) {
            m_editLine = m_history[m_historyIndex].Mid(0); // a copy of its own, edited in place later
            m_target.caret = m_editLine.Length();
        }
    }
    if (input->Repeat(kKeyDown, kRepeatDelay, kRepeatInterval)) {
        m_historyIndex = std::max(m_historyIndex - 1, 0);
        if (historySize > 0) {
            m_editLine = m_history[m_historyIndex].Mid(0);
            m_target.caret = m_editLine.Length();
        }
    }

    // A line may not grow longer than a formatted line can hold, nor wider
    // than the screen.
    if (m_editLine.Length() > kMaxEditLength)
        m_editLine = m_editLine.Substring(0, kMaxEditLength);
    if (const dcFont* font = engine->GetFont()) {
        const float limit = static_cast<float>(engine->ViewportWidth() - 30);
        while (m_editLine.Length() > 0 && font->GetTextWidth(m_editLine) > limit)
            m_editLine = m_editLine.Substring(0, m_editLine.Length() - 1);
        }
    // Both cuts above can leave the caret past the end of the line.
    m_target.caret = std::min(m_target.caret, m_editLine.Length());

    if (input->Repeat(kKeyEnter, kRepeatDelay, kRepeatInterval) ||
        input->Repeat(kKeyPadEnter, kRepeatDelay, kRepeatInterval)) {
        // Only the queued command is trimmed and put in upper case; the log and the history get
        // the line as typed.
        dcString command = m_editLine.Trim();
        command.ToUpper();
        dcGetLogger()->Write(0, m_editLine);
        m_history.insert(m_history.begin(), m_editLine);
        m_historyIndex = -1;
        m_editLine = dcString::MakeEmpty();
        m_target.caret = 0;
        m_queue.push_back(command);
    }
}

void dcGUIConsole::Render()
{
    if (m_slide <= 0.0f)
        return;
    dcEngine* engine = dcGetEngine();
    dcSpriteBatch* sprites = engine->GetSpriteBatch();
    Video* video = engine->GetVideo();
    dcFont* font = engine->GetFont();
    if (!sprites || !video || !font)
        return;

    const dcRect& vp = video->viewport;
    const auto vw = static_cast<float>(video->viewportWidth);
    const auto vh = static_cast<float>(video->viewportHeight);
    const float lh = static_cast<float>(font->GetSize());
    const dcColor colour{1.0f, 1.0f, 1.0f, 0.3f + 0.7f * m_slide};
    Shader* alpha = sprites->AlphaShader();

    // Slides the whole picture down from above the screen: with a height of 600 and m_slide at
    // 0.25 the offset is -450.
    const auto offset = static_cast<float>(static_cast<int32_t>(-vh * (1.0f - m_slide)));
    if (m_background) {
        const dcRect source{0.0f, 0.0f, m_background->ImageWidth(), m_background->ImageHeight()};
        const dcRect dest{vp.minX, offset, vp.maxX, offset + (vp.maxY - vp.minY)};
        sprites->DrawSpriteStretched(m_background, source, dest, colour, alpha);
    }

    float y = offset + (vp.maxY - vp.minY) - 2.0f * lh;
    const dcString prompt = dcFormat("> %s", m_editLine.c_str());
    sprites->DrawTextAligned(prompt, font, kNoAnchor, dcVector2{10.0f, y}, kNoAnchor, colour, alpha, true);
    if (m_blink > 0.0f) {
        sprites->DrawTextAligned(dcString::FromChars("_"), font, kNoAnchor,
                                 dcVector2{10.0f + font->GetTextWidth(prompt), y}, kNoAnchor, colour, alpha, true);
    }

    y -= 2.0f * lh;
    const float wrapWidth = vw - 20.0f;
    std::vector<std::pair<int32_t, int32_t>> segments;
    for (const dcString& line : m_lines) {
        segments.clear();
        int32_t start = 0;
        while (start < line.Length()) {
            int32_t end = font->GetFitIndex(line, wrapWidth, start, line.Length() - start);
            // Always take at least one byte, so a glyph wider than the screen
            // cannot stall the wrap.
            if (end <= start)
                end = start + 1;
            segments.emplace_back(start, end - start);
            start = end;
        }
        // The lines stack upwards, so y first rises by the height of the whole wrapped line and
        // its rows are then drawn downwards. With lh at 16, three rows lift y by 54 and go at y, y
        // + 18 and y + 36. An empty line has no segments and takes no room.
        y -= static_cast<float>(segments.size()) * (lh + 2.0f);
        float rowY = y;
        for (const auto& [first, count] : segments) {
            sprites->DrawTextRangeAligned(line, first, count, font, kNoAnchor, dcVector2{10.0f, rowY}, kNoAnchor,
                                          colour, alpha, false);
            rowY += lh + 2.0f;
        }
        // Once a line's top row is above the screen, all older lines would be too.
        if (y + lh + 2.0f < 0.0f)
            break;
    }
}
