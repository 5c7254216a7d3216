// The sound output the engine's audio device writes: a looping ring of 16-bit
// stereo PCM that the device plays from its play cursor while the mixer
// thread fills it ahead of the write cursor. Two backends: SDL audio, and a
// manual clock for tests, where the test moves the play cursor itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// The (up to two) spans a locked range of the ring falls into.
struct osSoundLock {
    void* part1 = nullptr;
    uint32_t bytes1 = 0;
    void* part2 = nullptr;
    uint32_t bytes2 = 0;
};

class osSoundOutput {
public:
    osSoundOutput() = default;
    virtual ~osSoundOutput() = default;
    osSoundOutput(const osSoundOutput&) = delete;
    osSoundOutput& operator=(const osSoundOutput&) = delete;

    // Starts the platform's sound system; false when there is none.
    virtual bool Init() = 0;
    // Asks for sole use of the output on behalf of a window (opaque here).
    // Nothing on this platform shares the output that way, so it is granted.
    virtual bool SetCooperativeLevel(void* window, bool exclusive);
    // Opens the output device (the "primary buffer" the ring feeds).
    virtual bool CreatePrimary() = 0;
    // Sets the device's format. Only 16-bit stereo is played.
    virtual bool SetPrimaryFormat(uint32_t rate, uint16_t channels, uint16_t bits) = 0;
    // Bytes of the device's own buffer, as it reports them.
    virtual int32_t PrimaryBufferBytes() const = 0;

    // Makes the looping ring, zeroed; before Play only.
    bool CreateRing(uint32_t bytes);
    uint32_t RingBytes() const { return static_cast<uint32_t>(m_ring.size()); }

    // Hands out `bytes` bytes of the ring from `offset` (taken modulo the
    // ring), split where the ring wraps. False when there is no ring, the
    // range is larger than the ring, or the output refuses (a lost buffer).
    bool Lock(uint32_t offset, uint32_t bytes, osSoundLock& out);
    // Publishes what was written into a locked range.
    void Unlock(const osSoundLock& lock);
    // The play cursor, and the write cursor: the first byte that is safe to
    // change, a little ahead of the play cursor.
    bool GetCurrentPosition(uint32_t& play, uint32_t& write) const;

    // Starts or stops consuming the ring (stopped, the device hears silence).
    virtual bool Play();
    virtual void Stop();
    // Brings a lost ring back; ours is never lost.
    virtual bool Restore() { return true; }

protected:
    // Copies `bytes` bytes from the play cursor on and moves the cursor past
    // them; silence while stopped. Takes no lock: the mixer never writes
    // between the play and the write cursor.
    void Consume(uint8_t* destination, uint32_t bytes);
    // How far the write cursor runs ahead of the play cursor.
    void SetWriteLead(uint32_t bytes) { m_writeLead = bytes; }
    // Told after every Unlock (the manual backend counts them).
    virtual void OnUnlock() {}
    // Lets a backend refuse locks, as a device that lost its buffer does.
    virtual bool LockAllowed() { return true; }

private:
    std::vector<uint8_t> m_ring;
    std::atomic<uint32_t> m_play{0};
    std::atomic<bool> m_playing{false};
    // Bumped (release) by every Unlock and read (acquire) by every Consume,
    // so what the mixer wrote is visible to the thread that plays it.
    std::atomic<uint32_t> m_published{0};
    uint32_t m_writeLead = 0;
};

// The machine's output through SDL audio (SDL_AUDIODRIVER=dummy without a
// sound card). The caller owns it.
osSoundOutput* osCreateSoundOutput();

// A backend without a device: the test moves the play cursor and gets the
// bytes that would have been heard, so nothing depends on real timing.
class osManualSoundOutput : public osSoundOutput {
public:
    // Lets tests reach the failure paths of the device's set-up.
    struct Failures {
        bool init = false;
        bool exclusive = false;
        bool priority = false;
        bool primary = false;
        bool format = false;
    };

    osManualSoundOutput() = default;
    explicit osManualSoundOutput(const Failures& failures) : m_failures(failures) {}

    bool Init() override { return !m_failures.init; }
    bool SetCooperativeLevel(void* window, bool exclusive) override;
    bool CreatePrimary() override { return !m_failures.primary; }
    bool SetPrimaryFormat(uint32_t rate, uint16_t channels, uint16_t bits) override;
    int32_t PrimaryBufferBytes() const override { return 4096; }
    bool Restore() override;

    // Plays `bytes` bytes: appends them to `played` (when given) and moves
    // the play cursor (and with it the write cursor) past them.
    void Advance(uint32_t bytes, std::vector<uint8_t>* played);

    // Unlocks so far; waits (up to `milliseconds`) until at least `count`.
    uint32_t UnlockCount() const { return m_unlocks.load(); }
    bool WaitForUnlocks(uint32_t count, uint32_t milliseconds) const;

    // The next `count` locks fail, as with a lost buffer.
    void FailNextLocks(uint32_t count) { m_failLocks.store(count); }
    uint32_t RestoreCount() const { return m_restores.load(); }

protected:
    void OnUnlock() override { m_unlocks.fetch_add(1); }
    bool LockAllowed() override;

private:
    Failures m_failures;
    std::atomic<uint32_t> m_unlocks{0};
    std::atomic<uint32_t> m_failLocks{0};
    std::atomic<uint32_t> m_restores{0};
};
