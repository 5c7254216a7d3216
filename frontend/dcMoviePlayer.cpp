#include "frontend/dcMoviePlayer.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFile.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/Texture.h"
#include "engine/render/Video.h"
#include "engine/render/dcSpriteBatch.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/Sound.h"
#include "engine/sound/dcAudioDevice.h"
#include "engine/sound/dcSoundVoice.h"
#include "os/osClock.h"
#include "os/osMovie.h"
#include "os/osThread.h"

#include <algorithm>
#include <cstring>

namespace {

// Longest pause between two looks at the window while the movie plays.
constexpr uint32_t kMaxWaitMs = 100;
// A picture due longer than this after the one before it (a damaged rate or
// time stamp) is shown kGapClosedTo after it instead.
constexpr double kMaxPictureGap = 1.0;
constexpr double kGapClosedTo = 0.1;

// The movie's decoded sound as a source the audio device takes whole.
class MovieSound : public Sound {
public:
    MovieSound(const dcString& name, std::vector<int16_t> samples) : Sound(name), m_samples(std::move(samples))
    {
        m_format.formatTag = 1;
        m_format.channels = osMovieChannels;
        m_format.sampleRate = osMovieSampleRate;
        m_format.blockSize = static_cast<uint16_t>(osMovieChannels * 2);
        m_format.bitsPerSample = 16;
        m_format.bytesPerSecond = m_format.sampleRate * m_format.blockSize;
        m_dataSize = static_cast<int32_t>(m_samples.size() * sizeof(int16_t));
        m_valid = true;
    }

    int32_t Read(void* buffer, int32_t bytes) override
    {
        std::memset(buffer, 0, static_cast<size_t>(std::max(bytes, 0)));
        const int32_t n = std::min(bytes, m_dataSize - m_position);
        if (n <= 0)
            return 0;
        std::memcpy(buffer, reinterpret_cast<const uint8_t*>(m_samples.data()) + m_position, static_cast<size_t>(n));
        m_position += n;
        return n;
    }
    void SetLoopCount(int32_t) override {}
    void Seek(float seconds) override
    {
        const int64_t at = static_cast<int64_t>(std::max(seconds, 0.0f) * m_format.sampleRate) * m_format.blockSize;
        m_position = static_cast<int32_t>(std::min<int64_t>(at, m_dataSize));
    }
    float Tell() override { return static_cast<float>(m_position) / static_cast<float>(m_format.bytesPerSecond); }
    float Length() override { return static_cast<float>(m_dataSize) / static_cast<float>(m_format.bytesPerSecond); }

private:
    std::vector<int16_t> m_samples;
    int32_t m_position = 0;
};

// The whole file through the mounted file systems; null when it cannot be read.
std::shared_ptr<const std::vector<uint8_t>> ReadWhole(const dcString& fileName)
{
    std::unique_ptr<dcFile> file(dcOpenFile(fileName));
    if (!file || file->size <= 0)
        return nullptr;
    auto bytes = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(file->size));
    const int32_t got = file->Read(bytes->data(), file->size);
    if (got <= 0 || file->Failed())
        return nullptr;
    // A member cut short keeps what it delivered.
    bytes->resize(static_cast<size_t>(got));
    return bytes;
}

// Voices get a name of their own: the device keeps decoded sound by name.
int32_t g_soundSerial = 0;

} // namespace

dcMovieKeyHandler::dcMovieKeyHandler(dcMoviePlayer* player) : m_player(player)
{
    messages.Add(dcWindowMsgKeyDown);
}

intptr_t dcMovieKeyHandler::Handle(dcWindow*, int32_t message, uintptr_t wparam, intptr_t)
{
    if (message == dcWindowMsgKeyDown && (wparam == 27 || wparam == 13)) {
        m_player->playing = 0;
        m_player->completed = 0;
    }
    return 0;
}

dcMoviePlayer::dcMoviePlayer() = default;

dcMoviePlayer::~dcMoviePlayer()
{
    Close();
}

dcSoundVoice* dcMoviePlayer::MakeSoundVoice(dcAudioDevice* device, const dcString& name, std::vector<int16_t> samples)
{
    if (!device || samples.empty())
        return nullptr;
    dcSoundRequest request;
    request.fileName = dcFormat("%s#%d", name.c_str(), ++g_soundSerial);
    request.source = new MovieSound(request.fileName, std::move(samples));
    return device->CreateVoice(request);
}

bool dcMoviePlayer::Open(const dcString& fileName)
{
    Close();
    m_name = fileName;
    std::shared_ptr<const std::vector<uint8_t>> bytes = ReadWhole(fileName);
    if (!bytes) {
        dcLogger::Warning(dcGetLogger(), "dcMoviePlayer: Cannot read %s", fileName.c_str());
        return false;
    }
    std::string error;
    m_movie.reset(osMovie::Open(bytes, &error));
    if (!m_movie) {
        dcLogger::Warning(dcGetLogger(), "dcMoviePlayer: Cannot play %s: %s", fileName.c_str(), error.c_str());
        return false;
    }
    // The sound is decoded whole by a second reader, so the mixer never
    // waits for the pictures.
    m_movie->SetKeepAudio(false);
    if (m_movie->HasAudio()) {
        std::unique_ptr<osMovie> sound(osMovie::Open(bytes, nullptr));
        if (sound) {
            sound->DecodeAllAudio(dcMovieMaxSoundFrames);
            m_voiceDevice = dcGetEngine()->GetAudio();
            m_voice = MakeSoundVoice(m_voiceDevice, fileName, sound->TakeAudio());
        }
    }
    playing = 1;
    completed = 1;
    return true;
}

void dcMoviePlayer::Show(const osMovieFrame& frame)
{
    Video* video = dcGetEngine()->GetVideo();
    if (!video)
        return;
    if (!m_sprites)
        m_sprites = std::make_unique<dcSpriteBatch>(video);
    if (!m_texture || m_textureWidth != frame.width || m_textureHeight != frame.height) {
        delete m_texture;
        TextureDesc desc;
        desc.format = TextureFormat::X8R8G8B8;
        desc.width = desc.thirdSize = frame.width;
        desc.height = desc.surfaceHeight = frame.height;
        desc.dynamic = true;
        m_texture = video->CreateTexture(desc);
        // Clamped: the filter at an edge must not reach round to the other.
        if (m_texture) {
            m_texture->SetAddressU(3);
            m_texture->SetAddressV(3);
        }
        m_textureWidth = frame.width;
        m_textureHeight = frame.height;
    }
    if (m_texture) {
        const TextureLock source{const_cast<uint32_t*>(frame.pixels.data()), frame.width * 4};
        m_texture->Upload({0, 0, frame.width, frame.height}, 0, source, TextureFormat::A8R8G8B8);
    }
    video->BeginScene();
    video->Clear(7, dcColor{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    if (m_texture) {
        const dcRect source{0.0f, 0.0f, static_cast<float>(frame.width), static_cast<float>(frame.height)};
        const dcRect screen{0.0f, 0.0f, static_cast<float>(video->viewportWidth),
                            static_cast<float>(video->viewportHeight)};
        m_sprites->DrawSpriteStretched(m_texture, source, screen, dcColor{1.0f, 1.0f, 1.0f, 1.0f},
                                       dcSpriteBatch::SolidShader());
    }
    video->EndScene();
    video->Present();
    ++m_framesShown;
}

void dcMoviePlayer::Play(dcWindow* window)
{
    m_framesShown = 0;
    if (!playing || !m_movie)
        return;
    dcMovieKeyHandler handler(this);
    dcAddWindowHandler(&handler);
    if (m_voice)
        m_voice->Play(false);
    dcEngine* engine = dcGetEngine();
    osClock& clock = osSystemClock();
    const uint32_t start = clock.Milliseconds();
    osMovieFrame frame;
    bool pending = false;
    // Movie time less `shift` is when a picture is due; a gap that a
    // damaged rate or time stamp opens is closed up by the shift.
    double shift = 0.0;
    double lastDue = 0.0;
    while (playing) {
        if (window)
            window->Pump();
        // The window's close (or a quit) ends the movie with the program.
        if (!engine->IsRunning()) {
            playing = 0;
            completed = 0;
        }
        if (!playing)
            break;
        if (!pending) {
            pending = m_movie->NextFrame(frame);
            if (!pending) {
                playing = 0;
                completed = 1;
                break;
            }
            if (frame.seconds - shift > lastDue + kMaxPictureGap)
                shift = frame.seconds - lastDue - kGapClosedTo;
        }
        const double due = frame.seconds - shift;
        const double now = static_cast<double>(clock.Milliseconds() - start) / 1000.0;
        if (due <= now) {
            Show(frame);
            lastDue = std::max(lastDue, due);
            pending = false;
            continue;
        }
        const double wait = std::min((due - now) * 1000.0, static_cast<double>(kMaxWaitMs));
        osSleep(static_cast<uint32_t>(std::max(wait, 1.0)));
    }
    dcRemoveWindowHandler(&handler);
    if (m_voice)
        m_voice->Stop();
    if (completed)
        dcLogger::Info(dcGetLogger(), "dcMoviePlayer: %s played to its end (%d pictures)", m_name.c_str(),
                       m_framesShown);
    else
        dcLogger::Info(dcGetLogger(), "dcMoviePlayer: %s stopped by a key after %d pictures", m_name.c_str(),
                       m_framesShown);
}

void dcMoviePlayer::Close()
{
    // The voice goes with its device only while that device is the engine's.
    if (m_voice && m_voiceDevice && m_voiceDevice == dcGetEngine()->GetAudio())
        m_voiceDevice->DestroyVoice(m_voice);
    m_voice = nullptr;
    m_voiceDevice = nullptr;
    delete m_texture;
    m_texture = nullptr;
    m_sprites.reset();
    m_movie.reset();
    playing = 0;
}
