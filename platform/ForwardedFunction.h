#pragma once

// Defines a system library's function in the program and forwards each call
// to the library opened when one of its functions is first called (an
// OnDemandLibrary): runs that never call the library never load it, nor what
// it depends on. The definition must match the library's header, which the
// compiler checks; each function looks its address up once. The definitions
// are hidden: the program's own calls come to them, while other libraries
// and modules that link the library call it directly.
//
//   ARDIX_FORWARDED_FUNCTION(library(), cairo_t *, cairo_create,
//                            (cairo_surface_t *target), (target))

#include "platform/OnDemandLibrary.h"

// Defines accessor(), in an anonymous namespace: the library at path, opened
// when one of its forwarded functions is first called.
#define ARDIX_FORWARDING_LIBRARY(accessor, path)           \
  namespace {                                              \
  ardix::platform::OnDemandLibrary &accessor() {           \
    static ardix::platform::OnDemandLibrary library(path); \
    return library;                                        \
  }                                                        \
  }

#define ARDIX_FORWARDED_FUNCTION(library, Result, name, parameters, arguments)  \
  extern "C" __attribute__((visibility("hidden"))) Result name parameters {     \
    static const auto function =                                                \
        reinterpret_cast<decltype(&::name)>((library).requiredFunction(#name)); \
    return function arguments;                                                  \
  }
