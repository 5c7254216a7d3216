// The demo level script, "Scripts\Demo.dcScript", for the demo data set,
// with what its nodes show and play: the title picture, the sounds and the
// language texts.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Appends the script's package members: the dump, "Textures\Title.DCT" and
// its sounds.
void dcAppendDemoScript(std::vector<fixtures::ZipMember>& members);

// Appends the English texts the script's text node shows.
void dcAppendDemoScriptTexts(std::vector<std::pair<int32_t, std::string>>& texts);
