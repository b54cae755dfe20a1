/*
 * Builds the import defaults with the data folder pointed at a temporary directory, then checks
 * sample options and the glyph cache folder created on disk.
 */
#include "engine/pdf/content/colour/VKPDFImportSettings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/foundation/strings/VKUniStr.h"
#include "testing/ScopedEnvironment.h"

namespace {

namespace fs = std::filesystem;

std::string pathText(const VKUniStr1024 &path) {
  char text[4 * 1024 + 1];
  VKCStringFromUniStr(text, &path);
  return text;
}

// The defaults every PDF import works with, and the glyph cache folder they
// make inside the application's support folder.
TEST(VKPDFImportSettings, DefaultsAndTheGlyphCacheFolder) {
  // The process id keeps test processes running at the same time apart.
  const fs::path data = fs::temp_directory_path() / ("ardix-import-" + std::to_string(getpid()));
  fs::remove_all(data);
  // Has to be set before the build, which looks up the support folder and creates directories in
  // it.
  ardix::testing::ScopedEnvironmentVariable home("XDG_DATA_HOME", data.c_str());
  VKPDFImportSettings settings;
  // Fills a local record directly, so the once-only shared defaults are not built here.
  VKPDFBuildImportDefaults(&settings);
  EXPECT_STREQ(settings.version, "1.1");
  EXPECT_EQ(settings.flags, 1);
  for (int32_t option :
       {settings.importHyperlinks, settings.importBookmarks, settings.importForms,
        settings.importAnnotations, settings.keepAnnotations, settings.embeddedProfiles,
        settings.useOriginalImageNames, settings.importPageLabels, settings.tildeForUnmappedGlyphs,
        settings.checkGlyphs, settings.editRecognisedGlyphs})
    EXPECT_EQ(option, 1);
  for (int32_t option :
       {settings.reuseExtractedImages, settings.applyImageClipPaths, settings.generateImageNames,
        settings.keepOffPageObjects, settings.pageWorkFlag, settings.options30To36[0]})
    EXPECT_EQ(option, 0);
  // Option 29, the last word before the folder. The next two checks, options 45 and 54, lie in the
  // run after it, so a shifted copy would show.
  EXPECT_EQ(settings.options28To29[1], 9);
  EXPECT_EQ(settings.options45To46[0], 1200);
  EXPECT_EQ(settings.options50To58[4], 1);
  const fs::path folder = pathText(settings.glyphCacheFolder.path);
  EXPECT_EQ(folder.filename(), kVKPDFGlyphCacheFolderName);
  EXPECT_TRUE(fs::is_directory(folder)) << folder;
  // Finding the data path at position 0 means the folder's path begins with it.
  EXPECT_EQ(folder.string().rfind(data.string(), 0), 0u) << folder;
  fs::remove_all(data);
}

}  // namespace
