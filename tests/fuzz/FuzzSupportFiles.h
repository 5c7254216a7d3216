// The files the fuzz targets read besides their input (fixed-function
// descriptions, shader files naming them, textures, the walker's skeleton
// and clips), served from the memory file system under the paths the
// readers look for; the same writers make them as make the seed corpus.
#pragma once

namespace fuzzkit {

void ServeSupportFiles();

} // namespace fuzzkit
