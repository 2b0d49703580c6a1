#pragma once

namespace lettrova {

// The window's pointer values. The hourglass is the window's only busy mark.
enum Pointer : int { kDefaultPointer = 0, kHourglassPointer = 11, kCustomPointer = 99 };

} // namespace lettrova
