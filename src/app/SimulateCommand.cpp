// `policecar simulate`: a season of simulated players under a remote
// configuration (and, with --vs, under a second one), each player a series
// of real headless launches (PlayerSimulation). Players are cut into shards
// of consecutive players; a shard is this command again with --shard, which
// writes its sessions as JSON lines on its output. Shards run as child
// processes on every core, or as tasks of a Dask cluster (--scheduler), and
// since a player's sessions depend only on the seed and its index, the
// merged output is the same whichever way and however often a shard ran.
// The merge, the summary and the report run here, on the client.

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/Cli.h"
#include "app/PlayerModel.h"
#include "app/PlayerSimulation.h"
#include "platform/engine/Log.h"

extern char** environ;

namespace pc {
namespace {

namespace fs = std::filesystem;

struct SimulateOptions {
  int players = 100;
  int days = 7;
  std::string vs;
  std::string out;
  std::string model;
  std::string scheduler;
  int workers = 0;
  int seeds = 0;
  bool noReport = false;
  bool fullDrives = false;
  // A shard of one run, for the processes and tasks the command starts.
  int shard = -1;
  int shards = 1;
};

// The configurations and seeds of the command: each pair is one run.
struct RunSpec {
  std::string label;   // "base" or "vs"
  std::string config;  // the --remote-config of the run (empty: the shipped defaults)
  uint64_t seed = 1;
  std::string Name() const { return label + "-s" + std::to_string(seed); }
};

struct ShardJob {
  RunSpec run;
  int shard = 0, shards = 1;
  fs::path output;
  std::vector<std::string> args;  // after the program's name
};

std::string Absolute(const std::string& path) {
  if (path.empty() || path.find("://") != std::string::npos) return path;
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  return ec ? path : p.string();
}

fs::path ModelFile(const CommandContext& ctx, const SimulateOptions& o) {
  if (!o.model.empty()) return o.model;
  return ctx.ContentDir() / "players" / "segments.json";
}

// Runs one shard in this process: its players, one after the other.
int RunShard(CommandContext& ctx, const SimulateOptions& o) {
  PlayerModel model = PlayerModel::Load(ModelFile(ctx, o));
  SimulationSettings settings;
  settings.host = ctx.MakeHostOptions();
  settings.host.dataDir.clear();
  settings.seed = ctx.common.seed;
  settings.days = o.days;
  settings.trace = ctx.TraceStream();
  settings.reuseDrives = !o.fullDrives;
  std::string pattern = (fs::temp_directory_path() / "policecar-simulate-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw UsageError("cannot make a temporary folder in " + fs::temp_directory_path().string());
  settings.workDir = pattern;
  // The game's own log lines are the trace's business; a season of them would drown the output.
  Log::SetConsole(false);
  const int first = static_cast<int>(static_cast<int64_t>(o.players) * o.shard / o.shards);
  const int end = static_cast<int>(static_cast<int64_t>(o.players) * (o.shard + 1) / o.shards);
  // A reader that went away (a killed worker) is a failed write, not a signal: the shard stops and cleans up.
  signal(SIGPIPE, SIG_IGN);
  for (int p = first; p < end && ctx.out; ++p) {
    std::ostringstream player;
    PlayerSimulation(settings, model, p).Run(player);
    ctx.out << player.str();
    ctx.out.flush();
  }
  std::error_code ec;
  fs::remove_all(settings.workDir, ec);
  return ctx.out ? 0 : 2;
}

std::vector<std::string> ShardArgs(const CommandContext& ctx, const SimulateOptions& o, const RunSpec& run, int shard,
                                   int shards, const fs::path& model) {
  std::vector<std::string> a{"simulate", "--shard", std::to_string(shard), "--shards", std::to_string(shards),
                             "--players", std::to_string(o.players), "--days", std::to_string(o.days),
                             "--seed", std::to_string(run.seed), "--model", model.string(),
                             "--content", fs::absolute(ctx.ContentDir()).string()};
  if (!run.config.empty()) a.insert(a.end(), {"--remote-config", run.config});
  for (const auto& [name, value] : ctx.common.settings) {
    if (name == "remote-config") continue;
    a.push_back("--" + name);
    if (!value.empty()) a.push_back(value);
  }
  if (!ctx.common.device.empty()) a.insert(a.end(), {"--device", ctx.common.device});
  if (o.fullDrives) a.push_back("--full-drives");
  return a;
}

// The shards as child processes, at most `workers` at a time; false when one failed.
bool RunLocal(CommandContext& ctx, const std::vector<ShardJob>& jobs, int workers) {
  const std::string exe = ctx.env.executable.string();
  struct Running {
    pid_t pid;
    const ShardJob* job;
  };
  std::vector<Running> running;
  size_t next = 0;
  bool ok = true;
  while (next < jobs.size() || !running.empty()) {
    while (next < jobs.size() && static_cast<int>(running.size()) < workers) {
      const ShardJob& job = jobs[next++];
      const fs::path part = job.output.string() + ".part";
      posix_spawn_file_actions_t files;
      posix_spawn_file_actions_init(&files);
      posix_spawn_file_actions_addopen(&files, 1, part.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      std::vector<char*> argv{const_cast<char*>(exe.c_str())};
      for (const std::string& a : job.args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      pid_t pid = 0;
      const int err = posix_spawn(&pid, exe.c_str(), &files, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&files);
      if (err != 0) throw std::runtime_error("cannot start " + exe + ": " + std::strerror(err));
      running.push_back({pid, &job});
    }
    int status = 0;
    const pid_t done = waitpid(-1, &status, 0);
    if (done < 0) break;
    for (auto it = running.begin(); it != running.end(); ++it) {
      if (it->pid != done) continue;
      const fs::path part = it->job->output.string() + ".part";
      if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        fs::rename(part, it->job->output);
      } else {
        ctx.err << "policecar: simulate: shard " << it->job->shard << " of " << it->job->run.Name() << " failed (status "
                << status << ")\n";
        ok = false;
      }
      running.erase(it);
      break;
    }
  }
  return ok;
}

fs::path ScriptsDir(const CommandContext& ctx) {
  std::error_code ec;
  for (const fs::path& base : {ctx.env.sourceDir, ctx.env.executable.parent_path()}) {
    if (!base.empty() && fs::is_directory(base / "scripts" / "simulate", ec)) return base / "scripts" / "simulate";
  }
  throw UsageError("the simulator's scripts (scripts/simulate/) are not beside this build");
}

// Debian's interpreter, which has Debian's Python packages (the one on the PATH may be another).
const char* kPython = "/usr/bin/python3";

int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return 127;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return 127;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The shards as tasks of the Dask cluster at `scheduler`; the client writes each shard's output once.
bool RunDask(CommandContext& ctx, const std::vector<ShardJob>& jobs, const std::string& scheduler, const fs::path& dir) {
  nlohmann::json list = nlohmann::json::array();
  for (const ShardJob& job : jobs) {
    list.push_back({{"key", job.run.Name() + "-shard" + std::to_string(job.shard) + "of" + std::to_string(job.shards)},
                    {"args", job.args},
                    {"output", job.output.string()}});
  }
  const fs::path file = dir / "shards.json";
  std::ofstream(file) << list.dump(1) << '\n';
  const int code = RunProgram({kPython, (ScriptsDir(ctx) / "dask_shards.py").string(), "--scheduler", scheduler,
                               "--program", ctx.env.executable.string(), "--jobs", file.string()});
  if (code != 0) ctx.err << "policecar: simulate: the Dask run failed (exit " << code << ")\n";
  return code == 0;
}

// Concatenates a run's shards in order into its sessions file; the rewards
// lost or doubled over the run, added up.
int64_t Merge(const std::vector<ShardJob>& jobs, const fs::path& sessions) {
  std::ofstream out(sessions, std::ios::binary | std::ios::trunc);
  int64_t wrong = 0;
  for (const ShardJob& job : jobs) {
    std::ifstream in(job.output, std::ios::binary);
    std::string line;
    while (std::getline(in, line)) {
      const nlohmann::json j = nlohmann::json::parse(line);
      wrong += j.value("rewardsLost", int64_t{0}) + j.value("rewardsDoubled", int64_t{0});
      out << line << '\n';
    }
    in.close();
    fs::remove(job.output);
  }
  if (!out) throw std::runtime_error("cannot write " + sessions.string());
  return wrong;
}

int Simulate(CommandContext& ctx, const SimulateOptions& o) {
  if (o.shard >= 0) return RunShard(ctx, o);
  if (o.out.empty()) throw UsageError("simulate: --out DIR is required");
  const fs::path model = fs::absolute(ModelFile(ctx, o));
  try {
    PlayerModel::Load(model);  // a model that does not fit stops the command before any shard starts
  } catch (const PlayerModelError& e) {
    throw UsageError(e.what());
  }
  const fs::path dir = fs::absolute(o.out);
  fs::create_directories(dir / "runs");

  const int seeds = o.seeds > 0 ? o.seeds : (o.vs.empty() ? 1 : 3);
  std::vector<RunSpec> runs;
  const std::string base = ctx.common.settings.count("remote-config") ? Absolute(ctx.common.settings.at("remote-config")) : "";
  for (int s = 0; s < seeds; ++s) {
    runs.push_back({"base", base, ctx.common.seed + static_cast<uint64_t>(s)});
    if (!o.vs.empty()) runs.push_back({"vs", Absolute(o.vs), ctx.common.seed + static_cast<uint64_t>(s)});
  }
  const int workers = o.workers > 0 ? o.workers : std::max(1u, std::thread::hardware_concurrency());
  // Small shards, so that players who play long do not leave the other workers idle at the end.
  const int shards = std::max(1, std::min(o.players, o.shards > 1 ? o.shards : workers * 8));
  std::vector<std::vector<ShardJob>> byRun;
  std::vector<ShardJob> all;
  for (const RunSpec& run : runs) {
    fs::create_directories(dir / "runs" / run.Name());
    std::vector<ShardJob> jobs;
    for (int i = 0; i < shards; ++i) {
      jobs.push_back({run, i, shards, dir / "runs" / run.Name() / ("shard-" + std::to_string(i) + ".jsonl"),
                      ShardArgs(ctx, o, run, i, shards, model)});
    }
    all.insert(all.end(), jobs.begin(), jobs.end());
    byRun.push_back(std::move(jobs));
  }
  nlohmann::ordered_json about = {{"players", o.players},
                                  {"days", o.days},
                                  {"seeds", seeds},
                                  {"firstSeed", ctx.common.seed},
                                  {"base", base.empty() ? "the shipped remote values" : base},
                                  {"vs", o.vs.empty() ? nlohmann::ordered_json() : nlohmann::ordered_json(Absolute(o.vs))},
                                  {"ads", ctx.common.settings.count("ads") ? ctx.common.settings.at("ads") : "default"},
                                  {"model", model.string()},
                                  {"runs", nlohmann::ordered_json::array()}};
  for (const RunSpec& run : runs) about["runs"].push_back({{"name", run.Name()}, {"label", run.label}, {"seed", run.seed}});
  std::ofstream(dir / "simulation.json") << about.dump(2) << '\n';
  const bool ran = o.scheduler.empty() ? RunLocal(ctx, all, workers) : RunDask(ctx, all, o.scheduler, dir);
  if (!ran) return 1;
  int64_t wrong = 0;
  for (size_t i = 0; i < runs.size(); ++i) wrong += Merge(byRun[i], dir / "runs" / runs[i].Name() / "sessions.jsonl");

  if (!o.noReport) {
    const int code = RunProgram({kPython, (ScriptsDir(ctx) / "report.py").string(), dir.string()});
    if (code != 0) {
      ctx.err << "policecar: simulate: the report could not be made (exit " << code << ")\n";
      return 2;
    }
    std::ifstream summary(dir / "summary.txt");
    ctx.out << summary.rdbuf();
  }
  ctx.out << "sessions: " << (dir / "runs").string() << "/*/sessions.jsonl\n";
  if (wrong > 0) {
    ctx.err << "policecar: simulate: " << wrong << " rewards were lost or paid twice\n";
    return 1;
  }
  return 0;
}

}  // namespace

void RegisterSimulateCommand() {
  CommandRegistry::AddCommand(
      "simulate", "play a season of simulated players under a remote configuration, and report what they did",
      [](CLI::App& sub) {
        auto o = std::make_shared<SimulateOptions>();
        sub.add_option("--players", o->players, "how many players (default: 100)")->check(CLI::Range(1, 10'000'000));
        sub.add_option("--days", o->days, "days of the season (default: 7)")->check(CLI::Range(1, 3650));
        sub.add_option("--vs", o->vs, "a second remote configuration, played by the same players")->type_name("FILE");
        sub.add_option("--out", o->out, "the folder of the sessions, the summary and the report")->type_name("DIR");
        sub.add_option("--model", o->model, "the player segments (default: content/players/segments.json)")
            ->type_name("FILE");
        sub.add_option("--scheduler", o->scheduler, "run the shards on this Dask scheduler (tcp://HOST:8786)")
            ->type_name("URL");
        sub.add_option("--workers", o->workers, "shards run at once on this machine (default: every core)")
            ->check(CLI::Range(1, 4096));
        sub.add_option("--seeds", o->seeds, "seeds played per configuration, from --seed up (default: 1, 3 with --vs)")
            ->check(CLI::Range(1, 100));
        sub.add_flag("--no-report", o->noReport, "write the sessions only");
        sub.add_flag("--full-drives", o->fullDrives,
                     "drive every level in full, also one the same as a drive the player drove before");
        sub.add_option("--shard", o->shard, "play only this shard and write its sessions (used by the runs it starts)")
            ->check(CLI::Range(0, 1'000'000));
        sub.add_option("--shards", o->shards, "the number of shards the players are cut into")->check(CLI::Range(1, 1'000'000));
        return CommandRegistry::Run([o](CommandContext& ctx) { return Simulate(ctx, *o); });
      });
}

}  // namespace pc
