"""`policecar simulate` end to end, through the built binary ($POLICECAR)."""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import psutil

POLICECAR = os.environ.get("POLICECAR", "")
SOURCE = os.environ.get("PC_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(SOURCE, "content")
SHIPPED = os.path.join(CONTENT, "remote", "default.json")
# A run that never ends is a failure, not a wait: every call is bounded far above what it takes.
BOUND = 300


def simulate(out, *args):
    cmd = [POLICECAR, "simulate", "--content", CONTENT, "--remote-config", SHIPPED, "--out", out] + list(args)
    return subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=BOUND, text=True)


def sessions(out, run="base-s1"):
    with open(os.path.join(out, "runs", run, "sessions.jsonl"), "rb") as f:
        return f.read()


def poll_until(what, done, bound=BOUND):
    """Waits for `done()` to hold, checking again and again; fails only if it never does."""
    end = time.monotonic() + bound
    while not done():
        if time.monotonic() > end:
            raise AssertionError("never happened: " + what)
        time.sleep(0.02)


class Folder(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.access(POLICECAR, os.X_OK), "POLICECAR names no program: " + POLICECAR)
        self.dir = tempfile.mkdtemp(prefix="pc-simulate-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def out(self, name):
        return os.path.join(self.dir, name)


class SimulateCommandTest(Folder):
    def test_the_same_command_gives_the_same_bytes_however_the_players_are_cut(self):
        one = simulate(self.out("one"), "--players", "5", "--days", "3", "--workers", "1", "--shards", "1", "--no-report")
        self.assertEqual(one.returncode, 0, one.stderr)
        many = simulate(self.out("many"), "--players", "5", "--days", "3", "--workers", "3", "--shards", "4",
                        "--no-report")
        self.assertEqual(many.returncode, 0, many.stderr)
        self.assertEqual(sessions(self.out("one")), sessions(self.out("many")))
        lines = [json.loads(l) for l in sessions(self.out("one")).splitlines()]
        self.assertEqual(sorted({l["player"] for l in lines}), [0, 1, 2, 3, 4])
        self.assertEqual([l["player"] for l in lines], sorted(l["player"] for l in lines))
        for l in lines:
            self.assertEqual((l["rewardsLost"], l["rewardsDoubled"]), (0, 0), l)
        # Every player's first session is a first launch: the welcome gift is paid once.
        firsts = [l for l in lines if l["session"] == 0]
        self.assertEqual(len(firsts), 5)
        self.assertTrue(all(l["coins"]["earned"].get("welcomeGift") == 500 for l in firsts))
        self.assertTrue(all("welcomeGift" not in l["coins"]["earned"] for l in lines if l["session"] > 0))

    def test_reused_drives_end_the_season_as_drives_played_in_full(self):
        runs = {}
        for name, extra in (("reused", []), ("full", ["--full-drives"])):
            done = simulate(self.out(name), "--players", "6", "--days", "3", "--no-report", *extra)
            self.assertEqual(done.returncode, 0, done.stderr)
            runs[name] = [json.loads(l) for l in sessions(self.out(name)).splitlines()]

        def outcomes(lines):
            completed, totals = {}, {"started": 0, "completed": 0, "failed": 0}
            for l in lines:
                self.assertEqual((l["rewardsLost"], l["rewardsDoubled"]), (0, 0), l)
                for level in l["levels"]["completedLevels"]:
                    completed[level] = completed.get(level, 0) + 1
                for k in totals:
                    totals[k] += l["levels"][k]
            return completed, totals

        self.assertEqual(len(runs["reused"]), len(runs["full"]))
        self.assertEqual(outcomes(runs["reused"]), outcomes(runs["full"]))
        self.assertGreater(outcomes(runs["full"])[1]["started"], 0)

    def test_another_seed_plays_another_season(self):
        a = simulate(self.out("a"), "--players", "3", "--days", "2", "--no-report")
        b = simulate(self.out("b"), "--players", "3", "--days", "2", "--no-report", "--seed", "2")
        self.assertEqual((a.returncode, b.returncode), (0, 0), a.stderr + b.stderr)
        self.assertNotEqual(sessions(self.out("a")), sessions(self.out("b"), "base-s2"))

    def test_a_player_model_that_does_not_fit_stops_the_command(self):
        model = self.out("players.json")
        with open(model, "w") as f:
            f.write('{"segments": [{"name": "a", "share": 0.5}]}')
        done = simulate(self.out("x"), "--players", "2", "--days", "1", "--model", model)
        self.assertEqual(done.returncode, 2)
        self.assertIn("shares add up to 0.5, not 1", done.stderr)
        self.assertFalse(os.path.exists(self.out("x")))


    def test_a_shard_whose_reader_went_away_stops_and_leaves_no_data_behind(self):
        tmp = self.out("tmp")
        os.mkdir(tmp)
        shard = subprocess.Popen([POLICECAR, "simulate", "--content", CONTENT, "--shard", "0", "--shards", "1",
                                  "--players", "50", "--days", "3"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                 env=dict(os.environ, TMPDIR=tmp))
        self.assertTrue(shard.stdout.readline().startswith(b'{"player":0,'))
        shard.stdout.close()
        self.assertEqual(shard.wait(timeout=BOUND), 2)
        self.assertEqual(os.listdir(tmp), [])


class ReportTest(Folder):
    def test_the_report_draws_its_plots_in_a_headless_browser(self):
        vs = self.out("vs.json")
        with open(SHIPPED) as f:
            config = json.load(f)
        config["Ainpages"] = "0_2_3_4_1_6"
        with open(vs, "w") as f:
            json.dump(config, f)
        out = self.out("run")
        done = simulate(out, "--players", "3", "--days", "2", "--vs", vs, "--seeds", "2")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, r"retention D1\s+\S+\s+\S+\s+\S+")
        self.assertIn("difference (95%)", done.stdout)
        for run in ("base-s1", "vs-s1", "base-s2", "vs-s2"):
            self.assertTrue(sessions(out, run))
        chromium = shutil.which("chromium")
        self.assertIsNotNone(chromium, "Debian's chromium is not installed (packages.txt)")
        dom = subprocess.run([chromium, "--headless", "--no-sandbox", "--disable-gpu", "--virtual-time-budget=20000",
                              "--dump-dom", "file://" + os.path.join(out, "report.html")],
                             stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, timeout=BOUND, text=True).stdout
        sections = re.split(r'<section class="plot" id="plot-', dom)[1:]
        self.assertEqual([s.split('"', 1)[0] for s in sections], ["retention", "funnel", "coins", "ads"])
        for s in sections:
            name = s.split('"', 1)[0]
            # Drawn: plotly made its SVG and put both configurations' traces in it, with their legend.
            self.assertIn('class="main-svg"', s, name)
            self.assertGreaterEqual(len(re.findall(r'class="trace (?:scatter|bars)', s)), 2, name)
            self.assertIn("base: default.json", s, name)
            self.assertIn("vs: vs.json", s, name)
        self.assertIn("<td>retention D1</td>", dom)


class DaskTest(Folder):
    """A real scheduler and two workers on 127.0.0.1; one worker is killed while it plays a shard."""

    def start(self, *cmd):
        p = subprocess.Popen(list(cmd), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(self.stop, p)
        return p

    @staticmethod
    def stop(p):
        if p.poll() is None:
            p.kill()
        p.wait(timeout=BOUND)

    def test_a_killed_workers_shard_runs_again_and_no_session_is_lost_or_doubled(self):
        info = self.out("scheduler.json")
        self.start("/usr/bin/dask-scheduler", "--host", "127.0.0.1", "--port", "0", "--no-dashboard",
                   "--scheduler-file", info)
        poll_until("the scheduler wrote its address", lambda: os.path.exists(info) and os.path.getsize(info) > 0)
        with open(info) as f:
            address = json.load(f)["address"]
        self.assertTrue(address.startswith("tcp://127.0.0.1:"), address)
        workers = [self.start("/usr/bin/dask-worker", address, "--nthreads", "1", "--no-nanny", "--no-dashboard",
                              "--host", "127.0.0.1", "--name", "w%d" % i) for i in range(2)]
        args = ["--players", "6", "--days", "4", "--shards", "3", "--no-report"]
        client = subprocess.Popen([POLICECAR, "simulate", "--content", CONTENT, "--remote-config", SHIPPED,
                                   "--out", self.out("dask"), "--scheduler", address] + args,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.stop, client)

        def playing():
            return [w for w in workers if any(c.name() == "policecar" for c in psutil.Process(w.pid).children())]

        poll_until("a worker playing a shard", lambda: playing() or client.poll() is not None)
        busy = playing()
        self.assertTrue(busy, "the run ended before a worker was seen playing a shard")
        victim = busy[0]
        victim.send_signal(signal.SIGKILL)
        victim.wait(timeout=BOUND)
        stdout, stderr = client.communicate(timeout=BOUND)
        self.assertEqual(client.returncode, 0, stderr)
        self.assertEqual(victim.returncode, -signal.SIGKILL)

        local = simulate(self.out("local"), *args)
        self.assertEqual(local.returncode, 0, local.stderr)
        self.assertEqual(sessions(self.out("dask")), sessions(self.out("local")))


if __name__ == "__main__":
    unittest.main()
