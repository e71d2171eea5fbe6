#pragma once
// The video decoder module (platform/video), opened with dlopen the first
// time a video is prepared, so that a process that never plays a video never
// loads FFmpeg's libraries. The shared module is the file kFileName in the
// executable's own folder, never a path from outside; when it is missing or
// broken, every video fails to prepare with the reason, as a video that
// cannot be played does (the player's error line and event). A module, once
// opened, stays loaded for the life of the process: the decoders it made run
// its code until they go.

#include <filesystem>
#include <memory>
#include <string>

#include "platform/video/VideoCodec.h"

namespace pc {

class VideoModule {
 public:
  static constexpr const char* kFileName = "policecar_video.so";

  // Opens the module at `path` now (RTLD_NOW | RTLD_LOCAL).
  explicit VideoModule(std::filesystem::path path);
  VideoModule(const VideoModule&) = delete;
  VideoModule& operator=(const VideoModule&) = delete;

  bool ok() const { return m_new != nullptr; }
  // Why the module cannot be used, when !ok().
  const std::string& error() const { return m_error; }
  const std::filesystem::path& path() const { return m_path; }
  // A new decoder; null when the module is not usable.
  std::unique_ptr<VideoCodec> NewCodec() const;

  // kFileName beside the running executable (/proc/self/exe).
  static std::filesystem::path BesideExecutable();

  // The process's module, opened on the first call (or taken from Preload,
  // waiting for it to finish).
  static std::shared_ptr<const VideoModule> Shared();
  // Starts opening the shared module on a thread of its own, so that a
  // video's download and the loading of FFmpeg's libraries overlap; does
  // nothing once started.
  static void Preload();
  // Tests: the shared module is opened from `path` from now on (empty: beside
  // the executable again).
  static void SetSharedPathForTests(std::filesystem::path path);

 private:
  std::filesystem::path m_path;
  NewVideoCodecFn m_new = nullptr;
  std::string m_error;
};

}  // namespace pc
