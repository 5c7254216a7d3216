// A car's boost: the amount left, 0..1 (1 full). The BOOST command fills it.
#pragma once

struct dcCarBoost {
    float amount = 1.0f;
};
