/*
 * Reads lighting, coordinate sources and lights from an XML description and feeds the matching
 * shader variables to FixedFunctionDevice. Descriptions share one mirror of the values last sent,
 * so switching between them resends only what differs. An input passes two filters: its binding
 * and change count tell whether to read it, then a byte comparison tells whether the value is new.
 * Apply first makes the mirror fit the device and the live bindings, then sends transforms,
 * stages, material and lights, and binds the program last. The mirror is plain global state
 * without locking.
 */
#include "engine/render/FixedVertexProgram.h"

#include "engine/core/dcLogger.h"
#include "engine/render/D3D9Video.h"
#include "engine/render/FixedFunctionState.h"
#include "engine/render/ShaderParse.h"
#include "engine/render/ShaderVarBlock.h"
#include "engine/render/ShaderVarRegistry.h"
#include "engine/render/ShaderXml.h"

#include <cstring>

namespace {

using ShaderParse::StartsWithNoCase;

// Cache entries: the eight well-known variables, then four per light.
enum WellKnown { kWorld, kView, kProj, kEmissive, kAmbient, kDiffuse, kSpecular, kShininess, kWellKnownCount };
// Must stay in the order of WellKnown, since the enum value indexes both this table and g_ids.
const char* const kWellKnownNames[kWellKnownCount] = {"World",      "View",       "Proj",        "MatEmissive",
                                                       "MatAmbient", "MatDiffuse", "MatSpecular", "MatShininess"};

// The last binding and change count an input was taken from.
struct Tracker {
    // Compared by address only and never read through, so it may outlive the binding it names.
    const ShaderVarBinding* binding;
    int32_t changeCount;
};

// What the fixed-function path last sent, shared by every description.
struct Mirror {
    // The device's serial, not its address. The struct is cleared with memset, so its members must
    // stay plain data.
    uint32_t device;
    uint32_t freeGeneration;
    Tracker transforms[3];
    uint8_t transformBytes[3][64];
    FixedMaterial material;
    Tracker materialInputs[5];
    float materialRaw[5][4];
    FixedLight lights[8];
    Tracker lightInputs[8][4];
    float lightRaw[8][4][4];
};

// Describes one device at a time; applying on another device resets it.
Mirror g_mirror;
bool g_mirrorMade = false;
// Filled at the first Apply and kept from then on, whatever device is in use.
int32_t g_ids[kWellKnownCount];
bool g_idsRegistered = false;

// Stands for "a binding that is gone": differs from every real lookup.
const ShaderVarBinding g_gone = {};

// Starts the mirror over for a device. The identity transforms match what a new
// FixedFunctionDevice holds, so a variable that holds the identity is not sent to it.
void ResetMirrorFor(uint32_t device)
{
    std::memset(&g_mirror, 0, sizeof(g_mirror));
    g_mirror.device = device;
    g_mirror.freeGeneration = ShaderVarBlock::FreeGeneration();
    for (int32_t t = 0; t < 3; ++t) {
        g_mirror.transforms[t].changeCount = -1;
        // The identity equals its own transpose, so it can be compared with the transposed bytes
        // of a variable.
        std::memcpy(g_mirror.transformBytes[t], &dcMatrixIdentity, 64);
    }
    g_mirrorMade = true;
}

// Binding records were freed: a remembered pointer may now name another
// binding, so every input is looked at again (values stay).
void ForgetBindings()
{
    // Null would not do as the marker: a missing variable looks up as null and would seem
    // unchanged. The address of g_gone matches no lookup, so even a variable that has vanished is
    // read again.
    for (Tracker& t : g_mirror.transforms)
        t = {&g_gone, -1};
    for (Tracker& t : g_mirror.materialInputs)
        t = {&g_gone, -1};
    for (auto& light : g_mirror.lightInputs)
        for (Tracker& t : light)
            t = {&g_gone, -1};
    g_mirror.freeGeneration = ShaderVarBlock::FreeGeneration();
}

// Whether the input needs looking at, remembering the binding.
bool Look(Tracker& tracker, const ShaderVarBinding* binding)
{
    // Two null lookups count as unchanged, and the test for null comes before the change count is
    // read.
    if (binding == tracker.binding && (!binding || binding->changeCount == tracker.changeCount))
        return false;
    tracker.binding = binding;
    tracker.changeCount = binding ? binding->changeCount : 0;
    return true;
}

// The value's first `count` floats; only the value's own bytes are read,
// the rest is 0. A missing value gives (0, 0, 0, 1).
void ReadFloats(const ShaderVarBinding* binding, float* out, int32_t count)
{
    const void* data = binding ? binding->Data() : nullptr;
    if (!data) {
        // Index 3 exists only when at least four floats are asked for, so a missing direction of
        // three floats is (0, 0, 0).
        for (int32_t k = 0; k < count; ++k)
            out[k] = k == 3 ? 1.0f : 0.0f;
        return;
    }
    std::memset(out, 0, sizeof(float) * count);
    int32_t bytes = binding->Size();
    // Clamped to the room in `out`. A 12-byte value read as four floats ends in 0, whereas a
    // missing value ends in 1.
    if (bytes > static_cast<int32_t>(sizeof(float)) * count)
        bytes = static_cast<int32_t>(sizeof(float)) * count;
    if (bytes > 0)
        std::memcpy(out, data, static_cast<size_t>(bytes));
}

// Takes a colour input into `raw`; true when its bytes changed.
bool TakeInput(Tracker& tracker, const ShaderVarBinding* binding, float raw[4], int32_t count)
{
    if (!Look(tracker, binding))
        return false;
    // Zeroed so that with a count of 3 the fourth float is defined, as the comparison below covers
    // all four.
    float value[4] = {};
    ReadFloats(binding, value, count);
    // The change count can move while the value stays the same; then nothing needs sending.
    if (std::memcmp(value, raw, sizeof(value)) == 0)
        return false;
    std::memcpy(raw, value, sizeof(value));
    return true;
}

// Does not search: it returns the value half of attribute pair i.
const char* Find(const char** attributes, int32_t i)
{
    return attributes[i * 2 + 1];
}

} // namespace

// OnStart fills the description while Parse runs, so the handler must be set first. A parse error
// is logged and what was read before it stays.
FixedVertexProgram::FixedVertexProgram(D3D9Video* video, const dcString& name) : VertexProgram(video, name)
{
    ShaderXml xml;
    xml.Open(name);
    xml.CreateParser();
    xml.SetUserData(this);
    xml.SetHandler(&FixedVertexProgram::OnStart);
    xml.ReadFile();
    if (!xml.Parse())
        dcLogger::Error(dcGetLogger(), "%s contains errors", name.c_str());
}

// Only drops the flag; the next Apply rebuilds the mirror for its device.
void FixedVertexProgram::ResetMirror()
{
    g_mirrorMade = false;
}

// Handles the three element kinds by name prefix. Attribute names may be shortened, since each
// keyword is tested for beginning with the given name.
void FixedVertexProgram::OnStart(void* user, const char* element, const char** attributes)
{
    auto* self = static_cast<FixedVertexProgram*>(user);
    if (StartsWithNoCase(element, "Root")) {
        for (int32_t i = 0; attributes[i * 2]; ++i)
            if (StartsWithNoCase("Lighting", attributes[i * 2]))
                self->m_lighting = ShaderParse::ParseInt(Find(attributes, i)) != 0 ? 1 : 0;
        return;
    }
    if (StartsWithNoCase(element, "Stage")) {
        self->m_ignoringStage = static_cast<int32_t>(self->m_texCoords.size()) >= MaxStages;
        if (self->m_ignoringStage) {
            if (!self->m_loggedStages)
                dcLogger::Warning(dcGetLogger(), "%s: more than %d stages, the rest are ignored",
                                  self->name.c_str(), MaxStages);
            self->m_loggedStages = true;
            return;
        }
        // By default a stage uses the coordinate set of its own number, so the third stage gets 2;
        // TexCoordSource replaces it.
        self->m_texCoords.push_back(static_cast<int32_t>(self->m_texCoords.size()));
        for (int32_t i = 0; attributes[i * 2]; ++i)
            if (StartsWithNoCase("TexCoordSource", attributes[i * 2]))
                self->m_texCoords.back() = ShaderParse::ParseTexCoordSource(Find(attributes, i));
        return;
    }
    if (StartsWithNoCase(element, "Light")) {
        // The limit matches the eight light slots of the mirror, which Apply indexes without a
        // check of its own.
        self->m_ignoringLight = static_cast<int32_t>(self->m_lights.size()) >= MaxLights;
        if (self->m_ignoringLight) {
            if (!self->m_loggedLights)
                dcLogger::Warning(dcGetLogger(), "%s: more than %d lights, the rest are ignored",
                                  self->name.c_str(), MaxLights);
            self->m_loggedLights = true;
            return;
        }
        // No type and no variables until the attributes name them.
        self->m_lights.push_back({ShaderParse::NoKeyword, -1, -1, -1, -1});
        FixedLightDesc& light = self->m_lights.back();
        for (int32_t i = 0; attributes[i * 2]; ++i) {
            const char* attribute = attributes[i * 2];
            const char* value = Find(attributes, i);
            if (StartsWithNoCase("Type", attribute))
                light.type = ShaderParse::ParseLightType(value);
            else if (StartsWithNoCase("Ambient", attribute))
                light.ambient = ShaderVarRegistry::GetId(dcString::FromChars(value));
            else if (StartsWithNoCase("Diffuse", attribute))
                light.diffuse = ShaderVarRegistry::GetId(dcString::FromChars(value));
            else if (StartsWithNoCase("Specular", attribute))
                light.specular = ShaderVarRegistry::GetId(dcString::FromChars(value));
            else if (StartsWithNoCase("Direction", attribute))
                light.direction = ShaderVarRegistry::GetId(dcString::FromChars(value));
        }
    }
}

// Brings the device in line with this description and the current variables. The order matters at
// both ends: the mirror is checked before any input is compared, and the bind comes after every
// state it reads.
void FixedVertexProgram::Apply(ShaderVarBlock* start, ShaderVarCache& cache)
{
    FixedFunctionDevice* device = FixedFunctionDevice::Of(video);
    if (!device)
        return;
    if (!(video->flags & Video::HardwareTransform)) {
        video->SetSoftwareVertexProcessing(true);
        video->FixBuffersForSoftware();
    } else {
        video->SetSoftwareVertexProcessing(false);
    }
    if (!g_idsRegistered) {
        for (int32_t k = 0; k < kWellKnownCount; ++k)
            g_ids[k] = ShaderVarRegistry::GetId(dcString::FromChars(kWellKnownNames[k]));
        g_idsRegistered = true;
    }
    // The serial tells a new device from an old one that had the same address, which a pointer
    // comparison would miss.
    if (!g_mirrorMade || g_mirror.device != device->Serial())
        ResetMirrorFor(device->Serial());
    // Must come before any tracker is compared, since a freed binding's address may be in use
    // again.
    if (g_mirror.freeGeneration != ShaderVarBlock::FreeGeneration())
        ForgetBindings();

    const int32_t lightCount = static_cast<int32_t>(m_lights.size());
    // Entries 0..7 are the well-known variables and light i starts at 8 + 4 * i, so the diffuse of
    // light 1 is entry 13.
    GrowShaderVarCache(cache, kWellKnownCount + 4 * lightCount);
    auto binding = [&](int32_t entry, int32_t id) -> ShaderVarBinding* {
        // Only found bindings are kept. A null entry is looked up again at the next Apply, so a
        // variable added later is still picked up.
        if (!cache[entry] && start)
            cache[entry] = start->FindVar(id);
        return cache[entry];
    };

    // Transforms: the variables hold them transposed.
    static const int32_t kTransformOf[3] = {FixedTransform::World, FixedTransform::View, FixedTransform::Projection};
    // Relies on kWorld, kView and kProj being consecutive. A missing variable leaves the device's
    // matrix as it was.
    for (int32_t t = 0; t < 3; ++t) {
        ShaderVarBinding* b = binding(kWorld + t, g_ids[kWorld + t]);
        if (!b)
            continue;
        Tracker& tracker = g_mirror.transforms[t];
        if (b == tracker.binding && b->changeCount == tracker.changeCount)
            continue;
        // Recorded before the data check, so a binding without data is passed over until its
        // change count moves.
        tracker = {b, b->changeCount};
        float value[16];
        if (!b->Data())
            continue;
        ReadFloats(b, value, 16);
        // Compared in the variable's own layout, before the transpose, because transformBytes
        // stores it that way.
        if (std::memcmp(value, g_mirror.transformBytes[t], 64) == 0)
            continue;
        std::memcpy(g_mirror.transformBytes[t], value, 64);
        dcMatrix m;
        // Undoes the transpose: value[3], for example, goes to m(3, 0), the x translation of a
        // row-vector matrix.
        for (int32_t r = 0; r < 4; ++r)
            for (int32_t c = 0; c < 4; ++c)
                m(r, c) = value[c * 4 + r];
        device->SetTransform(kTransformOf[t], m);
    }

    for (size_t i = 0; i < m_texCoords.size(); ++i)
        video->SetTextureStageState(static_cast<int32_t>(i), FixedStageState::TexCoordIndex,
                                    static_cast<uint32_t>(m_texCoords[i]));

    // Material: diffuse and specular are doubled on the way.
    bool materialChanged = false;
    float* raw[5] = {g_mirror.materialRaw[0], g_mirror.materialRaw[1], g_mirror.materialRaw[2],
                     g_mirror.materialRaw[3], g_mirror.materialRaw[4]};
    // The enum order kEmissive, kAmbient, kDiffuse, kSpecular fixes which row of `raw` each colour
    // lands in; the copy below depends on it.
    for (int32_t k = 0; k < 4; ++k)
        materialChanged |= TakeInput(g_mirror.materialInputs[k], binding(kEmissive + k, g_ids[kEmissive + k]), raw[k], 4);
    {
        ShaderVarBinding* b = binding(kShininess, g_ids[kShininess]);
        if (Look(g_mirror.materialInputs[4], b)) {
            float value[4] = {};
            // A missing shininess leaves the 0 from the initialiser. Only the first float, 4
            // bytes, is compared and stored.
            if (b && b->Data())
                ReadFloats(b, value, 1);
            if (std::memcmp(value, raw[4], 4) != 0) {
                raw[4][0] = value[0];
                materialChanged = true;
            }
        }
    }
    // SetMaterial takes the whole material, so one changed input rebuilds all of it from the raw
    // values.
    if (materialChanged) {
        FixedMaterial& m = g_mirror.material;
        for (int32_t c = 0; c < 4; ++c) {
            m.emissive[c] = raw[0][c];
            m.ambient[c] = raw[1][c];
            // Doubling covers alpha too: 0.5 is sent as 1.0. The mirror keeps the undoubled value,
            // so later comparisons still match the variable.
            m.diffuse[c] = raw[2][c] * 2.0f;
            m.specular[c] = raw[3][c] * 2.0f;
        }
        m.power = raw[4][0];
        device->SetMaterial(m);
    }

    if (!m_lighting) {
        // The lights need no switching off here, because BindVertexProgram leaves the light mask
        // at 0 when lighting is off.
        video->SetRenderState(osGpuRenderState::Lighting, 0);
    } else {
        video->SetRenderState(osGpuRenderState::Lighting, 1);
        for (int32_t i = 0; i < lightCount; ++i) {
            const FixedLightDesc& desc = m_lights[static_cast<size_t>(i)];
            FixedLight& light = g_mirror.lights[i];
            light.type = desc.type;
            int32_t base = kWellKnownCount + 4 * i;
            bool changed = false;
            // The |= runs TakeInput for all four inputs. A short-circuiting || would skip the rest
            // after the first change and leave their trackers and raw values behind.
            changed |= TakeInput(g_mirror.lightInputs[i][0], binding(base, desc.ambient), g_mirror.lightRaw[i][0], 4);
            changed |= TakeInput(g_mirror.lightInputs[i][1], binding(base + 1, desc.diffuse), g_mirror.lightRaw[i][1], 4);
            changed |= TakeInput(g_mirror.lightInputs[i][2], binding(base + 2, desc.specular), g_mirror.lightRaw[i][2], 4);
            changed |= TakeInput(g_mirror.lightInputs[i][3], binding(base + 3, desc.direction), g_mirror.lightRaw[i][3], 3);
            // Filled from the mirror's raw values, so a light sent for one changed input carries
            // its other three as well.
            for (int32_t c = 0; c < 4; ++c) {
                light.ambient[c] = g_mirror.lightRaw[i][0][c];
                light.diffuse[c] = g_mirror.lightRaw[i][1][c];
                light.specular[c] = g_mirror.lightRaw[i][2][c];
            }
            // The variable points towards the light, while FixedLight holds the way it shines.
            // UploadVertexRegisters negates again: (0, 1, 0) is stored as (0, -1, 0) and, with an
            // identity view, reaches the register as (0, 1, 0).
            for (int32_t c = 0; c < 3; ++c)
                light.direction[c] = -g_mirror.lightRaw[i][3][c];
            if (changed)
                device->SetLight(i, light);
            // Cheap to repeat, as LightEnable marks the state dirty only when the bit changes.
            device->LightEnable(i, true);
        }
        // Lights an earlier description switched on do not shine here.
        for (int32_t i = lightCount; i < MaxLights; ++i)
            device->LightEnable(i, false);
    }
    // Last, because the key reads the lighting state, coordinate sources and light switches set
    // above, and the upload takes the new matrices, material and lights.
    device->BindVertexProgram();
}
