// SPDX-License-Identifier: MIT
// Loads the built library at run time and resolves exports by name, the way a
// host does: dlopen/dlsym on POSIX, LoadLibrary/GetProcAddress on Windows.
#ifndef GRAPHOPT_SUPPORT_LOADED_LIBRARY_H
#define GRAPHOPT_SUPPORT_LOADED_LIBRARY_H

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace graphopt_test {

class LoadedLibrary {
 public:
  explicit LoadedLibrary(const std::string& path) {
#if defined(_WIN32)
    handle_ = LoadLibraryA(path.c_str());
    if (handle_ == nullptr) {
      error_ =
          "LoadLibrary failed with error " + std::to_string(GetLastError());
    }
#else
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) error_ = dlerror();
#endif
  }
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;
  ~LoadedLibrary() {
    if (handle_ == nullptr) return;
#if defined(_WIN32)
    FreeLibrary(handle_);
#else
    dlclose(handle_);
#endif
  }

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // The export `name` as a pointer to a function of type Function, or null.
  template <typename Function>
  Function* Resolve(const char* name) const {
    if (handle_ == nullptr) return nullptr;
#if defined(_WIN32)
    return reinterpret_cast<Function*>(
        reinterpret_cast<void*>(GetProcAddress(handle_, name)));
#else
    return reinterpret_cast<Function*>(dlsym(handle_, name));
#endif
  }

 private:
#if defined(_WIN32)
  HMODULE handle_ = nullptr;
#else
  void* handle_ = nullptr;
#endif
  std::string error_;
};

}  // namespace graphopt_test

#endif  // GRAPHOPT_SUPPORT_LOADED_LIBRARY_H
