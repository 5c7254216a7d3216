/*
 * These nodes change what the player sees: one moves the game camera along a path, one draws bars,
 * one fades an image in and out. A firing mostly sets state, and the later update and render
 * messages act on it. Camera nodes share g_currentCamera, so the one fired last drives and an
 * earlier one stops when its next step finds itself replaced. The bars and the image draw in the
 * overlay pass alone.
 */
#include "game/script/dcScreenTriggers.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcScene.h"
#include "engine/render/Shader.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "game/script/dcEntityQuery.h"
#include "game/script/dcSerialize.h"
#include "game/layer/dcEntityCamera.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcWorldMessages.h"

namespace {

// Overlays draw in the last world pass.
constexpr int32_t kOverlayPass = 31;

// The camera node fired last. The pointer does not own it, so the node's destructor has to clear
// it.
dcCreateCamera* g_currentCamera = nullptr;

dcEntityCamera* GameCamera()
{
    dcGameLayer* layer = dcGameLayer::Get();
    return layer ? layer->GetCamera() : nullptr;
}

// A missing payload gives -1, which never equals kOverlayPass, so the callers draw nothing.
int32_t PassOf(const void* payload)
{
    return payload ? static_cast<const dcRenderParams*>(payload)->pass : -1;
}

// The matrix rows are the turned axes: without rotation the blue line runs along x, the green
// along y and the red along z.
void DrawFrame(Video* video, const dcVector3& at, const dcQuaternion& q)
{
    const dcMatrix m = dcQuatToMatrix(q);
    const dcColor colours[3] = {{0.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}};
    for (int32_t row = 0; row < 3; ++row) {
        const dcVector3 axis = {m(row, 0), m(row, 1), m(row, 2)};
        video->DrawLine(at, at + axis * 10.0f, colours[row]);
    }
}

} // namespace

DC_DEFINE_ENTITY(dcCreateCamera, dcTrigger)

dcCreateCamera::dcCreateCamera()
{
    DC_MESSAGE(dcMsgTriggerReset, OnReset);
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgTriggerRender, OnRender);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

dcCreateCamera::~dcCreateCamera()
{
    if (g_currentCamera == this)
        g_currentCamera = nullptr;
}

dcCreateCamera* dcCreateCamera::Current()
{
    return g_currentCamera;
}

void dcCreateCamera::Save(dcSerializeWriter* writer)
{
    writer->WriteRef(cameraTarget);
    writer->Out().WriteInt(cameraMode);
    writer->WriteVector3(startPosition);
    writer->WriteQuaternion(startOrientation);
    writer->WriteVector3(endPosition);
    writer->WriteQuaternion(endOrientation);
    writer->Out().WriteFloat(startSpeed);
    writer->Out().WriteFloat(endSpeed);
    writer->Out().WriteFloat(speedRate);
    writer->Out().WriteFloat(turnRate);
    dcTrigger::Save(writer);
}

void dcCreateCamera::Load(dcSerializeReader* reader)
{
    reader->ReadRef(cameraTarget);
    cameraMode = reader->ReadInt();
    startPosition = reader->ReadVector3();
    startOrientation = reader->ReadQuaternion();
    endPosition = reader->ReadVector3();
    endOrientation = reader->ReadQuaternion();
    startSpeed = reader->ReadFloat();
    endSpeed = reader->ReadFloat();
    speedRate = reader->ReadFloat();
    turnRate = reader->ReadFloat();
    dcTrigger::Load(reader);
}

void dcCreateCamera::OnFire(int32_t* sender)
{
    if (!enabled)
        return;
    dcEntityCamera* camera = GameCamera();
    if (!camera) {
        dcLogger::Error(dcGetLogger(), "dcCreateCamera: no game camera to drive");
        return;
    }
    dcScene* scene = GetScene();
    std::vector<int32_t> answer;
    if (!QueryTargets(scene, cameraTarget, answer))
        QueryTargets(scene, *sender, answer);
    // Free mode is left alone; the path then waits, still active, because Step does nothing
    // outside script mode.
    if (camera->mode != kFreeMode)
        camera->mode = cameraMode;
    camera->followId = answer.empty() ? 0 : answer.back();
    currentPosition = startPosition;
    currentOrientation = startOrientation;
    speedProgress = 0.0f;
    turnProgress = 0.0f;
    active = true;
    // This has to be set before Step, which would otherwise take the node for a replaced one and
    // stop it. The zero step puts the camera at the start at once and cannot end the path, since a
    // turnProgress of 0 counts as not arrived.
    g_currentCamera = this;
    if (camera->mode == kScriptMode) {
        Step(camera, 0.0f);
    } else {
        float dt = 0.0f;
        camera->HandleMessage(dcMsgUpdate, &dt, sizeof(dt), 0);
    }
}

void dcCreateCamera::OnUpdate(float* dt)
{
    if (dcEntityCamera* camera = GameCamera())
        Step(camera, *dt);
}

void dcCreateCamera::Step(dcEntityCamera* camera, float dt)
{
    if (!active || camera->mode != kScriptMode)
        return;
    if (g_currentCamera != this) {
        active = false;
        return;
    }
    // The speed itself changes along the way: from 10 to 20 with a speedRate of 0.5, a first dt of
    // 0.1 gives progress 0.05, speed 10.5 and a move of 1.05.
    speedProgress += speedRate * dt;
    turnProgress += turnRate * dt;
    const float speed = dcLerp(startSpeed, endSpeed, speedProgress);
    bool arrived = true;
    const dcVector3 d = endPosition - currentPosition;
    // A step that would reach or pass the end is not taken and counts as arrival. With a speed of
    // 0 or more, this also keeps a zero distance from being normalized.
    if (speed * dt < d.Length()) {
        currentPosition = currentPosition + dcVec3Normalize(d) * (speed * dt);
        arrived = false;
    }
    // Arrival needs the turn finished too. With a turnRate of 0.5 and a dt of 1, progress runs
    // 0.5, 1.0, 1.5 and the third step is the first that can arrive; with a rate of 0 the path
    // never ends.
    if (turnProgress <= 1.0f) {
        currentOrientation = dcQuaternionSlerp(startOrientation, endOrientation, turnProgress);
        arrived = false;
    }
    dcOrientationReply followed;
    // With a followed entity the path is an offset from its position, otherwise it is absolute.
    // The entity's own orientation is not used.
    if (dcSendOrientationQuery(GetScene(), camera->followId, &followed))
        camera->SetPosition(followed.position + currentPosition);
    else
        camera->SetPosition(currentPosition);
    camera->SetOrientation(currentOrientation);
    if (arrived && cameraTarget == 0) {
        // Cleared before Fire, so that a chain leading back to this node can restart the path
        // without being undone here. A node with a cameraTarget never gets here and goes on
        // following.
        active = false;
        Fire();
    }
}

void dcCreateCamera::OnRender(void*)
{
    Video* video = dcGetEngine()->GetVideo();
    if (!video)
        return;
    DrawFrame(video, startPosition, startOrientation);
    DrawFrame(video, endPosition, endOrientation);
    video->DrawLine(startPosition, endPosition, {1.0f, 1.0f, 1.0f, 1.0f});
}

DC_DEFINE_ENTITY(dcCutSceneBars, dcTrigger)

dcCutSceneBars::dcCutSceneBars()
{
    DC_MESSAGE(dcMsgTriggerReset, OnReset);
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgRender, OnRender);
}

void dcCutSceneBars::OnFire(int32_t*)
{
    if (enabled)
        shown = true;
}

void dcCutSceneBars::OnRender(void* params)
{
    if (!shown || PassOf(params) != kOverlayPass)
        return;
    Video* video = dcGetEngine()->GetVideo();
    dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch();
    if (!video || !sprites)
        return;
    const float w = static_cast<float>(video->viewportWidth);
    const float h = static_cast<float>(video->viewportHeight);
    const dcColor black = {0.0f, 0.0f, 0.0f, 1.0f};
    // The rectangles are given by corners: on a viewport 600 high the bars cover 0 to 100 and 500
    // to 600.
    sprites->DrawRect({0.0f, 0.0f, w, h / 6.0f}, black, dcSpriteBatch::SolidShader());
    sprites->DrawRect({0.0f, h - h / 6.0f, w, h}, black, dcSpriteBatch::SolidShader());
}

DC_DEFINE_ENTITY(dcScreenImage, dcTrigger)

dcScreenImage::dcScreenImage() : shaderName(dcString::FromChars("dcSprite_Alpha.DCS"))
{
    DC_MESSAGE(dcMsgTriggerReset, OnReset);
    DC_MESSAGE(dcMsgTriggerMessage, OnFire);
    DC_MESSAGE(dcMsgUpdate, OnUpdate);
    DC_MESSAGE(dcMsgRender, OnRender);
    DC_MESSAGE(dcMsgSerializeLoad, Load);
    DC_MESSAGE(dcMsgSerializeSave, Save);
}

dcScreenImage::~dcScreenImage() = default;

void dcScreenImage::Save(dcSerializeWriter* writer)
{
    writer->Out().WriteFloat(fadeIn);
    writer->Out().WriteFloat(hold);
    writer->Out().WriteFloat(fadeOut);
    writer->WriteColor(colour);
    writer->WriteString(textureName);
    writer->WriteString(shaderName);
    if (writer->GetVersion() != 1) {
        writer->Out().WriteFloat(offsetX);
        writer->Out().WriteFloat(offsetY);
        writer->Out().WriteInt(imageAnchor);
        writer->Out().WriteInt(screenAnchor);
    }
    dcTrigger::Save(writer);
}

void dcScreenImage::Load(dcSerializeReader* reader)
{
    fadeIn = reader->ReadFloat();
    hold = reader->ReadFloat();
    fadeOut = reader->ReadFloat();
    colour = reader->ReadColor();
    textureName = reader->ReadString();
    shaderName = reader->ReadString();
    // Version 1 dumps lack the offsets and anchors; loading one leaves these fields as they were.
    if (reader->GetVersion() != 1) {
        offsetX = reader->ReadFloat();
        offsetY = reader->ReadFloat();
        imageAnchor = reader->ReadInt();
        screenAnchor = reader->ReadInt();
    }
    // Starting at the end of the timeline keeps a loaded image idle until it is fired.
    time = fadeIn + hold + fadeOut;
    dcTrigger::Load(reader);
}

void dcScreenImage::Release()
{
    m_shader.reset();
    m_texture.reset();
}

void dcScreenImage::OnFire(int32_t*)
{
    if (!enabled)
        return;
    // A refiring would otherwise leave the previous picture's handles behind.
    Release();
    if (Video* video = dcGetEngine()->GetVideo()) {
        if (textureName.Length() > 0)
            m_texture.reset(video->GetTexture(textureName));
        m_shader.reset(video->LoadShader(shaderName));
        if (m_shader)
            m_shader->SetParent(dcGetEngine()->GetSpriteBatch());
    }
    // The clock starts even without a Video, so the node can still fire its targets on time.
    time = 0.0f;
}

void dcScreenImage::OnUpdate(float* dt)
{
    const float held = fadeIn + hold;
    if (time < held + fadeOut) {
        if (time < held) {
            time += *dt;
            // The targets fire once, on the update that crosses the end of the hold. With fadeIn
            // 1, hold 2 and fadeOut 1, that is when time reaches 3; the handles go on the first
            // update that finds time at 4 or more.
            if (time >= held)
                Fire();
        } else {
            time += *dt;
        }
    } else {
        Release();
    }
}

// Jumps to the start of the fade-out, so a picture still showing leaves gradually. The update then
// no longer crosses the end of the hold, so the targets are not fired.
void dcScreenImage::OnReset(void*)
{
    time = fadeIn + hold;
}

// Gives 0 to 1 while showing and -1 once over. With fadeIn 1, hold 2 and fadeOut 4, time 0.5 gives
// 0.5, time 2 gives 1, time 5 gives 0.5 and time 7 gives -1. The comparisons also keep a zero
// fadeIn or fadeOut from being divided by.
float dcScreenImage::Fade() const
{
    if (time < fadeIn)
        return time / fadeIn;
    if (time - fadeIn < hold)
        return 1.0f;
    const float b = time - fadeIn - hold;
    return b < fadeOut ? 1.0f - b / fadeOut : -1.0f;
}

void dcScreenImage::OnRender(void* params)
{
    if (PassOf(params) != kOverlayPass)
        return;
    const float f = Fade();
    dcSpriteBatch* sprites = dcGetEngine()->GetSpriteBatch();
    Video* video = dcGetEngine()->GetVideo();
    if (f < 0.0f || !sprites || !video)
        return;
    // The fade scales a copy, so it does not build up in colour from frame to frame.
    dcColor c = colour;
    c.a *= f;
    if (m_texture)
        sprites->DrawSpriteAligned(m_texture.get(), Texture::GetRect(m_texture.get()), imageAnchor, {offsetX, offsetY},
                                   screenAnchor, c, m_shader.get());
    else
        sprites->DrawRectAligned(video->viewport, dcSpriteAnchor::None, c, m_shader.get());
}
