#pragma once
// Runs a front-end's frames. On a desktop it is a plain loop; in a browser
// page a loop would block the page, so each frame runs from the browser's
// animation-frame callback instead and Run returns before the first: what
// the frames use must be owned by them, not by the caller's stack.

#include <functional>

namespace pc {

class FrameLoop {
 public:
  // Calls `frame` until it returns false, then `after` (`after` and the
  // frames may outlive the caller: see above). `frameSeconds` is the
  // game's frame time: the browser's display may call back more often.
  static void Run(double frameSeconds, std::function<bool()> frame, std::function<void()> after = {});
  // True where the host paces the frames (the browser's display): the front-end must not wait itself.
  static bool HostPaced();
};

}  // namespace pc
