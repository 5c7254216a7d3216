/*
 * Takes a fare passenger from the pavement into a cab and out again, paid or unpaid. Update picks
 * the phase from two pointers: with neither cab nor destination it waits out resumeTimer, without
 * a cab it looks for one, and with both it rides. PlaceAsFare or AssignFare sets the destination,
 * GetIn sets the cab, and LeaveCab or ForgetCab clears both. The walk to the door borrows the base
 * class's toNode, so DropDoorApproach has to run before the passenger turns to something else.
 */
#include "game/modes/dcVurnPed.h"

#include "engine/core/dcEngineMessages.h"
#include "engine/core/dcMathUtil.h"
#include "engine/core/dcMatrix.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "engine/physics/dcPhysicsShapes.h"
#include "engine/render/dcAnimation.h"
#include "engine/render/dcMesh.h"
#include "engine/render/dcMeshBatch.h"
#include "engine/render/dcSkeleton.h"
#include "engine/runtime/dcEngine.h"
#include "engine/sound/dcSoundVoice.h"
#include "engine/sound/dcVolumeGroup.h"
#include "game/modes/dcGame.h"
#include "game/modes/dcVurnDropPoint.h"
#include "game/modes/dcVurn_S.h"
#include "game/population/dcPedType.h"
#include "game/services/dcFrontEndServices.h"
#include "game/layer/dcGameLayer.h"
#include "game/world/dcPedGraph.h"
#include "game/layer/dcPlayer.h"
#include "game/world/dcWorld.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

DC_DEFINE_ENTITY(dcVurnPed, dcSmartPed)

namespace {

constexpr float kPi = 3.14159265f;
// Squared distances from a cab's door: beyond it the passenger walks on;
// within it it comes to the door; within it it gets in.
constexpr float kIgnoreSq = 90000.0f;
// Compared with squared distances: the three limits stand for 300, 100 and 5 units.
constexpr float kApproachSq = 10000.0f;
constexpr float kBoardSq = 25.0f;
// A cab no faster than this (km/h) is waited for at the door.
constexpr float kStopKmh = 10.0f;
// From units per second to km/h: 100 units per second are 36 km/h, so kStopKmh is about 27.8 units
// per second.
constexpr float kKmh = 0.36f;
// A passenger arrives only in a cab slower than this (units per second).
constexpr float kArrivalSpeed = 30.0f;
// A path point this close (horizontally) is passed.
constexpr float kPathReachSq = 81.0f;
// Added to the cab's half width and half length, so the corners of the walk stay clear of its
// body.
constexpr float kPathMargin = 15.0f;
constexpr int32_t kMapPass = 30;

// Indexed by Voice, so the order must match that enum. A wildcard follows each stem; a stem that
// is the beginning of another would also collect that one's files.
const char* const kVoicePatterns[dcVurnPed::kVoiceLists] = {
    "wave", "getin", "ride_grumpy", "ride_normal", "ride_happy", "getout_grumpy", "getout_normal", "getout_happy",
};

dcAudioDevice* Audio()
{
    dcEngine* engine = dcGetEngine();
    return engine ? engine->GetAudio() : nullptr;
}

float VoiceVolume()
{
    dcVolumeGroup* group = dcGetPedestrianSoundGroup();
    return group ? group->GetEffectiveVolume() : 1.0f;
}

// A random entry; null for an empty list (never a division by zero).
const dcString* RandomOf(const std::vector<dcString>& list)
{
    if (list.empty())
        return nullptr;
    return &list[static_cast<size_t>(std::rand()) % list.size()];
}

// The files of the pattern inside the folder, as full names.
std::vector<dcString> ListIn(const char* folder, const dcString& pattern)
{
    std::vector<dcString> names;
    const dcStringArray found = dcListFiles(pattern);
    for (int32_t i = 0; i < found.Count(); ++i)
        names.push_back(dcFormat("%s\\%s", folder, found[i].c_str()));
    return names;
}

std::vector<dcString> PedFiles(const dcPedType* type, const char* stem)
{
    // No type gives an empty list, which RandomOf later turns into silence.
    if (!type)
        return {};
    const dcString folder = dcFormat("Pedestrians\\%s", type->name.c_str());
    return ListIn(folder.c_str(), dcFormat("%s\\%s*.WAV", folder.c_str(), stem));
}

dcVector3 Turned(const dcVector3& v, const dcQuaternion& q)
{
    // Rotates only; callers add the car's position themselves.
    return dcVec3TransformNormal(v, dcQuatToMatrix(q));
}

dcVector3 Level(dcVector3 v)
{
    v.y = 0.0f;
    return v;
}

// A null car counts as a wreck, so callers need no null check before asking.
bool Intact(const dcCar* car)
{
    return car && car->health != 0.0f;
}

// Null when the type or the file is missing; the places that play a clip test for that.
std::shared_ptr<dcAnimation> LoadClip(const dcPedType* type, const char* file)
{
    if (!type)
        return nullptr;
    const dcString name = dcFormat("Pedestrians\\%s\\%s", type->name.c_str(), file);
    if (!dcFileExists(name))
        return nullptr;
    return std::make_shared<dcAnimation>(name, false);
}

} // namespace

dcVurnPed::dcVurnPed(dcPedType* type)
    : m_currency(std::make_unique<dcMesh>(dcString::FromChars("Models\\Currency.DCM"))),
      m_doorNode(std::make_unique<dcPedNode>())
{
    DC_MESSAGE(dcMsgVisTest, OnVisTest);
    DC_MESSAGE(dcMsgRender, Render);
    // Set before a line can play, because OnFinished reaches the driver's lines through the owner.
    m_voiceHandle.owner = this;
    dcSmartPed::Setup(type);
    if (dcGameLayer* layer = dcGameLayer::Get())
        m_currency->SetParent(&layer->GetWorld());
    m_wave = LoadClip(type, "Wave.DCA");
    m_getOut = LoadClip(type, "get_out.DCA");
    m_getIn = LoadClip(type, "get_in.DCA");
    // The skeleton gets plain pointers; the shared pointers held here keep the clips alive.
    if (m_skeleton)
        for (const auto& clip : {m_wave, m_getOut, m_getIn})
            if (clip)
                m_skeleton->AddAnimation(clip.get());
    for (int32_t i = 0; i < kVoiceLists; ++i)
        voices[i] = PedFiles(type, kVoicePatterns[i]);
    // Listed with the passenger's own lines, so a data set without them
    // is seen as such whenever passengers are made.
    m_driverLines = ListIn("Audio", dcString::FromChars("Audio\\Driver*.WAV"));
    LinkDoorPath();
}

dcVurnPed::~dcVurnPed()
{
    // The device must not call back into a passenger that is gone.
    if (dcAudioDevice* audio = Audio())
        audio->ForgetHandle(&m_voiceHandle);
    // GetIn put the destination into the scene, so a passenger destroyed during the ride takes it
    // out again.
    if (cab) {
        // Cleared only while it still names this passenger; the cab may have moved on to another.
        if (cab->passenger == this)
            cab->passenger = nullptr;
        if (destination)
            destination->RemoveSelf();
    }
    // The skeleton refers to the clips held here: it goes first.
    m_skeleton.reset();
}

void dcVurnPed::LinkDoorPath()
{
    // The links give two ways to the door: C to B to door with direction 1, and D to E to door
    // with direction 0. Only the door has reached set, which ends the walk in FollowDoorPath.
    PathPoint& door = doorPath[kDoor];
    PathPoint& b = doorPath[kB];
    PathPoint& c = doorPath[kC];
    PathPoint& d = doorPath[kD];
    PathPoint& e = doorPath[kE];
    c = {{}, 0, 1, &b, nullptr};
    b = {{}, 0, 1, &door, &c};
    door = {{}, 1, 0, &e, &b};
    e = {{}, 0, 0, &d, &door};
    d = {{}, 0, 0, nullptr, &e};
}

// ------------------------------------------------------------ the fare

int32_t dcVurnPed::Payment(float moodNow, float fareNow, bool arrived)
{
    // The mood is the tip: a fare of 200 at mood 0.5 pays 300, at mood 0 just 200.
    if (!arrived)
        return 0;
    // A fare from a script may be anything: no undefined conversion.
    const float paid = moodNow * fareNow + fareNow;
    // Infinity and NaN pay nothing.
    if (!std::isfinite(paid))
        return 0;
    // Beyond +-2^31 (the nearest floats) the conversion is undefined.
    if (paid >= 2147483648.0f)
        return INT32_MAX;
    if (paid <= -2147483648.0f)
        return INT32_MIN;
    // The fraction is cut off: mood 0.33 and fare 50 give 66.5, paid as 66.
    return static_cast<int32_t>(paid);
}

// 10000 units allow 100 seconds, 20000 about 168. The lower bound of 0 keeps pow from getting a
// negative base, which would give NaN.
float dcVurnPed::TimeLimitFor(float distance)
{
    return 100.0f * std::pow(std::max(distance, 0.0f) * 0.0001f, 0.75f);
}

// 10000 units are worth 200, 20000 about 367. The exponent is larger than that of the time limit,
// so longer rides earn more per second allowed.
float dcVurnPed::FareFor(float distance)
{
    return 200.0f * std::pow(std::max(distance, 0.0f) * 0.0001f, 0.875f);
}

void dcVurnPed::MoodTarget(float speedKmh, float timeRatio, float moodNow, bool fell, float& target, float& rate)
{
    // 30 km/h or less aims at 0, 80 at 0.5 and 130 at 1. Targets up to 1.25 make the mood approach
    // 1 faster; NextMood clamps the result.
    target = std::clamp((speedKmh - 30.0f) * 0.01f, 0.0f, 1.25f);
    rate = 0.05f;
    if (timeRatio < 0.3f) {
        target = 0.0f;
        rate = 0.25f;
    } else if (timeRatio < 0.5f) {
        // Fades the target in, from 0 at ratio 0.3 to its full value at 0.5, so it does not jump
        // there. At 80 km/h and ratio 0.4 it is 0.1 * 0.5 * 5 = 0.25.
        target = (timeRatio - 0.3f) * target * 5.0f;
    }
    // A mood that once fell recovers at a fifth of the rate but still sinks at the full one.
    if (fell && target > moodNow)
        rate *= 0.2f;
}

// Covers the share rate * dt of the way to the target: from 0.5 toward 1 at rate 0.05, a step of
// 0.1 s gives 0.5025.
float dcVurnPed::NextMood(float moodNow, bool fell, float speedKmh, float timeRatio, float dt)
{
    float target = 0.0f;
    float rate = 0.0f;
    MoodTarget(speedKmh, timeRatio, moodNow, fell, target, rate);
    return std::clamp(dcLerp(moodNow, target, rate * dt), 0.0f, 1.0f);
}

bool dcVurnPed::EnterScene()
{
    // Being in a scene already counts as success, so starting a fare again does not add the
    // passenger twice.
    if (GetScene())
        return true;
    dcGameLayer* layer = dcGameLayer::Get();
    dcScene* scene = layer ? layer->GetScene() : nullptr;
    return scene && scene->Add(this);
}

void dcVurnPed::AssignFare(const dcVector3& position, const dcQuaternion& orientation, dcVurnDropPoint* dropPoint,
                           float time, float money)
{
    // Comes before the nodes are cleared, since it may pick a new toNode. Without a fromNode the
    // passenger then stands idle while no cab is available.
    DropDoorApproach();
    fromNode = nullptr;
    toNode = nullptr;
    EnterScene();
    SetState(kIdle);
    destination = dropPoint;
    fare = money;
    // Both start equal, so the time ratio begins at 1.
    timeLimit = timeLeft = time;
    cab = nullptr;
    voiceTimer = 0.0f;
    mood = 0.5f;
    SetFootPoint(position);
    SetRotation(orientation);
    moodFell = 0;
    neverGivesUp = 1;
}

// A null node leaves the passenger without a neighbour to walk to, and a null drop point gives
// distance, time limit and fare 0.
void dcVurnPed::PlaceAsFare(dcPedNode* node, dcVurnDropPoint* dropPoint)
{
    DropDoorApproach();
    fromNode = node;
    toNode = node ? node->RandomNeighbour(nullptr) : nullptr;
    EnterScene();
    SetState(kWalk);
    destination = dropPoint;
    cab = nullptr;
    voiceTimer = 0.0f;
    resumeTimer = 0.0f;
    PlaceOnSegment();
    // Measured after PlaceOnSegment, so time and fare belong to the place where the passenger
    // starts.
    const float d = dropPoint ? (GetPosition() - dropPoint->GetPosition()).Length() : 0.0f;
    timeLimit = timeLeft = TimeLimitFor(d);
    fare = FareFor(d);
    mood = 0.5f;
    moodFell = 0;
    currencySpin = dcQuaternionIdentity;
    // A random start angle keeps several waiting symbols from turning in step.
    dcQuatRotateY(currencySpin, dcRandomFloat(0.0f, 1.0f) * kPi);
}

void dcVurnPed::ReleaseFare()
{
    // Destination and fare stay set; IsWaiting turns false because the passenger has no scene.
    DropDoorApproach();
    if (dcScene* scene = GetScene())
        scene->Remove(this);
}

// ------------------------------------------------------------ the step

void dcVurnPed::Update(float* pdt)
{
    dcSmartPed::Update(pdt);
    const float dt = pdt ? *pdt : 0.0f;
    // The base step above has run by now, but a passenger knocked down, held or captured has its
    // timers, mood and fare frozen.
    if (health == 0.0f || hold || captured)
        return;
    if (!cab && !destination) {
        // An ex-passenger waits a moment, then walks on.
        if (resumeTimer > 0.0f) {
            // LeaveCab and ForgetCab start this at one second. The walk resumes once, on the step
            // that crosses zero, because the timer is not positive afterwards.
            resumeTimer -= dt;
            if (resumeTimer <= 0.0f) {
                ClearPath();
                SetState(kWalk);
            }
        }
        return;
    }
    if (!cab)
        UpdateWaiting(dt);
    else if (destination)
        UpdateRiding(dt);
}

dcVurn_S* dcVurnPed::ChooseCab(float& edgeSq, dcPlayer*& owner) const
{
    dcGameLayer* layer = dcGameLayer::Get();
    dcVurn_S* best = nullptr;
    // Also an outer limit: a cab farther than about 31600 units is not chosen.
    edgeSq = 1e9f;
    owner = nullptr;
    if (!layer)
        return nullptr;
    // Half the box diagonal, taken off the distance so that it counts from the passenger's edge.
    // With a reach of 10 and a door 12 away, the edge distance is 2 and the squared result 4.
    const float reach = m_box->GetHalfExtents().Length();
    const dcVector3 at = GetPosition();
    for (dcPlayer* player : layer->Players()) {
        // Only a cab takes a fare in.
        dcVurn_S* candidate = player ? dcAsCab(player->GetCarEntity()) : nullptr;
        // The car type is required because the door position comes from it.
        if (!candidate || !Intact(candidate) || candidate->passenger || !candidate->GetCarType())
            continue;
        dcVector3 carAt;
        candidate->GetPosition(carAt);
        const dcVector3 door = carAt + Turned(candidate->GetCarType()->doorPos[0], candidate->GetRotation());
        const float e = Level(door - at).Length() - reach;
        if (e * e < edgeSq) {
            edgeSq = e * e;
            best = candidate;
            owner = player;
        }
    }
    return best;
}

void dcVurnPed::UpdateWaiting(float dt)
{
    // In radians: 4 per second is a full turn in about 1.6 seconds.
    dcQuatRotateY(currencySpin, 4.0f * dt);

    float q = 0.0f;
    dcPlayer* player = nullptr;
    dcVurn_S* chosen = ChooseCab(q, player);
    if (!chosen) {
        DropDoorApproach();
        SetState(fromNode ? kWalk : kIdle);
        return;
    }
    const float speed = chosen->GetLinearVelocity().Length();
    if (q > kIgnoreSq) {
        SetState(kWalk);
        // At zero the next cab that comes near is called at once.
        voiceTimer = 0.0f;
        DropDoorApproach();
        return;
    }
    if (q <= kApproachSq && speed * kKmh <= kStopKmh) {
        if (q > kBoardSq) {
            // Rebuilt each step, because a cab below the stop speed may still be creeping or
            // turning.
            BuildDoorPath(chosen);
            if (state == kIdle)
                SetState(kWalk);
            FollowDoorPath(chosen);
            if (currentPathPoint) {
                // The base class walks toward nodes, not path points, so the current point is
                // copied into a private node that serves as toNode.
                m_doorNode->position = currentPathPoint->position;
                toNode = m_doorNode.get();
            }
            return;
        }
        DropDoorApproach();
        SetState(kIdle);
        dcVurnPed* self = this;
        // This only asks. The cab pointer is set in GetIn, so as long as that has not happened the
        // request is repeated on the next step.
        chosen->HandleMessage(dcMsgVurnPedPickup, &self, 4, 0);
        return;
    }
    // Near, but too far or too fast: wave it down.
    DropDoorApproach();
    // True only on the first step of waving, since the state is idle from then on; the clip is
    // therefore not restarted each step.
    if (state == kWalk) {
        SetState(kIdle);
        toNode = fromNode ? fromNode->RandomNeighbour(nullptr) : nullptr;
        if (m_wave && m_skeleton)
            m_skeleton->PlayAnimation(m_wave.get(), 0.0f, -1, 0.25f, 1.0f);
    }
    voiceTimer -= dt;
    if (voiceTimer <= 0.0f) {
        const dcString* line = RandomOf(voices[kWave]);
        dcAudioDevice* audio = Audio();
        // Without a handle StopVoice cannot cut this call short and the driver does not answer it.
        if (line && audio && Intact(chosen))
            audio->PlaySound3DAsync(*line, GetPosition(), 100.0f, 1000.0f, VoiceVolume(), nullptr);
        voiceTimer = 5.0f;
    }
    // ChooseCab sets the player together with the cab, so it is not null here. Height is dropped
    // to keep the passenger upright, and a zero vector has no direction to face.
    const dcVector3 look = Level(player->GetPosition() - GetPosition());
    if (look.LengthSq() > 0.0f)
        SetRotation(Facing(look, true));
}

void dcVurnPed::UpdateRiding(float dt)
{
    timeLeft -= dt;
    // LeaveCab clears cab and destination, both used further down, so the step must end here.
    if (!neverGivesUp && (timeLeft < 0.0f || mood < 0.05f)) {
        LeaveCab(false);
        return;
    }
    voiceTimer -= dt;
    if (voiceTimer <= 0.0f) {
        // The next remark comes after 6 to 10 seconds.
        voiceTimer = dcRandomFloat(0.6f, 1.0f) * 10.0f;
        if (Intact(cab))
            PlayLine(voices[mood <= 0.33f ? kRideGrumpy : mood <= 0.66f ? kRideNormal : kRideHappy]);
    }
    const dcVector3 velocity = cab->GetLinearVelocity();
    // A ride without time allowed counts as one with none left.
    const float ratio = timeLimit > 0.0f ? timeLeft / timeLimit : 0.0f;
    // With 25 of 100 seconds left the ratio is 0.25 and the mood sinks toward 0 whatever the
    // speed.
    mood = NextMood(mood, moodFell != 0, velocity.Length() * kKmh, ratio, dt);
    // Stays set for the rest of the fare; only a new fare resets it.
    if (mood < 0.3f)
        moodFell = 1;

    dcVector3 cabAt;
    cab->GetPosition(cabAt);
    // Has to precede the arrival test, which uses the passenger's own position rather than the
    // cab's.
    PlaceInCar(cabAt, cab->GetRotation(), cab->GetCarType() ? cab->GetCarType()->doorPos[0] : dcVector3Zero);

    if (destination->Contains(GetPosition()) && velocity.Length() < kArrivalSpeed)
        LeaveCab(true);
}

// ------------------------------------------------------------ the door

void dcVurnPed::BuildDoorPath(dcVurn_S* target)
{
    // Without a car type the points keep their earlier positions.
    const dcCarType* type = target ? target->GetCarType() : nullptr;
    if (!type)
        return;
    // A half width of 40 puts the side corners 55 units from the cab's centre.
    const float g = std::fabs(type->meshBox.halfExtents.x) + kPathMargin;
    const float h = std::fabs(type->meshBox.halfExtents.z) + kPathMargin;
    // In the order of PathIndex: door, B, C, D, E, in the cab's own axes.
    const dcVector3 local[kPathPoints] = {
        type->doorPos[0] - dcVector3{5.0f, 0.0f, 0.0f}, {-g, 0.0f, -h}, {g, 0.0f, -h}, {g, 0.0f, h}, {-g, 0.0f, h},
    };
    dcVector3 carAt;
    target->GetPosition(carAt);
    const dcQuaternion turn = target->GetRotation();
    const float height = GetPosition().y;
    for (int32_t i = 0; i < kPathPoints; ++i) {
        doorPath[i].position = carAt + Turned(local[i], turn);
        // The passenger's own height, so the walk stays level even if the cab sits higher or
        // lower.
        doorPath[i].position.y = height;
    }
}

void dcVurnPed::FollowDoorPath(dcVurn_S* target)
{
    const dcVector3 at = GetPosition();
    if (!currentPathPoint) {
        BuildDoorPath(target);
        float best = 0.0f;
        // The walk starts at the nearest of these points and follows the links from there.
        for (int32_t i : {kC, kB, kDoor, kE}) {
            const float d = (doorPath[i].position - at).LengthSq();
            if (!currentPathPoint || d < best) {
                best = d;
                currentPathPoint = &doorPath[i];
            }
        }
        return;
    }
    PathPoint* next = currentPathPoint->Step();
    // The door is the last point: the passenger keeps heading for it until UpdateWaiting finds it
    // close enough to board.
    if (currentPathPoint->reached || !next)
        return;
    // Nine units, measured horizontally.
    if (Level(currentPathPoint->position - at).LengthSq() < kPathReachSq)
        currentPathPoint = next;
}

// May be called when no approach is under way; toNode changes only if it is the private door node.
void dcVurnPed::DropDoorApproach()
{
    currentPathPoint = nullptr;
    // A walk toward the door turns back onto the pavement.
    if (toNode == m_doorNode.get())
        toNode = fromNode ? fromNode->RandomNeighbour(nullptr) : nullptr;
}

// ------------------------------------------------------------ the ride

void dcVurnPed::GetIn(dcVurn_S* taxi)
{
    if (!taxi)
        return;
    DropDoorApproach();
    cab = taxi;
    ClearPath();
    // Stays off for the whole ride; LeaveCab and ForgetCab switch it on again.
    m_box->Disable();
    voiceTimer = dcRandomFloat(0.6f, 1.0f) * 10.0f;
    if (!hold) {
        // The drop point joins the passenger's scene only now, when the ride begins.
        if (destination && !destination->GetScene())
            if (dcScene* scene = GetScene())
                scene->Add(destination);
        if (m_getIn && m_skeleton)
            m_skeleton->PlayAnimation(m_getIn.get(), 0.0f, 1, 0.1f, 1.0f);
    }
    if (!voices[kGetIn].empty() && !hold && Intact(cab)) {
        StopVoice();
        PlayLine(voices[kGetIn]);
    }
}

void dcVurnPed::Capture()
{
    // From here on Update stops after the base step, so the game that holds the passenger has to
    // place it.
    captured = 1;
    DropDoorApproach();
    ClearPath();
    fromNode = toNode = nullptr;
    lateralOffset = 0.0f;
    SetState(kIdle);
}

void dcVurnPed::SeatCaptured()
{
    if (!captured)
        Capture();
    m_box->Disable();
    if (m_getIn && m_skeleton)
        m_skeleton->PlayAnimation(m_getIn.get(), 0.0f, 1, 0.1f, 1.0f);
}

void dcVurnPed::PlaceInCar(const dcVector3& carPosition, const dcQuaternion& carRotation, const dcVector3& door)
{
    // The door offset is stretched by 1.4 from the car's origin: a door at x = -50 seats the
    // passenger at x = -70.
    SetFootPoint(carPosition + Turned(door * 1.4f, carRotation));
    dcQuaternion facing = dcQuaternionIdentity;
    // A quarter turn relative to the car, combined with its rotation so it holds in any heading.
    dcQuatRotateY(facing, kPi * 0.5f);
    SetRotation(dcQuatMultiply(facing, carRotation));
}

void dcVurnPed::LeaveCab(bool arrived)
{
    if (!cab)
        return;
    StopVoice();
    // Payment and wreck state are read before the cab pointer is cleared below.
    int32_t payment = Payment(mood, fare, arrived);
    dcVurn_S* taxi = cab;
    const bool wrecked = !Intact(taxi);
    taxi->HandleMessage(dcMsgVurnPedDropoff, &payment, 4, 0);
    // Another passenger set by now is left alone.
    if (taxi->passenger == this)
        taxi->passenger = nullptr;
    cab = nullptr;
    ClearPath();
    m_box->Enable();
    if (destination)
        destination->RemoveSelf();
    // With both pointers null, Update counts resumeTimer down and then lets the passenger walk.
    destination = nullptr;
    resumeTimer = 1.0f;
    if (m_getOut && m_skeleton)
        m_skeleton->PlayOverlay(m_getOut.get(), 0.0f, 0.25f, 1.0f);

    dcPedGraph& graph = dcGetPedGraph();
    if (dcPedNode* node = graph.Node(graph.FindNearestNode(GetPosition(), false))) {
        toNode = node;
        dcVector3 at = GetPosition();
        // The seat may be above or below the pavement, so the nearest node's height is taken.
        at.y = node->position.y;
        SetFootPoint(at);
    }

    // An unpaid exit is grumpy at any mood.
    const int32_t list = (!arrived || mood <= 0.33f) ? kGetOutGrumpy : mood <= 0.66f ? kGetOutNormal : kGetOutHappy;
    if (!voices[list].empty() && !wrecked) {
        StopVoice();
        PlayLine(voices[list]);
    }
}

void dcVurnPed::ForgetCab(const dcVurn_S* gone)
{
    // A notice about some other cab is ignored. For its own cab the ride ends without payment,
    // message, clip or line.
    if (cab != gone)
        return;
    StopVoice();
    cab = nullptr;
    m_box->Enable();
    if (destination)
        destination->RemoveSelf();
    destination = nullptr;
    resumeTimer = 1.0f;
}

void dcVurnPed::OnCanal()
{
    if (hold)
        return;
    StopVoice();
    // Looked up at each fall instead of being kept in a list.
    const std::vector<dcString> lines = PedFiles(m_type, "Gracht");
    if (!lines.empty() && Intact(cab))
        PlayLine(lines);
    voiceTimer = 5.0f;
    // One fall takes 0.4 to 0.264, below the 0.3 that slows later recovery.
    mood *= 0.66f;
}

// ------------------------------------------------------------ the voice

void dcVurnPed::StopVoice()
{
    if (m_voiceHandle.voice)
        m_voiceHandle.voice->Stop();
}

void dcVurnPed::PlayLine(const std::vector<dcString>& list)
{
    const dcString* line = RandomOf(list);
    dcAudioDevice* audio = Audio();
    if (line && audio)
        audio->PlaySoundAsync(*line, VoiceVolume(), &m_voiceHandle);
}

// Lets the driver answer a finished passenger line. After LeaveCab the cab is null and the wreck
// test does not apply, so a parting line can be answered too.
void dcVurnPed::VoiceHandle::OnFinished()
{
    // No answer from the driver of a wreck.
    if (owner && owner->cab && !Intact(owner->cab))
        return;
    const dcString* answer = owner ? RandomOf(owner->m_driverLines) : nullptr;
    dcAudioDevice* audio = Audio();
    if (answer && audio)
        audio->PlaySoundAsync(*answer, VoiceVolume(), nullptr);
}

// ------------------------------------------------------------ drawing

void dcVurnPed::OnVisTest(dcVisTestParams* params)
{
    dcSmartPed::OnVisTest(params);
    if (!params)
        return;
    // Saved before the flag is overridden below; Render uses it to decide on body and symbol.
    lastVisibility = visible;
    // Always drawn, for the map dot; the body follows its own test.
    params->visible = 1;
}

void dcVurnPed::Render(dcRenderParams* params)
{
    if (!params)
        return;
    if (cab && !CabShown())
        return;
    // Render runs even out of view, so the body needs this test of its own.
    if (lastVisibility || testBoxInView)
        dcSmartPed::OnRender(params);
    // Symbol and map dot belong to a waiting passenger only.
    if (cab || !destination || health == 0.0f)
        return;
    if (lastVisibility && m_currency) {
        dcMatrix world = dcQuatToMatrix(currencySpin);
        const dcVector3 at = GetPosition() + dcVector3{0.0f, dcVurnPed::kCurrencyLift, 0.0f};
        // Row 3 holds the translation.
        world(3, 0) = at.x;
        world(3, 1) = at.y;
        world(3, 2) = at.z;
        dcMeshBatch::Draw(*m_currency, world, params->pass);
    }
    // Not tied to lastVisibility: a passenger behind the camera still shows on the map.
    if (params->pass == kMapPass) {
        const dcGame* game = dynamic_cast<dcGame*>(dcGetGameMode());
        dcDrawMapDot(GetPosition(), game ? game->green : dcColor{0.0f, 220.0f / 255.0f, 0.0f, 1.0f});
    }
}

bool dcVurnPed::CabShown() const
{
    // The driver's camera hides the car (and who sits in it) from the inside.
    dcGameLayer* layer = dcGameLayer::Get();
    dcEntityCamera* camera = layer ? layer->GetCamera() : nullptr;
    // Without a layer or camera the cab counts as shown.
    return !camera || camera->viewCar != 0;
}
