#include "platform/Calendar.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/unistr.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ForwardedFunction.h"

// ICU's formatting library (dates, calendars, time zones) is opened when a
// date is first parsed or formatted, not at start: most runs never need it,
// and loading it costs every run a few milliseconds of relocations.
ARDIX_FORWARDING_LIBRARY(i18nLibrary, ARDIX_ICU_I18N_LIBRARY)

namespace ardix::platform {
namespace {

// Its functions are looked up here rather than forwarded as other
// libraries' are: ICU's header gives its C functions default visibility,
// which a hidden forwarding definition may not take, and their names carry
// ICU's version suffix. The three C++ functions without a C counterpart are
// looked up by their mangled names, which name ICU's versioned namespace.
// Objects made through the C functions are ICU's C++ objects, so their
// virtual functions are called directly.
#define ARDIX_ICU_STRING(text) #text
#define ARDIX_ICU_NAME(name) ARDIX_ICU_STRING(name)

// The mangled name of a function of ICU's namespace, from the rest of it.
std::string icuSymbol(const char *rest) {
  const std::string space = ARDIX_ICU_NAME(U_ICU_NAMESPACE);
  return "_ZN" + std::to_string(space.size()) + space + rest;
}

struct I18nFunctions {
  decltype(&::udat_open) openFormat;
  decltype(&::udat_close) closeFormat;
  decltype(&::udat_parse) parse;
  decltype(&::udat_format) format;
  decltype(&::ucal_setMillis) setMillis;
  decltype(&::ucal_get) get;
  decltype(&::ucal_getNow) now;
  decltype(&::ucal_close) closeCalendar;
  icu::TimeZone *(*detectHostTimeZone)();
  const icu::TimeZone *(*gmt)();
  icu::Calendar *(*createCalendar)(icu::TimeZone *, const icu::Locale &, UErrorCode &);
};

template <typename Function>
Function required(const char *name) {
  return reinterpret_cast<Function>(i18nLibrary().requiredFunction(name));
}

const I18nFunctions &i18n() {
  static const I18nFunctions functions = [] {
    I18nFunctions table{};
    table.openFormat = required<decltype(table.openFormat)>(ARDIX_ICU_NAME(udat_open));
    table.closeFormat = required<decltype(table.closeFormat)>(ARDIX_ICU_NAME(udat_close));
    table.parse = required<decltype(table.parse)>(ARDIX_ICU_NAME(udat_parse));
    table.format = required<decltype(table.format)>(ARDIX_ICU_NAME(udat_format));
    table.setMillis = required<decltype(table.setMillis)>(ARDIX_ICU_NAME(ucal_setMillis));
    table.get = required<decltype(table.get)>(ARDIX_ICU_NAME(ucal_get));
    table.now = required<decltype(table.now)>(ARDIX_ICU_NAME(ucal_getNow));
    table.closeCalendar = required<decltype(table.closeCalendar)>(ARDIX_ICU_NAME(ucal_close));
    table.detectHostTimeZone = required<decltype(table.detectHostTimeZone)>(
        icuSymbol("8TimeZone18detectHostTimeZoneEv").c_str());
    table.gmt = required<decltype(table.gmt)>(icuSymbol("8TimeZone6getGMTEv").c_str());
    table.createCalendar = required<decltype(table.createCalendar)>(
        icuSymbol("8Calendar14createInstanceEPNS_8TimeZoneERKNS_6LocaleER10UErrorCode").c_str());
    return table;
  }();
  return functions;
}

#undef ARDIX_ICU_NAME
#undef ARDIX_ICU_STRING

struct FormatCloser {
  void operator()(UDateFormat *format) const { i18n().closeFormat(format); }
};
using FormatPointer = std::unique_ptr<UDateFormat, FormatCloser>;

// A date format of the pattern and the locale, as ICU's SimpleDateFormat
// makes it; null on failure.
FormatPointer openFormat(const char *pattern, const char *locale) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(pattern);
  UErrorCode status = U_ZERO_ERROR;
  FormatPointer format(i18n().openFormat(UDAT_PATTERN, UDAT_PATTERN, locale, nullptr, 0,
                                         text.getBuffer(), text.length(), &status));
  if (U_FAILURE(status)) return nullptr;
  return format;
}

// The virtual functions of ICU's C++ objects are called through their
// tables; the sanitizer's check of the object's type would name type
// information of the library that is not linked.
#define ARDIX_ICU_VIRTUAL_CALLS __attribute__((no_sanitize("vptr")))

ARDIX_ICU_VIRTUAL_CALLS icu::DateFormat &formatOf(UDateFormat *format) {
  return *reinterpret_cast<icu::DateFormat *>(format);
}

// Sets the format up for reading dates in UTC, strictly.
ARDIX_ICU_VIRTUAL_CALLS void readStrictlyInUTC(UDateFormat *format) {
  formatOf(format).setTimeZone(*i18n().gmt());
  formatOf(format).setLenient(false);
}

ARDIX_ICU_VIRTUAL_CALLS void adoptTimeZone(UDateFormat *format, icu::TimeZone *zone) {
  formatOf(format).adoptTimeZone(zone);
}

constexpr double kMillisecondsPerSecond = 1000.0;
constexpr char kPOSIXLocale[] = "en_US_POSIX";

// The zone the system is set to now (TZ, else /etc/localtime); UTC when it
// cannot be told.
ARDIX_ICU_VIRTUAL_CALLS icu::TimeZone *createLocalTimeZone() {
  icu::TimeZone *zone = i18n().detectHostTimeZone();
  return zone != nullptr ? zone : i18n().gmt()->clone();
}

constexpr char kISODatePattern[] = "yyyy-MM-dd'T'HH:mm:ss";
// The same with its separators quoted, as file times are written.
constexpr char kQuotedISODatePattern[] = "yyyy'-'MM'-'dd'T'HH':'mm':'ss";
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
  FormatPointer formatter = openFormat(pattern, kPOSIXLocale);
  if (!formatter) return std::nullopt;
  readStrictlyInUTC(formatter.get());
  const icu::UnicodeString input = icu::UnicodeString::fromUTF8(text);
  int32_t position = 0;
  UErrorCode status = U_ZERO_ERROR;
  const UDate moment =
      i18n().parse(formatter.get(), input.getBuffer(), input.length(), &position, &status);
  // A failure sets the status (the position is then where it failed).
  if (U_FAILURE(status) || position != input.length()) return std::nullopt;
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
  FormatPointer formatter;
  // The last moment formatted and its text: a package's links mostly carry
  // the same few dates, and formatting one costs tens of microseconds.
  std::optional<int64_t> lastSeconds;
  std::string lastText;
};

constexpr size_t kKeptFormatters = 4;
constexpr auto kFormatterLifetime = std::chrono::seconds(1);

// TZ as the formatters were made under it: "=" and its value, or empty
// when it is not set.
std::string currentZoneSetting() {
  const char *zoneVariable = std::getenv("TZ");
  return zoneVariable != nullptr ? std::string("=") + zoneVariable : "";
}

KeptFormatter *formatterFor(const char *pattern, DateLocale locale) {
  thread_local std::vector<KeptFormatter> kept;
  thread_local size_t nextReplaced = 0;
  const icu::Locale chosen =
      locale == DateLocale::posix ? icu::Locale(kPOSIXLocale) : icu::Locale::getDefault();
  const std::string zoneSetting = currentZoneSetting();
  const auto now = std::chrono::steady_clock::now();
  for (KeptFormatter &entry : kept) {
    if (entry.pattern == pattern && entry.locale == chosen.getName() &&
        entry.zoneSetting == zoneSetting && now - entry.made < kFormatterLifetime) {
      return &entry;
    }
  }
  FormatPointer formatter = openFormat(pattern, chosen.getName());
  if (!formatter) return nullptr;
  adoptTimeZone(formatter.get(), createLocalTimeZone());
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

// Names of UTC that ICU and the C library both read as UTC, with no leap
// seconds.
bool namesUTC(const char *name) {
  static constexpr const char *kNames[] = {
      "UTC",     "Etc/UTC",   "GMT",  "Etc/GMT",       "UCT",
      "Etc/UCT", "Universal", "Zulu", "Etc/Universal", "Etc/Zulu",
  };
  for (const char *known : kNames) {
    if (std::strcmp(name, known) == 0) return true;
  }
  return false;
}

// Whether the local time zone is UTC where ICU looks it up: TZ naming UTC,
// or without TZ, /etc/localtime linking to UTC's zone file.
bool zoneSettingIsUTC() {
  if (const char *zone = std::getenv("TZ")) return namesUTC(zone);
  char *target = ::realpath("/etc/localtime", nullptr);
  if (target == nullptr) return false;
  static constexpr char kFolder[] = "/zoneinfo/";
  const char *found = std::strstr(target, kFolder);
  const bool utc = found != nullptr && namesUTC(found + std::strlen(kFolder));
  std::free(target);
  return utc;
}

// zoneSettingIsUTC, told again when TZ changes and otherwise after the
// formatters' lifetime, as they follow the zone: a package formats a date
// for each of its links.
bool localZoneIsUTC() {
  struct Answer {
    std::string zoneSetting;
    std::chrono::steady_clock::time_point told;
    bool utc = false;
  };
  thread_local std::optional<Answer> last;
  std::string zoneSetting = currentZoneSetting();
  const auto now = std::chrono::steady_clock::now();
  if (!last || last->zoneSetting != zoneSetting || now - last->told >= kFormatterLifetime) {
    last = Answer{std::move(zoneSetting), now, zoneSettingIsUTC()};
  }
  return last->utc;
}

// The canonical ISO 8601 text of a moment in UTC, as the POSIX locale's
// Gregorian calendar writes it, made without ICU: a package's link times
// are written so, and ICU's formatter costs milliseconds to make. Empty for
// years ICU gives in the Julian calendar or with more than four digits.
std::optional<std::string> canonicalUTCText(int64_t secondsSince1970) {
  const std::chrono::sys_seconds moment{std::chrono::seconds(secondsSince1970)};
  const auto days = std::chrono::floor<std::chrono::days>(moment);
  const std::chrono::year_month_day date{days};
  const int year = static_cast<int>(date.year());
  if (year < kFirstGregorianYear || year > 9999) return std::nullopt;
  const std::chrono::hh_mm_ss time{moment - days};
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02d", year,
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                static_cast<int>(time.seconds().count()));
  return std::string(text);
}

bool isCanonicalPattern(const char *pattern) {
  return std::strcmp(pattern, kQuotedISODatePattern) == 0 ||
         std::strcmp(pattern, kISODatePattern) == 0;
}

}  // namespace

std::string FormatDateInLocalTimeZone(int64_t secondsSince1970, const char *pattern,
                                      DateLocale locale) {
  std::string result;
  if (pattern == nullptr) return result;
  if (locale == DateLocale::posix && isCanonicalPattern(pattern) && localZoneIsUTC()) {
    if (std::optional<std::string> text = canonicalUTCText(secondsSince1970)) return *text;
  }
  KeptFormatter *kept = formatterFor(pattern, locale);
  if (kept == nullptr) return result;
  if (kept->lastSeconds == secondsSince1970) return kept->lastText;
  const UDate moment = static_cast<UDate>(secondsSince1970) * kMillisecondsPerSecond;
  std::vector<UChar> units(64);
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = i18n().format(kept->formatter.get(), moment, units.data(),
                                 static_cast<int32_t>(units.size()), nullptr, &status);
  if (status == U_BUFFER_OVERFLOW_ERROR && length > 0) {
    units.resize(static_cast<size_t>(length));
    status = U_ZERO_ERROR;
    length = i18n().format(kept->formatter.get(), moment, units.data(), length, nullptr, &status);
  }
  if (U_FAILURE(status)) return result;
  icu::UnicodeString(units.data(), length).toUTF8String(result);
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
  const I18nFunctions &functions = i18n();
  UErrorCode status = U_ZERO_ERROR;
  auto *calendar = reinterpret_cast<UCalendar *>(
      functions.createCalendar(createLocalTimeZone(), icu::Locale::getDefault(), status));
  if (calendar == nullptr) return fields;
  if (U_SUCCESS(status)) {
    functions.setMillis(calendar, functions.now(), &status);
    fields.year = functions.get(calendar, UCAL_YEAR, &status);
    fields.month = functions.get(calendar, UCAL_MONTH, &status) + 1;
    fields.day = functions.get(calendar, UCAL_DATE, &status);
    fields.hour = functions.get(calendar, UCAL_HOUR_OF_DAY, &status);
    fields.minute = functions.get(calendar, UCAL_MINUTE, &status);
    fields.second = functions.get(calendar, UCAL_SECOND, &status);
    fields.weekday = functions.get(calendar, UCAL_DAY_OF_WEEK, &status);
  }
  functions.closeCalendar(calendar);
  return fields;
}

}  // namespace ardix::platform

#undef ARDIX_ICU_VIRTUAL_CALLS
