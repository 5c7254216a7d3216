/*
 * Builds dcCarType records from .TXC files and keeps the finished ones in a player list and a
 * traffic list. Load does the work for one type: handling fields come from the file, then the
 * meshes are loaded, and the collision box and the mount points are derived from them. LoadNext
 * calls Load for one file at a time and gathers the results in a pending list, which replaces the
 * real one when the last file is in. The lookups at the end search the finished lists by name
 * prefix or by hashed id.
 */
#include "game/vehicles/dcCarType.h"

#include "engine/core/dcClassInfo.h"
#include "engine/core/dcLogger.h"
#include "engine/core/dcMatrix.h"
#include "engine/files/dcFile.h"
#include "engine/files/dcFileSystem.h"
#include "engine/render/dcMesh.h"
#include "engine/runtime/dcEngine.h"
#include "game/layer/dcCameraSlotFile.h"
#include "game/layer/dcGameLayer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

namespace {

constexpr int32_t kCurrentVersion = 48;
constexpr int32_t kLightBytes = 15; // a vec3 and three signed bytes

// Works on a clone because ToUpper changes the string in place, so the caller's name keeps its
// case. ReadNodes and dcFindCarType rely on it to compare names without regard to case.
dcString Upper(const dcString& s)
{
    dcString upper = s.Clone();
    upper.ToUpper();
    return upper;
}

int32_t HashOf(const dcString& s)
{
    return static_cast<int32_t>(dcHashBuffer(0, s.c_str(), s.Length()));
}

dcVector3 ReadVec3(dcFile& f)
{
    dcVector3 v;
    v.x = f.ReadFloat();
    v.y = f.ReadFloat();
    v.z = f.ReadFloat();
    return v;
}

// Unit vector from the first point toward the second: (0, 0, 2) to (0, 0, -2) differs by (0, 0,
// -4) and gives (0, 0, -1).
dcVector3 Direction(const dcVector3& from, const dcVector3& to)
{
    dcVector3 d = dcVec3Sub(to, from);
    d.Normalize();
    return d;
}

// A mesh of the type's folder, its shader variables under the world's.
std::unique_ptr<dcMesh> LoadMesh(const dcString& name)
{
    auto mesh = std::make_unique<dcMesh>(name);
    if (dcWorld* world = dcGetWorld())
        mesh->SetParent(world);
    return mesh;
}

// A count from the file that the bytes left cannot hold means everything
// after it is damage.
bool CountFits(dcFile& f, int32_t count, int32_t bytesEach, const char* what, const dcString& listedName)
{
    // The product is taken in 64 bits: a damaged count of 200000000 at 15 bytes each is
    // 3000000000, which does not fit in 32 bits. A negative count fails, and a count of zero
    // passes even with no bytes left.
    if (count >= 0 && static_cast<int64_t>(count) * bytesEach <= f.Remaining())
        return true;
    dcLogger::Print(dcGetLogger(), "Car %s: %d %s where %d bytes remain; the rest is not read", listedName.c_str(),
                    count, what, f.Remaining());
    return false;
}

// The count is checked before the resize, so a damaged one never sets the size of the vector. On
// failure the list stays empty, as Clear left it, and ReadFields does not go on to the lists after
// it.
bool ReadLights(dcFile& f, std::vector<dcCarLightPoint>& lights, const dcString& listedName)
{
    const int32_t count = f.ReadInt();
    if (!CountFits(f, count, kLightBytes, "light points", listedName))
        return false;
    lights.resize(static_cast<size_t>(count));
    for (dcCarLightPoint& light : lights) {
        light.position = ReadVec3(f);
        // The bytes are taken as signed and not brought into 0..1: a stored 100 becomes 100.0 and
        // a stored 200 becomes -56.0.
        for (int32_t c = 0; c < 3; ++c)
            light.colour[c] = static_cast<float>(static_cast<int8_t>(f.ReadChar()));
        light.colour[3] = 1.0f;
    }
    return true;
}

float LanguageFloat(int32_t key)
{
    return dcGetEngine()->GetText(key)->ToFloat();
}

int32_t FindIndex(const std::vector<std::unique_ptr<dcCarType>>& types, int32_t id, bool randomIfMissing)
{
    for (size_t i = 0; i < types.size(); ++i)
        if (types[i]->id == id)
            return static_cast<int32_t>(i);
    if (!randomIfMissing)
        return -1;
    // Has to come before the remainder below, since dividing by a size of zero is undefined. With
    // 5 types a rand() of 17 gives index 2.
    if (types.empty()) {
        dcLogger::Print(dcGetLogger(), "No car types to choose from");
        return -1;
    }
    return std::rand() % static_cast<int32_t>(types.size());
}

// A list being read a type at a time: it becomes the list only once whole,
// so that no one ever sees a part of it.
struct PendingList {
    dcStringArray files;
    bool listed = false;
    std::vector<std::unique_ptr<dcCarType>> types;
};

// One half-read list for each kind, kept between calls so that LoadNext can go on where the last
// call stopped. Being separate, they keep player and traffic types from mixing.
PendingList& Pending(bool traffic)
{
    static PendingList lists[2];
    return lists[traffic ? 1 : 0];
}

// Reads the next type of an empty list (`read` tells whether it did); true
// once the list is filled (at once when it is not empty).
bool LoadNext(std::vector<std::unique_ptr<dcCarType>>& types, const char* pattern, bool traffic, bool& read)
{
    read = false;
    PendingList& pending = Pending(traffic);
    // A filled list is left alone, and whatever is still pending for it is dropped.
    if (!types.empty()) {
        pending = PendingList();
        return true;
    }
    // The folder is listed once and the names are kept, so that index i means the same file in
    // each call until the list is whole.
    if (!pending.listed) {
        pending.files = dcListFiles(dcString::FromChars(pattern));
        pending.listed = true;
        pending.types.reserve(static_cast<size_t>(pending.files.Count()));
    }
    // The number of types already read is the index of the next file, so no separate counter has
    // to be kept in step. With 3 types read, file 3 is next and its keys start at 50300.
    const int32_t i = static_cast<int32_t>(pending.types.size());
    if (i < pending.files.Count()) {
        auto type = std::make_unique<dcCarType>();
        type->Load(pending.files[i], traffic);
        // Traffic type i reads the same keys as player type i.
        const int32_t key = 50000 + 100 * i;
        type->menuNumber = dcGetEngine()->GetText(key)->ToInt();
        type->engineRpmScale = LanguageFloat(key + 1);
        type->idlePitchLow = LanguageFloat(key + 2);
        type->idlePitchHigh = LanguageFloat(key + 3);
        type->enginePitchLow = LanguageFloat(key + 4);
        type->enginePitchHigh = LanguageFloat(key + 5);
        pending.types.push_back(std::move(type));
        read = true;
    }
    // Tested after the read, so the call that reads the last type also hands over the list. A
    // folder with no matching file arrives here with 0 of 0 and counts as filled, though its list
    // stays empty and the next call lists the folder again.
    if (static_cast<int32_t>(pending.types.size()) < pending.files.Count())
        return false;
    // Only the owning pointers move, so each type stays at its address.
    types = std::move(pending.types);
    pending = PendingList();
    return true;
}

// Finishes a list that dcLoadNextCarType left partly read, because both share the pending state.
// The loop ends because each call that returns false has read one more type.
void LoadList(std::vector<std::unique_ptr<dcCarType>>& types, const char* pattern, bool traffic)
{
    bool read = false;
    while (!LoadNext(types, pattern, traffic, read)) {
    }
}

} // namespace

dcCarType::dcCarType() = default;
dcCarType::~dcCarType() = default;

// Resets what Load fills, so that fields a short or damaged file does not reach hold neutral
// values and nothing from an earlier load. fileName, id and the language values are not touched:
// Load sets the first two right after, and LoadNext sets the others once Load is done.
void dcCarType::Clear()
{
    chassisMeshes.clear();
    lodMeshes.clear();
    doorMeshes.clear();
    wreckMesh.reset();
    frontWheelMesh.reset();
    backWheelMesh.reset();
    headLights.clear();
    tailLights.clear();
    reverseLights.clear();
    copLights.clear();
    trailPoints.clear();
    boostPoints.clear();
    name = dcString::MakeEmpty();
    driverPos = frontAxleCentre = backAxleCentre = centre = selectCamPos = dcVector3Zero;
    for (dcVector3& v : wheelPos)
        v = dcVector3Zero;
    for (dcVector3& v : doorPos)
        v = dcVector3Zero;
    selectCamRot = dcQuaternionIdentity;
    meshBox = collisionBox = dcBox{dcVector3Zero, dcVector3Zero};
    for (float& r : wheelRadius)
        r = 0.0f;
    driveSpeed = drivePower = spare0 = steerRange = spare1 = steerSpeedRef = brakePower = spare2 = 0.0f;
    steerSpeedScale = reverseSpeed = steerSpeedExp = spare3 = minSteerGrip = mass = spare4 = 0.0f;
    gearCount = 0;
    missilePos = missileDir = flamerPos = flamerDir = chaingunPos = chaingunPoint = grenadePos = dcVector3Zero;
    for (dcCarMount& m : rocketMounts)
        m = dcCarMount();
    heavy = false;
    for (dcCameraSlot& slot : cameras)
        slot = dcCameraSlot();
}

std::unique_ptr<dcCarType> dcCarType::Make(const dcString& fileName)
{
    auto type = std::make_unique<dcCarType>();
    // Set before LoadCameras, which builds its paths from fileName. No mesh is loaded here, so the
    // mesh pointers stay null.
    type->fileName = fileName;
    type->id = HashOf(fileName);
    type->LoadCameras("Vehicles", false);
    return type;
}

// fileName and id are set before the file is opened, so they stand even when its contents are
// refused. That return comes before the meshes are loaded, so code that uses such a type has to
// expect null mesh pointers and empty mesh lists.
void dcCarType::Load(const dcString& listedName, bool traffic)
{
    Clear();
    // Cuts the four characters of ".TXC": "VAN.TXC" has length 7 and gives "VAN". A name of four
    // characters or fewer gives an empty stem.
    const int32_t stem = listedName.Length() > 4 ? listedName.Length() - 4 : 0;
    fileName = listedName.Substring(0, stem);
    id = HashOf(fileName);
    const char* folder = traffic ? "Vehicles\\Traffic" : "Vehicles";

    std::unique_ptr<dcFile> file(dcOpenFile(dcFormat("%s\\%s", folder, listedName.c_str())));
    char magic[3] = {0, 0, 0};
    if (file->size < 10 || file->Read(magic, 3) != 3 || std::memcmp(magic, "TX ", 3) != 0)
        return;
    const int32_t version = file->ReadInt();
    if (version == 32)
        dcLogger::Print(dcGetLogger(), "Update car %s", listedName.c_str());
    else if (version != kCurrentVersion)
        dcLogger::Print(dcGetLogger(), "Car %s is invalid", listedName.c_str());
    // After a failed read the type is still completed: the fields read so far are kept, the others
    // hold what Clear gave them, and the meshes are loaded all the same.
    ReadFields(*file, version, listedName);
    if (!traffic)
        for (dcVector3& w : wheelPos)
            w.y -= 0.5f;
    file.reset();

    // Taken after the wheels were lowered, so for player types these centres include the 0.5.
    // Front wheels at x -8 and 8 give an axle centre at x 0, and axles at z -12 and 10 give a
    // centre at z -1.
    frontAxleCentre = dcVec3Scale(wheelPos[0] + wheelPos[1], 0.5f);
    backAxleCentre = dcVec3Scale(wheelPos[2] + wheelPos[3], 0.5f);
    centre = dcVec3Scale(frontAxleCentre + backAxleCentre, 0.5f);

    // The order from here on matters. The box is measured from the loaded meshes, and the defaults
    // must be set before ReadNodes, or they would wipe out the points found in the chassis.
    LoadMeshes(folder, traffic);
    ComputeCollisionBox(traffic);
    heavy = dcString::EndsWith(Upper(listedName), dcString::FromChars("GRUMMER.TXC"))
         || dcString::StartsWith(Upper(listedName), dcString::FromChars("TRUCK"));
    SetMountDefaults();
    ReadNodes();
    LoadCameras(folder, traffic);
}

// Reads strictly in file order, so a value must be taken even when it is thrown away, as the bare
// ReadChar calls do. Leaving one out would shift everything after it.
bool dcCarType::ReadFields(dcFile& f, int32_t version, const dcString& listedName)
{
    const int32_t nameLength = f.ReadInt();
    if (!CountFits(f, nameLength, 1, "name bytes", listedName))
        return false;
    // The length was read only to be checked. Stepping back over its four bytes lets ReadString
    // read it again as part of the string.
    f.Seek(-4);
    name = f.ReadString();
    if (version == 32) {
        // An old list of strings that nothing uses.
        const int32_t count = f.ReadInt();
        if (!CountFits(f, count, 4, "strings", listedName))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t length = f.ReadInt();
            if (!CountFits(f, length, 1, "string bytes", listedName))
                return false;
            f.Seek(length);
        }
    }
    f.ReadChar();
    if (version != 16)
        f.ReadChar();
    driveSpeed = f.ReadFloat() * 1.5f;
    const float power = f.ReadFloat();
    // The raw value is the lower limit, and the curve counts only where it is higher: 4 gives 8 -
    // 1.5 = 6.5, while 1 would give -0.5 and so stays 1.
    drivePower = std::max(std::pow(power, 1.5f) - 1.5f, power);
    spare0 = f.ReadFloat();
    steerRange = f.ReadFloat();
    spare1 = f.ReadFloat();
    steerSpeedRef = f.ReadFloat();
    brakePower = f.ReadFloat();
    spare2 = f.ReadFloat();
    gearCount = f.ReadInt();
    steerSpeedScale = f.ReadFloat();
    reverseSpeed = f.ReadFloat() * 1.5f;
    mass = f.ReadFloat() * 0.1f;
    f.ReadChar();
    minSteerGrip = f.ReadFloat() * 0.2f;
    spare3 = f.ReadFloat();
    steerSpeedExp = f.ReadFloat() * 5.0f;
    spare4 = version == 16 ? 2.5f : f.ReadFloat();
    doorPos[0] = ReadVec3(f);
    // Axle 0 fills wheelPos 0 and 1, axle 1 fills 2 and 3. The 24 bytes are two vectors of three
    // 4-byte floats. A count of zero leaves the axle's wheels at zero, as Clear set them.
    for (int32_t axle = 0; axle < 2; ++axle) {
        const int32_t pairs = f.ReadInt();
        if (!CountFits(f, pairs, 24, "wheel pairs", listedName))
            return false;
        // Each pair overwrites the one before.
        for (int32_t i = 0; i < pairs; ++i) {
            wheelPos[2 * axle] = ReadVec3(f);
            wheelPos[2 * axle + 1] = ReadVec3(f);
        }
    }
    if (version == 32)
        return true;
    // The chain stops at the first list that fails, because after a bad count the place in the
    // file no longer means anything.
    return ReadLights(f, headLights, listedName) && ReadLights(f, tailLights, listedName)
        && ReadLights(f, reverseLights, listedName);
}

// The first chassis file listed becomes chassisMeshes[0], which ComputeCollisionBox measures and
// ReadNodes takes its points from, so the order of the listing counts.
void dcCarType::LoadMeshes(const char* folder, bool traffic)
{
    const char* type = fileName.c_str();
    for (const dcString& listed : dcListFiles(dcFormat("%s\\%s\\Chassis*.DCM", folder, type)))
        chassisMeshes.push_back(LoadMesh(dcFormat("%s\\%s\\%s", folder, type, listed.c_str())));
    // The reduced meshes are listed in one folder and loaded from another:
    // only a listed file that is there where it is loaded becomes one.
    for (const dcString& listed : dcListFiles(dcFormat("%s\\Traffic\\%s\\LOD*.DCM", folder, type))) {
        const dcString path = dcFormat("%s\\%s\\%s", folder, type, listed.c_str());
        if (dcFileExists(path))
            lodMeshes.push_back(LoadMesh(path));
    }
    if (traffic) {
        // The same file is loaded twice because each pointer owns its mesh.
        frontWheelMesh = LoadMesh(dcFormat("%s\\%s\\Wheel.DCM", folder, type));
        backWheelMesh = LoadMesh(dcFormat("%s\\%s\\Wheel.DCM", folder, type));
    } else {
        frontWheelMesh = LoadMesh(dcFormat("%s\\%s\\FrontWheel.DCM", folder, type));
        backWheelMesh = LoadMesh(dcFormat("%s\\%s\\BackWheel.DCM", folder, type));
    }
    wreckMesh = LoadMesh(dcFormat("%s\\%s\\Stuk.DCM", folder, type));
    for (const dcString& listed : dcListFiles(dcFormat("%s\\%s\\Door*.DCM", folder, type)))
        doorMeshes.push_back(LoadMesh(dcFormat("%s\\%s\\%s", folder, type, listed.c_str())));
}

// Player types keep the chassis box with its underside raised, while traffic types get a box as
// high as the span from the wheel's underside to the roof. A wheel's radius is half the height of
// its mesh.
void dcCarType::ComputeCollisionBox(bool traffic)
{
    if (chassisMeshes.empty()) {
        // Without a chassis there is no box to build from: a zero box.
        dcLogger::Print(dcGetLogger(), "Car %s has no chassis mesh", fileName.c_str());
        for (int32_t i = 0; i < 4; ++i)
            wheelRadius[i] = (i < 2 ? frontWheelMesh : backWheelMesh)->GetHalfExtents().y;
        return;
    }
    meshBox = {chassisMeshes[0]->GetCentre(), chassisMeshes[0]->GetHalfExtents()};
    if (!traffic) {
        for (int32_t i = 0; i < 4; ++i)
            wheelRadius[i] = (i < 2 ? frontWheelMesh : backWheelMesh)->GetHalfExtents().y;
        float top = -10000000.0f;
        for (int32_t i = 0; i < 4; ++i)
            if (wheelPos[i].y > top)
                top = wheelPos[i].y + wheelRadius[i] / 2.0f;
        collisionBox = meshBox;
        // Raising the centre by g and cutting the half height by g keeps the roof in place and
        // lifts the underside by 2g. With the underside at 0, the roof at 10 and top at 3, g is
        // 1.5: the centre goes from 5 to 6.5, the half height from 5 to 3.5, and the box spans 3
        // to 10.
        const float g = (top - (meshBox.centre.y - meshBox.halfExtents.y)) / 2.0f;
        if (g > 0.0f) {
            collisionBox.centre.y += g;
            collisionBox.halfExtents.y -= g;
        }
        return;
    }
    const float r = frontWheelMesh->GetHalfExtents().y;
    for (float& radius : wheelRadius)
        radius = r;
    // A half turn about the up axis negates the x and z of the box's centre and leaves its extents
    // as they are.
    const dcBox turned = dcTransformBox(meshBox, dcMatrixFromAxisAngle(dcVector3Up, std::numbers::pi_v<float>,
                                                                       dcVector3Zero));
    // The span is measured first and the box then raised by r. A wheel at y 1 with r 2 gives
    // bottom -1; with top 9 the middle is 4, raised to 6, and the half height 5, so the box spans
    // 1 to 11. The light points below get the same lift.
    const float bottom = wheelPos[0].y - r;
    const float top = turned.centre.y + turned.halfExtents.y;
    collisionBox.centre = {turned.centre.x, (bottom + top) / 2.0f + r, turned.centre.z};
    collisionBox.halfExtents = {turned.halfExtents.x, (top - bottom) / 2.0f, turned.halfExtents.z};
    for (auto* list : {&headLights, &tailLights, &reverseLights})
        for (dcCarLightPoint& light : *list)
            light.position.y += r;
}

// These values remain for a type whose chassis lacks the matching points. doorPos[0] is left out
// because ReadFields takes it from the file.
void dcCarType::SetMountDefaults()
{
    doorPos[1] = {20.0f, 0.0f, 8.0f};
    doorPos[2] = {-20.0f, 0.0f, 8.0f};
    selectCamPos = dcVector3Zero;
    selectCamRot = dcQuaternionIdentity;
    missilePos = {0.0f, 10.0f, 0.0f};
    missileDir = dcVec3Normalize({0.0f, 0.1f, -1.0f});
    for (dcCarMount& m : rocketMounts)
        m = {{0.0f, 10.0f, 0.0f}, {0.0f, 0.0f, -1.0f}};
    flamerPos = flamerDir = chaingunPos = chaingunPoint = dcVector3Zero;
    grenadePos = {0.0f, 0.0f, 10.0f};
}

// Names that match nothing are skipped. Where a name sets a single field, a later point of that
// name replaces an earlier one, while the BOOST, COP and TRAIL prefixes add an entry per point, so
// BOOST1 and BOOST2 are both kept.
void dcCarType::ReadNodes()
{
    if (chassisMeshes.empty())
        return;
    for (const dcMeshPoint& node : chassisMeshes[0]->GetPoints()) {
        const dcString n = Upper(node.name);
        const dcVector3& p = node.first;
        const dcVector3& q = node.second;
        if (n == "MISSILE") {
            missilePos = p;
            missileDir = Direction(p, q);
        } else if (n == "CARSELECTCAM") {
            selectCamPos = p;
            dcMatrix look = dcMatrixIdentity;
            dcMatrixLookDirection(look, Direction(p, q));
            selectCamRot = dcQuatFromMatrix(look);
        } else if (n == "FLAMER") {
            flamerPos = p;
            flamerDir = Direction(p, q);
        } else if (n == "CHAINGUN") {
            chaingunPos = p;
            chaingunPoint = q;
        } else if (n == "GRENADE") {
            grenadePos = p;
        } else if (dcString::StartsWith(n, dcString::FromChars("BOOST"))) {
            boostPoints.push_back(p);
        } else if (n == "DRIVER") {
            driverPos = p;
        } else if (dcString::StartsWith(n, dcString::FromChars("COP_RED"))
                   || dcString::StartsWith(n, dcString::FromChars("COP_BLUE"))) {
            // Character 4 tells the two prefixes apart, R in COP_RED and B in COP_BLUE. The length
            // is the distance between the two points: (0, 0, 0) and (0, 3, 4) give 5.
            copLights.push_back({p, dcVec3Sub(q, p).Length(), n[4] == 'R' ? 0 : 1});
        } else if (dcString::StartsWith(n, dcString::FromChars("TRAIL"))) {
            trailPoints.push_back(p);
        } else {
            // The names count from 1 and the arrays from 0: DOORPOS1 replaces the position read
            // from the file, and ROCKET_8 fills rocketMounts[7].
            for (int32_t k = 1; k <= 3; ++k)
                if (n == dcFormat("DOORPOS%d", k).c_str())
                    doorPos[k - 1] = p;
            for (int32_t k = 1; k <= 8; ++k)
                if (n == dcFormat("ROCKET_%d", k).c_str())
                    rocketMounts[k - 1] = {p, Direction(p, q)};
        }
    }
}

void dcCarType::LoadCameras(const char* folder, bool traffic)
{
    for (int32_t k = 0; k < kCarCameraSlots; ++k) {
        dcCameraSlot& slot = cameras[k];
        const dcString file = dcFormat("%s\\%s\\%d.CAM", folder, fileName.c_str(), k);
        // Starts from the slot as it stands, so fields not set below carry their present values
        // into the fallback.
        dcCameraSlot missing = slot;
        missing.distance = 100.0f;
        missing.lerp = 1.0f;
        missing.viewCar = 1;
        missing.attached = 0;
        // A cut file keeps the missing file's values for what it lacks.
        dcCameraSlot read = missing;
        if (dcReadCameraSlot(file, read) == dcCameraSlotRead::Missing) {
            slot = missing;
            if (!traffic)
                dcLogger::Print(dcGetLogger(), "%s is missing!", file.c_str());
        } else {
            slot = read;
        }
    }
}

std::vector<std::unique_ptr<dcCarType>>& dcPlayerCarTypes()
{
    static std::vector<std::unique_ptr<dcCarType>> types;
    return types;
}

std::vector<std::unique_ptr<dcCarType>>& dcTrafficCarTypes()
{
    static std::vector<std::unique_ptr<dcCarType>> types;
    return types;
}

void dcFreeCarTypes()
{
    dcPlayerCarTypes().clear();
    dcTrafficCarTypes().clear();
    // A load stopped halfway still holds types and their meshes here. Without this they would
    // outlive the lists, and the next load would go on from the old listing.
    Pending(false) = PendingList();
    Pending(true) = PendingList();
}

void dcLoadCarTypes()
{
    LoadList(dcPlayerCarTypes(), "Vehicles\\*.TXC", false);
    LoadList(dcTrafficCarTypes(), "Vehicles\\Traffic\\*.TXC", true);
}

bool dcLoadNextCarType()
{
    bool read = false;
    // Returns after reading a player type even when that filled the list, so one call never reads
    // two types. With 2 player and 3 traffic types the first four calls give false, and the fifth
    // reads the last type and gives true.
    if (!LoadNext(dcPlayerCarTypes(), "Vehicles\\*.TXC", false, read) || read)
        return false;
    return LoadNext(dcTrafficCarTypes(), "Vehicles\\Traffic\\*.TXC", true, read);
}

// When several types match, the order of the list decides: "VAN" finds VANBIG if that comes before
// VAN. The list owns the type, so the pointer is good only until the list is cleared.
dcCarType* dcFindCarType(const dcString& name)
{
    std::vector<std::unique_ptr<dcCarType>>& types = dcPlayerCarTypes();
    const dcString wanted = Upper(name);
    for (const std::unique_ptr<dcCarType>& type : types)
        if (dcString::StartsWith(Upper(type->fileName), wanted))
            return type.get();
    dcLogger::Print(dcGetLogger(), "Unable to find Car: %s", name.c_str());
    return types.empty() ? nullptr : types[0].get();
}

int32_t dcFindCarTypeIndex(int32_t id, bool randomIfMissing)
{
    return FindIndex(dcPlayerCarTypes(), id, randomIfMissing);
}

// The id comes from the file name alone, so a player type and a traffic type of the same name
// share it. An index is therefore good only for the list it was found in.
int32_t dcFindTrafficCarTypeIndex(int32_t id, bool randomIfMissing)
{
    return FindIndex(dcTrafficCarTypes(), id, randomIfMissing);
}

// The name is given without ".TXC", because the ids were hashed without it.
int32_t dcCarTypeIndexByName(const dcString& name, bool randomIfMissing)
{
    return dcFindCarTypeIndex(HashOf(Upper(name)), randomIfMissing);
}

int32_t dcTrafficCarTypeIndexByName(const dcString& name, bool randomIfMissing)
{
    return dcFindTrafficCarTypeIndex(HashOf(Upper(name)), randomIfMissing);
}
