#pragma once
// The build list of scenes and scene loading by name or build index.
// A load happens at the start of the next frame; an async load one frame
// later still. Objects not kept across scenes are destroyed on a load.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct SceneInfo {
  std::string name;
  int buildIndex = -1;
  bool isValid() const { return buildIndex >= 0; }
};

enum class LoadSceneMode { Single };

using SceneBuilder = std::function<void()>;

struct SceneDef {
  std::string name;
  SceneBuilder build;
};

class AsyncOperation {
 public:
  bool isDone() const { return m_done; }
  float progress() const { return m_done ? 1.0f : 0.0f; }
  void OnCompleted(std::function<void()> fn) { m_completed.push_back(std::move(fn)); }

 private:
  friend class Engine;
  bool m_done = false;
  std::vector<std::function<void()>> m_completed;
};

using SceneLoadedFn = std::function<void(const SceneInfo&, LoadSceneMode)>;

struct SceneManager {
  static void LoadScene(std::string_view name);
  static void LoadScene(int buildIndex);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(std::string_view name);
  static std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
  static SceneInfo GetActiveScene();
  static int sceneCountInBuildSettings();
  static int AddSceneLoaded(SceneLoadedFn fn);
  static void RemoveSceneLoaded(int id);
};

const char* ToString(LoadSceneMode mode);

}  // namespace pc
