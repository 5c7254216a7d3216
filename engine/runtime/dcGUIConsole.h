// The drop-down console drawn over every frame: an MLP the engine renders
// after the MLP stack, and a log output that shows every line reaching it.
// The engine opens and closes it, feeds it typed characters through the
// input device's text target and executes the lines queued in it.
#pragma once

#include "engine/core/MLP.h"
#include "engine/core/dcConsole.h"
#include "engine/input/dcInputDevice.h"

#include <deque>
#include <vector>

class Texture;

class dcGUIConsole : public MLP, public dcConsole {
public:
    dcGUIConsole();
    ~dcGUIConsole() override;

    // Opening is the console's Enter.
    void Enter() override { Open(); }
    void Render() override;
    // Inserts the line at the front of the lines.
    void Write(const dcString& text) override;

    void Open();
    void Close();
    // The per-frame update, open or not.
    void Tick(float frameTime);
    // The typing step while open.
    void Type(float stepTime);

    bool IsOpen() const { return m_open; }
    float GetSlide() const { return m_slide; }
    // Typed command lines, oldest first; the engine takes them.
    bool HasQueuedLine() const { return !m_queue.empty(); }
    dcString TakeQueuedLine();

    const std::vector<dcString>& Lines() const { return m_lines; }
    const std::vector<dcString>& History() const { return m_history; }
    dcString& EditLine() { return m_editLine; }
    dcTextTarget& TextTarget() { return m_target; }

    static constexpr int32_t kLineLimit = 128;
    static constexpr int32_t kHistoryLimit = 8;
    // Longest edit line: "> " and the line must fit one formatted text.
    static constexpr int32_t kMaxEditLength = 1000;

private:
    void PlayConsoleSound();

    Texture* m_background = nullptr;
    std::vector<dcString> m_lines;   // newest first
    std::vector<dcString> m_history; // newest first
    dcString m_editLine;
    dcTextTarget m_target;
    float m_blink = 0.0f;
    float m_slide = 0.0f;
    int32_t m_historyIndex = -1;
    std::deque<dcString> m_queue;
    bool m_open = false;
};
