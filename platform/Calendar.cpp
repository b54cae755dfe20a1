#include "platform/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardix::platform {
namespace {

constexpr double kMillisecondsPerSecond = 1000.0;
constexpr char kPOSIXLocale[] = "en_US_POSIX";

// The zone the system is set to now (TZ, else /etc/localtime); UTC when it
// cannot be told.
icu::TimeZone *createLocalTimeZone() {
  icu::TimeZone *zone = icu::TimeZone::detectHostTimeZone();
  return zone != nullptr ? zone : icu::TimeZone::getGMT()->clone();
}

constexpr char kISODatePattern[] = "yyyy-MM-dd'T'HH:mm:ss";
constexpr char kISODateZonePattern[] = "yyyy-MM-dd'T'HH:mm:ssZZZZZ";
constexpr size_t kISODateLength = 19;  // "2001-02-03T04:05:06"
// Years from here on are Gregorian in ICU's calendar too (it is Julian
// before the reform of 1582).
constexpr int kFirstGregorianYear = 1583;
constexpr int kLargestZoneHours = 23;

// Digits of text[0, count) as a number; -1 when one is not a digit.
int digitsAt(const char *text, size_t count) {
  int value = 0;
  for (size_t index = 0; index < count; ++index) {
    if (text[index] < '0' || text[index] > '9') return -1;
    value = value * 10 + (text[index] - '0');
  }
  return value;
}

// Canonical ISO 8601 text with every field in range, parsed without ICU:
// making an ICU parser costs milliseconds (locale data, the host's zone),
// and a document's dates come one at a time. Anything else (other widths,
// values out of range, older years, other zone forms) is left to ICU.
std::optional<int64_t> parseCanonicalISODate(const char *text, bool zoned) {
  const size_t length = std::strlen(text);
  if (length < kISODateLength || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':') {
    return std::nullopt;
  }
  const int year = digitsAt(text, 4);
  const int month = digitsAt(text + 5, 2);
  const int day = digitsAt(text + 8, 2);
  const int hour = digitsAt(text + 11, 2);
  const int minute = digitsAt(text + 14, 2);
  const int second = digitsAt(text + 17, 2);
  const std::chrono::year_month_day date{std::chrono::year(year),
                                         std::chrono::month(static_cast<unsigned>(month)),
                                         std::chrono::day(static_cast<unsigned>(day))};
  if (year < kFirstGregorianYear || month < 0 || day < 0 || !date.ok() || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  int64_t offsetSeconds = 0;
  const char *zone = text + kISODateLength;
  if (!zoned) {
    if (*zone != '\0') return std::nullopt;
  } else if (std::strcmp(zone, "Z") != 0) {
    // +HH, +HHMM or +HH:MM (or -).
    const size_t zoneLength = std::strlen(zone);
    if ((zone[0] != '+' && zone[0] != '-') ||
        (zoneLength != 3 && zoneLength != 5 && (zoneLength != 6 || zone[3] != ':'))) {
      return std::nullopt;
    }
    const int zoneHours = digitsAt(zone + 1, 2);
    const int zoneMinutes = zoneLength == 3 ? 0 : digitsAt(zone + zoneLength - 2, 2);
    if (zoneHours < 0 || zoneHours > kLargestZoneHours || zoneMinutes < 0 || zoneMinutes > 59) {
      return std::nullopt;
    }
    offsetSeconds = (zoneHours * 60 + zoneMinutes) * 60;
    if (zone[0] == '-') offsetSeconds = -offsetSeconds;
  }
  const int64_t days = std::chrono::sys_days(date).time_since_epoch().count();
  return days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
}

}  // namespace

std::optional<int64_t> ParseDateInUTC(const char *text, const char *pattern) {
  if (text == nullptr || pattern == nullptr) return std::nullopt;
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(icu::UnicodeString::fromUTF8(pattern), icu::Locale(kPOSIXLocale),
                                  status);
  if (U_FAILURE(status)) return std::nullopt;
  formatter.setTimeZone(*icu::TimeZone::getGMT());
  formatter.setLenient(false);
  icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  icu::ParsePosition position(0);
  UDate moment = formatter.parse(input, position);
  if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) return std::nullopt;
  return static_cast<int64_t>(std::trunc(moment / kMillisecondsPerSecond));
}

std::optional<int64_t> ParseISO8601DateInUTC(const char *text, bool zoned) {
  if (text == nullptr) return std::nullopt;
  if (std::optional<int64_t> seconds = parseCanonicalISODate(text, zoned)) return seconds;
  return ParseDateInUTC(text, zoned ? kISODateZonePattern : kISODatePattern);
}

namespace {

// Formatters made for a pattern, a locale and the zone setting, kept a
// moment on each thread: making one (locale data, the host's zone) costs
// far more than formatting, and a package can format hundreds of dates.
// They are made again after a second, so a zone the system changes to is
// followed as before.
struct KeptFormatter {
  std::string pattern;
  std::string locale;
  std::string zoneSetting;
  std::chrono::steady_clock::time_point made;
  std::unique_ptr<icu::SimpleDateFormat> formatter;
  // The last moment formatted and its text: a package's links mostly carry
  // the same few dates, and formatting one costs tens of microseconds.
  std::optional<int64_t> lastSeconds;
  std::string lastText;
};

constexpr size_t kKeptFormatters = 4;
constexpr auto kFormatterLifetime = std::chrono::seconds(1);

KeptFormatter *formatterFor(const char *pattern, DateLocale locale) {
  thread_local std::vector<KeptFormatter> kept;
  thread_local size_t nextReplaced = 0;
  const icu::Locale chosen =
      locale == DateLocale::posix ? icu::Locale(kPOSIXLocale) : icu::Locale::getDefault();
  const char *zoneVariable = std::getenv("TZ");
  const std::string zoneSetting = zoneVariable != nullptr ? std::string("=") + zoneVariable : "";
  const auto now = std::chrono::steady_clock::now();
  for (KeptFormatter &entry : kept) {
    if (entry.pattern == pattern && entry.locale == chosen.getName() &&
        entry.zoneSetting == zoneSetting && now - entry.made < kFormatterLifetime) {
      return &entry;
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  auto formatter = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8(pattern),
                                                           chosen, status);
  if (U_FAILURE(status)) return nullptr;
  formatter->adoptTimeZone(createLocalTimeZone());
  KeptFormatter entry{pattern, chosen.getName(), zoneSetting, now, std::move(formatter), {}, {}};
  if (kept.size() < kKeptFormatters) {
    kept.push_back(std::move(entry));
    return &kept.back();
  }
  KeptFormatter &replaced = kept[nextReplaced];
  nextReplaced = (nextReplaced + 1) % kKeptFormatters;
  replaced = std::move(entry);
  return &replaced;
}

}  // namespace

std::string FormatDateInLocalTimeZone(int64_t secondsSince1970, const char *pattern,
                                      DateLocale locale) {
  std::string result;
  if (pattern == nullptr) return result;
  KeptFormatter *kept = formatterFor(pattern, locale);
  if (kept == nullptr) return result;
  if (kept->lastSeconds == secondsSince1970) return kept->lastText;
  icu::UnicodeString text;
  kept->formatter->format(static_cast<UDate>(secondsSince1970) * kMillisecondsPerSecond, text);
  text.toUTF8String(result);
  kept->lastSeconds = secondsSince1970;
  kept->lastText = result;
  return result;
}

int64_t CurrentSecondsSince1970() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

CalendarFields CurrentCalendarFields() {
  CalendarFields fields;
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(createLocalTimeZone(), icu::Locale::getDefault(), status));
  if (U_FAILURE(status) || !calendar) return fields;
  calendar->setTime(icu::Calendar::getNow(), status);
  fields.year = calendar->get(UCAL_YEAR, status);
  fields.month = calendar->get(UCAL_MONTH, status) + 1;
  fields.day = calendar->get(UCAL_DATE, status);
  fields.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
  fields.minute = calendar->get(UCAL_MINUTE, status);
  fields.second = calendar->get(UCAL_SECOND, status);
  fields.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
  return fields;
}

}  // namespace ardix::platform
