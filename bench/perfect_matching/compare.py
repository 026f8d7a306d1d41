#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""Runs the whole matching comparison and prints the table of
bench/README.md: graphopt, LEMON's NetworkSimplex (both in perfect_matching_bench)
and SciPy's min_weight_full_bipartite_matching, plus linear_sum_assignment on the
dense instances (scipy_perfect_matching.py), on the same instances, each peer as
a ratio of its time to graphopt's. With --before=LIBRARY another build of the
library (e.g. libgraphopt.so.1 of an older build) is timed in the same run as
"before". Fails when the solvers disagree on an optimal cost.

    /usr/bin/python3 bench/perfect_matching/compare.py [BUILD_DIR] [--before=LIBRARY]
                                                       [-- benchmark flags]

BUILD_DIR is a build with -DGRAPHOPT_BUILD_BENCHMARKS=ON (default: build).
SciPy runs under /usr/bin/python3 (Debian python3-scipy).
"""
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def file_name(instance):
    return instance.replace("/", "_").replace("=", "-") + ".edges"


def main():
    arguments = sys.argv[1:]
    extra = []
    if "--" in arguments:
        extra = arguments[arguments.index("--") + 1:]
        arguments = arguments[:arguments.index("--")]
    before = [a.split("=", 1)[1] for a in arguments
              if a.startswith("--before=")]
    arguments = [a for a in arguments if not a.startswith("--before=")]
    build = arguments[0] if arguments else "build"
    binary = os.path.join(build, "bench", "perfect_matching", "perfect_matching_bench")
    if not os.path.exists(binary):
        sys.exit(f"{binary} is missing: configure {build} with "
                 "-DGRAPHOPT_BUILD_BENCHMARKS=ON and build it")

    with tempfile.TemporaryDirectory() as folder:
        report = os.path.join(folder, "report.json")
        subprocess.run([binary, f"--instance_dir={folder}",
                        f"--benchmark_out={report}",
                        "--benchmark_out_format=json"] +
                       [f"--library=before:{os.path.abspath(b)}"
                        for b in before] + extra, check=True)
        with open(report) as f:
            benchmarks = json.load(f)["benchmarks"]

        # solver -> instance -> (milliseconds, cost)
        results = {}
        order = []
        for b in benchmarks:
            if b.get("error_occurred"):
                sys.exit(f"{b['name']}: {b.get('error_message')}")
            solver, instance = b["run_name"].split("/", 1)
            instance = instance.removesuffix("/real_time")
            results.setdefault(solver, {})[instance] = (b["real_time"],
                                                        int(b["cost"]))
            if instance not in order:
                order.append(instance)

        files = [os.path.join(folder, file_name(i)) for i in order]
        scipy = subprocess.run(
            ["/usr/bin/python3", os.path.join(HERE, "scipy_perfect_matching.py")] +
            files, check=True, capture_output=True, text=True).stdout
        for line, instance in zip(scipy.splitlines(), order):
            record = json.loads(line)
            results.setdefault("scipy", {})[instance] = (
                record["milliseconds"], record["cost"])
            if "lsa_milliseconds" in record:
                results.setdefault("scipy_lsa", {})[instance] = (
                    record["lsa_milliseconds"], record["lsa_cost"])

    peers = [p for p in ("before", "lemon", "scipy", "scipy_lsa")
             if p in results]
    header = "| instance | edges | graphopt ms | " + " | ".join(
        f"{p} ms | {p} / graphopt" for p in peers) + " |"
    print(header)
    print("|" + "---|" * (header.count("|") - 1))
    edges = {b["run_name"].split("/", 1)[1].removesuffix("/real_time"):
             int(b["edges"]) for b in benchmarks if "edges" in b}
    disagreements = []
    for instance in order:
        own_time, own_cost = results["graphopt"][instance]
        row = f"| {instance} | {edges.get(instance, '')} | {own_time:.2f} |"
        for p in peers:
            if instance not in results[p]:
                row += " — | — |"
                continue
            time, cost = results[p][instance]
            row += f" {time:.2f} | {time / own_time:.2f} |"
            if cost != own_cost:
                disagreements.append(
                    f"{instance}: {p} {cost}, graphopt {own_cost}")
        print(row)
    if disagreements:
        sys.exit("optimal costs differ:\n" + "\n".join(disagreements))
    print(f"\nAll {len(peers) + 1} solvers agree on the optimal cost of "
          f"every instance.")


if __name__ == "__main__":
    main()
