// The demo data set: a small game data folder written by our own code, so
// the program runs on a machine that has no game data. Later parts of the
// game add their files here until the whole game plays on it.
#pragma once

#include <string>

// Writes the demo data into `folder` (created when missing): the package
// "Data.DCP" with everything inside it. False when something cannot be written.
bool dcWriteDemoData(const std::string& folder);
