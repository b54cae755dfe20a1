#include "platform/OnDemandLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace ardix::platform {

bool OnDemandLibrary::open() {
  std::call_once(opened_, [this] {
    // Functions are bound when first called, as the loader binds those of
    // the program's linked libraries: binding every function of the library
    // and of all it depends on (cairo's X11 libraries) at once costs each run
    // more than the few it calls.
    handle_ = ::dlopen(soname_, RTLD_LAZY | RTLD_LOCAL);
    if (handle_ == nullptr) {
      const char *reason = ::dlerror();
      error_ = reason != nullptr ? reason : std::string("cannot open ") + soname_;
    }
  });
  return handle_ != nullptr;
}

void *OnDemandLibrary::symbol(const char *name) {
  if (!open()) return nullptr;
  ::dlerror();
  void *address = ::dlsym(handle_, name);
  if (address == nullptr) error_ = std::string(soname_) + ": no " + name;
  return address;
}

void *OnDemandLibrary::requiredFunction(const char *name) {
  if (void *address = symbol(name)) return address;
  std::fprintf(stderr, "cannot load a library the program needs: %s\n", error_.c_str());
  std::_Exit(127);
}

}  // namespace ardix::platform
