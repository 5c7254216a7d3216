// The load screen's pictures: its background, the progress bar and the
// players' bar.
#pragma once

#include "tools/fixtures/ZipWriter.h"

#include <vector>

void dcAppendDemoLoading(std::vector<fixtures::ZipMember>& members);
