#pragma once

// Locations of the shared sample documents and the IDML reference used by
// tests. Tests that need them skip when the folder is absent, so a clone
// without the shared folder still passes.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace ardix::testing {

inline std::filesystem::path corpusDirectory() { return ARDIX_CORPUS_DIR; }

inline std::filesystem::path idmlReferenceDirectory() { return ARDIX_IDML_REFERENCE_DIR; }

inline std::filesystem::path corpusFile(const std::string &relativePath) {
  return corpusDirectory() / relativePath;
}

// The sample PDFs that are neither encrypted nor damaged on purpose, as
// listed in the corpus MANIFEST.
inline std::vector<std::filesystem::path> soundSamplePDFs() {
  std::vector<std::filesystem::path> paths;
  std::ifstream manifest(corpusFile("MANIFEST.tsv"));
  std::string line;
  while (std::getline(manifest, line)) {
    if (line.rfind("pdf/", 0) != 0) continue;
    if (line.find("ENCRYPTED") != std::string::npos || line.find("MALFORMED") != std::string::npos ||
        line.find("FUZZED") != std::string::npos) {
      continue;
    }
    paths.push_back(corpusFile(line.substr(0, line.find('\t'))));
  }
  return paths;
}

}  // namespace ardix::testing

// Skips the current test when a shared file or folder is missing.
#define ARDIX_REQUIRE_SHARED(path)                                              \
  do {                                                                          \
    if (!std::filesystem::exists(path)) {                                       \
      GTEST_SKIP() << "shared file not present: " << (path).string();           \
    }                                                                           \
  } while (0)
