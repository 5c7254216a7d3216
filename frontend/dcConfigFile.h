// "Misc\Config.MCS": the program's only writable state. Start-up loads it
// once; the option screens read it back to undo; the moments that keep
// progress or settings save it whole.
#pragma once

#include <cstdint>

// The file's name, and the version that follows the magic "DC2".
constexpr const char* dcConfigFileName = "Misc\\Config.MCS";
constexpr int32_t dcConfigVersion = 268435457;

// Clears the changed flag; reads the file when a mounted file system holds
// it, and sets (and writes) the defaults when it is missing or unusable.
void dcLoadConfig();
// Reads the file over the current values through the options' callbacks;
// false (and nothing changed) when it is missing, short or of another
// version. A damaged count is mended where the rest of the file shows what
// it was; every value is kept to its range.
bool dcReadConfigFile();
// Every value to its default, then dcSaveConfig.
void dcSetConfigDefaults();
// Writes the whole file to the working directory (dcWriteConfigFile); a
// save that fails keeps the old file and says why in the log.
void dcSaveConfig();
// Saves as dcSaveConfig does without holding up the frame: nothing is
// written when the file on disk already holds these values, and otherwise
// the file is put in place (temporary, flush, rename) on a worker thread.
// A failed save keeps the old file and says why in the log, as any save.
void dcSaveConfigInBackground();
// Waits for a save dcSaveConfigInBackground started; every other save
// waits for it first, so saves land in the order they were made.
void dcWaitForConfigSave();
// Writes the whole file through a temporary renamed over the old one: true
// when the new file is whole on disk; on any failure the old file stays
// byte for byte and a log line says why.
bool dcWriteConfigFile();
// Gives the options their change callbacks (volumes to the sound groups,
// gamma to the display, the rest marks the configuration changed). Loading
// does it; calling it again changes nothing.
void dcBindOptionCallbacks();
// Every value to its default without writing the file; the high-score
// table too when asked (it loads the car types).
void dcApplyConfigDefaults(bool withHighScores);
// The default high-score table: twenty results of level 1, cash 600 down
// to 125, named from the language's default names and the player car
// types (loaded first).
void dcMakeDefaultHighScores();
// The default table when the table is empty.
void dcMakeDefaultHighScoresIfEmpty();
