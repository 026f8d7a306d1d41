// SPDX-License-Identifier: MIT
/*
 * graphopt._assignment: the compiled half of graphopt.linear_sum_assignment
 * and graphopt.min_weight_full_bipartite_matching.
 *
 * It turns a NumPy matrix into the arguments of the library's assignment
 * exports (MinimumCostAssignment, MinimumCostSparseAssignment and their
 * Int64 forms, see include/graphopt.h), calls them, and turns their
 * columnOfRow into SciPy's (row_ind, col_ind). Everything a solve needs
 * besides the solver is a dtype check, at most one conversion of the costs
 * and two small result arrays, so a call costs about a microsecond outside
 * the library. Validation of the costs (NaN, the wrong infinity) and the
 * feasibility test are the library's: its return code becomes SciPy's error.
 *
 * The module never loads the library itself. graphopt._native finds and
 * loads it (GRAPHOPT_LIBRARY, beside the package, the system loader); the
 * Python side hands this module a loader with bind(), which the first solve
 * calls for the four exports' addresses.
 */
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>
#include <stdint.h>
#include <string.h>

/* The return codes of the assignment exports (GRAPHOPT_ASSIGNMENT_* of
   graphopt.h, which a pip build of this package does not see). */
enum {
  kSolved = 1,
  kInfeasible = 0,
  kInvalidInput = -1,
  kOutOfMemory = -2,
};

typedef int32_t DenseDouble(int32_t rows, int32_t columns, const double* costs,
                            int32_t maximize, int32_t* columnOfRow,
                            int32_t* rowOfColumn);
typedef int32_t DenseInt64(int32_t rows, int32_t columns, const int64_t* costs,
                           int32_t maximize, int32_t* columnOfRow,
                           int32_t* rowOfColumn);
typedef int32_t SparseDouble(int32_t rows, int32_t columns,
                             const int32_t* rowStarts,
                             const int32_t* columnIndices, const double* costs,
                             int32_t maximize, int32_t* columnOfRow,
                             int32_t* rowOfColumn);
typedef int32_t SparseInt64(int32_t rows, int32_t columns,
                            const int32_t* rowStarts,
                            const int32_t* columnIndices, const int64_t* costs,
                            int32_t maximize, int32_t* columnOfRow,
                            int32_t* rowOfColumn);

/* Solves of at least this many matrix entries (or sparse entries) run with
   the GIL released; below, releasing and taking it back would cost more
   than the solve. */
#define SMALLEST_SOLVE_WITHOUT_THE_GIL 1024

/* The exports, set on the first solve from what the loader returns. */
static struct {
  PyObject* loader;
  DenseDouble* dense_double;
  DenseInt64* dense_int64;
  SparseDouble* sparse_double;
  SparseInt64* sparse_int64;
} exports;

/* 1 when the exports are known, else 0 with an exception set. */
static int exports_bound(void) {
  if (exports.dense_double != NULL) return 1;
  if (exports.loader == NULL) {
    PyErr_SetString(PyExc_RuntimeError,
                    "graphopt._assignment.bind() was not called");
    return 0;
  }
  PyObject* addresses = PyObject_CallNoArgs(exports.loader);
  if (addresses == NULL) return 0;
  void* pointers[4];
  if (!PyTuple_Check(addresses) || PyTuple_GET_SIZE(addresses) != 4) {
    PyErr_SetString(PyExc_TypeError,
                    "the loader must return the addresses of the four "
                    "assignment exports");
    Py_DECREF(addresses);
    return 0;
  }
  for (Py_ssize_t i = 0; i < 4; ++i) {
    pointers[i] = PyLong_AsVoidPtr(PyTuple_GET_ITEM(addresses, i));
    if (pointers[i] == NULL) {
      if (!PyErr_Occurred())
        PyErr_SetString(PyExc_ValueError, "an export's address is NULL");
      Py_DECREF(addresses);
      return 0;
    }
  }
  Py_DECREF(addresses);
  /* object to function pointers, as dlsym's results are */
  memcpy(&exports.dense_int64, &pointers[1], sizeof pointers[1]);
  memcpy(&exports.sparse_double, &pointers[2], sizeof pointers[2]);
  memcpy(&exports.sparse_int64, &pointers[3], sizeof pointers[3]);
  memcpy(&exports.dense_double, &pointers[0], sizeof pointers[0]);
  return 1;
}

static PyObject* bind(PyObject* module, PyObject* loader) {
  (void)module;
  if (!PyCallable_Check(loader)) {
    PyErr_SetString(PyExc_TypeError, "bind() takes a callable");
    return NULL;
  }
  Py_INCREF(loader);
  Py_XSETREF(exports.loader, loader);
  exports.dense_double = NULL;
  exports.dense_int64 = NULL;
  exports.sparse_double = NULL;
  exports.sparse_int64 = NULL;
  Py_RETURN_NONE;
}

/* Arguments of a METH_FASTCALL | METH_KEYWORDS function, by position or
   name: fills values[0 .. count-1] (borrowed; those not given keep what
   they hold) and returns 1, or 0 with Python's own TypeError. */
static int parse_arguments(const char* function, const char* const* names,
                           Py_ssize_t count, Py_ssize_t required,
                           PyObject* const* args, Py_ssize_t nargs,
                           PyObject* kwnames, PyObject** values) {
  if (nargs > count) {
    PyErr_Format(PyExc_TypeError,
                 "%s() takes at most %zd arguments (%zd given)", function,
                 count, nargs);
    return 0;
  }
  for (Py_ssize_t i = 0; i < nargs; ++i) values[i] = args[i];
  Py_ssize_t keywords = kwnames == NULL ? 0 : PyTuple_GET_SIZE(kwnames);
  for (Py_ssize_t k = 0; k < keywords; ++k) {
    PyObject* name = PyTuple_GET_ITEM(kwnames, k);
    Py_ssize_t i = 0;
    while (i < count && PyUnicode_CompareWithASCIIString(name, names[i]) != 0)
      ++i;
    if (i == count) {
      PyErr_Format(PyExc_TypeError,
                   "%s() got an unexpected keyword argument '%U'", function,
                   name);
      return 0;
    }
    if (i < nargs) {
      PyErr_Format(PyExc_TypeError,
                   "%s() got multiple values for argument '%s'", function,
                   names[i]);
      return 0;
    }
    values[i] = args[nargs + k];
  }
  for (Py_ssize_t i = 0; i < required; ++i) {
    if (values[i] == NULL) {
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s'",
                   function, names[i]);
      return 0;
    }
  }
  return 1;
}

/* The integer kinds of NumPy: bool, signed, unsigned. */
static int is_integer_kind(char kind) {
  return kind == 'b' || kind == 'i' || kind == 'u';
}

/* A C-contiguous native int64 array of the integer array `array`, or NULL
   with an exception set. uint64 values are shifted down by 2^63 (their top
   bit flipped), which maps them in order onto int64: every assignment of the
   shorter side takes the same number of entries, so a constant shift of
   every cost keeps every optimum. */
static PyArrayObject* int64_costs(PyArrayObject* array) {
  PyArray_Descr* descr = PyArray_DESCR(array);
  int unsigned64 = descr->kind == 'u' && descr->elsize == 8;
  PyArrayObject* costs = (PyArrayObject*)PyArray_FROM_OTF(
      (PyObject*)array, NPY_INT64,
      NPY_ARRAY_IN_ARRAY | (unsigned64 ? NPY_ARRAY_FORCECAST : 0));
  if (costs == NULL || !unsigned64) return costs;
  if (costs == array) { /* not expected: another dtype is always a copy */
    Py_SETREF(costs, (PyArrayObject*)PyArray_NewCopy(array, NPY_CORDER));
    if (costs == NULL) return NULL;
  }
  int64_t* value = (int64_t*)PyArray_DATA(costs);
  npy_intp count = PyArray_SIZE(costs);
  for (npy_intp i = 0; i < count; ++i) {
    value[i] = (int64_t)((uint64_t)value[i] ^ UINT64_C(0x8000000000000000));
  }
  return costs;
}

static PyObject* cannot_cast(PyArray_Descr* descr) {
  PyErr_Format(PyExc_TypeError,
               "Cannot cast array data from %R to dtype('float64') "
               "according to the rule 'safe'",
               (PyObject*)descr);
  return NULL;
}

/* The cost matrix as SciPy reads it: an array whose dtype is an integer or
   casts safely to float64 as it is, other arrays refused with TypeError,
   anything else converted by NumPy (as float64 unless it comes out as
   integers). A new reference, or NULL with an exception set. */
static PyArrayObject* dense_matrix(PyObject* given) {
  if (PyArray_Check(given)) {
    PyArrayObject* array = (PyArrayObject*)given;
    PyArray_Descr* descr = PyArray_DESCR(array);
    if (!is_integer_kind(descr->kind) &&
        !PyArray_CanCastSafely(descr->type_num, NPY_FLOAT64)) {
      return (PyArrayObject*)cannot_cast(descr);
    }
    Py_INCREF(array);
    return array;
  }
  PyArrayObject* array = (PyArrayObject*)PyArray_FROM_O(given);
  if (array == NULL || is_integer_kind(PyArray_DESCR(array)->kind) ||
      PyArray_CanCastSafely(PyArray_TYPE(array), NPY_FLOAT64))
    return array;
  Py_DECREF(array);
  return (PyArrayObject*)PyArray_FromAny(
      given, PyArray_DescrFromType(NPY_FLOAT64), 0, 0, 0, NULL);
}

/* Room for the two results of a solve: on the stack when small. */
typedef struct {
  int32_t small[512];
  int32_t* column_of_row;
  int32_t* row_of_column;
} Assignment;

static int assignment_allocate(Assignment* assignment, npy_intp rows,
                               npy_intp columns) {
  int32_t* room = assignment->small;
  if (rows + columns > (npy_intp)(sizeof assignment->small / sizeof(int32_t))) {
    room =
        (int32_t*)PyMem_RawMalloc((size_t)(rows + columns) * sizeof(int32_t));
    if (room == NULL) {
      PyErr_NoMemory();
      return 0;
    }
  }
  assignment->column_of_row = room;
  assignment->row_of_column = room + rows;
  return 1;
}

static void assignment_free(Assignment* assignment) {
  if (assignment->column_of_row != assignment->small)
    PyMem_RawFree(assignment->column_of_row);
}

/* (row_ind, col_ind) of a solved assignment, rows ascending: for a matrix
   at least as wide as tall every row, else the rows that got a column. */
static PyObject* index_pair(const int32_t* column_of_row, npy_intp rows,
                            npy_intp columns, int row_type, int column_type) {
  npy_intp count = rows < columns ? rows : columns;
  PyArrayObject* row_ind =
      (PyArrayObject*)PyArray_SimpleNew(1, &count, row_type);
  PyArrayObject* col_ind =
      (PyArrayObject*)PyArray_SimpleNew(1, &count, column_type);
  if (row_ind == NULL || col_ind == NULL) {
    Py_XDECREF(row_ind);
    Py_XDECREF(col_ind);
    return NULL;
  }
  char* row_data = PyArray_BYTES(row_ind);
  char* column_data = PyArray_BYTES(col_ind);
  npy_intp k = 0;
  for (npy_intp i = 0; i < rows && k < count; ++i) {
    int32_t column = column_of_row[i];
    if (column < 0) continue;
    if (row_type == NPY_INT64)
      ((int64_t*)row_data)[k] = i;
    else
      ((int32_t*)row_data)[k] = (int32_t)i;
    if (column_type == NPY_INT64)
      ((int64_t*)column_data)[k] = column;
    else
      ((int32_t*)column_data)[k] = column;
    ++k;
  }
  return Py_BuildValue("(NN)", (PyObject*)row_ind, (PyObject*)col_ind);
}

static PyObject* empty_pair(int row_type, int column_type) {
  npy_intp zero = 0;
  PyObject* row_ind = PyArray_SimpleNew(1, &zero, row_type);
  PyObject* col_ind = PyArray_SimpleNew(1, &zero, column_type);
  if (row_ind == NULL || col_ind == NULL) {
    Py_XDECREF(row_ind);
    Py_XDECREF(col_ind);
    return NULL;
  }
  return Py_BuildValue("(NN)", row_ind, col_ind);
}

static int size_fits(npy_intp rows, npy_intp columns) {
  if (rows <= INT32_MAX && columns <= INT32_MAX) return 1;
  PyErr_Format(PyExc_ValueError,
               "a %zd x %zd matrix has more rows or columns than int32 can "
               "count",
               (Py_ssize_t)rows, (Py_ssize_t)columns);
  return 0;
}

/* The exception of a failed solve; `infeasible` is SciPy's message. */
static PyObject* solve_error(int32_t status, const char* infeasible) {
  switch (status) {
    case kInfeasible:
      PyErr_SetString(PyExc_ValueError, infeasible);
      break;
    case kInvalidInput:
      PyErr_SetString(PyExc_ValueError,
                      "matrix contains invalid numeric entries");
      break;
    case kOutOfMemory:
      PyErr_NoMemory();
      break;
    default:
      PyErr_Format(PyExc_SystemError, "the assignment export returned %d",
                   (int)status);
  }
  return NULL;
}

PyDoc_STRVAR(linear_sum_assignment_doc,
             "linear_sum_assignment(cost_matrix, maximize=False)\n--\n\n"
             "The dense solve of graphopt.linear_sum_assignment.");

static PyObject* linear_sum_assignment(PyObject* module, PyObject* const* args,
                                       Py_ssize_t nargs, PyObject* kwnames) {
  (void)module;
  static const char* const names[] = {"cost_matrix", "maximize"};
  PyObject* values[2] = {NULL, Py_False};
  if (!parse_arguments("linear_sum_assignment", names, 2, 1, args, nargs,
                       kwnames, values))
    return NULL;
  int maximize = PyObject_IsTrue(values[1]);
  if (maximize < 0) return NULL;

  PyArrayObject* matrix = dense_matrix(values[0]);
  if (matrix == NULL) return NULL;
  if (PyArray_NDIM(matrix) != 2) {
    PyErr_Format(PyExc_ValueError,
                 "expected a matrix (2-D array), got a %d array",
                 PyArray_NDIM(matrix));
    Py_DECREF(matrix);
    return NULL;
  }
  npy_intp rows = PyArray_DIM(matrix, 0);
  npy_intp columns = PyArray_DIM(matrix, 1);
  if (rows == 0 || columns == 0) {
    Py_DECREF(matrix);
    return empty_pair(NPY_INT64, NPY_INT64);
  }
  if (!size_fits(rows, columns) || !exports_bound()) {
    Py_DECREF(matrix);
    return NULL;
  }
  int integer = is_integer_kind(PyArray_DESCR(matrix)->kind);
  PyArrayObject* costs =
      integer ? int64_costs(matrix)
              : (PyArrayObject*)PyArray_FROM_OTF((PyObject*)matrix, NPY_FLOAT64,
                                                 NPY_ARRAY_IN_ARRAY);
  Py_DECREF(matrix);
  if (costs == NULL) return NULL;

  Assignment assignment;
  if (!assignment_allocate(&assignment, rows, columns)) {
    Py_DECREF(costs);
    return NULL;
  }
  const void* data = PyArray_DATA(costs);
  /* read while the GIL is held: bind() may change them meanwhile */
  DenseInt64* solve_int64 = exports.dense_int64;
  DenseDouble* solve_double = exports.dense_double;
  PyThreadState* released = rows * columns >= SMALLEST_SOLVE_WITHOUT_THE_GIL
                                ? PyEval_SaveThread()
                                : NULL;
  int32_t status =
      integer
          ? solve_int64((int32_t)rows, (int32_t)columns, (const int64_t*)data,
                        maximize, assignment.column_of_row,
                        assignment.row_of_column)
          : solve_double((int32_t)rows, (int32_t)columns, (const double*)data,
                         maximize, assignment.column_of_row,
                         assignment.row_of_column);
  if (released != NULL) PyEval_RestoreThread(released);
  Py_DECREF(costs);

  PyObject* result = status == kSolved
                         ? index_pair(assignment.column_of_row, rows, columns,
                                      NPY_INT64, NPY_INT64)
                         : solve_error(status, "cost matrix is infeasible");
  assignment_free(&assignment);
  return result;
}

/* A C-contiguous int32 array (the array itself when it is one) of a CSR
   index array of at least `count` entries; a wider array has its first
   `count` entries checked to lie in 0 .. limit, so that narrowing keeps
   them. NULL with an exception set otherwise. */
static PyArrayObject* int32_indices(PyObject* given, npy_intp count,
                                    npy_intp limit, const char* what) {
  PyArrayObject* array;
  int narrow =
      PyArray_Check(given) &&
      PyArray_CanCastSafely(PyArray_TYPE((PyArrayObject*)given), NPY_INT32);
  array = (PyArrayObject*)PyArray_FROM_OTF(
      given, narrow ? NPY_INT32 : NPY_INT64, NPY_ARRAY_IN_ARRAY);
  if (array == NULL) return NULL;
  if (PyArray_NDIM(array) != 1 || PyArray_DIM(array, 0) < count) {
    PyErr_Format(PyExc_ValueError, "the matrix's %s has %zd entries, not %zd",
                 what, (Py_ssize_t)PyArray_SIZE(array), (Py_ssize_t)count);
    Py_DECREF(array);
    return NULL;
  }
  if (narrow) return array;
  const int64_t* value = (const int64_t*)PyArray_DATA(array);
  for (npy_intp i = 0; i < count; ++i) {
    if (value[i] < 0 || value[i] > limit) {
      PyErr_Format(PyExc_ValueError, "the matrix's %s holds %lld", what,
                   (long long)value[i]);
      Py_DECREF(array);
      return NULL;
    }
  }
  Py_SETREF(array, (PyArrayObject*)PyArray_FROM_OTF(
                       (PyObject*)array, NPY_INT32,
                       NPY_ARRAY_IN_ARRAY | NPY_ARRAY_FORCECAST));
  return array;
}

/* The CSR matrix without its entries of weight zero, which are no edges:
   fresh arrays in `kept_*`, or 0 when there are none to drop. */
typedef struct {
  int32_t* starts;
  int32_t* indices;
  char* weights;
} KeptEntries;

static int is_zero(const char* weights, npy_intp k, int integer) {
  return integer ? ((const int64_t*)weights)[k] == 0
                 : ((const double*)weights)[k] == 0.0;
}

/* 1 when some entry is zero and `kept` was filled, 0 when none is, -1 on a
   failed allocation (exception set). */
static int drop_zeros(npy_intp rows, const int32_t* starts,
                      const int32_t* indices, const char* weights, int integer,
                      KeptEntries* kept) {
  npy_intp entries = starts[rows];
  npy_intp zeros = 0;
  for (npy_intp k = 0; k < entries; ++k) zeros += is_zero(weights, k, integer);
  if (zeros == 0) return 0;
  size_t left = (size_t)(entries - zeros);
  kept->starts =
      (int32_t*)PyMem_RawMalloc((size_t)(rows + 1) * sizeof(int32_t));
  kept->indices = (int32_t*)PyMem_RawMalloc((left + 1) * sizeof(int32_t));
  kept->weights = (char*)PyMem_RawMalloc((left + 1) * 8);
  if (kept->starts == NULL || kept->indices == NULL || kept->weights == NULL) {
    PyMem_RawFree(kept->starts);
    PyMem_RawFree(kept->indices);
    PyMem_RawFree(kept->weights);
    PyErr_NoMemory();
    return -1;
  }
  int32_t next = 0;
  kept->starts[0] = 0;
  for (npy_intp i = 0; i < rows; ++i) {
    for (int32_t k = starts[i]; k < starts[i + 1]; ++k) {
      if (is_zero(weights, k, integer)) continue;
      kept->indices[next] = indices[k];
      memcpy(kept->weights + (size_t)next * 8, weights + (size_t)k * 8, 8);
      ++next;
    }
    kept->starts[i + 1] = next;
  }
  return 1;
}

/* Whether the row starts rise from 0, so that every row's entries lie
   within the arrays. */
static int starts_are_valid(npy_intp rows, const int32_t* starts) {
  if (starts[0] != 0) return 0;
  for (npy_intp i = 0; i < rows; ++i)
    if (starts[i + 1] < starts[i]) return 0;
  return 1;
}

/* After the library refused its input: whether a column index was at fault
   (a CSR matrix built without SciPy's full check), for the message. */
static int columns_are_valid(npy_intp columns, npy_intp entries,
                             const int32_t* indices) {
  for (npy_intp k = 0; k < entries; ++k)
    if (indices[k] < 0 || indices[k] >= columns) return 0;
  return 1;
}

PyDoc_STRVAR(sparse_assignment_doc,
             "sparse_assignment(rows, columns, indptr, indices, data, "
             "maximize)\n--\n\n"
             "The solve of graphopt.min_weight_full_bipartite_matching on a "
             "CSR matrix\nwithout duplicate entries; entries of weight zero "
             "are dropped with a\nUserWarning.");

static PyObject* sparse_assignment(PyObject* module, PyObject* const* args,
                                   Py_ssize_t nargs) {
  (void)module;
  if (nargs != 6) {
    PyErr_Format(PyExc_TypeError,
                 "sparse_assignment() takes 6 arguments (%zd given)", nargs);
    return NULL;
  }
  npy_intp rows = PyLong_AsSsize_t(args[0]);
  npy_intp columns = PyLong_AsSsize_t(args[1]);
  if ((rows == -1 || columns == -1) && PyErr_Occurred()) return NULL;
  int maximize = PyObject_IsTrue(args[5]);
  if (maximize < 0) return NULL;
  int tall = rows > columns;
  int row_type = tall ? NPY_INT32 : NPY_INT64;
  int column_type = tall ? NPY_INT64 : NPY_INT32;
  if (rows == 0 || columns == 0) return empty_pair(row_type, column_type);
  if (!size_fits(rows, columns)) return NULL;

  PyArrayObject* given = (PyArrayObject*)PyArray_FROM_O(args[4]);
  if (given == NULL) return NULL;
  PyArray_Descr* descr = PyArray_DESCR(given);
  int integer = is_integer_kind(descr->kind);
  if (!integer && descr->kind != 'f') {
    Py_DECREF(given);
    return cannot_cast(descr);
  }
  PyArrayObject* weights = integer
                               ? int64_costs(given)
                               : (PyArrayObject*)PyArray_FROM_OTF(
                                     (PyObject*)given, NPY_FLOAT64,
                                     NPY_ARRAY_IN_ARRAY | NPY_ARRAY_FORCECAST);
  Py_DECREF(given);
  if (weights == NULL) return NULL;

  PyArrayObject* starts = NULL;
  PyArrayObject* indices = NULL;
  PyObject* result = NULL;
  Assignment assignment;
  int allocated = 0;
  KeptEntries kept = {NULL, NULL, NULL};
  int dropped = 0;

  starts = int32_indices(args[2], rows + 1, INT32_MAX, "indptr");
  if (starts == NULL) goto done;
  npy_intp entries = ((const int32_t*)PyArray_DATA(starts))[rows];
  indices = int32_indices(args[3], entries, columns - 1, "indices");
  if (indices == NULL) goto done;
  if (PyArray_SIZE(weights) < entries) {
    PyErr_SetString(PyExc_ValueError,
                    "the matrix has fewer weights than entries");
    goto done;
  }
  const int32_t* row_starts = (const int32_t*)PyArray_DATA(starts);
  const int32_t* column_indices = (const int32_t*)PyArray_DATA(indices);
  const char* costs = (const char*)PyArray_DATA(weights);
  if (!starts_are_valid(rows, row_starts)) {
    PyErr_SetString(PyExc_ValueError,
                    "the matrix's indptr does not rise from 0");
    goto done;
  }
  dropped = drop_zeros(rows, row_starts, column_indices, costs, integer, &kept);
  if (dropped < 0) goto done;
  if (dropped) {
    if (PyErr_WarnEx(PyExc_UserWarning,
                     "explicit zero weights are removed before matching",
                     2) < 0)
      goto done;
    row_starts = kept.starts;
    column_indices = kept.indices;
    costs = kept.weights;
  }
  if (!exports_bound() || !assignment_allocate(&assignment, rows, columns))
    goto done;
  allocated = 1;

  /* read while the GIL is held: bind() may change them meanwhile */
  SparseInt64* solve_int64 = exports.sparse_int64;
  SparseDouble* solve_double = exports.sparse_double;
  PyThreadState* released = row_starts[rows] >= SMALLEST_SOLVE_WITHOUT_THE_GIL
                                ? PyEval_SaveThread()
                                : NULL;
  int32_t status =
      integer
          ? solve_int64((int32_t)rows, (int32_t)columns, row_starts,
                        column_indices, (const int64_t*)costs, maximize,
                        assignment.column_of_row, assignment.row_of_column)
          : solve_double((int32_t)rows, (int32_t)columns, row_starts,
                         column_indices, (const double*)costs, maximize,
                         assignment.column_of_row, assignment.row_of_column);
  if (released != NULL) PyEval_RestoreThread(released);

  if (status == kSolved) {
    result = index_pair(assignment.column_of_row, rows, columns, row_type,
                        column_type);
  } else if (status == kInvalidInput &&
             !columns_are_valid(columns, row_starts[rows], column_indices)) {
    PyErr_SetString(PyExc_ValueError,
                    "the matrix's indices name a column outside its shape");
  } else {
    solve_error(status, "no full matching exists");
  }

done:
  if (allocated) assignment_free(&assignment);
  if (dropped > 0) {
    PyMem_RawFree(kept.starts);
    PyMem_RawFree(kept.indices);
    PyMem_RawFree(kept.weights);
  }
  Py_XDECREF(starts);
  Py_XDECREF(indices);
  Py_DECREF(weights);
  return result;
}

PyDoc_STRVAR(bind_doc,
             "bind(loader)\n--\n\n"
             "Sets the callable that the first solve calls for the addresses "
             "of\nMinimumCostAssignment, MinimumCostAssignmentInt64,\n"
             "MinimumCostSparseAssignment and MinimumCostSparseAssignmentInt64,"
             "\nin this order, as a tuple of ints.");

static PyMethodDef methods[] = {
    {"bind", (PyCFunction)bind, METH_O, bind_doc},
    {"linear_sum_assignment",
     (PyCFunction)(void (*)(void))linear_sum_assignment,
     METH_FASTCALL | METH_KEYWORDS, linear_sum_assignment_doc},
    {"sparse_assignment", (PyCFunction)(void (*)(void))sparse_assignment,
     METH_FASTCALL, sparse_assignment_doc},
    {NULL, NULL, 0, NULL},
};

static struct PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "graphopt._assignment",
    "The compiled solve of graphopt's cost-matrix functions.",
    -1,
    methods,
    NULL,
    NULL,
    NULL,
    NULL,
};

PyMODINIT_FUNC PyInit__assignment(void) {
  import_array();
  return PyModule_Create(&module_definition);
}
