// A menu screen's page: the picture its content is drawn into each update
// and copied to the screen, the screen's size inside a square surface of
// Size texels, with its depth buffer. The GUI screens and the top-level
// menus keep one each; it belongs to the video device it was made on.
#pragma once

#include <cstdint>
#include <functional>

class DepthStencil;
class Texture;
class Video;

class dcGUIPage {
public:
    static constexpr int32_t Size = 1024;

    dcGUIPage() = default;
    ~dcGUIPage();
    dcGUIPage(const dcGUIPage&) = delete;
    dcGUIPage& operator=(const dcGUIPage&) = delete;

    // Makes the page on the device unless it is there already; a page of
    // another device is let go first.
    void Make(Video* video);
    // Deletes it while its device is the engine's; the page of a device that
    // has gone went with it and is only forgotten.
    void Free();
    // Whether the page exists on this device.
    bool IsOn(const Video* video) const { return m_target && video && video == m_video; }
    // Runs `draw` with the page as the render target (its depth buffer set
    // and a scene begun), then makes the screen the target again. Nothing
    // unless the page is on the engine's device.
    void DrawInto(const std::function<void()>& draw);
    // The page over the whole screen, white at the alpha.
    void Show(float alpha);

    Texture* GetTexture() const { return m_target; }
    DepthStencil* GetDepth() const { return m_depth; }

private:
    Texture* m_target = nullptr;
    DepthStencil* m_depth = nullptr;
    Video* m_video = nullptr;
};
