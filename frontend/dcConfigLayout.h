// Where the fields of "Misc\Config.MCS" lie when a count or a length in it
// is damaged. The file is a run of fields, some of them counted (strings,
// the record lists, the high scores), ending in 32 bytes of progress and
// lobby settings. A count is believed when the file, read with it, ends
// exactly where it should; a count that does not fit is replaced by the one
// that does, so one damaged count no longer shifts every later field into
// nonsense. Used by dcReadConfigFile.
#pragma once

#include <cstddef>
#include <cstdint>

class dcConfigLayout {
public:
    // The counted and fixed runs of the file, in file order.
    enum Step {
        FileName,
        Resolution,
        Values,     // video, audio, volumes, key bindings, test values
        FlagBlock0,
        FlagBlock1,
        Records0,
        Records1,
        FlagByte,
        PlayerName,
        SecondName,
        HighScores,
        Tail,       // progress and lobby settings
        End,
    };

    // Sane limits: the program writes far less. A count above them is
    // damage, never a long list.
    static constexpr int32_t MaxString = 1024;
    static constexpr int32_t MaxRecords = 64;
    static constexpr int32_t MaxHighScores = 100;
    static constexpr int32_t MaxLevels = 100;
    static constexpr size_t TailBytes = 32;

    // The whole file, magic and version included.
    dcConfigLayout(const uint8_t* bytes, size_t size);

    // True when every count and length fits and the file ends where its
    // last field does.
    bool Whole() const { return m_whole; }

    // The count to read for the counted step whose int32 count starts at
    // `at`: the stored one when it fits, else the one that makes the rest
    // of the file fit (`mended`), else the stored one when it is sane (a
    // file cut short: reading stops where the bytes do), else none (`stop`:
    // nothing after it can be trusted).
    struct Count {
        int32_t count = 0;
        bool mended = false;
        bool stop = false;
    };
    Count Resolve(Step step, size_t at) const;

private:
    // The end of one item of a counted step starting at `at`, or 0 when it
    // does not fit.
    size_t ItemEnd(Step step, size_t at) const;
    // The end of the run of `step` starting at `at`, or 0.
    size_t StepEnd(Step step, size_t at) const;
    // True when the steps from `step` on read to exactly the end.
    bool RestFits(Step step, size_t at) const;
    bool StringFits(size_t at, size_t& end) const;
    bool Int(size_t at, int32_t& out) const;
    bool TailPlausible(size_t at) const;

    const uint8_t* m_bytes;
    size_t m_size;
    bool m_whole = false;
};
