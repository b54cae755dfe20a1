#include "bridge/facade/DSDocumentHelper.h"

#include <cctype>
#include <climits>

#include "bridge/facade/VKDocumentRecognizers.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKInputStream.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/model/VKDocument.h"
#include "engine/pdf/reconstruct/reading/VKPDFDocument.h"
#include "engine/readers/indesign/InDesignDocument.h"
#include "engine/readers/photoshop/PhotoshopReader.h"
#include "engine/readers/publisher/VK_MSPubReader.h"
#include "engine/readers/quark/QuarkDocument.h"
#include "engine/readers/idml/IDMLReader.h"
#include "engine/readers/illustrator/IllustratorReader.h"

namespace DSDocumentHelper {

namespace {

bool endsWith(const std::string &text, const char *suffix) {
  const std::string tail(suffix);
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

uint32_t jpegTypeForName(const std::string &lowerPath) {
  if (endsWith(lowerPath, ".jp2")) return kVKDocumentTypeJPEG2000;
  if (endsWith(lowerPath, ".jpf")) return kVKDocumentTypeJPEG2000Codestream;
  if (endsWith(lowerPath, ".jps")) return kVKDocumentTypeStereoscopicJPEG;
  if (endsWith(lowerPath, ".mpo")) return kVKDocumentTypeMultiPictureJPEG;
  return kVKDocumentTypeJPEG;
}

}  // namespace

FileVersion fileVersionForCode(uint32_t documentType, int32_t code) {
  switch (documentType) {
    case kVKDocumentTypeInDesign:
      // InDesign 7.5 files report 7 x 256 + 5 x 16.
      if (code == 1872) code = 1797;
      return {code >> 8 & 0xFF, code & 0xFF};
    case kVKDocumentTypePDF:
      return {code / 100, (code % 100) / 10};
    case kVKDocumentTypePhotoshop:
    case kVKDocumentTypePhotoshopLarge:
      return {code, 0};
    default:
      return {code >> 8 & 0xFF, code & 0xFF};
  }
}

std::optional<std::vector<DSDocumentTypeVersion>> recognizeDoc(const std::string &path) {
  VKRef<VKFilePath> filePath = VKRef<VKFilePath>::adopt(new VKFilePath(path, false, false));
  VKRef<VKInputStream> stream = VKRef<VKInputStream>::adopt(filePath->openInputStream());
  if (!stream) return std::nullopt;

  std::string lowerPath = path;
  for (char &character : lowerPath) {
    character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
  }
  const bool illustratorName = endsWith(lowerPath, ".ai") || endsWith(lowerPath, ".ait");

  std::vector<DSDocumentTypeVersion> candidates;
  auto probe = [&](int32_t (*recognizer)(VKInputStream *, int32_t), uint32_t documentType) {
    const int32_t code = recognizer(stream.get(), 0);
    if (code != -1) candidates.push_back({documentType, fileVersionForCode(documentType, code)});
  };
  probe(VKRecognizeInDesign, kVKDocumentTypeInDesign);
  probe(VKRecognizeQuarkXPress, kVKDocumentTypeQuarkXPress);
  if (illustratorName) probe(VKRecognizeIllustrator, kVKDocumentTypeIllustrator);
  probe(VKRecognizePDF, kVKDocumentTypePDF);
  if (!illustratorName) probe(VKRecognizeIllustrator, kVKDocumentTypeIllustrator);
  probe(VKRecognizePhotoshop, kVKDocumentTypePhotoshop);
  probe(VKRecognizeTIFF, kVKDocumentTypeTIFF);
  probe(VKRecognizeJPEG, jpegTypeForName(lowerPath));
  probe(VKRecognizePNG, kVKDocumentTypePNG);
  probe(VKRecognizeGIF, kVKDocumentTypeGIF);
  probe(VKRecognizeBMP, kVKDocumentTypeBMP);
  probe(VKRecognizeIDML, kVKDocumentTypeIDML);
  probe(VKRecognizeAffinityPublisher, kVKDocumentTypeAffinityPublisher);
  probe(VKRecognizePublisher, kVKDocumentTypePublisher);
  return candidates;
}

bool readerTakesStream(uint32_t documentType) {
  return documentType == kVKDocumentTypePDF || documentType == kVKDocumentTypeIllustrator;
}

vkReader::VKDocument *createReader(uint32_t documentType, VKFilePath *path, VKInputStream *stream,
                                   VKAppPreferences *settings,
                                   VKPDFPasswordProvider passwordProvider) {
  if (documentType == kVKDocumentTypePDF && stream != nullptr) {
    return new vkReader::VKPDFDocument(path, stream, settings, std::move(passwordProvider));
  }
  if (documentType == kVKDocumentTypeIllustrator && stream != nullptr) {
    return vkReader::IllustratorReader::create(path, stream, settings);
  }
  if (documentType == kVKDocumentTypeIDML) return vkReader::IDMLReader::create(path, settings);
  if (documentType == kVKDocumentTypeInDesign) return vkReader::InDesignDocument::create(path, settings);
  if (documentType == kVKDocumentTypeQuarkXPress) return vkReader::QuarkDocument::create(path, settings);
  if (documentType == kVKDocumentTypePublisher) return vkReader::VK_MSPubReader::create(path, settings);
  if (documentType == kVKDocumentTypePhotoshop || documentType == kVKDocumentTypePhotoshopLarge) {
    return vkReader::PhotoshopReader::create(path, settings);
  }
  // The Affinity Publisher and image readers are not part of this build.
  return nullptr;
}

int64_t postProcessDocument(uint32_t documentType, vkReader::VKDocument *document) {
  switch (documentType) {
    case kVKDocumentTypeQuarkXPress: {
      // The project build needs the QuarkXPress file manager, which only its
      // reader makes; it runs on the layout the user chose.
      if (document == nullptr || document->fileManager() == nullptr) return -7;
      auto *quark = dynamic_cast<vkReader::QuarkDocument *>(document);
      return quark != nullptr ? quark->postRead(quark->currentLayout()) : -8;
    }
    case 1:
    case 21:
    case 22:
    case 23:
      return -8;
    default:
      return documentType > kVKDocumentTypePublisher ? -8 : 0;
  }
}

namespace {

vkReader::QuarkDocument *quarkReader(uint32_t documentType, vkReader::VKDocument *document) {
  if (documentType != kVKDocumentTypeQuarkXPress) return nullptr;
  return dynamic_cast<vkReader::QuarkDocument *>(document);
}

}  // namespace

std::optional<std::vector<std::string>> layoutNames(uint32_t documentType, vkReader::VKDocument *document) {
  // Only QuarkXPress projects have layouts.
  if (documentType != kVKDocumentTypeQuarkXPress) return std::nullopt;
  if (vkReader::QuarkDocument *quark = quarkReader(documentType, document)) return quark->layoutNames();
  return std::vector<std::string>();
}

int64_t currentLayout(uint32_t documentType, vkReader::VKDocument *document) {
  vkReader::QuarkDocument *quark = quarkReader(documentType, document);
  return quark != nullptr ? quark->currentLayout() : 0;
}

void selectLayout(uint32_t documentType, vkReader::VKDocument *document, int64_t index) {
  vkReader::QuarkDocument *quark = quarkReader(documentType, document);
  if (quark == nullptr) return;
  quark->selectLayout(index < INT32_MIN || index > INT32_MAX ? INT32_MAX : static_cast<int32_t>(index));
}

}  // namespace DSDocumentHelper
