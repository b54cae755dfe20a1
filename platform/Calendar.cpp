#include "platform/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <memory>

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

std::string FormatDateInLocalTimeZone(int64_t secondsSince1970, const char *pattern,
                                      DateLocale locale) {
  std::string result;
  if (pattern == nullptr) return result;
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat formatter(
      icu::UnicodeString::fromUTF8(pattern),
      locale == DateLocale::posix ? icu::Locale(kPOSIXLocale) : icu::Locale::getDefault(), status);
  if (U_FAILURE(status)) return result;
  formatter.adoptTimeZone(createLocalTimeZone());
  icu::UnicodeString text;
  formatter.format(static_cast<UDate>(secondsSince1970) * kMillisecondsPerSecond, text);
  text.toUTF8String(result);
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
