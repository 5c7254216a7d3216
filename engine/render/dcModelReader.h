// Bounded little-endian reader for the model files (.DCM meshes, .DCSK
// skeletons, .DCA animations). Every count and length is checked against
// the bytes the file still holds before anything is read; the first failure
// sticks, so a loader reads on and tests Failed() once. A package member's
// size is only what its archive declares, so what a count or length asks
// for is allocated as its bytes really arrive, and loaders grow their
// record lists record by record.
#pragma once

#include "engine/core/dcString.h"
#include "engine/files/dcFile.h"

#include <cstdint>
#include <vector>

class dcModelReader {
public:
    // Reads from the file's current position to its end.
    explicit dcModelReader(dcFile& file);

    bool Failed() const { return m_failed; }
    void Fail() { m_failed = true; }
    // Bytes left before the end of the file; 0 once failed.
    int64_t Remaining() const { return m_failed ? 0 : m_left; }

    // Each returns false (and fails the reader) when the bytes are not there;
    // the output is then zero or empty.
    bool Int(int32_t& v);
    bool Float(float& v);
    bool Byte(uint8_t& v);
    bool Floats(float* v, int32_t n);
    // n bytes into dst; n < 0 fails.
    bool Bytes(void* dst, int64_t n);
    // n bytes, or n ints, as the whole content of `out`.
    bool Bytes(std::vector<uint8_t>& out, int64_t n);
    bool Ints(std::vector<int32_t>& out, int64_t n);
    bool Skip(int64_t n);
    // An int32 length then that many bytes; a negative length fails.
    bool String(dcString& s);
    bool SkipString();
    // An int32 count of records, each taking at least `minRecordBytes`:
    // fails when negative or when that many records cannot fit.
    bool Count(int32_t& n, int64_t minRecordBytes);

private:
    template <typename T>
    bool Grow(std::vector<T>& out, int64_t n);

    dcFile& m_file;
    int64_t m_left = 0;
    bool m_failed = false;
};
