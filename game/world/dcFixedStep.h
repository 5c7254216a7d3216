// The world's fixed step: the frame time is cut into steps of equal length,
// each running input, collision, the physics step, damage and "dcUpdate".
// Every step lasts the same whatever the frame rate, which keeps the physics
// stable; the world runs up to one step ahead of real time.
#pragma once

#include <cstdint>

// Steps per second, program-wide: 75 at start, set by SETSTEPSIZE.
float& dcStepsPerSecond();

class dcFixedStep {
public:
    // What one step does, in this order.
    class Stages {
    public:
        virtual ~Stages() = default;
        // The engine's input step; code it reaches reads `stepTime` as the
        // frame time.
        virtual void Input(float stepTime) = 0;
        // The collision pass over the main space.
        virtual void Collide() = 0;
        // The physics step of `physicsTime` seconds.
        virtual void Step(float physicsTime) = 0;
        // This step's hits delivered as damage.
        virtual void Damage() = 0;
        // "dcUpdate" carrying the step time.
        virtual void Update(float stepTime) = 0;
    };

    // Adds the frame time (over 1 s, or not a number, counts as 1 s) to the
    // program-wide accumulator and runs steps while it is above zero, each
    // taking one step time off. timeScale stretches the physics step only.
    // Returns the steps run.
    static int32_t Run(float frameTime, Stages& stages, float timeScale);

    // Seconds still owed to the world; negative when it ran ahead.
    static float& Accumulator();
};
