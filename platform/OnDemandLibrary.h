#pragma once

// A system library opened on its first use instead of at the program's
// start: libraries that only some runs need (network transfers, printing)
// then cost nothing, with all they depend on, to the runs that never call
// them.

#include <mutex>
#include <string>

namespace ardix::platform {

class OnDemandLibrary {
 public:
  // soname: the library's run-time name, as "libfoo.so.1".
  explicit OnDemandLibrary(const char *soname) : soname_(soname) {}
  OnDemandLibrary(const OnDemandLibrary &) = delete;
  OnDemandLibrary &operator=(const OnDemandLibrary &) = delete;

  // Opens the library once (later calls, from any thread, give the first
  // call's answer); false when it cannot be opened, with error() telling why.
  bool open();
  // The address of a function of the opened library, or null (error() tells
  // why). Function is a function pointer type. Meant for setting up a table
  // of functions once, from one thread.
  template <typename Function>
  bool bind(Function &function, const char *name) {
    function = reinterpret_cast<Function>(symbol(name));
    return function != nullptr;
  }
  const std::string &error() const { return error_; }
  // The address of a function the program cannot go on without; when the
  // library or the function is missing, ends the program with the reason, as
  // the loader ends a program whose linked library is missing.
  void *requiredFunction(const char *name);

 private:
  void *symbol(const char *name);

  const char *soname_;
  std::once_flag opened_;
  void *handle_ = nullptr;
  std::string error_;
};

}  // namespace ardix::platform
