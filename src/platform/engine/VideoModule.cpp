#include "platform/engine/VideoModule.h"

#include <dlfcn.h>

#include <future>
#include <mutex>
#include <system_error>

namespace pc {
namespace fs = std::filesystem;
namespace {

struct SharedModule {
  std::mutex mutex;
  fs::path path;  // empty: beside the executable
  std::shared_future<std::shared_ptr<const VideoModule>> module;
};

SharedModule& Slot() {
  static SharedModule slot;
  return slot;
}

std::shared_ptr<const VideoModule> OpenShared(const fs::path& path) {
  return std::make_shared<const VideoModule>(path.empty() ? VideoModule::BesideExecutable() : path);
}

}  // namespace

VideoModule::VideoModule(fs::path path) {
  if (path.empty()) {
    m_error = "the executable's folder is unknown";
    return;
  }
  // Always a path with a folder, so dlopen never searches the library path for it.
  std::error_code ec;
  m_path = fs::absolute(path, ec);
  if (ec) m_path = std::move(path);
  dlerror();
  void* handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    m_error = why ? why : m_path.string() + ": cannot be opened";
    return;
  }
  // Never closed: decoders it made may still run its code, and FFmpeg does not unload cleanly.
  auto make = reinterpret_cast<NewVideoCodecFn>(dlsym(handle, kNewVideoCodecSymbol));
  if (!make) {
    m_error = m_path.string() + ": no " + kNewVideoCodecSymbol + " in it";
    return;
  }
  std::unique_ptr<VideoCodec> probe(make(kVideoCodecAbi));
  if (!probe) {
    m_error = m_path.string() + ": built for another version of the game";
    return;
  }
  m_new = make;
}

std::unique_ptr<VideoCodec> VideoModule::NewCodec() const {
  return m_new ? std::unique_ptr<VideoCodec>(m_new(kVideoCodecAbi)) : nullptr;
}

fs::path VideoModule::BesideExecutable() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec || !self.has_parent_path()) return {};
  return self.parent_path() / kFileName;
}

std::shared_ptr<const VideoModule> VideoModule::Shared() {
  SharedModule& slot = Slot();
  std::shared_future<std::shared_ptr<const VideoModule>> pending;
  {
    std::lock_guard lock(slot.mutex);
    if (!slot.module.valid()) {
      std::promise<std::shared_ptr<const VideoModule>> opened;
      opened.set_value(OpenShared(slot.path));
      slot.module = opened.get_future().share();
    }
    pending = slot.module;
  }
  return pending.get();  // waits for a Preload still loading
}

void VideoModule::Preload() {
#ifndef __EMSCRIPTEN__  // the browser decodes the videos itself (VideoDecoder)
  SharedModule& slot = Slot();
  std::lock_guard lock(slot.mutex);
  if (slot.module.valid()) return;
  try {
    slot.module = std::async(std::launch::async, OpenShared, slot.path).share();
  } catch (const std::system_error&) {
    // No thread to spare: Shared() opens it when the video needs it.
  }
#endif
}

void VideoModule::SetSharedPathForTests(fs::path path) {
  SharedModule& slot = Slot();
  std::lock_guard lock(slot.mutex);
  slot.path = std::move(path);
  slot.module = {};
}

}  // namespace pc
