#include "platform/engine/FrameLoop.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>

#include <algorithm>
#include <utility>

#include "platform/web/WebStorage.h"
#endif

namespace pc {

#ifdef __EMSCRIPTEN__
namespace {

struct PageLoop {
  double frameMs = 0;
  double due = 0;
  std::function<bool()> frame;
  std::function<void()> after;
};

void OnAnimationFrame(void* arg) {
  auto* loop = static_cast<PageLoop*>(arg);
  const double now = emscripten_get_now();
  // A display faster than the game's frame rate calls back early: those calls wait for the next.
  if (now + 1 < loop->due) return;
  loop->due = std::max(loop->due + loop->frameMs, now);
  const bool more = loop->frame();
  // The frame's commits reach IndexedDB before the next frame starts.
  WebStorage::AfterFrame();
  if (more) return;
  emscripten_cancel_main_loop();
  if (loop->after) loop->after();
  EM_ASM({ if (Module.onGameEnded) Module.onGameEnded(); });
}

}  // namespace

void FrameLoop::Run(double frameSeconds, std::function<bool()> frame, std::function<void()> after) {
  // Lives as long as the page: the game's frames run until it closes.
  auto* loop = new PageLoop{frameSeconds * 1000, emscripten_get_now(), std::move(frame), std::move(after)};
  emscripten_set_main_loop_arg(OnAnimationFrame, loop, 0, false);
}

bool FrameLoop::HostPaced() { return true; }
#else
void FrameLoop::Run(double, std::function<bool()> frame, std::function<void()> after) {
  while (frame()) {
  }
  if (after) after();
}

bool FrameLoop::HostPaced() { return false; }
#endif

}  // namespace pc
