// Whole-file saves that never leave a part behind: the bytes go to a
// temporary file beside the target, every write, the flush to disk and the
// close are checked, and only then is the temporary renamed over the old
// file. Used by every file the program saves (dcWriteFile) and by the shader
// cache. A full disk, a read-only folder or a kill during the save leaves
// the old file as it was.
#pragma once

#include <cstddef>
#include <string>

// Replaces the file at the on-disk `path` with `size` bytes. On failure the
// old file is untouched, the temporary is removed and `error` says which
// step failed and why. A temporary that a killed writer of the same file
// left behind is removed on the way.
bool osReplaceFile(const std::string& path, const void* data, size_t size, std::string& error);

// Removes the temporaries in `folder` whose writer no longer runs (a killed
// save leaves one each); returns how many went. Writers still running keep
// theirs.
int osRemoveDeadTemporaries(const std::string& folder);

// True when `name` is the name of one of our temporaries.
bool osIsTemporaryName(const std::string& name);

// The test seam: the next osReplaceFile fails at `step` with the error
// number `error`, as a full disk or a read-only folder would make it fail.
// A write fault lets `afterBytes` bytes through first, so the temporary is
// left half written, as by a disk that filled up.
enum class osWriteStep { Create, Write, Sync, Close, Rename };
struct osWriteFault {
    osWriteStep step = osWriteStep::Write;
    int error = 0;
    size_t afterBytes = 0;
};
void osInjectWriteFault(const osWriteFault& fault);
void osClearWriteFault();
