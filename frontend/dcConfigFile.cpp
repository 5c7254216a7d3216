#include "frontend/dcConfigFile.h"

#include "engine/core/dcLogger.h"
#include "engine/files/dcFileSystem.h"
#include "engine/files/dcWriteFile.h"
#include "game/world/dcFrontEndServices.h"
#include "game/world/dcKeyBindings.h"
#include "os/osFiles.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// The smallest a stored record and a stored high score can be: an empty
// string (its length) and five 4-byte values.
constexpr int32_t kRecordBytes = 4 + 5 * 4;
constexpr int32_t kHighScoreBytes = 4 + 4 + 3 * 4;
constexpr int32_t kFlagBytes = dcConfigFlagEntries * 3;

// Reads the fields while the file holds them whole. The first field it
// does not hold whole stops the reading: every later read fails, so those
// values keep what they had.
class FieldReader {
public:
    explicit FieldReader(dcFile* file) : m_file(file) {}

    // Names the field that the next reads belong to (for the log line).
    void Field(const char* name) { m_field = name; }

    bool Int(int32_t& out)
    {
        if (!Have(4))
            return false;
        out = m_file->ReadInt();
        return true;
    }
    bool Float(float& out)
    {
        if (!Have(4))
            return false;
        out = m_file->ReadFloat();
        return true;
    }
    bool Byte(uint8_t& out)
    {
        if (!Have(1))
            return false;
        out = m_file->ReadChar();
        return true;
    }
    bool String(dcString& out)
    {
        int32_t n = 0;
        if (!Int(n))
            return false;
        // A length past the end cannot be skipped: nothing after it can be found.
        if (n < 0 || !Have(n))
            return Stop();
        dcString s = dcString::MakeEmpty();
        if (n > 0) {
            s.Resize(n);
            if (m_file->Read(s.Data(), n) != n)
                return Stop();
        }
        out = s;
        return true;
    }
    // A count of things each at least `bytes` long, within what the file
    // still holds; false when the count itself is cut off.
    bool Count(int32_t& out, int32_t bytes, const char* what)
    {
        int32_t n = 0;
        if (!Int(n))
            return false;
        const int32_t fits = m_file->Remaining() / bytes;
        if (n < 0 || n > fits) {
            dcLogger::Print(dcGetLogger(), "%s: %d %s do not fit; %d kept at most", dcConfigFileName, n, what,
                            n < 0 ? 0 : fits);
            n = n < 0 ? 0 : fits;
        }
        out = n;
        return true;
    }

    bool Cut() const { return m_cut; }

private:
    bool Have(int32_t n)
    {
        if (!m_cut && m_file->Remaining() >= n)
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

    dcFile* m_file;
    const char* m_field = "header";
    bool m_cut = false;
};

// The twelve stored bindings in file order (the thirteenth is not stored).
dcGameKeyBinding* const kStoredBindings[12] = {
    &KeyThrottle, &KeyReverse, &KeySteerLeft,      &KeySteerRight, &KeyHandbrake, &KeyHorn,
    &KeyFire,     &KeyBoost,   &KeyEjectPassenger, &KeyAction,     &KeyCamera,    &KeyToggle,
};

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

void ReadBindings(FieldReader& in)
{
    for (dcGameKeyBinding* binding : kStoredBindings) {
        int32_t code1 = 0;
        int32_t code2 = 0;
        if (!in.Int(code1))
            return;
        if (!in.Int(code2)) {
            dcSetKeyCodes(*binding, code1, binding->code2);
            return;
        }
        dcSetKeyCodes(*binding, code1, code2);
    }
}

void ReadFlagBlock(FieldReader& in, dcFile* file, std::vector<dcConfigFlagEntry>& block)
{
    int32_t count = 0;
    if (!in.Int(count))
        return;
    // Entries past the stored eleven take no bytes, so only a count the
    // rest of the file could hold is believed.
    const int32_t fits = dcConfigFlagEntries + file->Remaining() / 3;
    if (count < dcConfigFlagEntries)
        count = dcConfigFlagEntries;
    if (count > fits) {
        dcLogger::Print(dcGetLogger(), "%s: %d flag entries do not fit; %d kept", dcConfigFileName, count, fits);
        count = fits;
    }
    block.resize(static_cast<size_t>(count), dcConfigFlagEntry{0, 0, 0});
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
void ReadRecordList(FieldReader& in, std::vector<dcConfigRecord>& list)
{
    int32_t count = 0;
    if (!in.Count(count, kRecordBytes, "records"))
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
// them are still found.
void ReadHighScores(FieldReader& in, std::vector<dcHighScoreEntry>& table)
{
    int32_t count = 0;
    if (!in.Count(count, kHighScoreBytes, "high scores")) {
        dcMakeDefaultHighScoresIfEmpty();
        return;
    }
    if (count > dcHighScoreLimit)
        dcLogger::Print(dcGetLogger(), "%s: %d high scores; the best %d kept", dcConfigFileName, count,
                        dcHighScoreLimit);
    std::vector<dcHighScoreEntry> read;
    for (int32_t i = 0; i < count; ++i) {
        dcHighScoreEntry e;
        if (!(in.String(e.playerName) && in.String(e.carName) && in.Int(e.level) && in.Int(e.cash) &&
              in.Float(e.ratio)))
            break;
        if (i < dcHighScoreLimit)
            read.push_back(e);
    }
    if (!in.Cut() || !read.empty())
        table = std::move(read);
    else
        dcMakeDefaultHighScoresIfEmpty();
}

} // namespace

bool dcReadConfigFile()
{
    dcBindOptionCallbacks();
    std::unique_ptr<dcFile> file(dcOpenFile(dcString::FromChars(dcConfigFileName)));
    if (file->size < 10)
        return false;
    char magic[3] = {0, 0, 0};
    file->Read(magic, 3);
    if (std::memcmp(magic, "DC2", 3) != 0 || file->ReadInt() != dcConfigVersion)
        return false;

    dcConfig& config = dcGetConfig();
    FieldReader in(file.get());
    dcString text;
    in.Field("file name");
    in.String(text);

    in.Field("resolution");
    if (in.String(text)) {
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

    in.Field("test values");
    // The test load screen indexes its table with it.
    ReadIndex(in, config.testIndex, 3, "TestIndex");
    in.Int(config.testTable[0]);
    in.Int(config.testTable[1]);

    in.Field("flag blocks");
    for (std::vector<dcConfigFlagEntry>& block : config.flagBlocks)
        ReadFlagBlock(in, file.get(), block);
    in.Field("record lists");
    for (std::vector<dcConfigRecord>& list : config.recordLists)
        ReadRecordList(in, list);

    in.Field("names");
    uint8_t flag = 0;
    if (in.Byte(flag))
        config.flagByte = flag != 0 ? 1 : 0;
    in.String(config.playerName);
    in.String(config.secondName);

    in.Field("high scores");
    ReadHighScores(in, config.highScores);

    in.Field("progress");
    // Levels are counted from 0.
    ReadIndex(in, config.currentLevel, 0x7FFFFFFF, "CurrentLevel");
    ReadIndex(in, config.highestLevel, 0x7FFFFFFF, "HighestLevel");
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

void dcLoadConfig()
{
    dcConfig& config = dcGetConfig();
    config.configChanged = 0;
    // What the file does not hold whole keeps its default; the default
    // high scores are made only when the file lacks them.
    dcApplyConfigDefaults(false);
    if (dcFileExists(dcString::FromChars(dcConfigFileName)) && dcReadConfigFile())
        return;
    dcMakeDefaultHighScores();
    dcSaveConfig();
}

void dcSaveConfig()
{
    const dcConfig& config = dcGetConfig();
    // The folder may not exist beside a fresh installation's package.
    std::error_code ignored;
    std::filesystem::create_directories(osResolvePath("Misc"), ignored);
    dcWriteFile out(dcString::FromChars(dcConfigFileName));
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
