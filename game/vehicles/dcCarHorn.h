// The object in a car's horn slot: a horn, or a police siren for a police
// car type. For now they keep their sound's file name and their car, and
// their operations do nothing; the sound and the siren's lights come later.
#pragma once

#include "engine/core/dcString.h"

class dcCar;
struct dcCarType;

class dcCarHorn {
public:
    explicit dcCarHorn(const dcString& soundName);
    virtual ~dcCarHorn();
    dcCarHorn(const dcCarHorn&) = delete;
    dcCarHorn& operator=(const dcCarHorn&) = delete;

    // The owning car, or none when the car lets go.
    virtual void Attach(dcCar* car);
    // The horn button's bytes from the car's input.
    virtual void OnTrigger(bool down, bool pressed);
    virtual void Update(float dt);
    virtual void Start();
    virtual void Stop();

    const dcString& GetSoundName() const { return m_soundName; }
    dcCar* GetCar() const { return m_car; }

protected:
    dcCar* m_car = nullptr;
    dcString m_soundName;
};

class dcPoliceSiren : public dcCarHorn {
public:
    explicit dcPoliceSiren(const dcString& soundName);
    ~dcPoliceSiren() override;

    void Attach(dcCar* car) override;
    void OnTrigger(bool down, bool pressed) override;
    void Update(float dt) override;
    void Start() override;
    void Stop() override;
};

// A siren when the type's upper-cased file name starts with "POLICE", a
// horn otherwise; both sound "Vehicles\<file name>\Horn.wav".
dcCarHorn* dcMakeCarHorn(const dcCarType& type);
