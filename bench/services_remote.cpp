// Reading all thirty remote keys into their targets once, as the live-ops
// manager does after activation: the service's active values (the shipped
// default document, every key present), the session manager and the ad
// controller in a running engine.

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

#include "Targets.h"
#include "ads/AdController.h"
#include "ads/AdManager.h"
#include "platform/cloud/RemoteConfig.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Log.h"
#include "services/Firebase_Manager_kx.h"
#include "services/RemoteRows.h"

namespace {

using namespace pc;

// Everything before the loop is set-up outside the timing: load and activate the values, check
// them, then boot an engine that holds the targets. Only ReadRemoteConfig is timed.
void BM_ReadAllRemoteKeys(benchmark::State& state) {
  RemoteConfigSettings rs;
  rs.source = std::string(PC_SOURCE_DIR) + "/content/remote/default.json";
  LocalRemoteConfig remote(rs);
  auto fetch = remote.FetchAsync(std::chrono::seconds(0));
  while (!fetch->IsCompleted()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!fetch->Result().ok || !remote.Activate()) {
    state.SkipWithError(("the default document did not load: " + fetch->Result().error).c_str());
    return;
  }
  // An empty value counts as a missing key and ends the run here. The three keys named below are
  // let through, as they may be empty.
  for (const RemoteRow& row : RemoteRowTable()) {
    if (remote.GetValue(row.key).empty() && std::string_view(row.key) != "fexit" &&
        std::string_view(row.key) != "fexit2" && std::string_view(row.key) != "showLockLvs") {
      state.SkipWithError((std::string("the default document lacks ") + row.key).c_str());
      return;
    }
  }

  Engine engine;
  engine.SetBuildList({{"Boot", [] {
                          GameObject::Create("AdManager")->AddComponent<AdManager>();
                          GameObject::Create("AdController")->AddComponent<AdController>();
                        }}});
  engine.Boot();
  engine.Step();
  // Cleared after start-up, so that the error count below the loop covers the timed reads alone.
  Log::Clear();

  for (auto _ : state) {
    Firebase_Manager_kx::ReadRemoteConfig(remote);
    // Makes the compiler treat memory as read and written here, so it cannot drop the stores of a
    // pass that the next pass overwrites.
    benchmark::ClobberMemory();
  }
  // Checked once after the loop, so an error in a single pass fails the run.
  if (Log::Count(LogLevel::Error) > 0) state.SkipWithError(("a row failed: " + Log::Lines().back().text).c_str());
  state.counters["keys"] = static_cast<double>(RemoteRowTable().size());
}
BENCHMARK(BM_ReadAllRemoteKeys)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return pc::bench::RunWithTargets(argc, argv, {{"BM_ReadAllRemoteKeys", "time", 20}});
}
