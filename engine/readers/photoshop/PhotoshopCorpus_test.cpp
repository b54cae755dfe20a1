#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

#include "engine/readers/photoshop/PhotoshopDump.h"
#include "engine/readers/photoshop/testing/PhotoshopTestSupport.h"

namespace {

using ardix::testing::photoshopCorpus;

TEST(PhotoshopCorpusTest, DumpForDevelopment) {
  if (std::getenv("PSD_DUMP") == nullptr) GTEST_SKIP();
  for (const auto &entry : std::filesystem::directory_iterator(photoshopCorpus())) {
    auto read = ardix::testing::readPhotoshopBytes(ardix::testing::readFileBytes(entry.path()));
    std::cout << entry.path().filename() << " status " << read.status << "\n"
              << PhotoshopRecordJSON(*read.reader) << "\n";
  }
}

}  // namespace
