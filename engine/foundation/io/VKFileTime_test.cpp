/*
 * Checks file times against fixed moments, in several time zones and under a German locale, and
 * checks that VKDate holds local time. ScopedTimeZone switches the process's zone for one scope,
 * so it has to be alive before a date is formatted or read. The format helper turns a file time
 * into a std::string for comparison. Tests that involve the present moment compare within a range,
 * since the clock moves on while they run.
 */
#include "engine/foundation/io/VKFileTime.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "engine/foundation/io/VKDate.h"
#include "engine/foundation/strings/VKString.h"
#include "testing/ScopedEnvironment.h"

namespace {

using ardix::testing::ScopedEnvironmentVariable;

// 2001-01-01 00:00:00 UTC: (978307200 + 11644473600) seconds times 10000000 ticks.
constexpr uint64_t kFileTime2001 = 126227808000000000;

// Sets TZ for one scope and restores it, telling the C library both times.
class ScopedTimeZone {
 public:
  // The variable is set in the initializer list, so tzset in the body already sees the new zone.
  explicit ScopedTimeZone(const char *zone) : variable_("TZ", zone) { tzset(); }
  ~ScopedTimeZone() { tzset(); }

 private:
  // Destroyed after the destructor's body, so the body cannot see the old
  // value; the reset member restores it and runs tzset last.
  struct ResetAfterRestore {
    ~ResetAfterRestore() { tzset(); }
  } reset_;
  // Must stay declared after reset_: members are destroyed in reverse order, so TZ is put back
  // before reset_ calls tzset.
  ScopedEnvironmentVariable variable_;
};

std::string format(uint64_t fileTime, const char *pattern) {
  // The formatter hands over a new string, so it is adopted here and released on return.
  VKRef<VKString> text = VKRef<VKString>::adopt(VKFormatFileTime(fileTime, pattern));
  return text ? text->cString() : "<null>";
}

TEST(VKFileTime, ConvertsMacSeconds) {
  EXPECT_EQ(VKMacSecondsToFileTime(2082844800u), kVKFileTime1970);
  // 3061152000 - 2082844800 = 978307200, the seconds from 1970 to 2001.
  EXPECT_EQ(VKMacSecondsToFileTime(3061152000u), kFileTime2001);
  EXPECT_EQ(VKMacSecondsToFileTime(0), 0u);
  // One second before 1970 becomes -1 and so gives no date.
  EXPECT_EQ(VKMacSecondsToFileTime(2082844799u), 0u);
  // The largest Mac value still fits; 9561628800 is the distance from 1601 to 1904, 11644473600 -
  // 2082844800.
  EXPECT_EQ(VKMacSecondsToFileTime(0xFFFFFFFFu), (0xFFFFFFFFull + 9561628800ull) * 10000000ull);
  EXPECT_EQ(VKFileTimeFromUnixSeconds(-1), 0u);
  // Adding the 1601 offset still fits in unsigned 64 bits; the multiplication overflows and gives
  // 0.
  EXPECT_EQ(VKFileTimeFromUnixSeconds(INT64_MAX), 0u);
}

TEST(VKFileTime, ReadsISO8601WhateverTheZoneAndLocale) {
  // Length can ask for a zone as well as the flag: "2001-01-01T00:00:00Z" has 20 bytes and is read
  // with its zone although the flag is false, while the 19 bytes of "2024-05-06T07:08:09" fail
  // only because the flag is true. The 1969 text is well formed but lies at -1 second, so it too
  // gives 0.
  const struct {
    const char *text;
    bool withZone;
    uint64_t fileTime;
  } cases[] = {
      {"1970-01-01T00:00:00", false, kVKFileTime1970},
      {"2001-01-01T00:00:00Z", false, kFileTime2001},
      {"2001-01-01T00:00:00Z", true, kFileTime2001},
      {"2001-01-01T01:00:00+01:00", false, kFileTime2001},
      {"1969-12-31T23:59:59", false, 0},
      // Unreadable text keeps "no date".
      {"2024-05-06T07:08", false, 0},
      {"2024-05-06T07:08:09.250Z", false, 0},
      {"2024-05-06T07:08:09", true, 0},
      {"2024-05-06 07:08:09", false, 0},
      {"", false, 0},
      {"not a date at all", false, 0},
  };
  for (const char *zone : {"UTC", "Europe/Berlin", "America/New_York", "Asia/Kolkata"}) {
    ScopedTimeZone timeZone(zone);
    ScopedEnvironmentVariable locale("LC_ALL", "de_DE.UTF-8");
    for (const auto &test : cases) {
      EXPECT_EQ(VKFileTimeFromISO8601(test.text, test.withZone), test.fileTime)
          << zone << " " << test.text;
    }
    // 07:08:09 at two hours ahead of UTC is 05:08:09 UTC, which is how the text without a zone is
    // read.
    EXPECT_EQ(VKFileTimeFromISO8601("2024-05-06T07:08:09+02:00", false),
              VKFileTimeFromISO8601("2024-05-06T05:08:09", false));
  }
}

TEST(VKFileTime, FormatsInTheLocalTimeZone) {
  {
    ScopedTimeZone timeZone("UTC");
    EXPECT_EQ(format(kVKFileTime1970, nullptr), "1970-01-01T00:00:00");
    // The extra 1234 ticks are less than a second and vanish in the division.
    EXPECT_EQ(format(kFileTime2001 + 7 * kVKFileTimeTicksPerSecond + 1234, nullptr),
              "2001-01-01T00:00:07");
    EXPECT_EQ(format(kFileTime2001, "'Year' yyyy, d.M., HH:mm"), "Year 2001, 1.1., 00:00");
  }
  {
    ScopedTimeZone timeZone("Europe/Berlin");
    // Berlin is one hour ahead of UTC in January; the July date below is two hours ahead because
    // of summer time.
    EXPECT_EQ(format(kVKFileTime1970, nullptr), "1970-01-01T01:00:00");
    EXPECT_EQ(format(VKFileTimeFromISO8601("2024-07-01T12:00:00Z", false), "HH:mm"), "14:00");
  }
}

TEST(VKFileTime, RoundTripsThroughText) {
  // Text without a zone is read as UTC but formatted in local time, so the round trip holds only
  // where the two agree.
  ScopedTimeZone timeZone("UTC");
  for (const char *text : {"1970-01-01T00:00:00", "2001-09-09T01:46:40", "2024-02-29T23:59:59",
                           "2100-12-31T12:00:00"}) {
    EXPECT_EQ(format(VKFileTimeFromISO8601(text, false), nullptr), text);
  }
}

TEST(VKFileTime, FormatsNoDateAsThePresentMoment) {
  ScopedTimeZone timeZone("UTC");
  const uint64_t now = VKFileTimeFromISO8601(format(0, nullptr).c_str(), false);
  const uint64_t expected = VKFileTimeFromUnixSeconds(std::time(nullptr));
  const uint64_t day = 86400 * kVKFileTimeTicksPerSecond;
  // The day of tolerance is added on either side rather than subtracted, which keeps the unsigned
  // values from wrapping.
  EXPECT_GT(now + day, expected);
  EXPECT_LT(now, expected + day);
}

bool fieldsMatch(const VKDate &date, std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  // The C library counts years from 1900 and months and weekdays from 0, so a VKDate weekday of 1
  // is Sunday.
  return date.year == local.tm_year + 1900 && date.month == local.tm_mon + 1 &&
         date.day == local.tm_mday && date.hour == local.tm_hour && date.minute == local.tm_min &&
         date.second == local.tm_sec && date.weekday == local.tm_wday + 1;
}

TEST(VKDate, HoldsThePresentMomentInLocalTime) {
  // Kolkata is 5:30 ahead of UTC, so a date read in UTC would not match.
  ScopedTimeZone timeZone("Asia/Kolkata");
  const std::time_t before = std::time(nullptr);
  VKRef<VKDate> date = VKRef<VKDate>::adopt(new VKDate());
  // std::time reads the coarse clock, which can still show the last second
  // when the calendar's precise clock has passed into the next one.
  const std::time_t after = std::time(nullptr) + 1;
  bool matched = false;
  // The date was taken somewhere between the two clock readings, so a match with any second in
  // that range will do.
  for (std::time_t moment = before; moment <= after && !matched; ++moment)
    matched = fieldsMatch(*date, moment);
  EXPECT_TRUE(matched) << date->year << "-" << date->month << "-" << date->day << " " << date->hour
                       << ":" << date->minute << ":" << date->second;
}

}  // namespace
