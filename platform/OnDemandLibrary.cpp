#include "platform/OnDemandLibrary.h"

#include <dlfcn.h>

namespace ardix::platform {

bool OnDemandLibrary::open() {
  std::call_once(opened_, [this] {
    handle_ = ::dlopen(soname_, RTLD_NOW | RTLD_LOCAL);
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

}  // namespace ardix::platform
