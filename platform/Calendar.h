#pragma once

// The calendar services behind the engine's dates: LDML date patterns parsed
// in UTC and formatted in the local time zone, and the calendar fields of the
// present moment. The local time zone is looked up anew on every call, so a
// change of TZ (with tzset) takes effect at once.

#include <cstdint>
#include <optional>
#include <string>

namespace ardix::platform {

// Parses text that must match the LDML pattern as a whole, with the POSIX
// locale and, when the text names no zone, UTC. Whole seconds since
// 1970-01-01 00:00:00 UTC, cut toward zero; empty when the text does not match.
std::optional<int64_t> ParseDateInUTC(const char *text, const char *pattern);

// ParseDateInUTC with the ISO 8601 pattern "yyyy-MM-dd'T'HH:mm:ss", followed
// when zoned by "ZZZZZ" (Z, +HH, +HHMM or +HH:MM); canonical text is read
// without making a parser.
std::optional<int64_t> ParseISO8601DateInUTC(const char *text, bool zoned);

// Whose conventions (digits, names, calendar) a formatted date follows.
enum class DateLocale {
  user,   // the user's locale, for text that people read
  posix,  // Gregorian with ASCII digits, for text that programs read
};

// Formats a moment, in seconds since 1970-01-01 00:00:00 UTC, with the LDML
// pattern in the local time zone.
std::string FormatDateInLocalTimeZone(int64_t secondsSince1970, const char *pattern,
                                      DateLocale locale);

// Whole seconds since 1970-01-01 00:00:00 UTC of the present moment.
int64_t CurrentSecondsSince1970();

struct CalendarFields {
  int year = 0;
  int month = 0;  // 1 ... 12
  int day = 0;    // 1 ... 31
  int hour = 0;   // 0 ... 23
  int minute = 0;
  int second = 0;
  int weekday = 0;  // 1 Sunday ... 7 Saturday
};

// The fields of the present moment in the user's calendar and local time zone.
CalendarFields CurrentCalendarFields();

}  // namespace ardix::platform
