// A car's boost: the amount left, 0..1 (1 full). The car owns it; the BOOST
// command fills it and the boost effects burn it.
#pragma once

struct dcCarBoost {
    float amount = 1.0f;
    // The driver holds the boost key.
    bool engaged = false;
};
