// Fills the world's hooks with the effects' services (the decal ring's
// refresh); the front end calls it once at start-up.
#pragma once

void dcInstallEffectHooks();
