// The demo's intro movie ("Intro.AVI": two seconds of our own pictures with
// sound) and the menu music ("Audio\Intro.OGG", a loose file, as the Ogg
// tracks are read from disk).
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <string>
#include <vector>

bool dcWriteDemoIntro(const std::string& folder, std::vector<fixtures::ZipMember>& members);
