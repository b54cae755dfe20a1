// The post-read dispatch to the pass of the project's format generation, and
// the text encoding that projects up to format 1536 name in one record.

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/fonts_colours/usage/VKUsageScan.h"
#include "engine/foundation/bytes/VKByteCursor.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKTextEncoding.h"
#include "engine/model/VKDocumentError.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKDefaultGraphicAttributes.h"
#include "engine/model/defaults/VKDefaultStyles.h"
#include "engine/model/defaults/VKDefaultTextAttributes.h"
#include "engine/model/defaults/VKNewDocumentDefaults.h"
#include "engine/model/styles/VKStyle.h"
#include "engine/model/styles/VKStylesGroup.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/quark/VKQuarkFixed.h"
#include "engine/readers/quark/VKQuarkText.h"

namespace vkReader {

int32_t QuarkDocument::postRead(int32_t layoutIndex) {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr) return -7;
  if (manager->layoutCount <= 0) return -8;
  if (layoutIndex >= 0 && layoutIndex < manager->layoutCount) manager->activeLayout = layoutIndex;
  if (manager->formatVersion < 1024) return buildDocumentBefore1024();
  if (manager->formatVersion < 1536) return buildDocumentBefore1536();
  uint32_t &flags = manager->documentSettings.readerFlags;
  if ((flags & kQuarkPostReadStarted) != 0) return -1;
  flags |= kQuarkPostReadStarted;
  const int32_t status =
      manager->formatVersion >= 1792 ? buildDocumentFrom1792() : buildDocument1536();
  if (status != 0) return status;
  return buildSpreads();
}

void QuarkDocument::readDocumentTextEncoding() {
  QuarkFileMgr *manager = fileManager_;
  if (manager == nullptr || manager->formatVersion > 1536 || textEncodingRead ||
      manager->scriptCodeResolved != 0)
    return;
  textEncodingRead = true;
  manager->scriptCodeResolved = 1;
  const int32_t version = manager->formatVersion;
  // The language byte of the record that names the encoding: the first
  // paragraph style sheet's from format 1024, a field of the document
  // record below.
  int64_t languageOffset = 107;
  if (version == 1536) {
    // The paragraph style sheets have a chain of their own.
    if (manager->streamDirectory[kQuarkStreamParaStyleSheets] == 0) return;
    manager->startBlockChain(manager->streamDirectory[kQuarkStreamParaStyleSheets]);
  } else {
    // Older files keep their records one after another from offset 512.
    manager->startBlockChain(QuarkFileMgr::kHeaderSize / manager->blockSize());
    manager->readVersionInfo(false);
    // The version words are read again by the pass; keep the version the
    // file was opened with until then.
    manager->formatVersion = version;
    const int skipped = version >= 816 ? 7 : 6;
    for (int index = 0; index < skipped; ++index) manager->readDataRecord(nullptr);
    if (version < 1024) {
      const bool xpra = (manager->documentSettings.readerFlags & kQuarkMarkerXPRa) != 0;
      languageOffset = xpra ? 53 : 51;
    }
  }
  VKData *raw = nullptr;
  manager->readDataRecord(&raw);
  auto record = VKRef<VKData>::adopt(raw);
  if (!record || record.get()->length() <= languageOffset) return;
  textEncoding = VKTextEncodingForLanguageCode(static_cast<uint16_t>(manager->byteOrder),
                                               record.get()->bytes()[languageOffset]);
  // The font list and font names fall back on it where a font names no
  // script of its own.
  manager->defaultScriptCode = static_cast<int32_t>(textEncoding);
}

}  // namespace vkReader
