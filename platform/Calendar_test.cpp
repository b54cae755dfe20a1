#include "platform/Calendar.h"

#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <chrono>
#include <ctime>
#include <string>

#include "testing/ScopedEnvironment.h"

namespace {

using ardix::platform::DateLocale;
using ardix::platform::FormatDateInLocalTimeZone;
using ardix::platform::ParseDateInUTC;
using ardix::platform::ParseISO8601DateInUTC;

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

// ISO dates are parsed without ICU where the text is canonical; the general
// parser always uses ICU, and the two must agree on every text, taken or
// refused.
TEST(Calendar, ISOPatternsAgreeWithTheGeneralParser) {
  const char *texts[] = {
      "2001-01-01T00:00:00",
      "1970-01-01T00:00:00",
      "2000-02-29T23:59:59",
      "1900-02-29T12:00:00",
      "2100-02-28T12:00:00",
      "2023-04-31T00:00:00",
      "2023-13-01T00:00:00",
      "2023-00-10T00:00:00",
      "2023-06-15T24:00:00",
      "2023-06-15T12:60:00",
      "2023-06-15T12:00:60",
      "1583-01-01T00:00:00",
      "1582-10-20T00:00:00",
      "9999-12-31T23:59:59",
      "2023-6-15T12:00:00",
      "2023-06-15 12:00:00",
      "2023-06-15T12:00:00Z",
      "2023-06-15T12:00:00+05:30",
      "2023-06-15T12:00:00-08:00",
      "2023-06-15T12:00:00+0530",
      "2023-06-15T12:00:00+5:30",
      "2023-06-15T12:00:00+19:00",
      "2023-06-15T12:00:00+14:00",
      "2023-06-15T12:00:00Z ",
      "",
      "2010-03-16T02:13:32-01",
      "2010-03-16T02:13:32+2359",
      "2010-03-16T02:13:32+24:00",
      "2010-03-16T02:13:32+0060",
      "2010-03-16T02:13:32z",
      "2010-03-16T02:13:32+01:0",
      "2010-03-16T02:13:32+01-00",
  };
  for (const bool zoned : {false, true}) {
    const char *pattern = zoned ? "yyyy-MM-dd'T'HH:mm:ssZZZZZ" : "yyyy-MM-dd'T'HH:mm:ss";
    for (const char *text : texts) {
      EXPECT_EQ(ParseISO8601DateInUTC(text, zoned), ParseDateInUTC(text, pattern))
          << text << " with " << pattern;
    }
  }
  // Moments spread over 1956 to 2024.
  ardix::testing::ScopedEnvironmentVariable zone("TZ", "UTC");
  tzset();
  for (int64_t seconds = -5000LL * 86400; seconds < 20000LL * 86400; seconds += 13 * 86400 + 3661) {
    const std::string text =
        FormatDateInLocalTimeZone(seconds, "yyyy-MM-dd'T'HH:mm:ss'Z'", DateLocale::posix);
    EXPECT_EQ(ParseISO8601DateInUTC(text.c_str(), true),
              ParseDateInUTC(text.c_str(), "yyyy-MM-dd'T'HH:mm:ssZZZZZ"))
        << text;
  }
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

// Canonical text in a zone named UTC is made without ICU's formatter; it
// must be ICU's text in another name of UTC, Julian years included.
TEST(Calendar, CanonicalTextInUTCIsICUText) {
  const int64_t moments[] = {
      0,
      -1,
      951868799,     // 2000-02-29T23:59:59
      -12212553600,  // 1583-01-01T00:00:00
      -12212553601,  // 1582-12-31T23:59:59, after the reform
      -12219292801,  // 1582-10-14T23:59:59, Julian 1582-10-04 in ICU
      -11670998400,  // 1600-02-29T00:00:00
      253402300799,  // 9999-12-31T23:59:59
      253402300800,  // 10000-01-01T00:00:00
      1766016000,
  };
  for (const char *pattern : {"yyyy'-'MM'-'dd'T'HH':'mm':'ss", "yyyy-MM-dd'T'HH:mm:ss"}) {
    for (const int64_t seconds : moments) {
      SCOPED_TRACE(std::string(pattern) + " " + std::to_string(seconds));
      std::string expected;
      {
        ardix::testing::ScopedEnvironmentVariable zone("TZ", "Etc/GMT+0");
        tzset();
        expected = FormatDateInLocalTimeZone(seconds, pattern, DateLocale::posix);
      }
      ardix::testing::ScopedEnvironmentVariable zone("TZ", "UTC");
      tzset();
      EXPECT_EQ(FormatDateInLocalTimeZone(seconds, pattern, DateLocale::posix), expected);
    }
  }
  ardix::testing::ScopedEnvironmentVariable zone("TZ", "UTC");
  tzset();
  EXPECT_EQ(
      FormatDateInLocalTimeZone(951868799, "yyyy'-'MM'-'dd'T'HH':'mm':'ss", DateLocale::posix),
      "2000-02-29T23:59:59");
}

// Text longer than a first guess of its length comes out whole.
TEST(Calendar, LongTextComesOutWhole) {
  ardix::testing::ScopedEnvironmentVariable zone("TZ", "UTC");
  tzset();
  const std::string words(300, 'x');
  EXPECT_EQ(FormatDateInLocalTimeZone(0, ("'" + words + "' yyyy").c_str(), DateLocale::posix),
            words + " 1970");
}

// The present moment's fields are those the C library gives for the zone
// TZ names.
TEST(Calendar, PresentFieldsFollowTheLocalZone) {
  ScopedDefaultLocale english("en_US");
  for (const char *name : {"UTC", "Asia/Tokyo", "America/New_York"}) {
    SCOPED_TRACE(name);
    ardix::testing::ScopedEnvironmentVariable zone("TZ", name);
    tzset();
    // Retried when the second turns between the two readings. They come
    // from the fine clock the calendar reads: time() reads the kernel's
    // coarse clock, which can still give the last second a few
    // milliseconds after it turned.
    const auto now = [] {
      return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    };
    for (int attempt = 0; attempt < 5; ++attempt) {
      const std::time_t before = now();
      const ardix::platform::CalendarFields fields = ardix::platform::CurrentCalendarFields();
      if (now() != before) continue;
      std::tm local{};
      localtime_r(&before, &local);
      EXPECT_EQ(fields.year, local.tm_year + 1900);
      EXPECT_EQ(fields.month, local.tm_mon + 1);
      EXPECT_EQ(fields.day, local.tm_mday);
      EXPECT_EQ(fields.hour, local.tm_hour);
      EXPECT_EQ(fields.minute, local.tm_min);
      EXPECT_EQ(fields.second, local.tm_sec);
      EXPECT_EQ(fields.weekday, local.tm_wday + 1);
      break;
    }
  }
}

}  // namespace
