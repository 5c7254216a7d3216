/*
 * Keeps an off-screen picture: Make creates its texture and depth buffer, DrawInto fills them and
 * Show stretches the picture over the screen. It all hangs on m_video, the device both were made
 * on: when that is not the engine's current one, drawing and showing do nothing.
 */
#include "engine/gui/dcGUIPage.h"

#include "engine/gui/dcGUIShared.h"
#include "engine/render/DepthStencil.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"

#include <algorithm>

dcGUIPage::~dcGUIPage()
{
    Free();
}

void dcGUIPage::Make(Video* video)
{
    if (!video || IsOn(video))
        return;
    Free();
    TextureDesc desc;
    desc.format = TextureFormat::A8R8G8B8;
    // The picture is the screen's size, inside the fixed surface.
    desc.width = std::min(video->screenWidth, Size);
    // Larger screens are capped: 1280 by 960 gives a picture of 1024 by 960.
    desc.height = std::min(video->screenHeight, Size);
    desc.thirdSize = Size;
    desc.surfaceHeight = Size;
    desc.levels = 1;
    desc.renderTarget = true;
    m_target = video->CreateTexture(desc);
    m_depth = video->CreateDepthStencil({Size, Size}, TextureFormat::D24S8, false, m_target);
    m_video = video;
}

void dcGUIPage::Free()
{
    // What a device that has gone made went with it.
    if (m_video && m_video == dcGUIVideo()) {
        delete m_target;
        delete m_depth;
    }
    // Forgotten in either case, so a second Free, such as the destructor's, finds nothing to
    // delete.
    m_target = nullptr;
    m_depth = nullptr;
    m_video = nullptr;
}

void dcGUIPage::DrawInto(const std::function<void()>& draw)
{
    Video* video = dcGUIVideo();
    if (!IsOn(video))
        return;
    // Nothing clears the target: what is drawn first covers it.
    video->SetRenderTarget(m_target);
    video->SetDepthStencil(m_depth);
    video->BeginScene();
    draw();
    video->EndScene();
    video->SetRenderTarget(nullptr);
    video->SetDepthStencil(nullptr);
}

void dcGUIPage::Show(float alpha)
{
    Video* video = dcGUIVideo();
    dcSpriteBatch* sprites = dcGUISprites();
    // IsOn also refuses a null device, so `video` can be used below.
    if (!sprites || !IsOn(video))
        return;
    const dcRect screen = {0.0f, 0.0f, static_cast<float>(video->screenWidth), static_cast<float>(video->screenHeight)};
    sprites->DrawSpriteStretched(m_target, Texture::GetRect(m_target), screen, {1.0f, 1.0f, 1.0f, alpha},
                                 dcGUIShader());
}
