#include "tools/dcmkdata/DemoCarBodies.h"

#include "tools/dcmkdata/DemoKit.h"

#include <cmath>

namespace {

using demoshape::Block;
using demoshape::Builder;
using demoshape::Hull;
using demoshape::Slice;
using demoshape::Tapered;

// The shared pictures.
const char kGlass[] = "CarGlass.DCT";
const char kTrim[] = "CarTrim.DCT";
const char kChrome[] = "CarChrome.DCT";
const char kHeadLamp[] = "CarHeadLamp.DCT";
const char kTailLamp[] = "CarTailLamp.DCT";
const char kPlate[] = "CarPlate.DCT";
const char kTaxiSign[] = "TaxiSign.DCT";
const char kTaxiSignBody[] = "TaxiSignBody.DCT";
const char kBarRed[] = "CarBarRed.DCT";
const char kBarBlue[] = "CarBarBlue.DCT";

// How far the lower body stands back from the bumpers' faces.
constexpr float kBumperDepth = 0.6f;

struct Materials {
    int32_t paint, second, glass, trim, chrome, head, tail, plate;
};

// The body below the windows: a band along the whole length above the
// wheel arches, the skirts between and beyond them, a dark floor inside
// that the arches show, and a rounded shoulder.
void LowerBody(Builder& b, const dcDemoBody& s, const Materials& m)
{
    const float w = s.halfWidth;
    const float front = s.nose + kBumperDepth;
    const float back = s.tail - kBumperDepth;
    const float reach = s.wheelRadius + 0.9f;
    const float archTop = std::min(2.0f * s.wheelRadius + 0.8f, s.belt - 0.6f);
    b.Add(m.paint, Tapered(-w, w, archTop, s.belt, front, back, 0.35f, 0.25f, 0.25f));
    // Skirts: before the front arch, between the arches, behind the back.
    const float spans[3][2] = {{front, s.axle[0] - reach}, {s.axle[0] + reach, s.axle[1] - reach},
                               {s.axle[1] + reach, back}};
    for (const auto& span : spans)
        if (span[1] > span[0])
            b.Add(m.paint, Block(-w, s.sill, span[0], w, archTop, span[1]));
    // Each arch's dark lip and the floor seen through it.
    for (float a : s.axle)
        b.Add(m.trim, Block(-w, archTop - 0.5f, a - reach, w, archTop, a + reach));
    // Short of the ends: a face on the skirt's would flicker with it.
    b.Add(m.trim, Block(-w + 2.6f, s.sill, front + 0.3f, w - 2.6f, archTop, back - 0.3f));
}

// Bumpers, grille, number plates and the lamps, the lamps' middles where the
// car type's light points are.
void Ends(Builder& b, const dcDemoBody& s, const Materials& m)
{
    const float w = s.halfWidth;
    const float low = s.sill + 0.2f;
    const float high = s.sill + 2.4f;
    b.Add(m.trim, Block(-w + 0.1f, low, s.nose + 0.15f, w - 0.1f, high, s.nose + kBumperDepth + 0.4f));
    b.Add(m.trim, Block(-w + 0.1f, low, s.tail - kBumperDepth - 0.4f, w - 0.1f, high, s.tail - 0.15f));
    b.Add(m.plate, Block(-2.2f, low + 0.5f, s.nose, 2.2f, low + 1.6f, s.nose + 0.3f));
    b.Add(m.plate, Block(-2.2f, low + 0.5f, s.tail - 0.3f, 2.2f, low + 1.6f, s.tail));
    const float face = s.nose + kBumperDepth;
    const float grille = std::max(1.0f, s.headX - 2.2f);
    b.Add(m.chrome, Block(-grille, s.lampY - 1.4f, face - 0.2f, grille, s.lampY + 0.6f, face + 0.2f));
    b.Add(m.trim, Block(-grille + 0.4f, s.lampY - 1.0f, face - 0.25f, grille - 0.4f, s.lampY + 0.2f, face));
    for (float side : {-1.0f, 1.0f}) {
        const float hx = side * s.headX;
        b.Add(m.head, Block(hx - 1.7f, s.lampY - 0.8f, face - 0.3f, hx + 1.7f, s.lampY + 0.8f, face + 0.2f));
        const float tx = side * s.tailX;
        b.Add(m.tail, Block(tx - 1.3f, s.lampY - 0.9f, s.tail - kBumperDepth - 0.2f, tx + 1.3f, s.lampY + 0.9f,
                            s.tail - kBumperDepth + 0.3f));
    }
}

// The glass of a cabin between two z from the belt to `glassTop`, the roof
// over it up to `roofTop`, and its pillars. `rake` and `fall` are how far
// the windscreen and the rear window lean.
void Cabin(Builder& b, const dcDemoBody& s, const Materials& m, float z0, float z1, float rake, float fall,
           int32_t panes, float glassTop, float roofTop, bool detail)
{
    const float w = s.halfWidth - 0.5f;
    const Hull glass = Tapered(-w, w, s.belt, glassTop, z0, z1, 1.2f, rake, fall);
    b.Add(m.glass, glass);
    const Hull& g = glass;
    b.Add(m.paint, Tapered(g.c[4].x - 0.2f, g.c[5].x + 0.2f, glassTop, roofTop, g.c[4].z - 0.2f, g.c[7].z + 0.2f,
                           0.2f, 0.2f, 0.2f));
    if (!detail)
        return;
    for (float u : {0.0f, 0.95f}) {
        b.Add(m.paint, Slice(glass, u, u + 0.05f, 0.0f, 1.0f, 0.0f, 0.04f, 0.1f));
        b.Add(m.paint, Slice(glass, u, u + 0.05f, 0.0f, 1.0f, 0.96f, 1.0f, 0.1f));
    }
    // Pillars between the side windows, across the cabin.
    for (int32_t k = 1; k < panes; ++k) {
        const float at = static_cast<float>(k) / static_cast<float>(panes);
        b.Add(m.paint, Slice(glass, 0.0f, 1.0f, 0.0f, 1.0f, at - 0.02f, at + 0.02f, 0.1f));
    }
    // A strip of chrome under the windows.
    b.Add(m.chrome, Block(-s.halfWidth, s.belt - 0.3f, z0 + 0.5f, s.halfWidth, s.belt, z1 - 0.5f));
}

// Where the cabin runs along z: the roof's sign and light bar stand at its
// middle.
void CabinSpan(const dcDemoBody& s, float cabin[2])
{
    const float front = s.nose + kBumperDepth;
    const float back = s.tail - kBumperDepth;
    const float length = back - front;
    const float shares[5][2] = {{0.31f, 0.80f}, {0.30f, 1.0f}, {0.16f, 0.38f}, {0.0f, 0.24f}, {0.0f, 1.0f}};
    const auto* at = shares[static_cast<int32_t>(s.shape)];
    cabin[0] = front + at[0] * length;
    cabin[1] = front + at[1] * length;
}

constexpr float kBarHalf = 4.6f;

} // namespace

std::vector<fixtures::DcmPoint> dcDemoLightBarPoints(const dcDemoBody& body, float lift)
{
    float cabin[2];
    CabinSpan(body, cabin);
    const float z = (cabin[0] + cabin[1]) / 2.0f;
    const float y = body.roof + 0.9f + lift;
    const float x = kBarHalf / 2.0f;
    return {{"COP_RED", {-x, y, z}, {-x, y + 4.0f, z}}, {"COP_BLUE", {x, y, z}, {x, y + 4.0f, z}}};
}

void dcBuildDemoBody(Builder& b, const dcDemoBody& s, bool detail)
{
    Materials m{};
    m.paint = b.Material(s.paint);
    m.second = b.Material(s.second.empty() ? s.paint : s.second);
    m.glass = b.Material(kGlass);
    m.trim = b.Material(kTrim);
    if (detail) {
        m.chrome = b.Material(kChrome);
        m.head = b.Material(kHeadLamp);
        m.tail = b.Material(kTailLamp);
        m.plate = b.Material(kPlate);
    }
    LowerBody(b, s, m);
    if (detail)
        Ends(b, s, m);
    const float w = s.halfWidth;
    const float front = s.nose + kBumperDepth;
    const float back = s.tail - kBumperDepth;
    const float length = back - front;
    float cabin[2];
    CabinSpan(s, cabin);
    switch (s.shape) {
    case dcDemoShape::Saloon: {
        // Bonnet, cabin, boot: three boxes.
        b.Add(m.paint, Tapered(-w, w, s.belt, s.belt + 0.6f, front, cabin[0], 0.4f, 0.8f, 0.0f));
        Cabin(b, s, m, cabin[0], cabin[1], 0.12f * length, 0.09f * length, 2, s.roof - 0.4f, s.roof, detail);
        b.Add(m.paint, Tapered(-w, w, s.belt, s.belt + 0.9f, cabin[1], back, 0.4f, 0.0f, 0.6f));
        break;
    }
    case dcDemoShape::Hatchback: {
        b.Add(m.paint, Tapered(-w, w, s.belt, s.belt + 0.6f, front, cabin[0], 0.4f, 0.8f, 0.0f));
        Cabin(b, s, m, cabin[0], cabin[1], 0.13f * length, 0.07f * length, 2, s.roof - 0.4f, s.roof, detail);
        break;
    }
    case dcDemoShape::Van: {
        // A short sloping bonnet, then the glass of the cab and the tall
        // closed box behind it, one piece.
        b.Add(m.paint, Tapered(-w, w, s.belt, s.belt + 1.0f, front, cabin[0], 0.4f, 1.5f, 0.0f));
        Cabin(b, s, m, cabin[0], cabin[1] + 0.8f, 0.09f * length, 0.0f, 1, s.belt + 4.5f, s.roof, detail);
        b.Add(m.second, Tapered(-w, w, s.belt, s.roof, cabin[1], back, 0.3f, 0.0f, 0.2f));
        break;
    }
    case dcDemoShape::Truck: {
        // A cab over the front wheels and a tall box on the chassis.
        Cabin(b, s, m, cabin[0], cabin[1], 0.03f * length, 0.0f, 1, s.belt + 5.0f, s.belt + 7.5f, detail);
        b.Add(m.second, Block(-w - 0.3f, s.sill + 1.0f, cabin[1] + 0.8f, w + 0.3f, s.roof, back + 0.3f));
        break;
    }
    case dcDemoShape::Bus: {
        // Windows along its whole length, a pillar every few metres.
        Cabin(b, s, m, front, back, 0.02f * length, 0.01f * length, 6, s.roof - 3.5f, s.roof, detail);
        break;
    }
    }
    if (!detail)
        return;
    const float mid = (cabin[0] + cabin[1]) / 2.0f;
    if (!s.stripe.empty())
        b.Add(b.Material(s.stripe),
              Block(-w - 0.06f, s.belt - 1.9f, cabin[0] - 1.0f, w + 0.06f, s.belt - 0.8f, cabin[1] + 0.5f));
    if (s.taxiSign) {
        // A lamp box with the lettering on its front and back.
        const Hull sign = Tapered(-3.2f, 3.2f, s.roof, s.roof + 1.5f, mid - 1.2f, mid + 1.2f, 0.2f, 0.3f, 0.3f);
        b.Add(b.Material(kTaxiSignBody), sign);
        const int32_t letters = b.Material(kTaxiSign);
        const float out = 0.03f;
        const demoshape::V3 front[4] = {{sign.c[0].x, sign.c[0].y, sign.c[0].z - out},
                                        {sign.c[1].x, sign.c[1].y, sign.c[1].z - out},
                                        {sign.c[5].x, sign.c[5].y, sign.c[5].z - out},
                                        {sign.c[4].x, sign.c[4].y, sign.c[4].z - out}};
        b.Panel(letters, front, {0.0f, 0.0f, -1.0f});
        const demoshape::V3 rear[4] = {{sign.c[2].x, sign.c[2].y, sign.c[2].z + out},
                                       {sign.c[3].x, sign.c[3].y, sign.c[3].z + out},
                                       {sign.c[7].x, sign.c[7].y, sign.c[7].z + out},
                                       {sign.c[6].x, sign.c[6].y, sign.c[6].z + out}};
        b.Panel(letters, rear, {0.0f, 0.0f, 1.0f});
    }
    if (s.lightBar) {
        b.Add(m.trim, Block(-kBarHalf - 0.2f, s.roof, mid - 1.3f, kBarHalf + 0.2f, s.roof + 0.4f, mid + 1.3f));
        b.Add(b.Material(kBarRed), Block(-kBarHalf, s.roof + 0.4f, mid - 1.1f, -0.4f, s.roof + 1.4f, mid + 1.1f));
        b.Add(b.Material(kBarBlue), Block(0.4f, s.roof + 0.4f, mid - 1.1f, kBarHalf, s.roof + 1.4f, mid + 1.1f));
    }
}

std::string dcDemoBodyFile(const dcDemoBody& body, bool detail, float lift, bool frontPlusZ, float squash,
                           const std::function<std::string(const std::string&)>& retexture)
{
    Builder b;
    dcBuildDemoBody(b, body, detail);
    if (frontPlusZ)
        b.MirrorZ();
    fixtures::DcmModel model = b.Model("Body", retexture);
    if (squash != 1.0f)
        model = demokit::StretchedModel(model, 1.0f, squash, 1.0f);
    const float up[3] = {0.0f, lift, 0.0f};
    return demokit::LitModelFile(demokit::ShiftedModel(model, up), "Model.DCS");
}

std::string dcDemoDented(const std::string& texture)
{
    const size_t dot = texture.rfind('.');
    return texture.substr(0, dot) + "Dented" + texture.substr(dot);
}

namespace {

uint32_t Shade(uint32_t argb, float share)
{
    auto channel = [&](int32_t shift) {
        const float v = static_cast<float>((argb >> shift) & 255u) * share;
        return static_cast<uint32_t>(std::min(255.0f, v)) << shift;
    };
    return (argb & 0xFF000000u) | channel(16) | channel(8) | channel(0);
}

// A paint with a soft sheen across it: lighter at the top of a face.
std::string Paint(uint32_t argb)
{
    return demokit::Picture(16, 16, [argb](int32_t, int32_t y) { return Shade(argb, 1.08f - 0.012f * static_cast<float>(y)); });
}

// "TAXI" in block letters, dark on a warm white lamp, each letter 5 x 7
// cells of a 64 x 16 picture.
std::string TaxiSign()
{
    static const char* const kGlyphs[4][7] = {
        {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."},
        {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"},
        {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"},
        {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"},
    };
    return demokit::Picture(64, 16, [](int32_t x, int32_t y) -> uint32_t {
        const int32_t cell = 2;
        const int32_t gy = (y - 1) / cell;
        const int32_t letter = (x - 4) / 15;
        const int32_t gx = ((x - 4) % 15) / cell;
        const bool inside = y >= 1 && gy < 7 && x >= 4 && letter < 4 && gx < 5;
        if (inside && kGlyphs[letter][gy][gx] == '#')
            return 0xFF181818u;
        return y == 0 || y == 15 ? 0xFF202020u : 0xFFFFF4C8u;
    });
}

} // namespace

void dcAppendDemoPaint(std::vector<fixtures::ZipMember>& members, const std::string& name, uint32_t argb)
{
    members.push_back({"Textures/" + name, Paint(argb), true});
    members.push_back({"Textures/" + dcDemoDented(name), Paint(Shade(argb, 0.68f)), true});
}

void dcAppendDemoBodyPictures(std::vector<fixtures::ZipMember>& members)
{
    using demokit::Picture;
    members.insert(members.end(), {
        // Dark tinted glass with a pale sky reflection along its top.
        {std::string("Textures/") + kGlass,
         Picture(16, 16, [](int32_t, int32_t y) { return y < 3 ? 0xFF8096B0u : 0xFF1C2A3Cu; }), true},
        {std::string("Textures/") + kTrim, Picture(8, 8, [](int32_t, int32_t) { return 0xFF1A1A1Cu; }), true},
        {std::string("Textures/") + kChrome,
         Picture(8, 8, [](int32_t, int32_t y) { return y < 4 ? 0xFFE0E4E8u : 0xFF9098A0u; }), true},
        {std::string("Textures/") + kHeadLamp,
         Picture(16, 16, [](int32_t x, int32_t y) { return demokit::Radius(x, y, 16) < 6.0f ? 0xFFFFFFF0u : 0xFFD8DCE0u; }),
         true},
        {std::string("Textures/") + kTailLamp,
         Picture(16, 16, [](int32_t, int32_t y) { return y < 11 ? 0xFFE01818u : 0xFFF09030u; }), true},
        {std::string("Textures/") + kPlate,
         Picture(32, 8, [](int32_t x, int32_t y) {
             return y == 0 || y == 7 || x == 0 || x == 31 ? 0xFF202020u
                    : (y >= 2 && y <= 5 && x % 4 != 0 && x > 3 && x < 28) ? 0xFF303030u
                                                                         : 0xFFF0F0E8u;
         }),
         true},
        {std::string("Textures/") + kTaxiSign, TaxiSign(), true},
        {std::string("Textures/") + kTaxiSignBody, Picture(8, 8, [](int32_t, int32_t) { return 0xFFFFF4C8u; }), true},
        {std::string("Textures/") + kDemoChequerPicture,
         Picture(64, 4, [](int32_t x, int32_t y) { return ((x / 2) + (y / 2)) % 2 == 0 ? 0xFF141414u : 0xFFF4F4F0u; }),
         true},
        {std::string("Textures/") + kBarRed, Picture(8, 8, [](int32_t, int32_t y) { return y < 3 ? 0xFFFF7070u : 0xFFE01010u; }),
         true},
        {std::string("Textures/") + kBarBlue,
         Picture(8, 8, [](int32_t, int32_t y) { return y < 3 ? 0xFF80A0FFu : 0xFF1838F0u; }), true},
        {std::string("Textures/") + kDemoWreckPicture,
         Picture(16, 16, [](int32_t x, int32_t y) { return ((x * 7 + y * 3) % 5 == 0) ? 0xFF402010u : 0xFF181818u; }),
         true},
    });
}
