#!/usr/bin/python3
"""Runs the shards of a `policecar simulate` on a Dask cluster.

`policecar simulate --scheduler tcp://HOST:8786` writes its shards to a JSON
file (key, the program's arguments, the output file) and starts this client.
Each shard is one task: a worker runs the simulator binary (at the same path
on every worker) and returns the shard's sessions; the client writes each
shard's output once, whole (a temporary file renamed), in any order. A shard
is deterministic, so a task that runs again because its worker died (the
scheduler moves it to another worker) or failed (retried) gives the same
bytes, and no session is counted twice: only the result the client keeps is
written.
"""

import argparse
import json
import os
import subprocess
import sys
import uuid

from distributed import Client, as_completed


def run_shard(program, args):
    done = subprocess.run([program] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    if done.returncode != 0:
        raise RuntimeError("%s %s exited %d: %s" % (program, " ".join(args), done.returncode,
                                                    done.stderr.decode("utf-8", "replace")[-2000:]))
    return done.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--scheduler", required=True, help="tcp://HOST:PORT of the dask-scheduler")
    parser.add_argument("--program", required=True, help="the policecar binary, at this path on every worker")
    parser.add_argument("--jobs", required=True, help="the shards: a JSON list of {key, args, output}")
    parser.add_argument("--retries", type=int, default=2, help="tries again of a shard that failed")
    o = parser.parse_args()
    with open(o.jobs, encoding="utf-8") as f:
        jobs = json.load(f)
    # A key of this run's own: a scheduler that kept an earlier run's result under the same name must not answer.
    run = uuid.uuid4().hex[:8]
    with Client(o.scheduler, timeout=60) as client:
        futures = {}
        for job in jobs:
            future = client.submit(run_shard, o.program, job["args"], key="%s-%s" % (job["key"], run),
                                   retries=o.retries, pure=False)
            futures[future] = job
        for future in as_completed(futures):
            job = futures[future]
            data = future.result()
            part = job["output"] + ".part"
            with open(part, "wb") as f:
                f.write(data)
            os.replace(part, job["output"])
    return 0


if __name__ == "__main__":
    sys.exit(main())
