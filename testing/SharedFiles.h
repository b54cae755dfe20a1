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

// The checkout's root, where the project's scripts are.
inline std::filesystem::path sourceDirectory() { return ARDIX_SOURCE_DIR; }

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
    if (line.find("ENCRYPTED") != std::string::npos ||
        line.find("MALFORMED") != std::string::npos || line.find("FUZZED") != std::string::npos) {
      continue;
    }
    paths.push_back(corpusFile(line.substr(0, line.find('\t'))));
  }
  return paths;
}

// The sample PDFs with running text in one column: MANIFEST rows that are
// neither multi-column, without text, damaged nor fuzzed, and that open
// without a password.
inline std::vector<std::filesystem::path> singleColumnTextPDFs() {
  std::vector<std::filesystem::path> paths;
  std::ifstream manifest(corpusFile("MANIFEST.tsv"));
  std::string line;
  while (std::getline(manifest, line)) {
    if (line.rfind("pdf/", 0) != 0) continue;
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', start)) {
      fields.push_back(line.substr(start, tab - start));
      start = tab + 1;
    }
    fields.push_back(line.substr(start));
    if (fields.size() < 9 || fields[7] != "-") continue;
    const std::string &properties = fields[8];
    bool excluded = false;
    for (const char *mark : {"multi-column", "no-text", "MALFORMED", "FUZZED"}) {
      excluded = excluded || properties.find(mark) != std::string::npos;
    }
    if (!excluded) paths.push_back(corpusFile(fields[0]));
  }
  return paths;
}

}  // namespace ardix::testing

// Skips the current test when a shared file or folder is missing.
#define ARDIX_REQUIRE_SHARED(path)                                    \
  do {                                                                \
    if (!std::filesystem::exists(path)) {                             \
      GTEST_SKIP() << "shared file not present: " << (path).string(); \
    }                                                                 \
  } while (0)
