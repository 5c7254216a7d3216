// Buffered file access for the ZIP reader. The reader seeks before nearly
// every read and opens each member with a fresh archive handle, whose first
// act is a backwards search of the archive's tail in small steps; serving
// those reads from one aligned block keeps them off the operating system.
#pragma once

#include <ioapi.h>

// Fills the reader's file functions with our buffered ones.
void dcFillArchiveIO(zlib_filefunc64_def* functions);
