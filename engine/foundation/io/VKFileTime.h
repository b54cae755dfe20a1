#pragma once

// File time: an unsigned count of 100-ns ticks since 1601-01-01 00:00:00 UTC,
// in whole seconds; 0 means "no date". Every date the engine keeps is one.

#include <cstdint>

class VKString;

constexpr int64_t kVKSecondsFrom1601To1970 = 11644473600;
constexpr uint64_t kVKFileTimeTicksPerSecond = 10000000;
constexpr uint64_t kVKFileTime1970 = 116444736000000000;
constexpr int64_t kVKSecondsFrom1904To1970 = 2082844800;

// The file time of a moment given in seconds since 1970 (already cut toward
// zero); moments before 1970 give 0, and so do moments too late to count.
uint64_t VKFileTimeFromUnixSeconds(int64_t seconds);

// Classic Mac OS seconds since 1904-01-01 00:00:00 UTC; before 1970 gives 0.
uint64_t VKMacSecondsToFileTime(uint32_t seconds);

// Reads "yyyy-MM-ddTHH:mm:ss", followed by a zone ("Z", "+02:00") when
// withZone is set or the text is 20 bytes or longer; text without a zone is
// UTC. Text that does not match gives 0 (no date), not the file time of
// 1970-01-01: a date that could not be read is unknown, and dating it to 1970
// would put a wrong date into the package and the text variables.
uint64_t VKFileTimeFromISO8601(const char *text, bool withZone);

// A new string (owned by the caller) with the moment formatted in the local
// time zone by the LDML pattern in the user's locale; when format is null,
// "yyyy'-'MM'-'dd'T'HH':'mm':'ss" with ASCII digits in the Gregorian
// calendar. File time 0 formats the present moment.
VKString *VKFormatFileTime(uint64_t fileTime, const char *format);
// The seconds since 1970 that VKFormatFileTime formats for the file time (0
// is now), and those seconds formatted as it formats them.
int64_t VKFileTimeSeconds(uint64_t fileTime);
VKString *VKFormatFileTimeSeconds(int64_t seconds, const char *format);
