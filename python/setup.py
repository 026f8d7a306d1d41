# SPDX-License-Identifier: MIT
"""Builds graphopt._assignment, the compiled module of the cost-matrix
functions, against Python's and NumPy's C headers (Debian: python3-dev and
python3-numpy). Everything else is in pyproject.toml.

Without NumPy at build time the package is built without the module: the
edge-list functions work, and the cost-matrix functions raise ImportError
saying what is missing."""

import sys

from setuptools import Extension, setup

try:
    import numpy
except ImportError:
    numpy = None
    print("graphopt: NumPy not found, building without graphopt._assignment", file=sys.stderr)

extensions = []
if numpy is not None:
    extensions.append(
        Extension(
            "graphopt._assignment",
            ["graphopt/_assignment.c"],
            include_dirs=[numpy.get_include()],
            extra_compile_args=[] if sys.platform == "win32" else ["-std=c11", "-O2"],
        )
    )

setup(ext_modules=extensions)
