/*
 * Turns names into positive ids: a table built at compile time drives a byte-wise CRC, which the
 * name hash repeats with rising seeds until the result fits.
 */
#include "engine/core/dcClassInfo.h"

#include <array>
#include <cstring>

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        // For i = 1, seven shifts bring the bit to the top and the eighth leaves just the
        // polynomial, so entry 1 is 0x04C11DB7.
        for (int bit = 0; bit < 8; ++bit)
            r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
        table[i] = r;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();
static_assert(kCrcTable[1] == 0x04C11DB7u && kCrcTable[255] == 0xB1F740B4u);

uint32_t CrcPass(uint32_t crc, const unsigned char* bytes, int32_t length)
{
    for (int32_t i = 0; i < length; ++i)
        crc = (crc << 8) ^ kCrcTable[(bytes[i] ^ (crc >> 24)) & 0xFF];
    return crc;
}

} // namespace

const uint32_t* dcCrcTable()
{
    return kCrcTable.data();
}

uint32_t dcHashBuffer(uint32_t start, const void* bytes, int32_t length)
{
    if (length < 0)
        length = 0;
    return CrcPass(start, static_cast<const unsigned char*>(bytes), length) ^ static_cast<uint32_t>(length);
}

int32_t dcHashName(const char* name)
{
    if (!name)
        name = "";
    const auto n = static_cast<int32_t>(std::strlen(name));
    // A zero-length name hashes to the seed itself, so seed 0 is refused and seed 1 gives id 1.
    for (uint32_t seed = 0;; ++seed) {
        auto h = static_cast<int32_t>(dcHashBuffer(seed, name, n));
        if (h >= 1)
            return h;
    }
}
