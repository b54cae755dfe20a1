/*
 * Checks the system readers against the real platform layer and not a fake. The language cases
 * steer it through environment variables, the version case compares two readings of the running
 * system, and the copy cases probe each record size around its capacity.
 */
#include "engine/foundation/io/VKSystemEnvironment.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/SystemEnvironment.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::ScopedEnvironmentVariable;

TEST(VKSystemEnvironment, LanguageTypeFromTheFirstPreferredLanguage) {
  struct Case {
    const char *language;
    const char *lang;
    int32_t expected;
  };
  // In "nb:de" the first entry of the list decides. A bare code still matches with an encoding
  // after it ("de.UTF-8" gives 3), but a region blocks the match ("fr_FR.UTF-8" gives 0).
  const Case cases[] = {
      {"en", nullptr, 0},    {"fr", nullptr, 1},          {"de", nullptr, 3},
      {"it", nullptr, 4},    {"nl", nullptr, 5},          {"sv", nullptr, 7},
      {"es", nullptr, 8},    {"da", nullptr, 9},          {"nb", nullptr, 12},
      {"no", nullptr, 0},    {"nb:de", nullptr, 12},      {"en_GB", nullptr, 0},
      {"fr-FR", nullptr, 0}, {nullptr, "fr_FR.UTF-8", 0}, {nullptr, "de.UTF-8", 3},
      {nullptr, "C", 0},     {nullptr, nullptr, 0},       {"DE", nullptr, 0},
  };
  // By POSIX rules these two outrank LANG, so values inherited from the shell could otherwise
  // decide the LANG rows.
  ScopedEnvironmentVariable all("LC_ALL", nullptr);
  ScopedEnvironmentVariable messages("LC_MESSAGES", nullptr);
  for (const Case &testCase : cases) {
    ScopedEnvironmentVariable language("LANGUAGE", testCase.language);
    ScopedEnvironmentVariable lang("LANG", testCase.lang);
    EXPECT_EQ(VKSystemLanguageType(), testCase.expected)
        << (testCase.language ? testCase.language : "") << " "
        << (testCase.lang ? testCase.lang : "");
  }
}

TEST(VKSystemEnvironment, RecordsMajorTimes256PlusMinor) {
  VKRecordOSVersion();
  ardix::platform::OperatingSystemVersion version =
      ardix::platform::CurrentOperatingSystemVersion();
  EXPECT_EQ(VKOSVersion(), version.major * 256 + version.minor);
  // Tells a recorded version from the initial 0.
  EXPECT_GT(VKOSVersion(), 0);
}

TEST(VKSystemEnvironment, PlatformStringsAreCutAtTheRecordCapacity) {
  std::u16string seventy(70, u'n');
  VKUniStr64 shortRecord;
  VKUniStrFromNSString(seventy, &shortRecord);
  EXPECT_EQ(shortRecord.count, 63u);
  EXPECT_EQ(shortRecord.units[62], u'n');
  EXPECT_EQ(shortRecord.units[63], 0);

  VKUniStr1024 longRecord;
  VKUniStrFromNSString(seventy, &longRecord);
  EXPECT_EQ(longRecord.count, 70u);
  EXPECT_EQ(longRecord.units[70], 0);

  // The record still holds the 70 units from before. A full one has 1024 units of text, with the
  // terminator at index 1024.
  VKUniStrFromNSString(std::u16string(2000, u'x'), &longRecord);
  EXPECT_EQ(longRecord.count, 1024u);
  EXPECT_EQ(longRecord.units[1024], 0);

  VKUniStrFromNSString(u"", &shortRecord);
  EXPECT_EQ(shortRecord.count, 0u);
  EXPECT_EQ(shortRecord.units[0], 0);

  // A surrogate pair across the cut is dropped whole.
  std::u16string pairAtCut = std::u16string(62, u'a') + u"\U0001F600" + u"b";
  // The pair takes units 62 and 63, but only units 0 to 62 fit. A plain cut would keep its first
  // half, so the count falls to 62.
  VKUniStrFromNSString(pairAtCut, &shortRecord);
  EXPECT_EQ(shortRecord.count, 62u);
  EXPECT_EQ(shortRecord.units[62], 0);
}

}  // namespace
