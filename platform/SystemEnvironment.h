#pragma once

// What the process learns about the system it runs on: the user's interface
// language and the operating-system version.

#include <optional>
#include <string>

namespace ardix::platform {

// The user's first preferred interface language as a language tag such as
// "nb" or "fr-FR". It comes from the first entry of LANGUAGE (a colon-separated
// list), else from LC_ALL, LC_MESSAGES or LANG, the first that is set and not
// empty. The ".codeset" and "@modifier" parts are dropped and "_" becomes "-"
// ("fr_FR.UTF-8" gives "fr-FR"). The locales C and POSIX, and an empty entry,
// give nothing.
std::optional<std::string> PreferredInterfaceLanguage();

// The user's locale as a language tag for the region ("en_GB.UTF-8" gives
// "en-GB"): from LC_ALL, else LANG, the first set and not empty; the codeset
// and modifier are dropped. C, POSIX and an empty setting give nothing.
std::optional<std::string> RegionLocaleTag();

struct PaperMillimetres {
  int width = 0;
  int height = 0;
};

// The paper size of the locale's LC_PAPER category (LC_ALL, LC_PAPER, LANG as
// the C library reads them, LOCPATH honoured); nothing when that locale is
// not installed or sets no paper. The process locale is never changed.
std::optional<PaperMillimetres> LocalePaperSize();

// True for a metric LC_MEASUREMENT, false for US units; nothing when that
// locale is not installed.
std::optional<bool> LocaleUsesMetricUnits();

struct OperatingSystemVersion {
  int major = 0;
  int minor = 0;
  int patch = 0;
};

// The running kernel's release numbers ("6.1.0-18-amd64" gives 6, 1, 0); all
// parts 0 when the release cannot be read.
OperatingSystemVersion CurrentOperatingSystemVersion();

}  // namespace ardix::platform
