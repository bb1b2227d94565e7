#include "app/frame_pacer.h"

#include <cstring>
#include <limits>

FramePacer::FramePacer(double refreshRate)
    : period_(1.0 / (refreshRate > 0.0 ? refreshRate : 60.0)),
      deadline_(-std::numeric_limits<double>::infinity()) {}

double FramePacer::wait(double swapStart, double now) {
    // A swap that took half a period or more waited for the display: the driver paces.
    if (now - swapStart >= 0.5 * period_) {
        deadline_ = now + period_;
        return 0.0;
    }
    if (now >= deadline_) {
        deadline_ = now - deadline_ < period_ ? deadline_ + period_ : now + period_;
        return 0.0;
    }
    const double sleep = deadline_ - now;
    deadline_ += period_;
    return sleep;
}

bool pacingRequested(const char* value) {
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
}
