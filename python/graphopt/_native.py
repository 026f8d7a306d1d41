# SPDX-License-Identifier: MIT
"""Finding and loading the graphopt shared library through ctypes.

The library is looked for in this order, and the first file that loads and
answers GetMagicNumber with the graphopt constant is used:

1. the path in the environment variable GRAPHOPT_LIBRARY (a file, or a
   directory holding the library); when it is set, nothing else is tried, so
   that a wrong setting is reported instead of quietly replaced;
2. the library beside this package (a copy placed in the package folder);
3. the system loader's own search (LD_LIBRARY_PATH, the ld.so cache, PATH
   on Windows, ...).

When none works, LibraryNotFoundError lists every path tried and why it was
refused.
"""

import ctypes
import ctypes.util
import os
import sys
import threading

ENVIRONMENT_VARIABLE = "GRAPHOPT_LIBRARY"

# the value GetMagicNumber returns: the ASCII bytes "GRPH"
MAGIC_NUMBER = 0x47525048

INT32_MIN = -(2**31)
INT32_MAX = 2**31 - 1


class Edge(ctypes.Structure):
    """One weighted edge, laid out as the C struct Edge (12 bytes)."""

    _fields_ = [
        ("leftNode", ctypes.c_int32),
        ("rightNode", ctypes.c_int32),
        ("cost", ctypes.c_int32),
    ]


assert ctypes.sizeof(Edge) == 12

_EDGE_POINTER = ctypes.POINTER(Edge)
_INT32_POINTER = ctypes.POINTER(ctypes.c_int32)
_DOUBLE_POINTER = ctypes.POINTER(ctypes.c_double)
_INT64_POINTER = ctypes.POINTER(ctypes.c_int64)


def _dense_assignment(cost_pointer):
    return (
        ctypes.c_int32,
        [ctypes.c_int32, ctypes.c_int32, cost_pointer, ctypes.c_int32, _INT32_POINTER, _INT32_POINTER],
    )


def _sparse_assignment(cost_pointer):
    return (
        ctypes.c_int32,
        [
            ctypes.c_int32,
            ctypes.c_int32,
            _INT32_POINTER,
            _INT32_POINTER,
            cost_pointer,
            ctypes.c_int32,
            _INT32_POINTER,
            _INT32_POINTER,
        ],
    )


# name -> (restype, argtypes) of every export
EXPORTS = {
    "HungarianMinimumWeightPerfectMatching": (
        ctypes.c_int32,
        [ctypes.c_int32, ctypes.c_int32, _EDGE_POINTER, _INT32_POINTER],
    ),
    "HungarianMinimumWeightHamiltonianPath": (
        ctypes.c_int32,
        [ctypes.c_int32, ctypes.c_int32, _EDGE_POINTER, _INT32_POINTER],
    ),
    "IdentifyPotentialSuccessorsFromTopologicalConstraints": (
        None,
        [ctypes.c_int32, _INT32_POINTER, _INT32_POINTER],
    ),
    "GetMagicNumber": (ctypes.c_int32, []),
    "ImproveHamiltonianPath": (
        ctypes.c_int32,
        [
            ctypes.c_int32,
            ctypes.c_int32,
            _EDGE_POINTER,
            ctypes.c_int32,
            _INT32_POINTER,
            ctypes.c_int32,
            _INT32_POINTER,
        ],
    ),
    # called by graphopt._assignment through their addresses
    "MinimumCostAssignment": _dense_assignment(_DOUBLE_POINTER),
    "MinimumCostAssignmentInt64": _dense_assignment(_INT64_POINTER),
    "MinimumCostSparseAssignment": _sparse_assignment(_DOUBLE_POINTER),
    "MinimumCostSparseAssignmentInt64": _sparse_assignment(_INT64_POINTER),
}

# GRAPHOPT_DEFAULT_EFFORT of graphopt.h: the effort of ImproveHamiltonianPath
# unless told otherwise
DEFAULT_EFFORT = 12


class LibraryNotFoundError(OSError):
    """No usable graphopt library was found; the message lists the tries."""


class Library:
    """The loaded library: `path` it came from and one attribute per export
    that it has, each with its argtypes and restype set."""

    def __init__(self, handle, path):
        self.path = path
        self._handle = handle
        self.missing = []
        for name, (restype, argtypes) in EXPORTS.items():
            try:
                function = getattr(handle, name)
            except AttributeError:
                self.missing.append(name)
                continue
            function.restype = restype
            function.argtypes = argtypes
            setattr(self, name, function)

    def has_export(self, name):
        return name not in self.missing

    def export(self, name):
        """The export `name`, or OSError when this library lacks it."""
        if name in self.missing:
            raise OSError(f"the graphopt library at {self.path} has no export {name}")
        return getattr(self, name)


def library_file_names(platform=sys.platform):
    """The file names of the library on this platform, the versioned first."""
    if platform.startswith("win") or platform == "cygwin":
        return ["graphopt.dll"]
    if platform == "darwin":
        return ["libgraphopt.1.dylib", "libgraphopt.dylib"]
    return ["libgraphopt.so.1", "libgraphopt.so"]


def candidates(environ=None, package_dir=None):
    """(path, where) pairs in the order they are tried."""
    environ = os.environ if environ is None else environ
    package_dir = os.path.dirname(os.path.abspath(__file__)) if package_dir is None else package_dir
    names = library_file_names()
    setting = environ.get(ENVIRONMENT_VARIABLE, "")
    if setting:
        if os.path.isdir(setting):
            return [(os.path.join(setting, name), ENVIRONMENT_VARIABLE) for name in names]
        return [(setting, ENVIRONMENT_VARIABLE)]
    found = [(os.path.join(package_dir, name), "beside the package") for name in names]
    found += [(name, "system loader path") for name in names]
    by_ctypes = ctypes.util.find_library("graphopt")
    if by_ctypes and by_ctypes not in names:
        found.append((by_ctypes, "system loader path"))
    return found


def _try_load(path):
    """(Library, None) when `path` is the graphopt library, else (None, reason)."""
    if os.path.isabs(path) and not os.path.exists(path):
        return None, "no such file"
    options = {}
    if sys.platform == "win32" and not os.path.isabs(path):
        # a bare name is looked up along the standard search, PATH included
        options["winmode"] = 0
    try:
        handle = ctypes.CDLL(path, **options)
    except OSError as error:
        return None, str(error) or "could not be loaded"
    try:
        magic = handle.GetMagicNumber
    except AttributeError:
        return None, "loaded, but has no export GetMagicNumber: not the graphopt library"
    magic.restype = ctypes.c_int32
    magic.argtypes = []
    value = magic()
    if value != MAGIC_NUMBER:
        return None, f"loaded, but GetMagicNumber returned {value:#x}, not {MAGIC_NUMBER:#x}"
    return Library(handle, path), None


def load(environ=None, package_dir=None):
    """Loads the library from the first candidate that works."""
    tried = []
    for path, where in candidates(environ, package_dir):
        library, reason = _try_load(path)
        if library is not None:
            return library
        tried.append(f"  {path} ({where}): {reason}")
    raise LibraryNotFoundError(
        "the graphopt shared library could not be loaded. Tried:\n"
        + "\n".join(tried)
        + f"\nSet {ENVIRONMENT_VARIABLE} to the path of {library_file_names()[0]}, "
        "place the library beside the graphopt package, or install it where the "
        "system loader finds it."
    )


_loaded = None
_lock = threading.Lock()


def library():
    """The library of this process, loaded on first use."""
    global _loaded
    if _loaded is None:
        with _lock:
            if _loaded is None:
                _loaded = load()
    return _loaded
