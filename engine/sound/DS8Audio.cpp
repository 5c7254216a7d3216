/*
 * Turns sound requests into voices and mixes them into a looping output ring. Init opens the
 * output, starts RunMixer on its own thread and then the loaders. A voice comes either from
 * CreateVoice, which lists it in m_voices until DestroyVoice, or from QueueSound and QueueSound3D,
 * which hand it to a loader; RunLoaderJob then decodes, plays and lists it in m_pending until
 * Update reaps it. m_lock covers both lists, the cache and the loader slots. Update takes the
 * mixer's lock inside it, so code holding the mixer's lock must not wait for m_lock.
 */
#include "engine/sound/DS8Audio.h"

#include "engine/core/dcLogger.h"
#include "engine/core/dcTimer.h"
#include "engine/sound/Sound.h"
#include "engine/sound/dcSoundData.h"
#include "engine/sound/dcSoundVoice.h"
#include "os/osSound.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t kRingSize = 32768;
constexpr float kMixerPriority = 1.0f;
constexpr float kLoaderPriority = 0.5f;

} // namespace

DS8Audio::DS8Audio(osSoundOutput* output) : dcAudioDevice(&m_listenerPart), m_output(output)
{
    for (auto& loader : m_loaders) {
        loader = std::make_unique<dcAudioLoader>(this);
    }
}

DS8Audio::~DS8Audio()
{
    // The mixer thread first: it reads every playing channel and the ring.
    m_mixing.store(false);
    m_mixerThread.Join();
    if (m_output != nullptr) {
        m_output->Stop();
    }

    // Then the loaders; a job handed over but never taken is dropped.
    for (auto& loader : m_loaders) {
        // Done without m_lock: a loader inside RunLoaderJob needs that lock to finish, so waiting
        // for it with the lock held would hang.
        loader->Quit();
    }
    {
        dcLockGuard guard(m_lock);
        for (auto& loader : m_loaders) {
            delete loader->source;
            loader->source = nullptr;
            if (loader->handle != nullptr) {
                loader->handle->voice = nullptr;
            }
            dcSoundVoice* voice = loader->voice;
            loader->voice = nullptr;
            delete voice;
        }
        // Voices still listed go with the device; each joins its stream
        // thread before its ring (in the cache) is freed below.
        while (!m_pending.empty()) {
            // Taken off the list before the delete, so m_pending holds no dead voice. The handle
            // loses its pointer but gets no OnFinished call.
            const Pending entry = m_pending.back();
            m_pending.pop_back();
            if (entry.handle != nullptr) {
                entry.handle->voice = nullptr;
            }
            delete entry.voice;
        }
        while (!m_voices.empty()) {
            dcSoundVoice* voice = m_voices.back();
            m_voices.pop_back();
            delete voice;
        }
        m_cache.Clear();
    }
    for (auto& loader : m_loaders) {
        loader.reset();
    }
    // Closing the output waits for its callback; the ring goes with it.
    m_output.reset();
}

bool DS8Audio::Init(dcWindow* window)
{
    if (m_mixing.load()) {
        return true;
    }
    if (m_output == nullptr) {
        m_output.reset(osCreateSoundOutput());
    }
    osSoundOutput& out = *m_output;
    if (!out.Init()) {
        dcLogger::Print(dcGetLogger(), "DS8Audio: Failed initing DirectSound");
        return false;
    }
    dcLogger::Info(dcGetLogger(), "DS8Audio: DirectSound inited");

    if (!out.SetCooperativeLevel(window, true)) {
        dcLogger::Info(dcGetLogger(), "DS8Audio: Failed setting exclusive cooperative level");
        if (!out.SetCooperativeLevel(window, false)) {
            dcLogger::Info(dcGetLogger(), "DS8Audio: Failed setting priority cooperative level");
        }
    }

    if (!out.CreatePrimary()) {
        // Without an output device there is nothing to feed.
        dcLogger::Print(dcGetLogger(), "DS8Audio: Failed creating primary buffer");
        return false;
    }
    dcLogger::Info(dcGetLogger(), "DS8Audio: Primary buffer created");

    if (!out.SetPrimaryFormat(static_cast<uint32_t>(m_mixer.OutputRate()), 2, 16)) {
        // The ring holds the mixer's format only; another would play noise.
        dcLogger::Print(dcGetLogger(), "DS8Audio: Failed configuring primary buffer");
        return false;
    }
    dcLogger::Info(dcGetLogger(), "DS8Audio: Primary buffer configured");
    dcLogger::Info(dcGetLogger(), "DS8Audio: BufferSize = %d", out.PrimaryBufferBytes());

    if (!out.CreateRing(kRingSize)) {
        return false;
    }
    m_ringSize = kRingSize;

    osSoundLock lock;
    if (out.Lock(0, m_ringSize, lock)) {
        // Silence until the mixer's first write, which starts four chunks into the ring.
        std::memset(lock.part1, 0, lock.bytes1);
        if (lock.part2 != nullptr) {
            std::memset(lock.part2, 0, lock.bytes2);
        }
        out.Unlock(lock);
    }

    // Set before the thread starts, because RunMixer leaves its loop as soon as it reads false.
    // Put back on failure, so that a later Init does not return true at once.
    m_mixing.store(true);
    if (!m_mixerThread.Start(&DS8Audio::MixerThreadMain, this, kMixerPriority)) {
        m_mixing.store(false);
        return false;
    }
    out.Play();
    // Queued sounds need a running mix to ever finish, so the loaders start
    // only with it.
    for (auto& loader : m_loaders) {
        loader->Start(kLoaderPriority);
    }
    return true;
}

int32_t DS8Audio::MixerThreadMain(dcThreadHandle*, void* parameter)
{
    static_cast<DS8Audio*>(parameter)->RunMixer();
    return 0;
}

void DS8Audio::RunMixer()
{
    // One chunk is 10 ms: 176,400 / 100 = 1,764 bytes for 16-bit stereo at 44,100 Hz. Each pass
    // writes two chunks, 3,528 bytes, starting four chunks (7,056 bytes) ahead of pos.
    const uint32_t chunk = static_cast<uint32_t>(m_mixer.OutputBytesPerSecond() / 100);
    const uint32_t ring = m_ringSize;
    uint32_t pos = 0;
    while (m_mixing.load()) {
        uint32_t play = 0;
        uint32_t write = 0;
        m_output->GetCurrentPosition(play, write);
        // True once the write cursor has gone past pos. The second test covers the wrap: with pos
        // at 31,752 and write at 500, write is the smaller number but already in the next round.
        const bool passed = write > pos || (write < ring / 2 && pos >= ring / 2);
        if (!passed) {
            dcSleep(0.0025f);
            continue;
        }
        osSoundLock lock;
        const uint32_t start = (pos + 4 * chunk) % ring;
        if (!m_output->Lock(start, 2 * chunk, lock)) {
            // A lost buffer must be restored before it can be locked. If the second try fails too,
            // pos stays, so the next pass tries the same stretch again.
            m_output->Restore();
            if (!m_output->Lock(start, 2 * chunk, lock)) {
                dcSleep(0.01f);
                continue;
            }
        }
        // A lock that runs over the ring's end comes in two parts, mixed in playing order. From
        // pos 24,696 the start is 31,752, leaving 1,016 bytes in part1 and 2,512 in part2.
        m_mixer.Mix(static_cast<int32_t>(lock.bytes1));
        m_mixer.WriteClipped(lock.part1);
        if (lock.part2 != nullptr) {
            m_mixer.Mix(static_cast<int32_t>(lock.bytes2));
            m_mixer.WriteClipped(lock.part2);
        }
        m_output->Unlock(lock);
        pos = (pos + 2 * chunk) % ring;
        dcSleep(0.01f);
    }
}

void DS8Audio::Update(float)
{
    dcLockGuard guard(m_lock);
    {
        dcLockGuard mixGuard(m_mixer.Lock());
        for (dcSoundVoice* voice : m_voices) {
            if (voice->IsPlaying()) {
                voice->Update3D(m_listenerPart);
            }
        }
    }
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (it->voice->IsPlaying()) {
            continue;
        }
        // Copied and erased before the callback, so a change to m_pending during OnFinished cannot
        // upset this loop, which ends after one entry. The handle can still read its voice during
        // the call but not after it.
        const Pending entry = *it;
        m_pending.erase(it);
        if (entry.handle != nullptr) {
            entry.handle->OnFinished();
            entry.handle->voice = nullptr;
        }
        delete entry.voice;
        m_cache.FreeFirstUnused();
        break;
    }
}

void DS8Audio::SetMaxMixedVoices(int32_t count)
{
    m_mixer.SetMaxMixed(count);
}

dcSoundData* DS8Audio::DecodedData(const dcString& fileName, Sound& source)
{
    // On a hit the source is not read and the voice shares the data already there. The name is the
    // key, so one sound under two names is decoded twice.
    dcSoundData* data = m_cache.FindDecoded(fileName);
    if (data == nullptr) {
        data = dcMakeSoundData(source, false);
        m_cache.Add(fileName, data, false);
    }
    return data;
}

dcSoundVoice* DS8Audio::CreateVoice(dcSoundRequest& request)
{
    if (request.source == nullptr) {
        request.source = new dcSilentSound;
        request.fileName = request.source->GetName();
        request.streamed = false;
    }
    dcSoundVoice* voice = nullptr;
    {
        // The lock is held from finding the data to making the voice on it; otherwise
        // FreeFirstUnused in Update or DestroyVoice could free the data in between.
        dcLockGuard guard(m_lock);
        dcSoundData* data = nullptr;
        if (request.streamed) {
            // Every streamed voice has a ring of its own.
            data = dcMakeSoundData(*request.source, true);
            m_cache.Add(request.fileName, data, true);
        } else {
            data = DecodedData(request.fileName, *request.source);
        }
        voice = new dcSoundVoice(this, data);
        m_voices.push_back(voice);
    }
    if (request.streamed) {
        // Only a streamed voice keeps reading its source. For a decoded one the source stays with
        // the request, which deletes it.
        voice->AttachStream(request.TakeSource());
    }
    if (request.positional) {
        voice->Enable3D();
    }
    return voice;
}

void DS8Audio::DestroyVoice(dcSoundVoice* voice)
{
    if (voice == nullptr) {
        return;
    }
    dcLockGuard guard(m_lock);
    auto it = std::find(m_voices.begin(), m_voices.end(), voice);
    if (it != m_voices.end()) {
        m_voices.erase(it);
    }
    delete voice;
    m_cache.FreeFirstUnused();
}

// Only unlists the voice and does not delete it, unlike DestroyVoice. A pending voice also loses
// its handle, without an OnFinished call.
void DS8Audio::ForgetVoice(dcSoundVoice* voice)
{
    dcLockGuard guard(m_lock);
    auto it = std::find(m_voices.begin(), m_voices.end(), voice);
    if (it != m_voices.end()) {
        m_voices.erase(it);
    }
    for (auto p = m_pending.begin(); p != m_pending.end(); ++p) {
        if (p->voice == voice) {
            if (p->handle != nullptr) {
                p->handle->voice = nullptr;
            }
            m_pending.erase(p);
            break;
        }
    }
}

dcAudioLoader* DS8Audio::FreeLoader()
{
    for (auto& loader : m_loaders) {
        if (loader->IsReady()) {
            return loader.get();
        }
    }
    return nullptr;
}

void DS8Audio::QueueSound(dcSoundRequest& request, float volume, dcSoundHandle* handle)
{
    dcLockGuard guard(m_lock);
    // Choosing the loader and filling its slot happen under one lock, so another queueing call
    // cannot come between the two. On an early return the request still owns the source.
    dcAudioLoader* loader = FreeLoader();
    if (loader == nullptr || request.source == nullptr) {
        return;
    }
    auto* voice = new dcSoundVoice(this, nullptr);
    voice->SetEffectiveVolume(volume);
    if (handle != nullptr) {
        handle->voice = voice;
    }
    loader->Hand(voice, request.TakeSource(), handle);
}

void DS8Audio::QueueSound3D(dcSoundRequest& request, const dcVector3& position, float nearDistance,
                            float farDistance, float volume, dcSoundHandle* handle)
{
    dcLockGuard guard(m_lock);
    dcAudioLoader* loader = FreeLoader();
    if (loader == nullptr || request.source == nullptr) {
        return;
    }
    auto* voice = new dcSoundVoice(this, nullptr);
    voice->SetEffectiveVolume(volume);
    // Placed and ranged before the hand-over, as RunLoaderJob plays the voice right after giving
    // it data.
    voice->Enable3D();
    voice->Set3DPosition(position);
    voice->SetRange(nearDistance, farDistance);
    if (handle != nullptr) {
        handle->voice = voice;
    }
    loader->Hand(voice, request.TakeSource(), handle);
}

void DS8Audio::RunLoaderJob(dcAudioLoader& loader)
{
    dcLockGuard guard(m_lock);
    dcSoundVoice* voice = loader.voice;
    Sound* source = loader.source;
    dcSoundHandle* handle = loader.handle;
    // The slot is emptied and the voice listed under one hold of the lock, so ForgetHandle finds
    // the handle either in the slot or in m_pending, and the destructor cannot delete the job
    // twice.
    loader.voice = nullptr;
    loader.source = nullptr;
    loader.handle = nullptr;
    if (voice == nullptr || source == nullptr) {
        delete source;
        delete voice;
        return;
    }
    dcSoundData* data = DecodedData(source->GetName(), *source);
    delete source;
    voice->SetData(data);
    // Played before it is listed, since Update reaps an entry that is not playing.
    voice->Play(false);
    m_pending.push_back(Pending{voice, handle});
}

// The sound itself plays on; Update then deletes its voice without a callback.
void DS8Audio::ForgetHandle(dcSoundHandle* handle)
{
    dcLockGuard guard(m_lock);
    for (Pending& entry : m_pending) {
        if (entry.handle == handle) {
            entry.handle = nullptr;
        }
    }
    // A job still waiting for its loader would call back later.
    for (auto& loader : m_loaders) {
        if (loader->handle == handle) {
            loader->handle = nullptr;
        }
    }
}

void DS8Audio::SetMixLevel(float level)
{
    m_mixer.SetMute(level == 0.0f);
}

void DS8Audio::SetPlaybackRate(float factor)
{
    m_mixer.SetPlaybackRate(factor);
}

int32_t DS8Audio::CacheCount()
{
    dcLockGuard guard(m_lock);
    return m_cache.Count();
}

int32_t DS8Audio::VoiceCount()
{
    dcLockGuard guard(m_lock);
    return static_cast<int32_t>(m_voices.size());
}

int32_t DS8Audio::PendingCount()
{
    // A queued sound counts only once RunLoaderJob has started it.
    dcLockGuard guard(m_lock);
    return static_cast<int32_t>(m_pending.size());
}

int32_t DS8Audio::ReadyLoaderCount()
{
    int32_t ready = 0;
    for (auto& loader : m_loaders) {
        ready += loader->IsReady() ? 1 : 0;
    }
    return ready;
}
