/*
 * Runs the version setter on fresh documents and compares the texts, the code and its companion
 * values with expected ones. One test walks a table of inputs, the other leaves the version of a
 * new record untouched. Each row builds and releases its own document, so no state passes from one
 * row to the next.
 */
#include "engine/model/VKInDesignVersion.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"

namespace {

// One row: the two inputs placed on the record, then the three results expected from them.
struct VersionCase {
  double version;
  double minor;
  const char *domVersion;
  const char *productVersion;
  int32_t outputVersion;
};

// Many rows sit at the edges of the conditions. Levels 80 and 81 of 1792 show an exact comparison,
// and 2304 with 40 falls between two conditions and gets the base texts. 9999 is unknown but keeps
// its code, while 1e300 and NaN fit no int32_t and end as 5120.
TEST(InDesignVersionTest, ChoosesTheTextsByVersionAndReleaseLevel) {
  const VersionCase cases[] = {
      {0, 0, "20.0", "20.0(95)", 5120},
      {5120, 0, "20.0", "20.0(95)", 5120},
      {768, 0, "6.0", "6.0(352)", 768},
      {1536, 0, "6.0", "6.0(352)", 1536},
      {1792, 80, "7.5", "7.5(142)", 1872},
      {1792, 81, "7.0", "7.0(354)", 1792},
      {1872, 0, "7.5", "7.5(142)", 1872},
      {2048, 16, "8.1", "8.1(419)", 2048},
      {2048, 0, "8.0", "8.0(370)", 2048},
      {2304, 48, "9.0", "9.3(106)", 2304},
      {2304, 32, "9.0", "9.2(103)", 2304},
      {2304, 40, "9.0", "9.0(244)", 2304},
      {2560, 32, "10.2", "10.2(69)", 2560},
      {2560, 16, "10.1", "10.1(61)", 2560},
      {2560, 20, "10.0", "10.0(70)", 2560},
      {2816, 64, "11.4", "11.4(102)", 2816},
      {2816, 16, "11.3", "11.3(32)", 2816},
      {2816, 0, "11.0", "11.0(72)", 2816},
      {3072, 16, "12.1", "12.1(56)", 3072},
      {3072, 0, "12.0", "12.0(81)", 3072},
      {3328, 16, "13.1", "13.1(75)", 3344},
      {3328, 0, "13.0", "13.0(207)", 3328},
      {3584, 0, "14.0", "14.0(433)", 3584},
      {3840, 16, "15.1", "15.1(301)", 3840},
      {3840, 0, "15.0", "15.0(422)", 3840},
      {4096, 48, "16.2", "16.4(166)", 4096},
      {4096, 32, "16.2", "16.2(204)", 4096},
      {4096, 16, "16.1", "16.1(20)", 4096},
      {4096, 0, "16.0", "16.0(203)", 4096},
      {4352, 0, "17.0", "17.4(77)", 4352},
      {4608, 0, "18.0", "18.5(57)", 4608},
      {4864, 0, "19.5", "19.5(84)", 4864},
      {1792.9, 0, "7.0", "7.0(354)", 1792},
      {9999, 0, "20.0", "20.0(95)", 9999},
      {1e300, 0, "20.0", "20.0(95)", 5120},
      {std::numeric_limits<double>::quiet_NaN(), 0, "20.0", "20.0(95)", 5120},
  };
  for (const VersionCase &testCase : cases) {
    VKDocumentData *data = new VKDocumentData();
    VKDocumentDataRec *rec = data->record();
    rec->inDesignVersion = testCase.version;
    rec->inDesignVersionMinor = testCase.minor;
    // A text is already in place, so each row also proves replacement: appending to it would give
    // "old20.0".
    rec->domVersion = new VKString("old");
    VKSetInDesignVersionStrings(rec);
    // Failures below name the version but not the level, so rows that share 2304 can be told apart
    // only by their texts.
    SCOPED_TRACE(testCase.version);
    EXPECT_STREQ(rec->domVersion->cString(), testCase.domVersion);
    EXPECT_STREQ(rec->productVersion->cString(), testCase.productVersion);
    EXPECT_EQ(rec->outputVersion, testCase.outputVersion);
    EXPECT_EQ(rec->outputVersionLevel, 100);
    EXPECT_EQ(rec->versionStamped, 1);
    // The record was obtained from data, so its objects are released while data is still held.
    VKReleaseDocumentDataObjects(rec);
    data->release();
  }
}

// Checks the input field itself: the default must be stored there and not just used for the
// results.
TEST(InDesignVersionTest, ANewDocumentBecomesVersion20) {
  VKDocumentData *data = new VKDocumentData();
  VKDocumentDataRec *rec = data->record();
  VKSetInDesignVersionStrings(rec);
  EXPECT_EQ(rec->inDesignVersion, 5120);
  VKReleaseDocumentDataObjects(rec);
  data->release();
}

}  // namespace
