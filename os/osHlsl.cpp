// The game's side of the HLSL compiler: the on-disk cache, the compiler
// program kept for the run (osHlslCompilerProcess.cpp), and the interface
// tables both sides share.
#include "os/osHlsl.h"

#include "os/osHlslCache.h"
#include "os/osHlslCompilerProcess.h"
#include "os/osHlslWire.h"

#include <atomic>
#include <cctype>
#include <mutex>
#include <set>

namespace {

std::atomic<int64_t> g_compiles{0};
std::atomic<int32_t> g_timeoutMs{20000};
std::atomic<int32_t> g_stallMs{0};

std::mutex& FolderLock()
{
    static std::mutex lock;
    return lock;
}

std::string& FolderSetting()
{
    static std::string folder;
    return folder;
}

// Everything that decides a compile but the include files: the compiler
// program's identity and the source with its options.
std::string CacheKey(const osHlslSource& src, uint64_t compiler)
{
    osHlslWriter w;
    // A compiler with another identity gets other keys, so it does not read results its
    // predecessor stored.
    w.U64(compiler);
    osHlslPutSource(w, src);
    return w.bytes;
}

// Whether every #include the cached compile read still reads the same.
bool IncludesUnchanged(const osHlslCacheEntry& entry, const osHlslSource& src)
{
    for (const osHlslIncludeRecord& include : entry.includes) {
        std::string bytes;
        // A text above the wire limit counts as not found, as does any include when no callback is
        // set. The found flags are compared too, so an include that was missing at the cached
        // compile and exists now makes the entry stale.
        const bool found = src.include && src.include(include.name, bytes) && bytes.size() <= osHlslWireMaxText;
        if (found != include.found || (found && bytes != include.bytes))
            return false;
    }
    return true;
}

// The temporaries of killed cache writes go at the first compile of a run.
void PruneOnce(const std::string& folder)
{
    static std::mutex lock;
    static std::set<std::string> pruned;
    std::lock_guard<std::mutex> hold(lock);
    // The insert succeeds only for a folder not seen before, so each folder is pruned once per
    // process. The lock stays held meanwhile, so a second thread waits until the pruning is done.
    if (pruned.insert(folder).second)
        osHlslCachePrune(folder);
}

} // namespace

bool osCompileHlsl(const osHlslSource& src, osHlslResult& out)
{
    out = osHlslResult();
    const std::string folder = osHlslCacheFolder();
    const uint64_t compiler = osHlslCompilerIdentity();
    // Without a folder, or with an identity of 0, the cache is neither read nor written and the
    // compiler runs each time.
    const bool cached = !folder.empty() && compiler != 0;
    std::string key;
    if (cached) {
        PruneOnce(folder);
        key = CacheKey(src, compiler);
        osHlslCacheEntry entry;
        // The key cannot cover the include contents, since only the stored entry tells which files
        // were read; they are therefore checked after the load. A stored failure is a hit as well
        // and returns its own false.
        if (osHlslCacheLoad(folder, key, entry) && IncludesUnchanged(entry, src)) {
            out = std::move(entry.result);
            return entry.ok;
        }
    }
    g_compiles.fetch_add(1);
    osHlslRun run = osHlslRunCompiler(src, g_timeoutMs.load(), g_stallMs.load(), out);
    // Only a repeatable outcome is kept, because a stored one is returned for as long as the key
    // and the includes match.
    if (cached && run.repeatable) {
        osHlslCacheEntry entry;
        entry.key = std::move(key);
        entry.includes = std::move(run.includes);
        entry.ok = run.ok;
        entry.result = out;
        // A failed store leaves the outcome of this call as it is; the same source just runs the
        // compiler again next time.
        osHlslCacheStore(folder, entry);
    }
    if (!run.ok && out.log.empty())
        out.log = "compilation failed\n";
    return run.ok;
}

int64_t osHlslCompileCount()
{
    return g_compiles.load();
}

void osHlslSetCompileTimeout(int32_t milliseconds)
{
    g_timeoutMs.store(milliseconds);
}

void osHlslSetCompilerStall(int32_t milliseconds)
{
    g_stallMs.store(milliseconds);
}

void osHlslSetCacheFolder(const std::string& folder)
{
    std::lock_guard<std::mutex> lock(FolderLock());
    FolderSetting() = folder;
}

std::string osHlslCacheFolder()
{
    std::lock_guard<std::mutex> lock(FolderLock());
    return FolderSetting().empty() ? osHlslDefaultCacheFolder() : FolderSetting();
}

// ---------------------------------------------------------------------------
// Interface tables.

bool osHlslSemanticUsage(const std::string& semantic, int32_t& usage, int32_t& usageIndex)
{
    const std::string s = osHlslNormaliseSemantic(semantic);
    static const struct {
        const char* name;
        int32_t usage;
    } kUsages[] = {
        {"POSITION", osHlslUsage::Position},   {"BLENDWEIGHT", osHlslUsage::BlendWeight},
        {"BLENDINDICES", osHlslUsage::BlendIndices}, {"NORMAL", osHlslUsage::Normal},
        {"PSIZE", osHlslUsage::PointSize},     {"TEXCOORD", osHlslUsage::TexCoord},
        {"TANGENT", osHlslUsage::Tangent},     {"BINORMAL", osHlslUsage::Binormal},
        {"COLOR", osHlslUsage::Color},         {"FOG", osHlslUsage::Fog},
        {"POSITIONT", osHlslUsage::PositionT},
    };
    for (const auto& k : kUsages) {
        const size_t n = std::char_traits<char>::length(k.name);
        // The digit test separates names with a common start: POSITIONT0 has a T where POSITION
        // needs its index, so the search goes on to POSITIONT. Normalising has already added a 0
        // to a name without an index.
        if (s.size() > n && s.compare(0, n, k.name) == 0 && std::isdigit(static_cast<unsigned char>(s[n]))) {
            usage = k.usage;
            usageIndex = std::stoi(s.substr(n));
            return true;
        }
    }
    return false;
}

int32_t osHlslAttribLocation(int32_t usage, int32_t usageIndex)
{
    switch (usage) {
    case osHlslUsage::Position:
    case osHlslUsage::PositionT:
        return usageIndex == 0 ? 0 : -1;
    case osHlslUsage::BlendWeight:
        return usageIndex == 0 ? 1 : -1;
    case osHlslUsage::BlendIndices:
        return usageIndex == 0 ? 2 : -1;
    case osHlslUsage::Normal:
        return usageIndex == 0 ? 3 : -1;
    case osHlslUsage::Color:
        // The upper bound keeps the slots apart: colour 1 lands on 5, while a colour 2 would take
        // 6, the tangent's place.
        return usageIndex >= 0 && usageIndex < 2 ? 4 + usageIndex : -1;
    case osHlslUsage::Tangent:
        return usageIndex == 0 ? 6 : -1;
    case osHlslUsage::Binormal:
        return usageIndex == 0 ? 7 : -1;
    case osHlslUsage::TexCoord:
        return usageIndex >= 0 && usageIndex < 8 ? 8 + usageIndex : -1;
    default:
        return -1;
    }
}

int32_t osHlslVaryingLocation(const std::string& semantic)
{
    int32_t usage = 0;
    int32_t index = 0;
    if (!osHlslSemanticUsage(semantic, usage, index)) {
        return -1;
    }
    // The index was parsed from digits and cannot be negative, so the upper bound is enough.
    // TEXCOORD3 gives 2 + 3 = 5, which osHlslVaryingName turns back into TEXCOORD3.
    if (usage == osHlslUsage::Color && index < 2) {
        return index;
    }
    if (usage == osHlslUsage::TexCoord && index < 8) {
        return 2 + index;
    }
    if (usage == osHlslUsage::Fog && index == 0) {
        return 10;
    }
    return -1;
}

std::string osHlslVaryingName(int32_t location)
{
    if (location >= 0 && location < 2) {
        return "osVary_COLOR" + std::to_string(location);
    }
    if (location >= 2 && location < 10) {
        return "osVary_TEXCOORD" + std::to_string(location - 2);
    }
    if (location == 10) {
        return "osVary_FOG0";
    }
    return std::string();
}

std::string osHlslNormaliseSemantic(const std::string& semantic)
{
    std::string s;
    for (char c : semantic) {
        s.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
    if (s.empty()) {
        return s;
    }
    size_t digits = s.size();
    // For TEXCOORD12 this stops with digits at 8, so base is TEXCOORD and index is 12. Splitting
    // before the SV_ comparisons lets SV_TARGET1 become COLOR1.
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(s[digits - 1]))) {
        --digits;
    }
    std::string base = s.substr(0, digits);
    std::string index = digits < s.size() ? s.substr(digits) : "0";
    if (base == "SV_POSITION") {
        base = "POSITION";
    } else if (base == "SV_TARGET") {
        base = "COLOR";
    } else if (base == "SV_DEPTH") {
        base = "DEPTH";
    }
    // At most six digits reach stoi, which would throw on a number too large for int. Going
    // through a number also drops leading zeros, so COLOR01 and COLOR1 come out alike.
    return base + std::to_string(std::stoi(index.size() > 6 ? index.substr(0, 6) : index));
}
