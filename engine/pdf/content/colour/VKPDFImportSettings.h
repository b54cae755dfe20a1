#pragma once

// The options every PDF import works with. One process-wide copy holds the
// defaults; it is built once, on the first PDF read, and copied whole into
// the reading context of each document.

#include <cstdint>

#include "engine/foundation/io/VKFileRef.h"

struct VKPDFImportSettings {
  char version[4];  // "1.1"
  int32_t flags;    // bit 0 set
  int32_t option2;
  int32_t importHyperlinks;
  int32_t importBookmarks;
  int32_t importForms;
  int32_t options6To7[2];
  int32_t importAnnotations;
  int32_t options9To13[5];
  int32_t keepAnnotations;
  int32_t option15;
  int32_t valueSnapping[4];  // options 16 to 19
  int32_t options20To22[3];
  int32_t embeddedProfiles;
  int32_t reuseExtractedImages;
  int32_t applyImageClipPaths;
  int32_t useOriginalImageNames;
  int32_t generateImageNames;
  int32_t options28To29[2];
  VKFileRef glyphCacheFolder;
  int32_t options30To36[7];
  int32_t mergeRunsAndBoxes;  // option 37
  int32_t option38;
  int32_t reconstructText;  // option 39
  int32_t keepOffPageObjects;
  int32_t importPageLabels;
  int32_t pageWorkFlag;  // option 42, set back after every page
  int32_t option43;
  int32_t convertImages;  // option 44
  int32_t options45To46[2];
  int32_t tildeForUnmappedGlyphs;
  int32_t checkGlyphs;
  int32_t editRecognisedGlyphs;
  int32_t options50To58[9];
};

// Name of the glyph cache folder inside the application's support folder.
constexpr const char *kVKPDFGlyphCacheFolderName = "GlyphCache";

// The process-wide defaults, built on first use (safe when several threads
// ask at once): the once-only build of the defaults (VKPDFInitImportDefaults)
// is the std::call_once here in place of a once flag.
const VKPDFImportSettings &VKPDFImportDefaults();
// The path of the application's support folder recorded with the defaults
// (empty when there is none).
const VKFileRef &VKPDFSupportFolder();
// Fills a record with the defaults (also makes the glyph cache folder).
void VKPDFBuildImportDefaults(VKPDFImportSettings *settings);
// Creates the support and glyph cache folders and records their paths; the
// glyph cache path goes into folder when that is not null.
void VKPDFMakeGlyphCacheFolder(VKFileRef *folder);
// Writes "GlyphCache" into buffer (room for at least 11 bytes).
void VKPDFGlyphCacheFolderName(char *buffer);
