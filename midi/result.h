#pragma once
// How a call into the driver layer went. The port classes turn it into their
// own 1/0 results; below them every backend reports through this one type.

namespace vessa::midi {

enum class [[nodiscard]] Result{
    kOk, kFailed,
    kTimedOut,  // the call's time limit ran out before it was done
};

}  // namespace vessa::midi
