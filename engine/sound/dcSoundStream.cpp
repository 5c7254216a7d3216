#include "engine/sound/dcSoundStream.h"

#include "engine/sound/Sound.h"
#include "engine/sound/dcSoundData.h"
#include "engine/sound/dcSoundVoice.h"

#include <algorithm>
#include <cstring>

namespace {

// Fewer free frames than this wait for the next round.
constexpr int32_t kMinimumFill = 2049;
constexpr int32_t kReadsPerRound = 4;

} // namespace

dcSoundStream::dcSoundStream(dcSoundVoice* voice, Sound* source) : m_voice(voice), m_source(source)
{
    if (const dcSoundData* data = voice->Data()) {
        m_writePosition.store(data->frameCount / 4);
    }
    // The thread fills the ring before the voice is played; a source that
    // started over meanwhile would put a short sound into it twice. Play
    // sets how often it loops.
    if (m_source != nullptr) {
        m_source->SetLoopCount(0);
    }
}

dcSoundStream::~dcSoundStream()
{
    Stop();
    dcLockGuard guard(m_lock);
    delete m_source;
    m_source = nullptr;
}

bool dcSoundStream::Start(float priority)
{
    if (m_running.load()) {
        return true;
    }
    m_running.store(true);
    if (!m_thread.Start(&dcSoundStream::ThreadMain, this, priority)) {
        m_running.store(false);
        return false;
    }
    return true;
}

void dcSoundStream::Stop()
{
    if (m_thread.Handle() == nullptr) {
        return;
    }
    m_running.store(false);
    m_wake.Set();
    m_thread.Join();
}

int32_t dcSoundStream::ThreadMain(dcThreadHandle*, void* parameter)
{
    static_cast<dcSoundStream*>(parameter)->Run();
    return 0;
}

void dcSoundStream::Run()
{
    while (m_running.load()) {
        Fill();
        m_wake.Wait(m_voice->IsPlaying() ? 1u : 100u);
    }
    dcLockGuard guard(m_lock);
    delete m_source;
    m_source = nullptr;
}

void dcSoundStream::Fill()
{
    dcLockGuard guard(m_lock);
    dcSoundData* data = m_voice->Data();
    if (data == nullptr || m_source == nullptr || data->frameCount <= 0) {
        return;
    }
    const int32_t frames = data->frameCount;
    const int32_t frameBytes = data->BytesPerFrame();
    for (int32_t round = 0; round < kReadsPerRound && m_running.load(); ++round) {
        const int32_t write = m_writePosition.load();
        // A chunk can end exactly on the ring's end: that is its start, else
        // the whole ring would be read over again while the mixer sits there.
        const int32_t read = std::max(0, m_voice->Channel().position.load(std::memory_order_acquire)) % frames;
        int32_t count = 0;
        if (read < write) {
            count = frames - write;
        } else {
            count = read - write;
            if (count < kMinimumFill) {
                break;
            }
        }
        if (count <= 0) {
            break;
        }
        const int32_t got = std::max(0, m_source->Read(data->samples.data() + write * frameBytes, count * frameBytes));
        data->published.fetch_add(1, std::memory_order_release);
        int32_t advanced = got / frameBytes;
        if (got == 0) {
            // A dry source filled the span with silence. While the voice
            // plays, that silence is what comes next and counts as written
            // (else the samples behind it would play again every second);
            // before it plays, Play may still make the source loop.
            if (!m_voice->IsPlaying()) {
                break;
            }
            advanced = count;
        }
        m_writePosition.store((write + advanced) % frames);
    }
}

void dcSoundStream::Seek(float seconds, bool playing)
{
    dcLockGuard guard(m_lock);
    if (m_source != nullptr) {
        m_source->Seek(seconds);
    }
    if (!playing) {
        m_voice->Channel().position.store(0);
        dcSoundData* data = m_voice->Data();
        const int32_t lead = data != nullptr ? data->frameCount / 4 : 0;
        m_writePosition.store(lead);
        // The mixer starts at 0 and the thread writes from the quarter on: the
        // quarter before it is the same silence a new voice starts with, not
        // what an earlier play left there. Stopped, no mixer reads the ring.
        if (lead > 0) {
            std::memset(data->samples.data(), 0, static_cast<size_t>(lead) * data->BytesPerFrame());
            data->published.fetch_add(1, std::memory_order_release);
        }
    }
}

float dcSoundStream::Tell()
{
    dcLockGuard guard(m_lock);
    return m_source != nullptr ? m_source->Tell() : 0.0f;
}

float dcSoundStream::Length()
{
    dcLockGuard guard(m_lock);
    return m_source != nullptr ? m_source->Length() : 0.0f;
}

void dcSoundStream::SetLoopCount(int32_t count)
{
    dcLockGuard guard(m_lock);
    if (m_source != nullptr) {
        m_source->SetLoopCount(count);
    }
}
