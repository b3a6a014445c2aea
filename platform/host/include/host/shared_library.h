// A shared library opened on first use instead of at start, so a process that
// never needs it never maps it, nor the libraries it brings in. The library
// stays open until the process ends (nothing found in it may dangle).
#pragma once

#include <dlfcn.h>

#include <string>

namespace host {

class SharedLibrary {
 public:
  // Opens soname now; loaded() says whether it came, error() why not.
  explicit SharedLibrary(const char* soname) : handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (!handle_) {
      const char* why = dlerror();
      error_ = why ? why : soname;
    }
  }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& error() const { return error_; }

  // Sets function to the library's `name`; false (and error() says which) when missing.
  template <class F>
  bool find(const char* name, F*& function) {
    function = handle_ ? reinterpret_cast<F*>(dlsym(handle_, name)) : nullptr;
    if (!function && handle_ && error_.empty()) error_ = std::string("no ") + name;
    return function != nullptr;
  }

 private:
  void* handle_;
  std::string error_;
};

}  // namespace host
