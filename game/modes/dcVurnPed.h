// The fare passenger: a pedestrian with a destination drop point, a fare, a
// time limit and a mood. While it waits a currency symbol spins above its
// head; when an intact, empty cab comes near and slow it walks round the
// cab to its door and gets in; while it rides its mood follows the cab's
// speed and the time left, it talks, and it pays at its drop point, more
// when it is happier. It leaves unpaid when time or mood run out.
#pragma once

#include "engine/core/dcQuaternion.h"
#include "engine/core/dcString.h"
#include "engine/core/dcVector.h"
#include "engine/sound/dcAudioDevice.h"
#include "game/population/dcSmartPed.h"

#include <cstdint>
#include <memory>
#include <vector>

class dcAnimation;
class dcMesh;
class dcPedNode;
class dcPlayer;
class dcVurnDropPoint;
class dcVurn_S;

class dcVurnPed : public dcSmartPed {
    DC_DECLARE_ENTITY(dcVurnPed);

public:
    // The currency symbol of a fare waiting spins this high above its feet.
    static constexpr float kCurrencyLift = 20.0f;

    // One point of the walk round the cab to its door. The next step from a
    // point is `next` when direction is 1, else `other`.
    struct PathPoint {
        dcVector3 position = {0.0f, 0.0f, 0.0f};
        uint8_t reached = 0;
        uint8_t direction = 0;
        PathPoint* next = nullptr;
        PathPoint* other = nullptr;
        PathPoint* Step() const { return direction ? next : other; }
    };
    enum PathIndex : int32_t { kDoor = 0, kB = 1, kC = 2, kD = 3, kE = 4, kPathPoints = 5 };

    // The voice lists, in the order of their file patterns.
    enum Voice : int32_t {
        kWave = 0,
        kGetIn,
        kRideGrumpy,
        kRideNormal,
        kRideHappy,
        kGetOutGrumpy,
        kGetOutNormal,
        kGetOutHappy,
        kVoiceLists
    };

    explicit dcVurnPed(dcPedType* type);
    ~dcVurnPed() override;

    // The special passenger's start: into the game scene, standing at the
    // place with the destination, fare and time; it never gives up.
    void AssignFare(const dcVector3& position, const dcQuaternion& orientation, dcVurnDropPoint* dropPoint,
                    float timeLimit, float fare);
    // The cab game's start: walking from the node toward a neighbour, bound
    // for the drop point; time limit and fare from the distance to it.
    void PlaceAsFare(dcPedNode* node, dcVurnDropPoint* dropPoint);
    // Out of the game scene.
    void ReleaseFare();
    // The cab took it in ("dcVurnPedPickup").
    void GetIn(dcVurn_S* cab);
    // Ends the ride; pays when it arrived.
    void LeaveCab(bool arrived);
    // The cab fell into a canal.
    void OnCanal();
    // The capture game's passenger: out of every walk and every fare, it
    // rides in whichever car holds it, placed by the game. Seating it plays
    // the get-in track once as its seated pose, without a line.
    void Capture();
    void SeatCaptured();
    // Places it in the car: beside the driver, facing across the car.
    void PlaceInCar(const dcVector3& carPosition, const dcQuaternion& carRotation, const dcVector3& door);

    dcVurnDropPoint* GetDestination() const { return destination; }
    dcVurn_S* GetCab() const { return cab; }
    bool IsRiding() const { return cab != nullptr; }
    // Out on the pavement for a cab, as its coin and map dot show it: in a
    // scene, not riding, with a drop point to go to and not knocked down.
    // An ex-passenger walking on has no drop point and takes no cab.
    bool IsWaiting() const { return GetScene() && !cab && destination && health != 0.0f; }
    // Null when no door approach is under way.
    const PathPoint* GetCurrentPathPoint() const { return currentPathPoint; }
    const PathPoint* GetDoorPath() const { return doorPath; }
    const std::vector<dcString>& GetVoiceList(int32_t list) const { return voices[list]; }
    // The payment a ride ends with: trunc(mood x fare + fare) when arrived.
    static int32_t Payment(float mood, float fare, bool arrived);
    // Time limit (seconds) and fare of a ride of that many units.
    static float TimeLimitFor(float distance);
    static float FareFor(float distance);
    // The mood's target and rate for the cab speed (km/h) and the time
    // ratio left; fell: the mood has been below 0.3.
    static void MoodTarget(float speedKmh, float timeRatio, float mood, bool fell, float& target, float& rate);
    // The mood after a riding step of dt seconds.
    static float NextMood(float mood, bool fell, float speedKmh, float timeRatio, float dt);
    // The cab is going away while carrying it: it stands where it is, no
    // longer a fare.
    void ForgetCab(const dcVurn_S* cab);

    float fare = 0.0f;
    float mood = 0.5f;
    float timeLimit = 0.0f;
    float timeLeft = 0.0f;
    float voiceTimer = 0.0f;
    float resumeTimer = 0.0f;
    uint8_t moodFell = 0;
    uint8_t neverGivesUp = 0;
    // Set by Capture: the passenger never waits, walks, talks or pays.
    uint8_t captured = 0;
    uint8_t lastVisibility = 0;
    dcQuaternion currencySpin = dcQuaternionIdentity;

protected:
    void Update(float* dt) override;

private:
    // Told by the audio device when a line given with it has finished.
    class VoiceHandle : public dcSoundHandle {
    public:
        void OnFinished() override;
        dcVurnPed* owner = nullptr;
    };

    void OnVisTest(dcVisTestParams* params);
    void Render(dcRenderParams* params);
    // Into the game scene unless it is in one; false without a scene.
    bool EnterScene();
    void LinkDoorPath();
    // The intact, empty cab whose door is nearest (squared edge distance
    // out), and its player; null when there is none.
    dcVurn_S* ChooseCab(float& edgeSq, dcPlayer*& owner) const;
    // False while the game camera looks from inside the cab.
    bool CabShown() const;
    void BuildDoorPath(dcVurn_S* cab);
    void FollowDoorPath(dcVurn_S* cab);
    void DropDoorApproach();
    void UpdateWaiting(float dt);
    void UpdateRiding(float dt);
    // Stops the line now playing, if any.
    void StopVoice();
    // A random line of the list, plain, at the voice group's volume, with
    // the voice handle; nothing for an empty list.
    void PlayLine(const std::vector<dcString>& list);

    VoiceHandle m_voiceHandle;
    std::unique_ptr<dcMesh> m_currency;
    std::shared_ptr<dcAnimation> m_wave;
    std::shared_ptr<dcAnimation> m_getOut;
    std::shared_ptr<dcAnimation> m_getIn;
    std::vector<dcString> voices[kVoiceLists];
    // The cab driver's answers ("Audio\Driver*.WAV").
    std::vector<dcString> m_driverLines;
    dcVurn_S* cab = nullptr;
    PathPoint doorTarget;
    dcVurnDropPoint* destination = nullptr;
    PathPoint doorPath[kPathPoints];
    PathPoint* currentPathPoint = nullptr;
    // The to-node while the door is approached.
    std::unique_ptr<dcPedNode> m_doorNode;
};
