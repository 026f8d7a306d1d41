#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Prints the potential successors table of bench/README.md from the JSON of
a run of potential_successors_bench (--benchmark_out=FILE
--benchmark_out_format=json, with --benchmark_repetitions: the medians are
used; without, the single runs).

    table.py FILE
"""
import json
import sys


def main():
    with open(sys.argv[1]) as handle:
        runs = json.load(handle)["benchmarks"]
    medians = [r for r in runs if r.get("aggregate_name") == "median"]
    if not medians:
        medians = [r for r in runs if r.get("run_type") == "iteration"]
    rows = {}  # (family, n) -> {what: run}
    order = []
    for run in medians:
        name = run.get("run_name", run["name"]).removesuffix("/real_time")
        family, size, what = name.rsplit("/", 2)
        key = (family, size.removeprefix("n="))
        if key not in rows:
            rows[key] = {}
            order.append(key)
        rows[key][what] = run

    def ms(run):
        return run["real_time"] if run else None

    def cell(value, digits=1):
        return "" if value is None else f"{value:,.{digits}f}"

    def ratio(a, b):
        return None if a is None or b is None else a / b

    print("| family | n | chains | marks | extra | this build ms | baseline ms"
          " | baseline / this | exact peer ms | peer / this | read ms"
          " | same marks |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---|")
    for key in order:
        runs_of = rows[key]
        this = runs_of.get("this_build")
        base = runs_of.get("baseline")
        peer = runs_of.get("exact_peer")
        read = runs_of.get("read_matrix")
        same = ""
        if base:
            same = "yes" if base.get("same_as_baseline") == 1 else "NO"
        extra = "" if not peer else f"{int(peer['extra']):,}"
        if peer and peer.get("missed", 0) != 0:
            extra += f" (missed {int(peer['missed']):,})"
        print(f"| {key[0]} | {int(key[1]):,} | {int(this['chains']):,}"
              f" | {int(this['marks']):,} | {extra} | {cell(ms(this))}"
              f" | {cell(ms(base))} | {cell(ratio(ms(base), ms(this)))}"
              f" | {cell(ms(peer))} | {cell(ratio(ms(peer), ms(this)), 2)}"
              f" | {cell(ms(read))} | {same} |")


if __name__ == "__main__":
    main()
