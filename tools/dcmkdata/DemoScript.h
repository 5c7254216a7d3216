// The demo level script, "Scripts\Demo.dcScript", for the demo data set.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <vector>

// Appends the script's package member.
void dcAppendDemoScript(std::vector<fixtures::ZipMember>& members);
