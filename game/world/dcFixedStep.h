// The world's fixed step: the frame time is cut into steps of equal length,
// each running input, collision, the physics step, damage and "dcUpdate".
#pragma once

// Steps per second, program-wide: 75 at start, set by SETSTEPSIZE.
float& dcStepsPerSecond();
