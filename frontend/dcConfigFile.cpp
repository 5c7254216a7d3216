#include "frontend/dcConfigFile.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcWriteFile.h"
#include "engine/runtime/dcEngine.h"
#include "frontend/dcConfigLayout.h"
#include "game/services/dcFrontEndServices.h"
#include "game/services/dcKeyBindings.h"
#include "os/osFiles.h"
#include "os/osReplaceFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// A configuration file is a few kilobytes; one larger than this is read as
// cut at this size.
constexpr int32_t kMaxFileBytes = 1 << 20;
constexpr int32_t kFlagBytes = dcConfigFlagEntries * 3;
constexpr int32_t kLevelCountKey = 9980000;

// Reads the fields while the file holds them whole. The first field it
// does not hold whole stops the reading: every later read fails, so those
// values keep what they had. Counts and lengths go through the layout, so a
// damaged one is mended when the rest of the file shows what it was.
class FieldReader {
public:
    FieldReader(const std::vector<uint8_t>& bytes, size_t start)
        : m_bytes(bytes), m_layout(bytes.data(), bytes.size()), m_pos(start)
    {
    }

    // Names the field that the next reads belong to (for the log line).
    void Field(const char* name) { m_field = name; }

    bool Int(int32_t& out) { return Raw(&out, 4); }
    bool Float(float& out) { return Raw(&out, 4); }
    bool Byte(uint8_t& out) { return Raw(&out, 1); }
    // A string inside a counted item.
    bool String(dcString& out)
    {
        int32_t n = 0;
        if (!Int(n))
            return false;
        return Text(n, out);
    }
    // A string that stands alone in the file: its length is checked
    // against the rest of the file like a count.
    bool String(dcConfigLayout::Step step, dcString& out)
    {
        int32_t n = 0;
        return Count(step, n) && Text(n, out);
    }
    // The count of a counted step; false when it is cut off or damaged past
    // mending (then nothing after it is read).
    bool Count(dcConfigLayout::Step step, int32_t& out)
    {
        if (!Have(4))
            return false;
        const dcConfigLayout::Count c = m_layout.Resolve(step, m_pos);
        int32_t stored = 0;
        Raw(&stored, 4);
        if (c.stop) {
            dcLogger::Print(dcGetLogger(), "%s: the %s count %d is damaged; nothing after it is read",
                            dcConfigFileName, m_field, stored);
            m_cut = true;
            return false;
        }
        if (c.mended)
            dcLogger::Print(dcGetLogger(), "%s: the %s count %d does not match the file; %d read", dcConfigFileName,
                            m_field, stored, c.count);
        out = c.count;
        return true;
    }
    bool Cut() const { return m_cut; }

private:
    bool Raw(void* out, int32_t n)
    {
        if (!Have(n))
            return false;
        std::memcpy(out, m_bytes.data() + m_pos, static_cast<size_t>(n));
        m_pos += static_cast<size_t>(n);
        return true;
    }
    bool Text(int32_t n, dcString& out)
    {
        // A length past the end cannot be skipped: nothing after it can be found.
        if (n < 0 || !Have(n))
            return Stop();
        dcString s = dcString::MakeEmpty();
        if (n > 0) {
            s.Resize(n);
            std::memcpy(s.Data(), m_bytes.data() + m_pos, static_cast<size_t>(n));
            m_pos += static_cast<size_t>(n);
        }
        out = s;
        return true;
    }
    bool Have(int32_t n)
    {
        if (!m_cut && n >= 0 && m_bytes.size() - m_pos >= static_cast<size_t>(n))
            return true;
        return Stop();
    }
    bool Stop()
    {
        if (!m_cut)
            dcLogger::Print(dcGetLogger(), "%s ends inside the %s; the values after it keep what they were",
                            dcConfigFileName, m_field);
        m_cut = true;
        return false;
    }

    const std::vector<uint8_t>& m_bytes;
    dcConfigLayout m_layout;
    size_t m_pos;
    const char* m_field = "header";
    bool m_cut = false;
};

// The twelve stored bindings in file order (the thirteenth is not stored).
dcGameKeyBinding* const kStoredBindings[12] = {
    &KeyThrottle, &KeyReverse, &KeySteerLeft,      &KeySteerRight, &KeyHandbrake, &KeyHorn,
    &KeyFire,     &KeyBoost,   &KeyEjectPassenger, &KeyAction,     &KeyCamera,    &KeyToggle,
};

// The highest level number the language's level count allows: levels run
// from 0, and a won last level leaves the count itself. Without a count the
// sane limit stands in.
int32_t LevelLimit()
{
    const dcString* text = dcGetEngine()->GetText(kLevelCountKey);
    const int32_t count = text ? text->ToInt(0) : 0;
    return count > 0 ? std::min(count, dcConfigLayout::MaxLevels) : dcConfigLayout::MaxLevels;
}

// An index into a list of `count` choices (0: any value is taken). One
// outside the list is damage: the value keeps what it had.
bool ReadIndex(FieldReader& in, int32_t& out, int32_t count, const char* what)
{
    int32_t v = 0;
    if (!in.Int(v))
        return false;
    if (count > 0 && (v < 0 || v >= count)) {
        dcLogger::Print(dcGetLogger(), "%s: %s %d is not one of its %d choices; %d kept", dcConfigFileName, what, v,
                        count, out);
        return false;
    }
    out = v;
    return true;
}

// A level number, clamped to 0..`highest`.
void ReadLevel(FieldReader& in, int32_t& out, int32_t lowest, int32_t highest, const char* what)
{
    int32_t v = 0;
    if (!in.Int(v))
        return;
    const int32_t clamped = std::clamp(v, lowest, highest);
    if (clamped != v)
        dcLogger::Print(dcGetLogger(), "%s: %s %d is outside %d..%d; %d taken", dcConfigFileName, what, v, lowest,
                        highest, clamped);
    out = clamped;
}

void ReadOption(FieldReader& in, dcOptionValue<int32_t>& option, int32_t count, const char* what)
{
    int32_t v = option.value;
    if (ReadIndex(in, v, count, what))
        option.Apply(v);
}

// A volume that is not a number 0..1 is damage: the nearest end is taken.
void ReadVolume(FieldReader& in, dcOptionValue<float>& option)
{
    float v = 0.0f;
    if (!in.Float(v))
        return;
    if (!(v >= 0.0f))
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    option.Apply(v);
}

// A code no input can have (past the last controller key capture reaches)
// is none.
dcInputCode CheckedCode(dcInputCode code)
{
    if (code < dcInputCodeEnd)
        return code;
    dcLogger::Print(dcGetLogger(), "%s: input code %d is no input; the binding is cleared", dcConfigFileName, code);
    return dcInputNone;
}

void ReadBindings(FieldReader& in)
{
    for (dcGameKeyBinding* binding : kStoredBindings) {
        int32_t code1 = 0;
        int32_t code2 = 0;
        if (!in.Int(code1))
            return;
        if (!in.Int(code2)) {
            dcSetKeyCodes(*binding, CheckedCode(code1), binding->code2);
            return;
        }
        dcSetKeyCodes(*binding, CheckedCode(code1), CheckedCode(code2));
    }
}

// The block keeps at least the stored eleven entries; entries past them
// take no bytes and are all zero, and the file never holds more than eleven,
// so a larger count adds nothing worth keeping.
void ReadFlagBlock(FieldReader& in, std::vector<dcConfigFlagEntry>& block)
{
    int32_t count = 0;
    if (!in.Int(count))
        return;
    if (count != dcConfigFlagEntries)
        dcLogger::Print(dcGetLogger(), "%s: %d flag entries; %d kept", dcConfigFileName, count, dcConfigFlagEntries);
    block.resize(static_cast<size_t>(dcConfigFlagEntries), dcConfigFlagEntry{0, 0, 0});
    for (int32_t i = 0; i < dcConfigFlagEntries; ++i)
        for (uint8_t& flag : block[static_cast<size_t>(i)]) {
            uint8_t b = 0;
            if (!in.Byte(b))
                return;
            flag = b != 0 ? 1 : 0;
        }
}

// The records read whole replace the list; a list cut off before its first
// record keeps what it had.
void ReadRecordList(FieldReader& in, dcConfigLayout::Step step, std::vector<dcConfigRecord>& list)
{
    int32_t count = 0;
    if (!in.Count(step, count))
        return;
    std::vector<dcConfigRecord> read;
    for (int32_t i = 0; i < count; ++i) {
        dcConfigRecord r;
        bool whole = in.String(r.name);
        for (int32_t& v : r.values)
            whole = whole && in.Int(v);
        if (!whole)
            break;
        read.push_back(r);
    }
    if (!in.Cut() || !read.empty())
        list = std::move(read);
}

// Entries past the table's limit are read and dropped, so the fields after
// them are still found. A level outside the levels is clamped to them, a
// ratio that is no number is 0.
void ReadHighScores(FieldReader& in, std::vector<dcHighScoreEntry>& table)
{
    int32_t count = 0;
    if (!in.Count(dcConfigLayout::HighScores, count)) {
        dcMakeDefaultHighScoresIfEmpty();
        return;
    }
    if (count > dcHighScoreLimit)
        dcLogger::Print(dcGetLogger(), "%s: %d high scores; the best %d kept", dcConfigFileName, count,
                        dcHighScoreLimit);
    const int32_t levels = LevelLimit();
    std::vector<dcHighScoreEntry> read;
    for (int32_t i = 0; i < count; ++i) {
        dcHighScoreEntry e;
        if (!(in.String(e.playerName) && in.String(e.carName) && in.Int(e.level) && in.Int(e.cash) &&
              in.Float(e.ratio)))
            break;
        // Results are of levels 1..count (1-based).
        e.level = std::clamp(e.level, 1, std::max(levels, 1));
        if (!std::isfinite(e.ratio))
            e.ratio = 0.0f;
        if (i < dcHighScoreLimit)
            read.push_back(e);
    }
    if (!in.Cut() || !read.empty())
        table = std::move(read);
    else
        dcMakeDefaultHighScoresIfEmpty();
}

// The file's bytes, at most kMaxFileBytes of them.
std::vector<uint8_t> ReadBytes(dcFile& file)
{
    int32_t size = file.size;
    if (size > kMaxFileBytes) {
        dcLogger::Print(dcGetLogger(), "%s holds %d bytes; only the first %d are read", dcConfigFileName, size,
                        kMaxFileBytes);
        size = kMaxFileBytes;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    const int32_t got = file.Read(bytes.data(), size);
    bytes.resize(static_cast<size_t>(std::max(got, 0)));
    return bytes;
}

} // namespace

bool dcReadConfigFile()
{
    dcBindOptionCallbacks();
    std::unique_ptr<dcFile> file(dcOpenFile(dcString::FromChars(dcConfigFileName)));
    if (file->size < 10)
        return false;
    const std::vector<uint8_t> bytes = ReadBytes(*file);
    int32_t version = 0;
    if (bytes.size() < 10 || std::memcmp(bytes.data(), "DC2", 3) != 0)
        return false;
    std::memcpy(&version, bytes.data() + 3, 4);
    if (version != dcConfigVersion)
        return false;

    dcConfig& config = dcGetConfig();
    FieldReader in(bytes, 7);
    dcString text;
    in.Field("file name");
    in.String(dcConfigLayout::FileName, text);

    in.Field("resolution");
    if (in.String(dcConfigLayout::Resolution, text)) {
        int32_t index = 0;
        for (size_t i = 0; i < config.resolutionTexts.size(); ++i)
            if (dcString::Equals(config.resolutionTexts[i], text)) {
                index = static_cast<int32_t>(i);
                break;
            }
        config.resolution.Apply(index);
    }

    in.Field("video options");
    const struct {
        dcOptionValue<int32_t>* option;
        int32_t count;
        const char* what;
    } options[] = {
        {&config.videoValue1, 3, "option 66407"},      {&config.videoValue2, 0, "video value 2"},
        {&config.reflectionOption, 2, "option 66409"}, {&config.videoValue4, 0, "video value 4"},
        {&config.effectsDetail, 4, "option 66411"},    {&config.noPedestrians, 2, "NoPedestrians"},
        {&config.dynamicPropSwitch, 2, "option 66414"}, {&config.gamma, 101, "Gamma"},
        {&config.sampleRate, 3, "SampleRate"},         {&config.voiceCount, 5, "VoiceCount"},
    };
    for (const auto& o : options) {
        if (o.option == &config.sampleRate)
            in.Field("audio options");
        ReadOption(in, *o.option, o.count, o.what);
    }
    in.Field("volumes");
    ReadVolume(in, config.effectsVolume);
    ReadVolume(in, config.musicVolume);

    in.Field("key bindings");
    ReadBindings(in);

    const int32_t levels = LevelLimit();
    in.Field("test values");
    // The test load screen indexes its table with it, and plays the level
    // it finds there.
    ReadIndex(in, config.testIndex, 3, "TestIndex");
    ReadLevel(in, config.testTable[0], 0, levels, "TestTable entry 0");
    ReadLevel(in, config.testTable[1], 0, levels, "TestTable entry 1");

    in.Field("flag blocks");
    for (std::vector<dcConfigFlagEntry>& block : config.flagBlocks)
        ReadFlagBlock(in, block);
    in.Field("record lists");
    ReadRecordList(in, dcConfigLayout::Records0, config.recordLists[0]);
    ReadRecordList(in, dcConfigLayout::Records1, config.recordLists[1]);

    in.Field("names");
    uint8_t flag = 0;
    if (in.Byte(flag))
        config.flagByte = flag != 0 ? 1 : 0;
    in.String(dcConfigLayout::PlayerName, config.playerName);
    in.String(dcConfigLayout::SecondName, config.secondName);

    in.Field("high scores");
    ReadHighScores(in, config.highScores);

    in.Field("progress");
    // Levels are counted from 0; a won last level leaves the count.
    ReadLevel(in, config.currentLevel, 0, levels, "CurrentLevel");
    ReadLevel(in, config.highestLevel, 0, levels, "HighestLevel");
    in.Field("lobby settings");
    ReadIndex(in, config.lobbyGameType, 4, "LobbyGameType");
    ReadIndex(in, config.lobbyMinutes, 30, "LobbyMinutes");
    ReadIndex(in, config.lobbyPercentSetting, 11, "LobbyPercentSetting");
    ReadIndex(in, config.lobbyPedestrians, 11, "LobbyPedestrians");
    ReadIndex(in, config.lobbySky, 4, "LobbySky");
    // A car type id: any value names one, or none.
    in.Int(config.lobbyCar);
    return true;
}

namespace {

// The bytes of the file as this run last found or put it on disk (empty:
// not known), and the background save under way.
struct ConfigDisk {
    std::mutex lock;
    std::vector<uint8_t> onDisk;
    std::thread saver;
    // The bytes the background save puts on disk.
    std::vector<uint8_t> saving;
    // Why the background save failed; empty when it did not.
    std::string failure;
    ~ConfigDisk()
    {
        if (saver.joinable())
            saver.join();
    }
};

ConfigDisk& Disk()
{
    static ConfigDisk disk;
    return disk;
}

void RememberOnDisk(std::vector<uint8_t> bytes)
{
    std::lock_guard<std::mutex> hold(Disk().lock);
    Disk().onDisk = std::move(bytes);
}

// The file as it stands in the working directory now; empty when missing.
std::vector<uint8_t> ReadDiskFile()
{
    std::ifstream in(osResolvePath(dcConfigFileName), std::ios::binary);
    if (!in)
        return {};
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteConfig(dcWriteFile& out);

// The folder may not exist beside a fresh installation's package.
void MakeMiscFolder()
{
    std::error_code ignored;
    std::filesystem::create_directories(osResolvePath("Misc"), ignored);
}

} // namespace

void dcLoadConfig()
{
    dcConfig& config = dcGetConfig();
    config.configChanged = 0;
    // What the file does not hold whole keeps its default; the default
    // high scores are made only when the file lacks them.
    dcApplyConfigDefaults(false);
    dcWaitForConfigSave();
    RememberOnDisk(ReadDiskFile());
    if (dcFileExists(dcString::FromChars(dcConfigFileName)) && dcReadConfigFile())
        return;
    dcMakeDefaultHighScores();
    dcSaveConfig();
}

void dcSaveConfig()
{
    dcWriteConfigFile();
}


bool dcWriteConfigFile()
{
    dcWaitForConfigSave();
    MakeMiscFolder();
    dcWriteFile out(dcString::FromChars(dcConfigFileName));
    WriteConfig(out);
    std::vector<uint8_t> bytes = out.Bytes();
    // The old file stays whole when the new one cannot be put in place.
    const bool saved = out.Close();
    RememberOnDisk(saved ? std::move(bytes) : std::vector<uint8_t>());
    return saved;
}

void dcSaveConfigInBackground()
{
    MakeMiscFolder();
    dcWriteFile out(dcString::FromChars(dcConfigFileName));
    WriteConfig(out);
    std::vector<uint8_t> bytes = out.Bytes();
    const std::string path = out.GetPath();
    const bool open = out.IsOpen();
    out.Discard();
    {
        // The file as it will stand once the save under way is done.
        std::lock_guard<std::mutex> hold(Disk().lock);
        if (open && bytes == (Disk().saver.joinable() ? Disk().saving : Disk().onDisk))
            return;
    }
    dcWaitForConfigSave();
    if (!open) {
        dcLogger::Error(dcGetLogger(), "dcWriteFile: %s was not saved (its folder does not exist); the old file is kept",
                        dcConfigFileName);
        return;
    }
    {
        std::lock_guard<std::mutex> hold(Disk().lock);
        Disk().saving = bytes;
    }
    auto save = [bytes = std::move(bytes), path] {
        std::string why;
        if (osReplaceFile(path, bytes.data(), bytes.size(), why)) {
            RememberOnDisk(bytes);
            return;
        }
        std::lock_guard<std::mutex> hold(Disk().lock);
        Disk().onDisk.clear();
        // The log is the main thread's: told when the save is waited for.
        Disk().failure = why;
    };
    try {
        Disk().saver = std::thread(save);
    } catch (const std::system_error&) {
        // No thread to be had: saved here.
        save();
    }
}

void dcWaitForConfigSave()
{
    if (Disk().saver.joinable())
        Disk().saver.join();
    std::string why;
    {
        std::lock_guard<std::mutex> hold(Disk().lock);
        why.swap(Disk().failure);
    }
    if (!why.empty())
        dcLogger::Error(dcGetLogger(), "dcWriteFile: %s was not saved (%s); the old file is kept", dcConfigFileName,
                        why.c_str());
}

namespace {

void WriteConfig(dcWriteFile& out)
{
    const dcConfig& config = dcGetConfig();
    out.Write("DC2", 3);
    out.WriteInt(dcConfigVersion);
    out.WriteString(dcConfigFileName);

    const auto resolution = static_cast<size_t>(config.resolution.value);
    if (config.resolution.value >= 0 && resolution < config.resolutionTexts.size()) {
        const dcString& text = config.resolutionTexts[resolution];
        out.WriteString(text.c_str(), text.Length());
    } else {
        out.WriteString("");
    }
    for (int32_t v : {config.videoValue1.value, config.videoValue2.value, config.reflectionOption.value,
                      config.videoValue4.value, config.effectsDetail.value, config.noPedestrians.value,
                      config.dynamicPropSwitch.value, config.gamma.value, config.sampleRate.value,
                      config.voiceCount.value})
        out.WriteInt(v);
    out.WriteFloat(config.effectsVolume);
    out.WriteFloat(config.musicVolume);
    for (const dcGameKeyBinding* binding : kStoredBindings) {
        out.WriteInt(binding->code1);
        out.WriteInt(binding->code2);
    }
    out.WriteInt(config.testIndex);
    out.WriteInt(config.testTable[0]);
    out.WriteInt(config.testTable[1]);

    for (const std::vector<dcConfigFlagEntry>& block : config.flagBlocks) {
        out.WriteInt(dcConfigFlagEntries);
        uint8_t bytes[kFlagBytes] = {};
        for (size_t i = 0; i < block.size() && i < static_cast<size_t>(dcConfigFlagEntries); ++i)
            std::memcpy(bytes + 3 * i, block[i].data(), 3);
        out.Write(bytes, kFlagBytes);
    }
    for (const std::vector<dcConfigRecord>& list : config.recordLists) {
        out.WriteInt(static_cast<int32_t>(list.size()));
        for (const dcConfigRecord& r : list) {
            out.WriteString(r.name.c_str(), r.name.Length());
            for (int32_t v : r.values)
                out.WriteInt(v);
        }
    }
    out.WriteChar(config.flagByte);
    out.WriteString(config.playerName.c_str(), config.playerName.Length());
    out.WriteString(config.secondName.c_str(), config.secondName.Length());

    const size_t scores = config.highScores.size() < static_cast<size_t>(dcHighScoreLimit)
                              ? config.highScores.size()
                              : static_cast<size_t>(dcHighScoreLimit);
    out.WriteInt(static_cast<int32_t>(scores));
    for (size_t i = 0; i < scores; ++i) {
        const dcHighScoreEntry& e = config.highScores[i];
        out.WriteString(e.playerName.c_str(), e.playerName.Length());
        out.WriteString(e.carName.c_str(), e.carName.Length());
        out.WriteInt(e.level);
        out.WriteInt(e.cash);
        out.WriteFloat(e.ratio);
    }
    out.WriteInt(config.currentLevel);
    out.WriteInt(config.highestLevel);
    for (int32_t v : {config.lobbyGameType, config.lobbyMinutes, config.lobbyPercentSetting, config.lobbyPedestrians,
                      config.lobbySky, config.lobbyCar})
        out.WriteInt(v);
}

} // namespace
