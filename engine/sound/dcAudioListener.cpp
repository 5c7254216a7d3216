/*
 * Each setter replaces one part of the listener's state while a scope guard holds the optional
 * lock, so a reader holding the same lock never meets a half-written vector or matrix. With a null
 * lock the setters write unguarded.
 */
#include "engine/sound/dcAudioListener.h"

#include "engine/core/dcCriticalSection.h"
#include "engine/core/dcMatrix.h"

namespace {

// Takes the lock when there is one.
class OptionalGuard {
public:
    explicit OptionalGuard(dcCriticalSection* lock) : m_lock(lock)
    {
        if (m_lock != nullptr) {
            m_lock->Enter();
        }
    }
    ~OptionalGuard()
    {
        if (m_lock != nullptr) {
            m_lock->Leave();
        }
    }
    OptionalGuard(const OptionalGuard&) = delete;
    OptionalGuard& operator=(const OptionalGuard&) = delete;

private:
    dcCriticalSection* m_lock;
};

} // namespace

dcAudioListener::dcAudioListener(dcCriticalSection* lock) : m_lock(lock) {}

void dcAudioListener::SetPosition(const dcVector3& position)
{
    OptionalGuard guard(m_lock);
    m_position = position;
}

void dcAudioListener::SetOrientation(const dcQuaternion& orientation)
{
    // Converted before the lock is taken, so other threads wait only for the copy of twelve
    // floats.
    const dcMatrix m = dcQuatToMatrix(orientation);
    OptionalGuard guard(m_lock);
    for (int32_t row = 0; row < 3; ++row) {
        for (int32_t column = 0; column < 4; ++column) {
            m_orientation[row][column] = m(row, column);
        }
    }
}

void dcAudioListener::SetVelocity(const dcVector3& velocity)
{
    OptionalGuard guard(m_lock);
    m_velocity = velocity;
}
