// Where the player hears from: positional voices take their gain and pan
// from their place relative to the listener. Game code sets it once a frame
// (from the camera) through the audio device.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcVector.h"

class dcCriticalSection;

class dcAudioListener {
public:
    // The setters take `lock` (the device lock) when given, because loader
    // threads place the voices they start.
    explicit dcAudioListener(dcCriticalSection* lock = nullptr);
    virtual ~dcAudioListener() = default;
    dcAudioListener(const dcAudioListener&) = delete;
    dcAudioListener& operator=(const dcAudioListener&) = delete;

    virtual void SetPosition(const dcVector3& position);
    // Stored as the rotation matrix of the quaternion.
    virtual void SetOrientation(const dcQuaternion& orientation);
    // Stored only; nothing reads it.
    virtual void SetVelocity(const dcVector3& velocity);

    const dcVector3& GetPosition() const { return m_position; }
    const dcVector3& GetVelocity() const { return m_velocity; }
    // Row r, column c of the orientation (3 rows of 4).
    float Orientation(int32_t row, int32_t column) const { return m_orientation[row][column]; }

private:
    dcCriticalSection* m_lock;
    dcVector3 m_position = dcVector3Zero;
    float m_orientation[3][4] = {{1.0f, 0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}};
    dcVector3 m_velocity = dcVector3Zero;
};
