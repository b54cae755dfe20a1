#pragma once

// Locations of the shared sample documents and the IDML reference used by
// tests. Tests that need them skip when the folder is absent, so a clone
// without the shared folder still passes.

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace ardix::testing {

inline std::filesystem::path corpusDirectory() { return ARDIX_CORPUS_DIR; }

inline std::filesystem::path idmlReferenceDirectory() { return ARDIX_IDML_REFERENCE_DIR; }

inline std::filesystem::path corpusFile(const std::string &relativePath) {
  return corpusDirectory() / relativePath;
}

}  // namespace ardix::testing

// Skips the current test when a shared file or folder is missing.
#define ARDIX_REQUIRE_SHARED(path)                                              \
  do {                                                                          \
    if (!std::filesystem::exists(path)) {                                       \
      GTEST_SKIP() << "shared file not present: " << (path).string();           \
    }                                                                           \
  } while (0)
