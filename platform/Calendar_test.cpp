#include "platform/Calendar.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <ctime>

#include "testing/ScopedEnvironment.h"

namespace {

using ardix::platform::DateLocale;
using ardix::platform::FormatDateInLocalTimeZone;
using ardix::platform::ParseDateInUTC;

// Makes another locale the user's for one scope.
class ScopedDefaultLocale {
 public:
  explicit ScopedDefaultLocale(const char *name) : previous_(icu::Locale::getDefault()) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale(name), status);
  }
  ~ScopedDefaultLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(previous_, status);
  }

 private:
  icu::Locale previous_;
};

TEST(Calendar, ParsesOnlyWholeMatches) {
  EXPECT_EQ(ParseDateInUTC("2001-01-01T00:00:00", "yyyy-MM-dd'T'HH:mm:ss"), 978307200);
  EXPECT_EQ(ParseDateInUTC("1969-12-31T23:59:59", "yyyy-MM-dd'T'HH:mm:ss"), -1);
  EXPECT_FALSE(ParseDateInUTC("2001-01-01T00:00:00 and more", "yyyy-MM-dd'T'HH:mm:ss"));
  EXPECT_FALSE(ParseDateInUTC("2001-02-30T00:00:00", "yyyy-MM-dd'T'HH:mm:ss"));
  EXPECT_FALSE(ParseDateInUTC(nullptr, "yyyy"));
}

TEST(Calendar, FormatsForProgramsWhateverTheUserLocale) {
  ardix::testing::ScopedEnvironmentVariable zone("TZ", "UTC");
  tzset();
  ScopedDefaultLocale arabic("ar_EG@calendar=islamic");
  EXPECT_EQ(FormatDateInLocalTimeZone(0, "yyyy-MM-dd HH:mm", DateLocale::posix),
            "1970-01-01 00:00");
  EXPECT_NE(FormatDateInLocalTimeZone(0, "yyyy-MM-dd HH:mm", DateLocale::user), "1970-01-01 00:00");
}

// Formatters are kept between calls; a changed zone or user locale must
// still show in the next date.
TEST(Calendar, FollowsZoneAndLocaleChangesBetweenCalls) {
  const char *pattern = "yyyy-MM-dd HH:mm";
  {
    ardix::testing::ScopedEnvironmentVariable zone("TZ", "UTC");
    tzset();
    EXPECT_EQ(FormatDateInLocalTimeZone(0, pattern, DateLocale::posix), "1970-01-01 00:00");
  }
  {
    ardix::testing::ScopedEnvironmentVariable zone("TZ", "Asia/Tokyo");
    tzset();
    EXPECT_EQ(FormatDateInLocalTimeZone(0, pattern, DateLocale::posix), "1970-01-01 09:00");
    ScopedDefaultLocale arabic("ar_EG@calendar=islamic");
    EXPECT_NE(FormatDateInLocalTimeZone(0, pattern, DateLocale::user), "1970-01-01 09:00");
  }
  ardix::testing::ScopedEnvironmentVariable zone("TZ", "UTC");
  tzset();
  EXPECT_EQ(FormatDateInLocalTimeZone(0, pattern, DateLocale::user), "1970-01-01 00:00");
}

// The text of the last moment is kept: other moments in between must
// still get their own.
TEST(Calendar, AlternatingMomentsKeepTheirOwnText) {
  ardix::testing::ScopedEnvironmentVariable zone("TZ", "UTC");
  tzset();
  const char *pattern = "yyyy-MM-dd HH:mm:ss";
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(FormatDateInLocalTimeZone(0, pattern, DateLocale::posix), "1970-01-01 00:00:00");
    EXPECT_EQ(FormatDateInLocalTimeZone(0, pattern, DateLocale::posix), "1970-01-01 00:00:00");
    EXPECT_EQ(FormatDateInLocalTimeZone(61, pattern, DateLocale::posix), "1970-01-01 00:01:01");
  }
}

}  // namespace
