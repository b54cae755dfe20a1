#pragma once

// What the content interpreter keeps for the whole document in the reading
// context: the import settings, the glyph analysis, the fonts, the
// interpreter's operands, the resource caches, the image files made so far
// and the document's colours. The content layer attaches it to a context
// (VKPDFAttachContentState) before it reads pages; the context releases it.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/pdf/content/colour/VKPDFImportSettings.h"
#include "engine/pdf/content/colour/VKPDFKnownICCProfiles.h"
#include "engine/pdf/content/colour/VKPDFKnownIndexedLookups.h"
#include "engine/pdf/content/fonts/VKPDFFontState.h"
#include "engine/pdf/content/interpreter/VKPDFInterpreterState.h"
#include "engine/pdf/content/text/VKPDFGlyphAnalysisState.h"
#include "engine/pdf/file/document/VKPDFContext.h"

class VKBinaryDict;
class VKData;
struct VKPDFContext;
struct VKPDFInteractiveState;

struct VKPDFContentState {
  VKPDFImportSettings importSettings{};
  VKPDFGlyphAnalysisState glyphAnalysis;
  // The image files made for the document's images (VKPDFExtractedImage),
  // made on the first addition, and the count of generated image names,
  // never reset within a document.
  VKData *extractedImages = nullptr;
  int32_t imageNameCounter = 0;
  // The image file names given so far, in lower case, so that no two
  // images of the document share one; and for each stem numbered so far,
  // in lower case, the last number it was given (every lower number was
  // taken then).
  std::unordered_set<std::string> imageFileNames;
  std::unordered_map<std::string, int32_t> imageNameNumbers;
  // The document's colours (VKPDFColorEntry), made on the first addition,
  // and the swatch id page reconstruction gave the registration colour.
  VKData *colorList = nullptr;
  int32_t registrationSwatchId = 0;
  // ICC profile streams read so far.
  VKPDFKnownICCProfiles iccProfiles;
  // Indexed colour-space lookup streams read so far.
  VKPDFKnownIndexedLookups indexedLookups;
  VKPDFFontState fonts;

  // The content interpreter's operands, names and counters.
  VKPDFInterpreterState interpreter = {};
  // The resource caches, one per category (category - 1):
  // object number -> a VKData of one record.
  VKBinaryDict *resourceCaches[7] = {};
  int32_t resourceLoadDepth = 0;
  // Image XObjects that pages name directly, by the last page that names
  // them (index: page number - 1), and whether the table was made; see
  // VKPDFReleaseImagesAfterPage.
  std::vector<std::vector<int32_t>> imagesByLastPage;
  bool imageUsesKnown = false;
  // Document layers: the layer of full-page scans under recognised text (0
  // until made), whether a scan was put on it, and whether a PDF layer name
  // took over the first layer.
  int32_t ocrLayerId = 0;
  int32_t ocrLayerFirst = 0;
  int32_t firstLayerTaken = 0;
  // Annotations, destinations, outlines and form fields (owned, made on
  // first use).
  VKPDFInteractiveState *interactive = nullptr;
};

// Gives the context its content state when it has none; the context's
// release frees the state's tables and its end frees the state.
void VKPDFAttachContentState(VKPDFContext *context);

// A context with its content state attached, for reading content without a
// reader (tests, tools).
struct VKPDFContentContext : VKPDFContext {
  VKPDFContentContext() { VKPDFAttachContentState(this); }
};
