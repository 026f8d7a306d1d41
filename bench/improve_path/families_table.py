# SPDX-License-Identifier: MIT
"""Tables of improve_path_families_bench runs, one per family.

    families_table.py RUN.json...

Reads the JSON of one or more runs (--benchmark_out=RUN.json
--benchmark_out_format=json) and prints, for every family, one Markdown
table with a row per instance and, for every build label found (the LABEL of
--library=LABEL:FILE), its found flag, cost over the assignment bound (or
over the optimum on the ATSP instances) and time; on dense graphs also the
time over the assignment's, and for the calls made in a child process its
peak memory. With two labels, the last column is the second's
time over the first's. With repetitions, the median of each counter counts.
"""
import json
import statistics
import sys


def read(paths):
    # (family, instance) -> label -> counter -> [values]
    rows = {}
    labels = []
    for path in paths:
        with open(path) as file:
            run = json.load(file)
        for entry in run["benchmarks"]:
            if entry.get("run_type") == "aggregate":
                continue
            parts = entry["name"].split("/")
            parts = [p for p in parts if not p.startswith("iterations:")]
            label, family, instance = parts[0], parts[1], "/".join(parts[2:])
            if label not in labels:
                labels.append(label)
            counters = rows.setdefault((family, instance), {}).setdefault(label, {})
            for key in ("found", "cost/bound", "cost/optimum", "ms",
                        "assignment_ms", "x_assignment", "returned",
                        "peak_mb"):
                if key in entry:
                    counters.setdefault(key, []).append(entry[key])
    return rows, labels


def median(counters, key):
    values = counters.get(key)
    return statistics.median(values) if values else None


def number(value, digits):
    return "—" if value is None else f"{value:.{digits}f}"


def main(paths):
    rows, labels = read(paths)
    families = []
    for family, _ in rows:
        if family not in families:
            families.append(family)
    for family in families:
        dense = family == "dense"
        header = ["instance"]
        for label in labels:
            header += [f"{label} found", f"{label} cost/bound"]
            if family in ("effort", "huge"):
                header.append(f"{label} cost/optimum")
            header.append(f"{label} ms")
            if family in ("huge", "memory"):
                header.append(f"{label} peak MB")
            if dense:
                header += [f"{label} assignment ms", f"{label} × assignment"]
        if len(labels) == 2:
            header.append(f"{labels[1]} / {labels[0]} time")
        print(f"\n{family}\n")
        print("| " + " | ".join(header) + " |")
        print("|---|" + "---:|" * (len(header) - 1))
        for (row_family, instance), by_label in rows.items():
            if row_family != family:
                continue
            cells = [instance]
            for label in labels:
                counters = by_label.get(label, {})
                found = median(counters, "found")
                returned = median(counters, "returned")
                if returned is not None and returned < 1:
                    found_text = "timed out"
                else:
                    found_text = "—" if found is None else ("yes" if found >= 1 else "no")
                cells += [found_text, number(median(counters, "cost/bound"), 4)]
                if family in ("effort", "huge"):
                    cells.append(number(median(counters, "cost/optimum"), 4))
                cells.append(number(median(counters, "ms"), 1))
                if family in ("huge", "memory"):
                    cells.append(number(median(counters, "peak_mb"), 0))
                if dense:
                    cells += [number(median(counters, "assignment_ms"), 1),
                              number(median(counters, "x_assignment"), 2)]
            if len(labels) == 2:
                first = median(by_label.get(labels[0], {}), "ms")
                second = median(by_label.get(labels[1], {}), "ms")
                cells.append(number(second / first, 3) if first and second else "—")
            print("| " + " | ".join(cells) + " |")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    main(sys.argv[1:])
