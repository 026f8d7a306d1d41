# SPDX-License-Identifier: MIT
"""Runs SciPy's own tests of linear_sum_assignment and
min_weight_full_bipartite_matching against graphopt's functions of the same
names: the test files of the installed SciPy are copied into a scratch
folder with only their imports switched to graphopt, then run with pytest.

    python3 tests/python/run_scipy_tests.py [pytest options]

Prints "skipped: ..." and exits 0 when SciPy or its test files are not
installed (Debian: python3-scipy ships them). Exits with pytest's status
otherwise, or 1 when a file no longer holds an import it switches.
"""

import os
import re
import subprocess
import sys
import tempfile

# file below the scipy package -> [(pattern of an import, its replacement)]
SWITCHES = {
    "optimize/tests/test_linear_assignment.py": [
        (
            r"^from scipy\.optimize import linear_sum_assignment$",
            "from graphopt import linear_sum_assignment",
        ),
        (
            r"^from scipy\.sparse\.csgraph import min_weight_full_bipartite_matching$",
            "from graphopt import min_weight_full_bipartite_matching",
        ),
        # the shared assertions, from the switched copy beside this file
        (
            r"^from scipy\.sparse\.csgraph\.tests\.test_matching import \($",
            "from test_matching import (",
        ),
    ],
    "sparse/csgraph/tests/test_matching.py": [
        (
            r"^from scipy\.sparse\.csgraph import \(\s*maximum_bipartite_matching,"
            r"\s*min_weight_full_bipartite_matching\s*\)$",
            "from scipy.sparse.csgraph import maximum_bipartite_matching\n"
            "from graphopt import min_weight_full_bipartite_matching",
        ),
    ],
}


def main(arguments):
    try:
        import scipy
    except ImportError:
        print("skipped: SciPy is not installed (Debian package python3-scipy)")
        return 0
    root = os.path.dirname(scipy.__file__)
    missing = [name for name in SWITCHES if not os.path.exists(os.path.join(root, name))]
    if missing:
        print(f"skipped: SciPy {scipy.__version__} at {root} has no {', '.join(missing)}")
        return 0

    with tempfile.TemporaryDirectory(prefix="graphopt-scipy-tests-") as folder:
        for name, switches in SWITCHES.items():
            with open(os.path.join(root, name), encoding="utf-8") as file:
                text = file.read()
            for pattern, replacement in switches:
                text, count = re.subn(pattern, replacement, text, count=1, flags=re.MULTILINE)
                if count != 1:
                    print(f"{os.path.join(root, name)}: no import matching {pattern!r}")
                    return 1
            with open(os.path.join(folder, os.path.basename(name)), "w", encoding="utf-8") as file:
                file.write(text)
        print(f"SciPy {scipy.__version__}'s tests from {root}, imports switched to graphopt")
        # one run per file: the two files share one iterator of test cases,
        # which only the first test collected in a run gets to see
        command = [sys.executable, "-m", "pytest", "-q", "-p", "no:cacheprovider", "--rootdir", folder]
        status = 0
        for name in SWITCHES:
            path = os.path.join(folder, os.path.basename(name))
            status = max(status, subprocess.call(command + list(arguments) + [path], cwd=folder))
        return status


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
