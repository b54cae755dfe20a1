#include <algorithm>
#include <cstring>
#include <string>

#include "engine/export/VKExtractDocumentImages.h"
#include "engine/export/VKImageFileSession.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/settings/VKAppPreferences.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/foundation/strings/VKUniStr.h"
#include "engine/idml_writer/graphics/IDMLGraphicWriter.h"
#include "engine/idml_writer/graphics/IDMLTransparencyWriter.h"
#include "engine/idml_writer/graphics/IDMLWriterGraphicSupport.h"
#include "engine/idml_writer/output/IDMLPackageEntries.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/output/VKIDMLNumber.h"
#include "engine/idml_writer/output/VKIDMLURL.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKFormatNameForFileType.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/attributes/VKItemTransparency.h"
#include "engine/model/classes/VKGraphicLayer.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKMedia.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"

namespace {

constexpr int32_t kQRCodeVersion = vkInDesignVersion::kVersion9;
constexpr uint64_t kItemDoNotExtract = 1ull << 7;
constexpr int16_t kBuiltInNameTag = 513;
constexpr uint32_t kRelinkedLinkFlags =
    kVKLinkShowInUI | kVKLinkCanEmbed | kVKLinkCanUnembed | kVKLinkCanPackage;
// Extraction kinds; odd kinds relink the graphic to the extracted file.
constexpr int32_t kExtractNone = 0;
constexpr int32_t kExtractRelinked = 3;
constexpr int32_t kExtractKeepingLink = 2;
constexpr int32_t kExtractPreview = 4;
constexpr int32_t kExtractPreviewRelinked = 5;
// The clipping settings a graphic without its own has.
constexpr uint32_t kClipUseHighResolution = 1u << 3;
constexpr int32_t kDefaultClipThreshold = 25;
constexpr double kDefaultClipTolerance = 2.0;
// Where the readers keep the placement options in VKPicBoxRec::layerValues.
constexpr int kLayerApplyPhotoshopClippingPath = 0;
constexpr int kLayerPDFCrop = 2;
constexpr int kLayerPDFTransparentBackground = 3;

// The element that describes content of the type; 0 for types written
// with no element at all.
int32_t graphicElementKind(uint32_t type, uint32_t flags) {
  if ((flags & kGraphicHtmlItem) != 0) return kGraphicElementHtmlItem;
  static constexpr struct {
    uint32_t type;
    int32_t kind;
  } kTypes[] = {
      {VKFileTypeCode("EPS\0"), kGraphicElementEPS},
      {VKFileTypeCode("EPS "), kGraphicElementEPS},
      {VKFileTypeCode("EPSF"), kGraphicElementEPS},
      {VKFileTypeCode("EPSP"), kGraphicElementEPS},
      {VKFileTypeCode("EPSf"), kGraphicElementEPS},
      {VKFileTypeCode("TEXT"), kGraphicElementEPS},
      {VKFileTypeCode("PDF\0"), kGraphicElementPDF},
      {VKFileTypeCode("PDF "), kGraphicElementPDF},
      {VKFileTypeCode("PDFf"), kGraphicElementPDF},
      {kFileTypePICT, kGraphicElementPICT},
      {kFileTypeEMF, kGraphicElementWMF},
      {kFileTypeWMF, kGraphicElementWMF},
      {kFileTypeInDesign, kGraphicElementImportedPage},
      {VKFileTypeCode("ATOM"), kGraphicElementMovie},
      {VKFileTypeCode("AVI\0"), kGraphicElementMovie},
      {VKFileTypeCode("F4V\0"), kGraphicElementMovie},
      {VKFileTypeCode("FLV\0"), kGraphicElementMovie},
      {VKFileTypeCode("MOV\0"), kGraphicElementMovie},
      {VKFileTypeCode("MP4\0"), kGraphicElementMovie},
      {VKFileTypeCode("MPG\0"), kGraphicElementMovie},
      {VKFileTypeCode("POS\0"), kGraphicElementMovie},
      {VKFileTypeCode("SWF\0"), kGraphicElementMovie},
      {VKFileTypeCode("URL\0"), kGraphicElementMovie},
      {VKFileTypeCode("AIFF"), kGraphicElementSound},
      {VKFileTypeCode("AU\0\0"), kGraphicElementSound},
      {VKFileTypeCode("MP3\0"), kGraphicElementSound},
      {VKFileTypeCode("WAV\0"), kGraphicElementSound},
      {VKFileTypeCode("TGA\0"), 0},
      {VKFileTypeCode("TGA "), 0},
      {VKFileTypeCode("TGAf"), 0},
      {VKFileTypeCode("WMV\0"), 0},
      {VKFileTypeCode("WMV "), 0},
      {VKFileTypeCode("WMVf"), 0},
  };
  for (const auto &entry : kTypes) {
    if (entry.type == type) return entry.kind;
  }
  return kGraphicElementImage;
}

bool isOneOfTypes(uint32_t type, std::initializer_list<uint32_t> types) {
  return std::find(types.begin(), types.end(), type) != types.end();
}

// Types that carry no colour profile.
bool withoutProfile(uint32_t type) {
  return isOneOfTypes(type, {kFileTypePICT, kFileTypeWMF, kFileTypeEMF, VKFileTypeCode("MSWD"),
                             VKFileTypeCode("RTF\0"), kFileTypeInDesign, VKFileTypeCode("icma")});
}

bool hasData(const VKPicBoxRec &graphic) { return VKPictureHasImageData(graphic); }

// The name the extracted file is made from: the graphic's file path, or its
// display name when it has no path.
VKString *extractionName(const VKPicBoxRec &graphic) {
  if (VKHasText(graphic.file.location.get())) return graphic.file.location.get();
  return graphic.Name.get();
}

// How the picture is extracted into a file beside the package: one of the
// extraction kinds.
int32_t pictureExtraction(const VKPicBoxRec &graphic, bool linked, bool pdfDocument,
                          const VKAppPreferences *preferences, bool suppressPictureEmbedding) {
  const uint32_t flags = graphic.flags;
  const bool embedded = graphic.values[kPicBoxEmbeddedMarker] != 0;
  // The embedded pictures of a damaged source go into files of their own.
  if (embedded && suppressPictureEmbedding) return kExtractPreviewRelinked;
  const bool generated = embedded || (flags & kGraphicGeneratedMask) != 0;
  const int32_t mode = pdfDocument ? 1 : (preferences ? preferences->previews : 0);
  const bool relinkWanted = pdfDocument || (preferences && preferences->linktolores != 0);
  if (mode == 0 || !hasData(graphic) || embedded || (flags & kGraphicKeepFormat) != 0 ||
      !(linked || generated)) {
    return kExtractNone;
  }
  if (mode == 1 && (flags & kGraphicFileExists) == 0) {
    return relinkWanted ? kExtractRelinked : kExtractKeepingLink;
  }
  if (mode == 2) return relinkWanted ? kExtractPreviewRelinked : kExtractPreview;
  return kExtractNone;
}

// Where the picture's bytes are kept, as VKPictureImageData reads them.
VKImageSource pictureSource(const VKPicBoxRec &graphic) {
  VKImageSource source;
  if (graphic.imageData && graphic.imageData->length() > 0) {
    source.data = graphic.imageData;
  } else {
    source.spilled = VKPictureSpilledImageData(graphic);
    source.ahead = graphic.imageFileAhead;
  }
  return source;
}

}  // namespace

int32_t IDMLGraphicWriter::writeGraphicContents(VKData *data, bool profile, bool poster) {
  if (data == nullptr) return 0;
  if (profile && documentData != nullptr &&
      (documentData->suppressPictureEmbedding != 0 || documentData->suppressProfileEmbedding != 0))
    return 0;
  if (data->length() <= 0 || data->bytes()[0] == 0) return kIDMLStatusCannotCreate;
  writeBase64Data(poster ? "Poster" : "Contents", data->bytes(), data->length(), true);
  return 0;
}

bool IDMLGraphicWriter::suppressPictureEmbedding() const {
  return documentData != nullptr && documentData->suppressPictureEmbedding != 0;
}

int32_t IDMLGraphicWriter::writeGraphicClipAndProfile(VKPageItemRec *item) {
  if (item == nullptr || !item->graphicContent) return 0;
  VKPicBox *picture = item->graphicContent.get();
  VKPicBoxRec &graphic = picture->record;
  const VKRect bounds = graphicBounds(graphic);
  if (graphic.Self == 0 || VKRectIsEmpty(&bounds)) return 0;
  const int32_t kind = graphicElementKind(graphic.imageType, graphic.flags);
  if (kind == 0) return 0;
  // The element's name is the first entry of its schema list.
  const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(kind);
  if (schema == nullptr) return 0;
  const char *elementName = schema->name;
  const int32_t level = depth;
  const uint32_t documentType = documentData != nullptr ? documentData->documentType : 0;
  const bool pdfDocument = documentType == kVKDocumentTypePDF;

  // The link is written from a copy that extraction may relink.
  VKRef<VKLinkFileInfo> link = VKRef<VKLinkFileInfo>::adopt(new VKLinkFileInfo());
  if (graphic.link) link->record = graphic.link->record;
  const bool linked = link->record.linkKind != 0;

  indent(level);
  beginElement(elementName);
  writeGraphicAttributes(item, kind);
  indent(level + 1);
  beginProperties();
  depth = level + 2;

  const uint32_t flags = graphic.flags;
  const bool noProfileFlags =
      (flags & (kGraphicWithoutProfile | kGraphicMedia | kGraphicHtmlItem)) == 0;
  if (noProfileFlags && !withoutProfile(graphic.imageType)) {
    indent(level + 2);
    // The picture's profile record keeps one name: no reader gives a
    // profile a second one, so there is no other name to fall back to.
    VKString *profileName = graphic.profile.read().profileName.get();
    if (VKHasText(profileName)) {
      writeStringProperty("Profile", VKEscapeIDMLName(profileName, kVKEscapeSet1).c_str(), false);
      // The profile's embedded bytes follow its name; without bytes (every
      // document read) the profile is written by name alone.
      if (VKData *profileBytes = swatchWriter.embeddedProfileData(graphic.profile.read())) {
        indent(level + 2);
        writeGraphicContents(profileBytes, true, false);
      }
    } else {
      writeStringProperty("Profile", VKEnumValueName(vkIDMLEnumTable::kLinkResourceStoreState, 0),
                          true);
    }
  }
  // The picture's bytes, read once from wherever the picture keeps them.
  VKRef<VKData> imageBytes;
  auto pictureBytes = [&]() {
    if (!imageBytes) imageBytes = VKPictureImageData(graphic);
    return imageBytes.get();
  };
  if ((flags & kGraphicPoster) != 0 && hasData(graphic)) {
    indent(level + 2);
    writeGraphicContents(pictureBytes(), false, true);
  }

  // Extraction of the picture into a file beside the package.
  const bool embedded = graphic.values[kPicBoxEmbeddedMarker] != 0;
  const bool generated = embedded || (flags & kGraphicGeneratedMask) != 0;
  const int32_t extraction = pictureExtraction(
      graphic, linked, pdfDocument, context.appPreferences.get(), suppressPictureEmbedding());
  bool relinked = false;
  bool extractionFailed = false;
  VKRef<VKString> replacementPath;
  if (extraction != kExtractNone && (item->itemFlags & kItemDoNotExtract) == 0 &&
      context.outputFolder) {
    VKUniStr1024 written;
    VKUniStrClear(&written);
    const VKImageSource source = pictureSource(graphic);
    // A picture whose file was made ahead is read only where that file
    // does not serve; the others are read here, once.
    VKImageInput input(source.ahead ? imageBytes.get() : pictureBytes(), &source);
    const int32_t status = VKExtractDocumentImages(
        extractionName(graphic), link.get(), &input, context.outputFolder.get(), &written,
        linked ? link->record.fileType : 0, true, pdfDocument, (flags & kGraphicKeepFormat) != 0,
        documentType == kVKDocumentTypeQuarkXPress, context.imageFiles.get());
    extractionFailed = status != 0;
    const bool noteWritten = status == 0 && context.writingAhead && written.count > 0;
    const bool hasPath = VKHasText(graphic.file.location.get()) || written.count > 0;
    const bool relink = status == 0 && hasPath && (extraction % 2) == 1;
    // The written file's path, made once for both uses.
    char path[kVKCStringBufferSize];
    path[0] = 0;
    if (noteWritten || relink) VKUniStrToUTF8(&written, path);
    if (noteWritten) context.filesExtractedAhead.emplace_back(path);
    if (relink) {
      std::string uri = "file:";
      if (path[0] != '/') uri += '/';
      uri += path;
      VKLinkFileInfoRec &record = link->record;
      record.linkKind = 1;
      record.StoredState = kVKStoredStateNormal;
      record.flags |= kRelinkedLinkFlags;
      record.LinkResourceURI = VKRef<VKString>::adopt(new VKString(uri.c_str()));
      record.fileType = VKFileTypeFromPathString(uri.c_str());
      char formatName[kVKCStringBufferSize];
      if (VKFormatNameForFileType(graphic.imageType, formatName, sizeof formatName) != 0) {
        record.LinkResourceFormat = VKRef<VKString>::adopt(new VKString(formatName));
        record.LinkResourceFormat->setTag(kBuiltInNameTag);
      }
      if (graphic.link) {
        // The graphic keeps the relinked state; its URI and format name
        // are put back once the element is written.
        VKRef<VKString> previousURI = graphic.link->record.LinkResourceURI;
        VKRef<VKString> previousFormat = graphic.link->record.LinkResourceFormat;
        graphic.link->record = record;
        graphic.link->record.LinkResourceURI = previousURI;
        graphic.link->record.LinkResourceFormat = previousFormat;
      }
      replacementPath = VKRef<VKString>::adopt(new VKString(uri.c_str()));
      relinked = true;
    }
  }

  // The picture's bytes go into the package when no file holds them: for
  // generated content, and for any picture whose extraction failed.
  if (hasData(graphic) && !relinked && (generated || extractionFailed)) {
    indent(level + 2);
    writeGraphicContents(pictureBytes(), false, (flags & kGraphicHtmlItem) != 0);
  }
  // The graphic's own clipping path and path, as the readers keep them.
  if (const auto *clipPath = dynamic_cast<const VKShape *>(graphic.secondMember.get())) {
    depth = level + 2;
    frameWriter.writePathGeometry("ClippingPathGeometry", clipPath, nullptr);
  }
  if (const auto *path = dynamic_cast<const VKShape *>(graphic.member.get())) {
    depth = level + 2;
    frameWriter.writePathGeometry("PathGeometry", path, nullptr);
  }
  if ((flags & kGraphicHtmlItem) != 0) {
    const VKRect box = VKRectIsEmpty(&graphic.placement.read().placedBounds)
                           ? bounds
                           : graphic.placement.read().placedBounds;
    indent(level + 2);
    writeRectElement("PathBoundingBox", box);
  }
  indent(level + 2);
  writeRectElement("GraphicBounds", bounds);
  indent(level + 1);
  endProperties();

  depth = level + 1;
  VKTransparencySettings transparency;
  VKResolvePictureTransparency(documentData, &graphic, &transparency);
  transparencyWriter.writeTransparencySettings(
      &transparency, documentData ? &documentData->defaultTransparency : nullptr, graphic.Self);
  depth = level + 1;
  frameWriter.writeTextWrapPreference(item, &graphic.textWrap, &graphic.contour.read());

  if (kind == kGraphicElementPDF) writePDFAttribute(graphic, level + 1);
  // The picture's own metadata packet (an IDML source gives one). The
  // picture record keeps no index instances or nested graphic, so none is
  // written.
  depth = level + 1;
  packageEntries.writeMetadataPacketPreference(graphic.metadataPacket.get());
  depth = level + 1;
  writeNavigationPoints(graphic);
  if (link->record.linkKind != 0) {
    indent(level + 1);
    writeLink(link.get(), nullptr, picture, replacementPath.get());
  }
  if (!relinked && graphic.graphicLayerOption) {
    indent(level + 1);
    writeGraphicLayerOption(&graphic);
  }
  if ((flags & (kGraphicMedia | kGraphicHtmlItem)) == 0) {
    indent(level + 1);
    writeClippingPathSettings(&graphic);
  }
  const bool metafile =
      isOneOfTypes(graphic.imageType, {kFileTypePICT, kFileTypeWMF, kFileTypeEMF});
  if ((flags & (kGraphicWithoutProfile | kGraphicMedia | kGraphicHtmlItem)) == 0 && !metafile &&
      !graphic.qrCode) {
    if (graphic.imageType == kFileTypeInDesign) {
      writePDFAttribute(graphic, level + 1);
    } else {
      indent(level + 1);
      beginElement("ImageIOPreference");
      writeBoolAttribute("ApplyPhotoshopClippingPath",
                         graphic.layerValues[kLayerApplyPhotoshopClippingPath] != 0);
      writeAttribute("AllowAutoEmbedding", "true");
      writeAttribute("AlphaChannelName", "$ID/");
      closeTag(true);
    }
  }
  if (graphic.imageType == kFileTypePhotoshop) {
    indent(level + 1);
    beginElement("LayerCompOption");
    writeAttribute("AppliedLayerComp", "-1");
    closeTag(true);
  }
  if (targetVersion >= kQRCodeVersion && graphic.qrCode) {
    indent(level + 1);
    writeQRCode(&graphic);
  }
  indent(level);
  endElement(elementName);
  depth = level;
  return 0;
}

void IDMLGraphicWriter::planPictureImage(const VKPageItemRec *item,
                                         std::vector<VKPlannedImage> *plan) {
  // The same conditions as writeGraphicClipAndProfile's; a picture planned
  // wrongly costs only work, never output.
  if (item == nullptr || !item->graphicContent || !context.outputFolder ||
      (item->itemFlags & kItemDoNotExtract) != 0) {
    return;
  }
  const VKPicBoxRec &graphic = item->graphicContent->record;
  const VKRect bounds = graphicBounds(graphic);
  if (graphic.Self == 0 || VKRectIsEmpty(&bounds)) return;
  const int32_t kind = graphicElementKind(graphic.imageType, graphic.flags);
  if (kind == 0 || VKIDMLSchemaElement(kind) == nullptr) return;
  const bool pdfDocument =
      documentData != nullptr && documentData->documentType == kVKDocumentTypePDF;
  const bool linked = graphic.link && graphic.link->record.linkKind != 0;
  if (pictureExtraction(graphic, linked, pdfDocument, context.appPreferences.get(),
                        suppressPictureEmbedding()) == kExtractNone)
    return;
  // Extraction writes an embedded link's bytes as they are.
  uint32_t target = linked ? graphic.link->record.fileType : 0;
  if (graphic.link && graphic.link->record.StoredState == kVKStoredStateEmbedded) target = 0;
  // A picture kept in its own format is written as it is: nothing to make
  // ahead, and it would only hold a place in the workers' window.
  if (target == 0) return;
  // The output folder shares the extraction folder's file system, so a
  // worker's finished file is renamed there rather than written again.
  const char *folder = context.outputFolder->UTF8String();
  plan->push_back({pictureSource(graphic), target, folder != nullptr ? folder : ""});
}

int32_t IDMLGraphicWriter::writePDFAttribute(const VKPicBoxRec &graphic, int32_t level) {
  indent(level);
  beginElement("PDFAttribute");
  writeIntAttribute("PageNumber", std::max(graphic.values[kPicBoxPDFPageNumber], 1));
  writeEnumAttribute("PDFCrop", vkIDMLEnumTable::kPDFCrop, graphic.layerValues[kLayerPDFCrop]);
  writeBoolAttribute("TransparentBackground",
                     graphic.layerValues[kLayerPDFTransparentBackground] != 0);
  closeTag(true);
  return 0;
}

int32_t IDMLGraphicWriter::writeClippingPathSettings(const VKPicBoxRec *graphic) {
  if (graphic == nullptr) return 0;
  VKPicBoxFittingRecord settings = graphic->fitting.read();
  if (settings.values[0] == 0 && settings.values[1] == 0) {
    settings = VKPicBoxFittingRecord();
    settings.flags = kClipUseHighResolution;
    settings.code = kDefaultClipThreshold;
    settings.factors[0] = kDefaultClipTolerance;
    for (int32_t &index : settings.ids) index = -1;
  }
  const int32_t clippingType = settings.values[0];
  int32_t index = settings.ids[2];
  std::string pathName;
  const bool inDesign =
      documentData != nullptr && documentData->documentType == kVKDocumentTypeInDesign;
  if (inDesign) {
    index = clippingType == 2 ? settings.ids[1] : settings.ids[0];
    // The picture record keeps the applied path name alone, not the names
    // of the image's own paths, so without an applied name there is no path
    // name to take by index (nor any percent-encoded one to decode, so no
    // VKDecodePercentUTF8 step): the name is "$ID/" for no path and empty
    // otherwise.
    if (VKHasText(settings.name.get())) {
      pathName = VKEscapeIDMLName(settings.name.get(), kVKEscapeSet17);
    } else if (index == -1) {
      pathName = "$ID/";
    }
  } else if (settings.name) {
    pathName = VKEscapeIDMLName(settings.name.get(), kVKEscapeSet1);
  }
  beginElement("ClippingPathSettings");
  writeEnumAttribute("ClippingType", vkIDMLEnumTable::kClippingPathType, clippingType);
  writeBoolAttribute("InvertPath", (settings.flags & 0x1) != 0);
  writeBoolAttribute("IncludeInsideEdges", (settings.flags & 0x2) != 0);
  writeBoolAttribute("RestrictToFrame", (settings.flags & 0x4) != 0);
  writeBoolAttribute("UseHighResolutionImage", (settings.flags & kClipUseHighResolution) != 0);
  writeIntAttribute("Threshold", settings.code);
  writeNumberAttribute("Tolerance", settings.factors[0]);
  writeNumberAttribute("InsetFrame", settings.factors[1]);
  writeAttribute("AppliedPathName", pathName);
  writeIntAttribute("Index", index);
  closeTag(true);
  return 0;
}

int32_t IDMLGraphicWriter::writeNavigationPoints(const VKPicBoxRec &graphic) {
  if (!graphic.media) return 0;
  const auto *points = dynamic_cast<const VKArray *>(graphic.media->record.attachment.get());
  if (points == nullptr) return 0;
  const int32_t level = depth;
  int32_t written = 0;
  for (int64_t index = 0; index < points->count(); ++index) {
    const auto *point = dynamic_cast<const VKNavigationPoint *>(points->objectAtIndex(index));
    if (point == nullptr || point->record.Time == -1.0) continue;
    // A stored name is "id$$name": the id before the first "$", the name
    // after the run of "$" (the whole name when nothing follows it).
    const std::string stored = point->record.Name ? point->record.Name->cString() : "";
    const size_t dollar = stored.find('$');
    std::string id = stored.substr(0, dollar);
    std::string name = stored;
    if (dollar != std::string::npos) {
      const size_t after = stored.find_first_not_of('$', dollar);
      if (after != std::string::npos) name = stored.substr(after);
    }
    // Id is a number in IDML: a name that does not begin with one gives the
    // point's own number.
    const bool numeric =
        !id.empty() && id.size() <= 9 && id.find_first_not_of("0123456789") == std::string::npos;
    if (!numeric) id = std::to_string(point->record.Id);
    auto escaped = [](const std::string &text) {
      auto string = VKRef<VKString>::adopt(new VKString(text.c_str()));
      return VKEscapeIDMLString(string.get(), kVKEscapeSet11);
    };
    indent(level);
    beginElement("NavigationPoint");
    writeAttribute("Self",
                   makeObjectRef(graphic.Self, "u") + "NavigationPoint" + VKIDMLFormatHex(written));
    writeAttribute("Id", escaped(id));
    writeAttribute("Name", escaped(name));
    writeNumberAttribute("Time", point->record.Time / 100);
    closeTag(true);
    ++written;
  }
  depth = level;
  return 0;
}

int32_t IDMLGraphicWriter::writeGraphicLayerOption(const VKPicBoxRec *graphic) {
  if (graphic == nullptr || !graphic->graphicLayerOption) return 0;
  const VKGraphicLayerOptionRec &option = graphic->graphicLayerOption->record;
  const int32_t level = depth;
  beginElement("GraphicLayerOption");
  writeEnumAttribute("UpdateLinkOption", vkIDMLEnumTable::kUpdateLinkOptions,
                     option.UpdateLinkOption);
  const VKArray *layers = option.graphicLayers.get();
  if (layers == nullptr) {
    closeTag(true);
    return 0;
  }
  closeTag(false);
  static const char *const kFlagNames[] = {
      "OriginalVisibility", "CurrentVisibility", "SeparatorLayer",
      "AdjustmentLayer",    "FXLayer",           "Locked",
      "HasViewState",       "ViewState",         "HasExportState",
      "ExportState",        "HasPrintState",     "PrintState"};
  bool firstWithoutID = true;
  for (int64_t position = 0; position < layers->count(); ++position) {
    const auto *layer = dynamic_cast<const VKGraphicLayer *>(layers->objectAtIndex(position));
    if (layer == nullptr) continue;
    const VKGraphicLayerRec &record = layer->record;
    int32_t number = record.Id;
    if (number == 0) {
      number = firstWithoutID ? 0 : graphic->Self + static_cast<int32_t>(position) + 1;
      firstWithoutID = false;
    }
    indent(level + 1);
    beginElement("GraphicLayer");
    writeAttribute("Self", makeObjectRef(graphic->Self, "u") + "GraphicLayerOption1i" +
                               VKIDMLFormatHex(number));
    writeAttribute("Name", VKEscapeIDMLName(record.Name.get(), kVKEscapeSet11));
    for (int bit = 0; bit < 12; ++bit)
      writeBoolAttribute(kFlagNames[bit], (record.flags >> bit) & 1u);
    writeIntAttribute("Id", record.Id);
    closeTag(true);
  }
  indent(level);
  endElement("GraphicLayerOption");
  return 0;
}
