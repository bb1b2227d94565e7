#pragma once

// Frames paced to the display for players who did not ask for the loop to run flat out: the
// installed launcher switches it on (BRIMVALE_PACE). The driver's wait at the swap comes
// first; where the driver does not wait, the loop sleeps to the next frame deadline.
class FramePacer {
  public:
    // `refreshRate` in Hz; 0 or less (unknown) counts as 60.
    explicit FramePacer(double refreshRate);

    double period() const { return period_; }
    // After a swap that began at `swapStart` and returned at `now`: how long to sleep before
    // the next pass. Deadlines follow one another a period apart; a frame that missed its
    // deadline sleeps not at all, and one a whole period late starts the rhythm afresh, so
    // no burst of short frames makes up for a stall.
    double wait(double swapStart, double now);

  private:
    double period_;
    double deadline_;
};

// Whether the value of BRIMVALE_PACE asks for paced frames: set, and neither empty nor "0".
bool pacingRequested(const char* value);
