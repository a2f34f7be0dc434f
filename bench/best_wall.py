"""The comparison scripts' timing: the least wall time of a command over several runs."""
import subprocess
import time


def best_wall(command, runs):
    """Runs command (its output discarded; a failure raises) `runs` times; the shortest wall seconds."""
    best = None
    for _ in range(runs):
        start = time.perf_counter()
        subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wall = time.perf_counter() - start
        best = wall if best is None else min(best, wall)
    return best
