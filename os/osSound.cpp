/*
 * Plays a looping ring of PCM that a writer fills through Lock and Unlock while Consume drains it.
 * The SDL backend reaches Consume from its device callback, the manual one from Advance on the
 * caller's thread. The two sides share the play cursor, the playing flag and a publish counter as
 * atomics, without a mutex. For SDL the order is Init, CreatePrimary, CreateRing, then Play, which
 * fails without a device or a ring.
 */
#include "os/osSound.h"

#include "os/osThread.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstring>

bool osSoundOutput::SetCooperativeLevel(void*, bool)
{
    return true;
}

bool osSoundOutput::CreateRing(uint32_t bytes)
{
    // Replacing the ring while it plays would pull the memory from under Consume. The cursor goes
    // back to 0 because Consume relies on it being below the ring size.
    if (bytes == 0 || m_playing.load()) {
        return false;
    }
    m_ring.assign(bytes, 0);
    m_play.store(0);
    return true;
}

bool osSoundOutput::Lock(uint32_t offset, uint32_t bytes, osSoundLock& out)
{
    out = osSoundLock{};
    const uint32_t size = RingBytes();
    // LockAllowed comes last, so a lock refused for its size does not use up one of the manual
    // backend's planned failures.
    if (size == 0 || bytes > size || !LockAllowed()) {
        return false;
    }
    offset %= size;
    out.part1 = m_ring.data() + offset;
    // In a 4096-byte ring, 200 bytes from offset 4000 give 96 bytes here and 104 at the ring's
    // start.
    out.bytes1 = std::min(bytes, size - offset);
    if (out.bytes1 < bytes) {
        out.part2 = m_ring.data();
        out.bytes2 = bytes - out.bytes1;
    }
    return true;
}

void osSoundOutput::Unlock(const osSoundLock&)
{
    m_published.fetch_add(1, std::memory_order_release);
    OnUnlock();
}

bool osSoundOutput::GetCurrentPosition(uint32_t& play, uint32_t& write) const
{
    const uint32_t size = RingBytes();
    if (size == 0) {
        play = write = 0;
        return false;
    }
    play = m_play.load(std::memory_order_acquire);
    write = (play + m_writeLead) % size;
    return true;
}

bool osSoundOutput::Play()
{
    if (RingBytes() == 0) {
        return false;
    }
    m_playing.store(true);
    return true;
}

void osSoundOutput::Stop()
{
    m_playing.store(false);
}

void osSoundOutput::Consume(uint8_t* destination, uint32_t bytes)
{
    const uint32_t size = RingBytes();
    if (size == 0 || !m_playing.load()) {
        std::memset(destination, 0, bytes);
        return;
    }
    (void)m_published.load(std::memory_order_acquire);
    uint32_t play = m_play.load(std::memory_order_relaxed);
    while (bytes > 0) {
        // Each pass stops at the ring's end, so a request longer than the ring simply goes round
        // again.
        const uint32_t n = std::min(bytes, size - play);
        std::memcpy(destination, m_ring.data() + play, n);
        destination += n;
        bytes -= n;
        play = (play + n) % size;
    }
    // Stored once, after the copying: a writer that sees the new cursor knows the bytes behind it
    // have been read.
    m_play.store(play, std::memory_order_release);
}

// --- SDL backend -----------------------------------------------------------

namespace {

class SdlSoundOutput : public osSoundOutput {
public:
    ~SdlSoundOutput() override
    {
        // The device must close here, before the base class destroys the ring its callback reads.
        Close();
        if (m_inited) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }

    bool Init() override
    {
        if (!m_inited) {
            m_inited = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
        }
        return m_inited;
    }

    bool CreatePrimary() override { return Open(44100); }

    bool SetPrimaryFormat(uint32_t rate, uint16_t channels, uint16_t bits) override
    {
        if (m_device == 0 || channels != 2 || bits != 16 || rate == 0) {
            return false;
        }
        // A matching rate keeps the open device. Another rate reopens it, and SDL opens devices
        // paused, so Play has to follow.
        return rate == static_cast<uint32_t>(m_spec.freq) || Open(rate);
    }

    int32_t PrimaryBufferBytes() const override { return m_device != 0 ? static_cast<int32_t>(m_spec.size) : 0; }

    bool Play() override
    {
        if (m_device == 0 || !osSoundOutput::Play()) {
            return false;
        }
        SDL_PauseAudioDevice(m_device, 0);
        return true;
    }

    void Stop() override
    {
        // Clearing the flag first makes a callback that starts before the pause play silence and
        // leave the cursor alone.
        osSoundOutput::Stop();
        if (m_device != 0) {
            SDL_PauseAudioDevice(m_device, 1);
        }
    }

private:
    static void Callback(void* user, Uint8* stream, int length)
    {
        static_cast<SdlSoundOutput*>(user)->Consume(stream, static_cast<uint32_t>(length));
    }

    bool Open(uint32_t rate)
    {
        if (!m_inited) {
            return false;
        }
        Close();
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(rate);
        want.format = AUDIO_S16LSB;
        want.channels = 2;
        // Counted in stereo frames: 1024 of them at 4 bytes each make a 4096-byte buffer.
        want.samples = 1024;
        want.callback = &SdlSoundOutput::Callback;
        want.userdata = this;
        // No changes allowed: SDL converts to whatever the device plays, so
        // the ring is always what the mixer writes.
        m_device = SDL_OpenAudioDevice(nullptr, 0, &want, &m_spec, 0);
        if (m_device == 0) {
            return false;
        }
        // The device has taken up to one buffer ahead of what is heard.
        SetWriteLead(m_spec.size);
        return true;
    }

    void Close()
    {
        if (m_device != 0) {
            // Waits for a running callback: the ring outlives every read.
            SDL_CloseAudioDevice(m_device);
            m_device = 0;
        }
    }

    bool m_inited = false;
    SDL_AudioDeviceID m_device = 0;
    SDL_AudioSpec m_spec{};
};

} // namespace

osSoundOutput* osCreateSoundOutput()
{
    return new SdlSoundOutput;
}

// --- manual backend --------------------------------------------------------

bool osManualSoundOutput::SetCooperativeLevel(void*, bool exclusive)
{
    return exclusive ? !m_failures.exclusive : !m_failures.priority;
}

bool osManualSoundOutput::SetPrimaryFormat(uint32_t rate, uint16_t channels, uint16_t bits)
{
    return !m_failures.format && rate != 0 && channels == 2 && bits == 16;
}

bool osManualSoundOutput::Restore()
{
    m_restores.fetch_add(1);
    return true;
}

void osManualSoundOutput::Advance(uint32_t bytes, std::vector<uint8_t>* played)
{
    // While stopped, the bytes appended are zeros and the cursor stays put.
    std::vector<uint8_t> scratch(bytes);
    Consume(scratch.data(), bytes);
    if (played != nullptr) {
        played->insert(played->end(), scratch.begin(), scratch.end());
    }
}

// The count runs from construction, not from this call: after 3 unlocks, waiting for two more
// means passing 5.
bool osManualSoundOutput::WaitForUnlocks(uint32_t count, uint32_t milliseconds) const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (m_unlocks.load() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        osSleep(1);
    }
    return true;
}

bool osManualSoundOutput::LockAllowed()
{
    uint32_t left = m_failLocks.load();
    while (left > 0) {
        // A failed exchange reloads left, so concurrent locks cannot take the count below zero.
        // With 2 planned failures, two locks are refused and the third passes.
        if (m_failLocks.compare_exchange_weak(left, left - 1)) {
            return false;
        }
    }
    return true;
}
