// Load steps 7 to 9: the static objects, the props and the locators, and
// what their names make.
#include "engine/core/dcLogger.h"
#include "engine/core/dcScene.h"
#include "engine/files/dcFileSystem.h"
#include "engine/physics/dcPhysicsWorld.h"
#include "game/world/dcAmbientSound.h"
#include "game/world/dcDropPointRay.h"
#include "game/world/dcDynamicObject.h"
#include "game/world/dcFlitsPaal.h"
#include "game/world/dcWorldHost.h"
#include "game/world/dcGroundProbe.h"
#include "game/world/dcNodeGraph.h"
#include "game/world/dcOcclusionGrid.h"
#include "game/world/dcStreetLight.h"
#include "game/world/dcTLGroup.h"
#include "game/world/dcTrafficLamp.h"
#include "game/world/dcWorld.h"
#include "game/world/dcWorldFile.h"
#include "game/world/dcWorldFileReader.h"
#include "game/world/dcWorldLoadState.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr int32_t kObjectsPerCall = 1000;
// Name, second name, pose, ignored floats, mesh, ignored ints.
constexpr int64_t kStaticBytes = 4 + 4 + 12 + 16 + 12 + 4 + 8;
// Name, second name, pose, ignored floats, mesh, collision code.
constexpr int64_t kDynamicBytes = 4 + 4 + 12 + 16 + 12 + 4 + 4;
constexpr int64_t kLocatorBytes = 4 + 24;
// The group id stands right after "TRAFFICLITE".
constexpr int32_t kGroupIdAt = 11;
constexpr int32_t kGroupIdLength = 3;
// A BULB prop's halo hangs below and behind its origin.
constexpr dcVector3 kBulbHalo = {0.0f, -8.0f, -4.0f};

dcScene* GameScene()
{
    dcWorldHost* host = dcGetWorldHost();
    return host ? host->GetScene() : nullptr;
}

bool Starts(const dcString& name, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return static_cast<size_t>(name.Length()) >= n && std::memcmp(name.c_str(), prefix, n) == 0;
}

dcString UpperCopy(const dcString& name)
{
    dcString upper = dcString::FromBytes(name.c_str(), name.Length());
    upper.ToUpper();
    return upper;
}

// The decimal number at `at`: its digits up to the first non-digit; no
// digits (or the name ending there) read as 0. False when it exceeds `limit`.
bool NumberAt(const dcString& name, int32_t at, int32_t limit, int32_t& value)
{
    value = 0;
    for (int32_t i = at; i >= 0 && i < name.Length() && name[i] >= '0' && name[i] <= '9'; ++i) {
        value = value * 10 + (name[i] - '0');
        if (value > limit)
            return false;
    }
    return true;
}

// The pose, the ignored floats and the mesh of an object record.
bool ReadPlacement(dcWorldFileReader& r, dcWorldObject& object, const char* what)
{
    dcVector3 position;
    dcQuaternion rotation;
    if (!r.Vector(position, what) || !r.Rotation(rotation, what) || !r.Skip(12, what))
        return false;
    const int32_t mesh = r.Int();
    std::vector<dcWorldMesh>& meshes = r.World().Meshes();
    if (!r.Index(mesh, 0, static_cast<int32_t>(meshes.size()), "an object's mesh"))
        return false;
    object.SetMesh(&meshes[static_cast<size_t>(mesh)]);
    object.Place(position, rotation);
    return true;
}

// Runs the ground probe from a point; true with the point and the ground
// rotation when it lands.
bool ProbeGround(dcWorldFileReader& r, const dcVector3& from, dcVector3& point, dcMatrix& rotation)
{
    std::unique_ptr<dcGroundProbe>& probe = r.State().groundProbe;
    if (!probe)
        probe = std::make_unique<dcGroundProbe>();
    const dcGroundProbe::Result hit = probe->Cast(r.World(), from);
    if (!hit.hit)
        return false;
    point = hit.point;
    rotation = dcGroundProbe::GroundRotation(hit.normal);
    return true;
}

void MakePickup(dcWorldFileReader& r, dcDynamicObject* object, dcScene* scene)
{
    const dcString& name = object->name;
    // The letter is the seventh character: "BONUS_A".
    if (name.Length() < 7) {
        dcLogger::Error(dcGetLogger(), "%s: the prop %s names no pick-up", r.File().name.c_str(), name.c_str());
        return;
    }
    dcWorldNameHooks& hooks = dcGetWorldNameHooks();
    if (!hooks.makePickup) {
        if (!r.State().reportedPickups)
            dcLogger::Warning(dcGetLogger(), "%s: no pick-ups can be made; %s and the like stay plain props",
                            r.File().name.c_str(), name.c_str());
        r.State().reportedPickups = true;
        return;
    }
    dcEntity* pickup = hooks.makePickup(name[6], object);
    if (!pickup)
        return;
    if (scene)
        scene->Add(pickup);
    r.State().made.emplace_back(pickup);
}

void MakeStreetLight(dcWorldFileReader& r, dcDynamicObject* object)
{
    auto* light = new dcStreetLight;
    light->AddHalo(kBulbHalo);
    light->Attach(object);
    for (const dcStreetLight::Halo& halo : light->Halos())
        r.State().pendingPools.push_back({light, nullptr, light->HaloPosition(halo)});
    r.State().streetLights.push_back(light);
}

// TRAFFICLITE<group>_STATE<phase>_BOX<node id>.
void MakeTrafficLamp(dcWorldFileReader& r, dcDynamicObject* object, dcScene* scene)
{
    const dcString& name = object->name;
    const int32_t state = name.Find(dcString::FromChars("STATE"));
    const int32_t box = name.Find(dcString::FromChars("BOX"));
    if (state >= name.Length() || box >= name.Length())
        return;
    int32_t phase;
    int32_t nodeId;
    if (name.Length() < kGroupIdAt + kGroupIdLength || !NumberAt(name, state + 5, dcTLGroup::kMaxPhases - 1, phase) ||
        !NumberAt(name, box + 3, INT32_MAX / 10 - 9, nodeId)) {
        dcLogger::Error(dcGetLogger(), "%s: the traffic light %s is malformed; it stays a plain prop",
                        r.File().name.c_str(), name.c_str());
        return;
    }
    const dcString groupId = name.Substring(kGroupIdAt, kGroupIdLength);
    dcWorldLoadState& state0 = r.State();
    dcTLGroup* group = nullptr;
    for (dcTLGroup* g : state0.trafficGroups)
        if (g->name == groupId)
            group = g;
    if (!group) {
        auto made = std::make_unique<dcTLGroup>();
        group = made.get();
        group->name = groupId;
        state0.trafficGroups.push_back(group);
        if (scene)
            scene->Add(group);
        state0.made.push_back(std::move(made));
    }
    if (!group->GrowPhases(phase + 1))
        return;
    dcNodeGraph& roads = dcGetRoadGraph();
    dcGraphNode* node = roads.Node(0);
    for (size_t i = 0; i < state0.nodeIds.size(); ++i) {
        if (state0.nodeIds[i] == nodeId) {
            node = roads.Node(static_cast<int32_t>(i));
            break;
        }
    }
    // The lamp joins the prop's chain, which owns it.
    auto* lamp = new dcTrafficLamp(object, node);
    group->AddLamp(phase, lamp);
    // The last bulb whose probe lands decides where the pools lie.
    for (int32_t bulb = 0; bulb < dcTrafficLamp::kBulbs; ++bulb)
        state0.pendingPools.push_back({nullptr, lamp, lamp->BulbPosition(bulb)});
}

// One prop record and what its name makes; false when the file is refused.
bool ReadProp(dcWorldFileReader& r, int32_t index, dcScene* scene)
{
    const char* what = "a prop";
    dcWorld& world = r.World();
    auto owned = std::make_unique<dcDynamicObject>();
    dcDynamicObject* prop = owned.get();
    dcString ignored;
    if (!r.String(prop->name, what) || !r.String(ignored, what))
        return false;
    prop->name.ToUpper();
    if (!ReadPlacement(r, *prop, what))
        return false;
    const int32_t code = r.Int();
    world.DynamicObjects()[static_cast<size_t>(index)] = std::move(owned);
    if (scene)
        scene->Add(prop);
    prop->collisionCode = code;
    const dcString& name = prop->name;
    if (code != 0) {
        dcVector3 centre;
        dcVector3 half;
        if (!r.Vector(centre, what) || !r.Vector(half, what))
            return false;
        if (half.x < 0.0f || half.y < 0.0f || half.z < 0.0f)
            return r.Refuse("a prop's box has a negative size");
        prop->kind = r.Int();
        dcPhysicsBox& box = prop->GetGeometry();
        box.SetHalfExtents(dcVec3Scale(half, 1.01f));
        uint32_t flags = 0x31;
        switch (code) {
        case 1:
            box.SetCategoryBits(12);
            box.SetCollideBits(0xFFFFFFFFu);
            break;
        case 0xB00B:
            box.SetCategoryBits(0);
            box.SetCollideBits(12);
            break;
        case 0xBEEB:
            box.SetCategoryBits(12);
            box.SetCollideBits(12);
            break;
        default:
            box.SetCategoryBits(0);
            box.SetCollideBits(8);
            break;
        }
        // Barricades and bollards slide away when pushed.
        if (Starts(name, "BARRICADE") || Starts(name, "STLPIK")) {
            prop->kind = 4;
            flags &= ~1u;
            prop->collisionCode = 0;
            box.SetMaterial(dcDynamicObject::FrictionlessMaterial());
        }
        box.SetFlags(flags);
        box.SetOwner(prop);
        prop->PlaceGeometry();
        int32_t sounds = 2;
        if (Starts(name, "DYNAMIC_PHONE"))
            sounds = 1;
        else if (Starts(name, "DYNAMIC_PARKMTRA") || Starts(name, "PAAL_PARKMETER"))
            sounds = 3;
        else if (Starts(name, "BUILDING_TREE"))
            sounds = 6;
        if (dcHitSoundSet* set = world.GetHitSound(sounds))
            prop->AddExtension(set);
        if (dcPhysicsSpace* space = world.GetDynamicSpace())
            space->Add(&box);
    } else {
        prop->kind = 0;
    }
    if (Starts(name, "BONUS"))
        MakePickup(r, prop, scene);
    else if (Starts(name, "BULB"))
        MakeStreetLight(r, prop);
    else if (Starts(name, "TRAFFICLITE"))
        MakeTrafficLamp(r, prop, scene);
    return true;
}

// After the last prop, with the city mesh in place: the lamps' pools are
// laid on the ground and crowded street lights lose theirs; the props' space
// joins the physics and the world render the scene.
void FinishProps(dcWorldFileReader& r, dcScene* scene)
{
    dcWorld& world = r.World();
    dcWorldLoadState& state = r.State();
    for (const dcWorldLoadState::PendingPool& pool : state.pendingPools) {
        dcVector3 point;
        dcMatrix rotation;
        if (!ProbeGround(r, pool.from, point, rotation))
            continue;
        if (pool.light)
            pool.light->PlacePool(point, rotation);
        else
            pool.lamp->PlacePools(point, rotation);
    }
    state.pendingPools.clear();
    dcStreetLight::ThinOutPools(state.streetLights);
    if (dcPhysicsSpace* space = world.GetDynamicSpace())
        space->AddToWorld(&world.GetPhysicsWorld());
    if (scene && !world.GetRender().GetScene())
        scene->Add(&world.GetRender());
}

void MakeSpawnPair(dcWorldFileReader& r, const dcWorldLocator& locator)
{
    const dcString& name = locator.name;
    auto pair = std::make_unique<dcPedSpawnPair>();
    pair->a.position = locator.a;
    pair->b.position = locator.b;
    if (Starts(name, "HOOKER")) {
        r.State().hookers.push_back(std::move(pair));
        return;
    }
    const bool good = Starts(name, "TERRORIST_GOOD");
    if (good || Starts(name, "TERRORIST_EVIL")) {
        // "TERRORIST_GOOD_03": level 3 of the set, counted from 0; without a
        // number the level is -1, any.
        int32_t level;
        if (!NumberAt(name, 15, 1000000, level)) {
            dcLogger::Error(dcGetLogger(), "%s: the locator %s names a level beyond any; it makes nothing",
                            r.File().name.c_str(), name.c_str());
            return;
        }
        pair->levelSet = good ? 0 : 1;
        pair->level = level - 1;
    }
    r.State().terrorists.push_back(std::move(pair));
}

void MakeAmbientSound(dcWorldFileReader& r, const dcWorldLocator& locator, dcScene* scene)
{
    const dcString& name = locator.name;
    const struct {
        const char* prefix;
        int32_t mask;
        int32_t from;
    } rules[] = {
        {"SOUND_MORNING", 1, 14}, {"SOUND_AFTERNOON", 2, 16}, {"SOUND_EVENING", 4, 14},
        {"SOUND_NIGHT", 8, 12},   {"SOUND", 255, 6},
    };
    for (const auto& rule : rules) {
        if (!Starts(name, rule.prefix))
            continue;
        if (name.Length() <= rule.from) {
            dcLogger::Error(dcGetLogger(), "%s: the locator %s names no sound; it makes nothing",
                            r.File().name.c_str(), name.c_str());
            return;
        }
        auto sound = std::make_unique<dcAmbientSound>();
        const dcVector3 reach = locator.b - locator.a;
        const float radius = std::sqrt(dcVec3Dot(reach, reach));
        sound->position = locator.a;
        sound->nearDistance = radius;
        sound->farDistance = 2.0f * radius;
        sound->timeMask = rule.mask;
        sound->Setup(name.Mid(rule.from));
        if (scene)
            scene->Add(sound.get());
        r.State().made.push_back(std::move(sound));
        return;
    }
}

// A drop point without a street of its own takes the street under it.
void NameDropPoint(dcWorld& world, dcWorldLocator& locator)
{
    const int32_t blank = locator.name.FindChar(' ');
    const dcString text = locator.name.Mid(blank + 1).Trim();
    if (!text.IsEmpty())
        return;
    dcDropPointRay ray;
    ray.GetSphere().SetPosition(locator.a);
    dcPhysicsCollideGeoms(&world.GetPhysicsWorld(), &ray.GetSphere(), &world.GetCollision());
    const dcString& street = ray.GetStreetName();
    if (!street.IsEmpty())
        locator.name = dcFormat("%s%s", locator.name.c_str(), street.c_str());
}

// A static object: ROAD_ names its street, NOVIS hides it.
bool ReadStatic(dcWorldFileReader& r, dcWorldObject& object, dcScene* scene)
{
    const char* what = "a static object";
    dcString name;
    dcString ignored;
    if (!r.String(name, what) || !r.String(ignored, what))
        return false;
    const dcString upper = UpperCopy(name);
    if (Starts(upper, "ROAD_"))
        object.name = name.Mid(5);
    else if (Starts(upper, "NOVIS"))
        object.SetHidden(true);
    if (!ReadPlacement(r, object, what) || !r.Skip(8, what))
        return false;
    if (scene)
        scene->Add(&object);
    return true;
}

// The visibility cell file as the worker read it (waited for, should it
// still be at it); none when the data has no cell file. A listed yet
// unreadable file (a damaged package entry) is refused by the cells step,
// which falls back to the default grid, as for no file.
void TakeCellFile(dcWorld& world)
{
    dcWorldLoadState& state = world.GetLoadState();
    if (!state.cellRead)
        state.StartCellRead();
    state.cellFile = state.cellRead->Take();
    state.cellRead.reset();
}

// The objects to the cells the file names, or to the default grid's.
void MakeCells(dcWorld& world)
{
    dcWorldLoadState& state = world.GetLoadState();
    dcOcclusionGrid& grid = world.GetGrid();
    const std::unique_ptr<dcFile> file = std::move(state.cellFile);
    if (file && grid.LoadCells(*file, state.idBase, GameScene())) {
        grid.SetWorldBox(world.GetWorldBox());
        return;
    }
    for (dcWorldObject& object : world.StaticObjects())
        grid.AddTested(&object);
    for (std::unique_ptr<dcDynamicObject>& prop : world.DynamicObjects())
        grid.AddTested(prop.get());
    grid.BuildCells(world.GetWorldBox());
}

void MakeCamerasAndDropPoints(dcWorld& world)
{
    dcScene* scene = GameScene();
    dcWorldLoadState& state = world.GetLoadState();
    for (std::unique_ptr<dcDynamicObject>& prop : world.DynamicObjects()) {
        if (!Starts(prop->name, "FLITSPAAL"))
            continue;
        auto camera = std::make_unique<dcFlitsPaal>(prop.get());
        if (scene)
            scene->Add(camera.get());
        state.made.push_back(std::move(camera));
    }
    for (dcWorldLocator& locator : world.Locators())
        if (Starts(UpperCopy(locator.name), "DROPPOINT"))
            NameDropPoint(world, locator);
}

} // namespace

float dcLoadWorldStaticObjects(dcWorld& world, int32_t& subStep)
{
    dcWorldFileReader r(world);
    if (!r.IsOpen())
        return 1.0f;
    dcScene* scene = GameScene();
    if (subStep == 0)
        r.State().idBase = scene ? static_cast<int32_t>(scene->GetNextId()) : 0;
    std::vector<dcWorldObject>& objects = world.StaticObjects();
    const dcSlice slice =
        dcReadSlice(r, subStep, objects, kStaticBytes, "the static objects", kObjectsPerCall,
                    [&](int32_t i) { return ReadStatic(r, objects[static_cast<size_t>(i)], scene); });
    switch (slice) {
    case dcSlice::kCounted:
        return 0.0f;
    case dcSlice::kFull:
        return static_cast<float>(subStep) / static_cast<float>(objects.size()) * 0.9f;
    case dcSlice::kDone:
        break;
    default:
        return 1.0f;
    }
    // A triangle names a static object or none; none is -1 from here on.
    const int32_t count = static_cast<int32_t>(objects.size());
    for (dcPhysicsTriangle& t : world.GetCollision().Triangles())
        if (t.unused < 0 || t.unused >= count)
            t.unused = -1;
    return 1.0f;
}

float dcLoadWorldDynamicObjects(dcWorld& world, int32_t& subStep)
{
    dcWorldFileReader r(world);
    if (!r.IsOpen())
        return 1.0f;
    dcScene* scene = GameScene();
    if (subStep == 0)
        world.CreateDynamicSpace();
    std::vector<std::unique_ptr<dcDynamicObject>>& props = world.DynamicObjects();
    const dcSlice slice = dcReadSlice(r, subStep, props, kDynamicBytes, "the props", kObjectsPerCall,
                                      [&](int32_t i) { return ReadProp(r, i, scene); });
    switch (slice) {
    case dcSlice::kCounted:
        return 0.0f;
    case dcSlice::kFull:
        if (dcPhysicsSpace* space = world.GetDynamicSpace())
            space->Clean();
        return static_cast<float>(subStep + 1) / static_cast<float>(props.size()) * 0.9f;
    case dcSlice::kDone:
        // The lamps' pools rest on the city's mesh: its tree must be in
        // place. Until it is, each call reads no more props and asks again.
        if (!dcWorldCollisionReady(world))
            return 0.9f;
        FinishProps(r, scene);
        return 1.0f;
    default:
        return 1.0f;
    }
}

float dcLoadWorldLocators(dcWorld& world, int32_t& subStep)
{
    // Four calls, each within a frame: the locators, the cell file's taking,
    // the cells, the speed cameras and drop points.
    switch (subStep) {
    case 0:
        break;
    case 1:
        ++subStep;
        TakeCellFile(world);
        return 0.5f;
    case 2:
        ++subStep;
        MakeCells(world);
        return 0.75f;
    default:
        MakeCamerasAndDropPoints(world);
        return 1.0f;
    }
    // A load cut short after the collision step still ends with its mesh
    // in place.
    if (!dcWorldCollisionReady(world))
        return 0.0f;
    dcWorldFileReader r(world);
    if (!r.IsOpen())
        return 1.0f;
    dcScene* scene = GameScene();
    dcWorldLoadState& state = r.State();
    int32_t n;
    if (!r.Count(n, kLocatorBytes, "the locators"))
        return 1.0f;
    std::vector<dcWorldLocator>& locators = world.Locators();
    locators.assign(static_cast<size_t>(n), dcWorldLocator());
    for (dcWorldLocator& locator : locators)
        if (!r.String(locator.name, "a locator") || !r.Vector(locator.a, "a locator") ||
            !r.Vector(locator.b, "a locator"))
            return 1.0f;
    for (const dcWorldLocator& locator : locators) {
        if (Starts(locator.name, "HOOKER") || Starts(locator.name, "TERRORIST"))
            MakeSpawnPair(r, locator);
        else if (Starts(locator.name, "SOUND"))
            MakeAmbientSound(r, locator, scene);
    }
    for (std::unique_ptr<dcPedSpawnPair>& pair : state.terrorists)
        pair->a.Link(&pair->b);
    r.NoteEnd("the locators");
    state.file.reset();
    world.GetPhysicsWorld().CleanSpace();
    ++subStep;
    return 0.25f;
}
