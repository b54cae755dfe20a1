/*
 * Checks which language tag PreferredInterfaceLanguage derives from the locale variables, and that
 * CurrentOperatingSystemVersion reports plausible numbers. The first test walks a table of
 * settings, applies all four variables for each row and compares the result with the expected tag.
 */
#include "platform/SystemEnvironment.h"

#include <gtest/gtest.h>

#include "testing/ScopedEnvironment.h"

namespace ardix::platform {
namespace {

using ardix::testing::ScopedEnvironmentVariable;

TEST(SystemEnvironment, PreferredInterfaceLanguageFromLocaleVariables) {
  struct Case {
    const char *language;
    const char *all;
    const char *messages;
    const char *lang;
    std::optional<std::string> expected;
  };
  // The rows fix the precedence LANGUAGE, LC_ALL, LC_MESSAGES, LANG, with empty values passed
  // over. A C locale found first ends the search: LC_ALL=C gives nothing even though LANG names
  // de_DE.
  const Case cases[] = {
      {"nb", nullptr, nullptr, "en_US.UTF-8", "nb"},
      {"de_CH:de:en", nullptr, nullptr, nullptr, "de-CH"},
      {"", "fr_FR.UTF-8", "it_IT", "en_US", "fr-FR"},
      {nullptr, nullptr, "sv_SE.ISO-8859-1@euro", "en_US", "sv-SE"},
      {nullptr, nullptr, nullptr, "da_DK.UTF-8", "da-DK"},
      {nullptr, "", "", "es", "es"},
      {nullptr, "C", nullptr, "de_DE", std::nullopt},
      {nullptr, nullptr, nullptr, "POSIX", std::nullopt},
      {nullptr, nullptr, nullptr, "C.UTF-8", std::nullopt},
      {":de", nullptr, nullptr, nullptr, std::nullopt},
      {nullptr, nullptr, nullptr, nullptr, std::nullopt},
  };
  for (const Case &testCase : cases) {
    ScopedEnvironmentVariable language("LANGUAGE", testCase.language);
    ScopedEnvironmentVariable all("LC_ALL", testCase.all);
    ScopedEnvironmentVariable messages("LC_MESSAGES", testCase.messages);
    ScopedEnvironmentVariable lang("LANG", testCase.lang);
    SCOPED_TRACE(testCase.expected.value_or("(none)"));
    EXPECT_EQ(PreferredInterfaceLanguage(), testCase.expected);
  }
}

TEST(SystemEnvironment, OperatingSystemVersionIsTheKernelRelease) {
  OperatingSystemVersion version = CurrentOperatingSystemVersion();
  // The major number must be positive, but a minor number of 0 is valid, as in a 6.0 kernel.
  EXPECT_GT(version.major, 0);
  EXPECT_GE(version.minor, 0);
}

}  // namespace
}  // namespace ardix::platform
