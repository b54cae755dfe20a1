#pragma once

// The state that the part writers of one package share. The conductor
// (IDMLWriter) owns it and every part writer holds a reference to it; state
// that only one part uses lives in that part's writer, not here.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/zip/VKZipArchive.h"
#include "engine/foundation/zip/VKZipEntry.h"
#include "engine/idml_writer/output/IDMLOutput.h"
#include "engine/idml_writer/output/IDMLSelfSet.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/text/VKAnchoredItems.h"

class VKAppPreferences;
class VKFilePath;
class VKImageFileSession;
class VKSpread;
class VKStory;
struct VKDocumentDataRec;
struct VKStoryRec;

namespace vkReader {
class VKDocument;
}

// The InDesign version codes the writer knows: major x 256 + 16 x minor.
constexpr int32_t kIDMLVersionLowest = vkInDesignVersion::kVersion8;
// Versions from which parts of the package are written differently.
constexpr int32_t kExportTagMapVersion =
    vkInDesignVersion::kVersion9;  // ObjectExportOption tag maps
constexpr int32_t kSwatchGroupVersion = vkInDesignVersion::kVersion11;  // swatch colour groups
// Group and page-item attributes that moved into their properties.
constexpr int32_t kMovedAttributesVersion = vkInDesignVersion::kVersion13_1;
constexpr int32_t kIDMLVersionDefault = 5120;  // 20.0

// Room for a pending element name: 35 characters and a 0.
constexpr int kIDMLElementNameSize = 36;

struct IDMLWriterContext {
  vkReader::VKDocument *document = nullptr;   // borrowed
  VKDocumentDataRec *documentData = nullptr;  // borrowed
  int32_t targetVersion = kIDMLVersionDefault;
  // The open entry's stream and buffer, and the entry's sticky write status.
  IDMLOutput output;
  // The element nesting of the line being written.
  int32_t depth = 0;
  // The Self values written into the package so far, and the first one
  // written twice (empty: none).
  IDMLSelfSet writtenSelves;
  std::string duplicateSelf;
  // Set while the element begun last is an XML structure element.
  bool inXMLStructureElement = false;
  // The application settings the package is written with (retained).
  VKRef<VKAppPreferences> appPreferences;
  // The folder the package is written into.
  VKRef<VKFilePath> outputFolder;
  // The anchor boxes of the story whose anchored items are being written.
  const VKStoryRec *anchorIndexStory = nullptr;
  std::unique_ptr<VKAnchorBoxIndex> anchorIndex;  // reset as each story starts
  // Set when the document is read for this package alone: each spread's
  // items are let go once its part is written (VKReleaseWrittenSpreadItems).
  bool releaseWrittenSpreads = false;
  // The image files of the package being written; none outside writePackage
  // and the spreads written ahead of it.
  std::unique_ptr<VKImageFileSession> imageFiles;
  // The parts of spreads written while the document was still read
  // (IDMLWriter::writeSpreadAhead), by spread: each entry and the status of
  // making and compressing it, added to the package in the spread's turn;
  // the archive whose workers compress them.
  struct HeldPart {
    VKRef<VKZipEntry> entry;
    std::future<int> compressed;
  };
  std::unordered_map<const VKSpread *, HeldPart> heldSpreadParts;
  // The parts of the stories of those spreads that were written with them,
  // by story, added in the story's turn.
  std::unordered_map<const VKStory *, HeldPart> heldStoryParts;
  VKRef<VKZipArchive> heldPartCompression;
  // Set while a spread is written ahead: the files its pictures were
  // extracted to are listed, to be removed when the package is not written.
  bool writingAhead = false;
  std::vector<std::string> filesExtractedAhead;
};
