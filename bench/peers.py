#!/usr/bin/python3
"""vgalab's median, mean and threshold passes beside OpenCV's on one picture.

Runs the passes through the benchmark executable (BM_PeerMedianPass/R and
the like, which it registers for the radii in VGALAB_PEER_RADII), then times
cv2.medianBlur, cv2.blur and cv2.adaptiveThreshold (against the local mean,
offset 0) with one thread on the same grey picture as opencv_median.py, and
prints one table: pass, radius, vgalab ms, peer ms, ratio. Both figures are
processor time of the one thread (so a loaded machine's waits count for
neither side). The two sides take turns, three rounds of each, so that a
stretch of a neighbour's load on a shared machine falls on both; each figure
is the median of its rounds, each round's the median of its runs.

A benchmark, not a test: it exits 1 only when a side cannot be run.
    /usr/bin/python3 bench/peers.py BENCH_EXECUTABLE [--sweep | RADIUS ...]
"""
import json
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
RADII = [1, 2, 3, 4, 5, 7, 10, 15, 20, 30, 50, 75, 99]
PASSES = ["median", "mean", "threshold"]
ROUNDS = 3
BENCH_NAMES = {"median": "BM_PeerMedianPass", "mean": "BM_PeerMeanPass", "threshold": "BM_PeerThresholdPass"}


def fail(message):
    print(f"bench --peers: {message}", file=sys.stderr)
    sys.exit(1)


def vgalab_times(bench, radii):
    env = dict(os.environ, VGALAB_PEER_RADII=",".join(str(r) for r in radii))
    command = [bench, "--benchmark_filter=^BM_Peer", "--benchmark_format=json", "--benchmark_min_time=0.05",
               "--benchmark_repetitions=3", "--benchmark_report_aggregates_only=true"]
    try:
        done = subprocess.run(command, env=env, stdout=subprocess.PIPE, check=False)
    except OSError as error:
        fail(f"cannot run {bench}: {error.strerror}")
    if done.returncode != 0:
        fail(f"{bench} ended with code {done.returncode}")
    try:
        runs = json.loads(done.stdout)["benchmarks"]
    except (ValueError, KeyError):
        fail(f"{bench} gave no figures")
    times = {}
    for run in runs:
        if run.get("aggregate_name") != "median":
            continue
        name, radius = run["run_name"].split("/")[:2]
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[run["time_unit"]]
        times[(name, int(radius))] = run["cpu_time"] * scale
    return times


def peer_call(cv2, kind, picture, k):
    if kind == "median":
        return lambda: cv2.medianBlur(picture, k)
    if kind == "mean":
        return lambda: cv2.blur(picture, (k, k))
    return lambda: cv2.adaptiveThreshold(picture, 255, cv2.ADAPTIVE_THRESH_MEAN_C, cv2.THRESH_BINARY, k, 0)


def middle(values):
    values = sorted(values)
    return values[len(values) // 2]


def median_ms(call, budget_s=0.2):
    call()  # warm up
    times = []
    start = time.perf_counter()
    while len(times) < 5 or (time.perf_counter() - start < budget_s and len(times) < 2000):
        t0 = time.thread_time()
        call()
        times.append(time.thread_time() - t0)
    times.sort()
    return times[len(times) // 2] * 1e3


def main():
    args = sys.argv[1:]
    if not args:
        fail("usage: peers.py BENCH_EXECUTABLE [--sweep | RADIUS ...]")
    bench, rest = args[0], args[1:]
    if rest == ["--sweep"]:
        radii = list(range(1, 100))
    else:
        try:
            radii = [int(a) for a in rest] or RADII
        except ValueError:
            fail("radii are whole numbers from 1 to 99")
        if any(r < 1 or r > 99 for r in radii):
            fail("radii are whole numbers from 1 to 99")
    try:
        import cv2
        from opencv_median import SAMPLE, grey_picture
    except ImportError as error:
        fail(f"cannot run the peer (python3-opencv for /usr/bin/python3): {error}")
    picture = grey_picture(SAMPLE)
    cv2.setNumThreads(1)
    budget_s = 0.2 if len(radii) <= len(RADII) else 0.05
    rounds = []
    for _ in range(ROUNDS):
        ours = vgalab_times(bench, radii)
        peers = {(kind, r): median_ms(peer_call(cv2, kind, picture, 2 * r + 1), budget_s)
                 for kind in PASSES for r in radii}
        rounds.append((ours, peers))
    print(f"vgalab passes against OpenCV {cv2.__version__} (1 thread) on samples/camera.bmp, "
          f"{picture.shape[1]} x {picture.shape[0]} grey; processor time, medians of {ROUNDS} rounds taken in turn")
    print(f"{'pass':<10} {'radius':>6} {'vgalab ms':>10} {'peer ms':>9} {'ratio':>6}")
    worst = {}
    for kind in PASSES:
        for r in radii:
            mine_rounds = [ours.get((BENCH_NAMES[kind], r)) for ours, _ in rounds]
            if None in mine_rounds:
                fail(f"no figure for {BENCH_NAMES[kind]}/{r}")
            mine = middle(mine_rounds)
            peer = middle([peers[(kind, r)] for _, peers in rounds])
            ratio = mine / peer
            if kind not in worst or ratio > worst[kind][1]:
                worst[kind] = (r, ratio)
            print(f"{kind:<10} {r:>6} {mine:>10.4f} {peer:>9.4f} {ratio:>6.3f}")
    print("highest ratio: " + ", ".join(f"{kind} {worst[kind][1]:.3f} at radius {worst[kind][0]}" for kind in PASSES))


if __name__ == "__main__":
    main()
