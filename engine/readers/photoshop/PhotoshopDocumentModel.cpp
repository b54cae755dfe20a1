// The model of a read Photoshop document: page, image description, bleed,
// one frame per layer with its picture and links, spot-channel and duotone
// swatches.

#include "engine/readers/photoshop/PhotoshopDocumentModel.h"

#include <atomic>
#include <cmath>
#include <cstring>

#include "engine/fonts_colours/colours/VKDocumentSwatches.h"
#include "engine/fonts_colours/colours/VKSpotColorNormalization.h"
#include "engine/fonts_colours/fonts/VKStyleFonts.h"
#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKLocateLinkedFile.h"
#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/images/PhotoshopText.h"
#include "engine/images/VKImageBytes.h"
#include "engine/model/VKCreateLinkFileInfo.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFileTypes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/VKObjectID.h"
#include "engine/model/builders/VKDocumentBuilders.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/classes/VKSpread.h"
#include "engine/model/classes/VKSpreadLayer.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/text/VKStory.h"
#include "engine/model/text/VKStoryFinishing.h"
#include "engine/readers/photoshop/PhotoshopReader.h"
#include "platform/SystemEnvironment.h"

namespace {

using vkReader::PhotoshopReader;

constexpr double kPointsPerInch = 72.0;
constexpr int32_t kUnitsPoints = 0;
constexpr int32_t kUnitsMillimetres = 4;
// These three bits go into the item flags of the frame. Bit 40 lies above 32 bits, so they need
// the 64-bit type. The picture bits below go into the separate flags of the picture record.
constexpr uint64_t kItemFromPhotoshopLayer = 1ull << 40;
constexpr uint64_t kItemGenerationalGuid = 1ull << 9;
constexpr uint64_t kItemGenerativeDocInfo = 1ull << 10;
constexpr uint32_t kPictureFileFound = 1u << 0;
constexpr uint32_t kPictureFlips = (1u << 2) | (1u << 3);
constexpr uint32_t kPictureEmbedded = 0x100u;
constexpr uint32_t kPicturePhotoshopLayer = 0x800000u;
constexpr uint32_t kPictureLargeDocument = 0x1000000u;
// These are indices into the values of the picture record, not flags or values themselves.
constexpr int kPictureLinkID = 0;
constexpr int kPictureEmbeddedPosition = 4;
constexpr int32_t kLinkStateEmbedded = 3;
constexpr uint32_t kImageInfoFromReader = 1u << 0;
constexpr int32_t kResolutionUnitInches = 2;
// Usage bits of a swatch a picture's channels or inks stand for.
constexpr uint64_t kSwatchUsedByPicture = 0x2 | 0x1000;
// A record with this name only marks where a group ends. The layer loop skips it, or each group
// would add an empty frame.
constexpr const char *kGroupEndName = "</Layer group>";
// An entry is four bytes of channel id, two of colour space and four components of two bytes: 4 +
// 2 + 8 = 14.
constexpr int64_t kAlternateEntry = 14;

// The value -1 means that the platform has not been asked yet. No language in the table has this
// code, so it can't be mistaken for a result.
std::atomic<int32_t> gInterfaceLanguage{-1};

// The three codes that image descriptions use for one Photoshop mode. They are kept together so
// that the document's description and those of its pictures agree.
struct ColourOfMode {
  int32_t colorMode, channels, colorType;
};

// The channel count is that of the mode, not of the file: a duotone counts one channel however
// many inks it has. Modes that are not listed are described like four-channel colour.
ColourOfMode colourOfMode(uint16_t mode) {
  switch (mode) {
    case kPhotoshopModeBitmap:
      return {1, 1, 83};
    case kPhotoshopModeGray:
      return {2, 1, 84};
    case kPhotoshopModeIndexed:
      return {255, 1, 85};
    case kPhotoshopModeRGB:
      return {3, 3, 86};
    case kPhotoshopModeDuotone:
      return {7, 1, 89};
    case kPhotoshopModeLab:
      return {311, 3, 87};
    default:
      return {4, 4, 88};
  }
}

VKRef<VKString> newString(const std::string &text) {
  return VKRef<VKString>::adopt(new VKString(text.c_str(), static_cast<int64_t>(text.size())));
}

// The name a layer is known by: its Unicode name, else its Pascal name.
std::string layerName(const PhotoshopLayerRec &layer) {
  return layer.unicodeName.count > 0 ? PhotoshopUTF8(layer.unicodeName) : layer.name;
}

// Gives null when the list is missing or empty, so the caller has to check before it uses the
// spread.
VKSpread *firstSpread(VKDocumentDataRec *rec) {
  if (rec->spreads == nullptr || rec->spreads->count() == 0) return nullptr;
  return static_cast<VKSpread *>(rec->spreads->objectAtIndex(0));
}

void fillDocumentImageInfo(PhotoshopReader *reader) {
  // The reference is not const because the profile name and the display data are handed over to
  // the description and then emptied in the reader's record.
  PhotoshopDocInfo &info = reader->docInfo();
  VKImageInfo &image = reader->dataRec->imageInfo;
  image.valid = 1;
  image.flags |= kImageInfoFromReader;
  image.fileType = VKFileTypeCode("8BPS");
  // The file's sizes are unsigned 32-bit numbers, so they are capped before the cast. A larger
  // value would otherwise turn negative in the signed field.
  image.pixelWidth = static_cast<int32_t>(std::min<uint32_t>(info.width, INT32_MAX));
  image.pixelHeight = static_cast<int32_t>(std::min<uint32_t>(info.height, INT32_MAX));
  image.bitsPerChannel = info.depth;
  const ColourOfMode colour = colourOfMode(info.colorMode);
  image.colorMode = colour.colorMode;
  image.channelCount = colour.channels;
  image.colorType = colour.colorType;
  // The file's own channel count, extra channels included, goes here, while channelCount above
  // holds the count of the colour mode. An RGB file with one alpha channel gives 4 here and 3
  // above.
  image.property134Count = info.channels;
  image.hasAlpha = 0;
  image.resolutionUnit = kResolutionUnitInches;
  image.horizontalResolution = info.dpi;
  image.verticalResolution = info.dpi;
  if (!info.versionName.empty())
    VKSetImageInfoText(&image, kVKImageInfoWriterName, info.versionName.c_str());
  image.formatVersion = info.versionEstimate;
  if (info.isDuotone != 0) image.flags |= kVKImageInfoDuotone;
  // A single layer does not count as layer data: the flag needs at least two.
  if (info.layerCount >= 2) image.flags |= kVKImageInfoLayerData;
  if (!info.iccProfileName.empty()) {
    image.flags |= kVKImageInfoProfileDescription;
    VKSetImageInfoText(&image, kVKImageInfoProfileDescriptionText, info.iccProfileName.c_str());
    info.iccProfileName.clear();
  }
  // The description takes its own reference before the reader's is cleared. The other way round,
  // the data could be freed in between.
  if (info.displayInfo)
    image.members[kVKImageInfoDisplayInfo] = VKRef<VKObject>::retain(info.displayInfo.get());
  info.displayInfo = VKRef<VKData>();
}

// The alpha-channel block moves into the description after the layers.
void moveChannelInfo(PhotoshopReader *reader) {
  PhotoshopDocInfo &info = reader->docInfo();
  VKImageInfo &image = reader->dataRec->imageInfo;
  // The flag is cleared as well as set, so a value left from earlier can't outlast a document
  // without channel information.
  if (info.channelInfoPresent != 0)
    image.flags |= kVKImageInfoChannelInformation;
  else
    image.flags &= ~kVKImageInfoChannelInformation;
  image.alphaNameCount = static_cast<int32_t>(info.alphaNames.size());
  auto names = VKRef<VKArray>::adopt(new VKArray());
  for (const std::string &name : info.alphaNames) names->addObject(newString(name).get());
  // The array is stored even when it has no names. addSpotChannelSwatches reads it from here, not
  // from the reader, and then finds a count of 0.
  image.members[kVKImageInfoAlphaNames] = VKRef<VKObject>::retain(names.get());
  info.alphaNames.clear();
  info.alphaNameCount = 0;
  // Unlike the names, the identifiers and the alternate colours are stored only when they exist.
  // Readers of these members must therefore expect null.
  if (info.alphaIdentifiers)
    image.members[kVKImageInfoAlphaIdentifiers] =
        VKRef<VKObject>::retain(info.alphaIdentifiers.get());
  if (info.alternateSpotColors)
    image.members[kVKImageInfoAlternateSpotColours] =
        VKRef<VKObject>::retain(info.alternateSpotColors.get());
  info.alphaIdentifiers = VKRef<VKData>();
  info.alternateSpotColors = VKRef<VKData>();
}

void setBleed(PhotoshopReader *reader) {
  const PhotoshopDocInfo &info = reader->docInfo();
  // A width of 0 leaves the preferences as they are, the uniform-size flag included.
  if (info.bleedWidth == 0) return;
  VKDocumentPreference &preference = reader->dataRec->documentPreference;
  // The bleed width counts in inches, 16.16 fixed point. Its scale (the
  // unit the bleed was entered in) is not kept: the document's bleeds are
  // points, and its preferences have no bleed unit for a package to name.
  const double bleed = info.bleedWidth / 65536.0 * kPointsPerInch;
  // A stored width of 8192 is 8192 / 65536 = 0.125 inch, which is 9 points on each side.
  preference.DocumentBleedTopOffset = bleed;
  preference.DocumentBleedBottomOffset = bleed;
  preference.DocumentBleedInsideOrLeftOffset = bleed;
  preference.DocumentBleedOutsideOrRightOffset = bleed;
  // The file holds one width for all sides, so the four offsets are marked as equal.
  preference.flags |= VKDocumentPreference::kDocumentBleedUniformSize;
}

// A spot swatch of a channel or ink name, black as its alternate.
VKRef<VKColorData> newSpotSwatch(VKDocumentDataRec *rec, const std::string &name) {
  // The swatch belongs to no list yet. The caller can still change its name and colour, and
  // addUsedSwatch then enters it under the colorID given here.
  auto swatch = VKRef<VKColorData>::adopt(new VKColorData());
  VKColorDataRec &record = swatch->record;
  record.Name = newString(name);
  record.colorID = VKNextObjectID(rec);
  record.auxID = -1;
  record.baseColorID = 0;
  record.Model = 0;
  record.Space = 1;
  // Four values of 0, 0, 0 and 100 are the black that stays when neither the name nor an alternate
  // entry gives another colour.
  record.colorValueCount = 4;
  record.ColorValue[0] = record.ColorValue[1] = record.ColorValue[2] = 0;
  record.ColorValue[3] = 100;
  record.tint = 100;
  record.alpha = 100;
  record.SwatchCreatorID = kVKReaderSwatchCreatorID;
  record.AlternateSpace = kVKReaderSwatchAlternateSpace;
  record.angle = 45;
  record.flags |=
      kVKColorRecordVisible | kVKColorRecordColorEditable | kVKColorRecordColorRemovable;
  record.auxID2 = -1;
  return swatch;
}

void addUsedSwatch(VKDocumentDataRec *rec, VKColorData *swatch) {
  VKColorDataRec &record = swatch->record;
  // The model is tested here, after the name has been normalised, so the flag follows the record
  // as it is at the end and not as newSpotSwatch set it.
  if (record.Model == 0) record.flags |= kVKColorRecordSpotInkAlias;
  // The dictionary of swatches must exist by now. VKBuildImageDocumentModel creates it before any
  // swatch is added, while the dictionary of used colours is created here on first need.
  rec->swatches->setObjectForKey(swatch, record.colorID, kVKValueTypeObject, 0);
  if (rec->usedColors == nullptr) rec->usedColors = new VKBinaryDict();
  if (rec->usedColors->objectForKey(record.colorID) == nullptr)
    rec->usedColors->setObjectForKey(swatch, record.colorID, kVKValueTypeObject, 0);
  record.usage.bits |= kSwatchUsedByPicture;
}

// The alternate colour of spot channel j from resource 1067: version,
// count, then 14-byte entries (channel id, colour space, four components).
void applyAlternate(const VKData *alternates, size_t channelCount, size_t j,
                    VKColorDataRec *record) {
  // Every early return leaves the record untouched, so the channel keeps the black set by
  // newSpotSwatch. Missing or damaged alternate data costs the colour, never the swatch.
  if (alternates == nullptr || alternates->bytes() == nullptr) return;
  const uint8_t *bytes = alternates->bytes();
  const int64_t length = alternates->length();
  if (length < 4) return;
  const uint32_t count = vk_image_bytes::big16(bytes + 2);
  // Entries are matched to channels by position alone, and the channel id inside an entry is not
  // looked at. When the counts differ, positions can't be relied on, so no entry is used.
  if (count != channelCount || j >= count) return;
  // For the third channel, j is 2 and the entry starts at 4 + 2 * 14 = 32. Its colour space is at
  // 36, its components start at 38, and it ends at 46. The next check makes sure that the data
  // reaches that far.
  const int64_t at = 4 + static_cast<int64_t>(j) * kAlternateEntry;
  if (!vk_image_bytes::fits(length, at, kAlternateEntry)) return;
  const uint32_t space = vk_image_bytes::big16(bytes + at + 4);
  double components[4];
  for (int i = 0; i < 4; ++i) {
    components[i] = static_cast<int16_t>(vk_image_bytes::big16(bytes + at + 6 + 2 * i));
  }
  auto clamp = [](double value) { return value < 0 ? 0.0 : value; };
  // Spaces 0 and 7 have three components. The fourth slot is then set to 0, because it still holds
  // the 100 of the black.
  if (space == 0) {
    record->Space = 0;
    record->colorValueCount = 3;
    for (int i = 0; i < 3; ++i) record->ColorValue[i] = clamp(components[i] / 65535.0 * 255.0);
    record->ColorValue[3] = 0;
  } else if (space == 7) {
    record->Space = 2;
    record->colorValueCount = 3;
    for (int i = 0; i < 3; ++i) record->ColorValue[i] = clamp(components[i] / 100.0);
    record->ColorValue[3] = 0;
  } else {
    record->Space = 1;
    record->colorValueCount = 4;
    for (int i = 0; i < 4; ++i) record->ColorValue[i] = clamp(components[i] / 655.35);
  }
}

void addSpotChannelSwatches(PhotoshopReader *reader) {
  VKDocumentDataRec *rec = reader->dataRec;
  const VKImageInfo &image = rec->imageInfo;
  // The names come from the image description, so moveChannelInfo must have run first. A missing
  // array, or a member of another type, gives null here and no swatches.
  auto *names = dynamic_cast<VKArray *>(image.members[kVKImageInfoAlphaNames].get());
  if (names == nullptr) return;
  const VKData *alternates = VKImageInfoData(&image, kVKImageInfoAlternateSpotColours);
  const auto count = static_cast<size_t>(names->count());
  for (size_t j = 0; j < count; ++j) {
    auto *name = dynamic_cast<VKString *>(names->objectAtIndex(static_cast<int64_t>(j)));
    // A channel without a name makes no swatch, as an unnamed duotone ink
    // makes none: the package would hold a colour no one can pick.
    if (name == nullptr || name->length() == 0) continue;
    const std::string text(name->cString(), static_cast<size_t>(name->length()));
    // A colour that already has this name is left as it is: no second swatch is made, and the
    // alternate colour of the file does not replace its values.
    if (VKFindColorByName(rec, text.c_str()) != nullptr) continue;
    VKRef<VKColorData> swatch = newSpotSwatch(rec, text);
    // The alternate is applied only when the normalisation returns 0. The count and j include
    // unnamed channels, which keeps j in step with the entries of the alternate block.
    if (VKNormalizeSpotColorName(&swatch->record) == 0)
      applyAlternate(alternates, count, j, &swatch->record);
    addUsedSwatch(rec, swatch.get());
  }
}

void addDuotoneSwatches(PhotoshopReader *reader) {
  const PhotoshopDocInfo &info = reader->docInfo();
  if (info.isDuotone == 0) return;
  VKDocumentDataRec *rec = reader->dataRec;
  for (const PhotoshopDuotoneInk &ink : info.duotone.inks) {
    // An ink without a name is no ink of the document (a duotone of fewer
    // than four inks leaves the other slots empty), and a swatch without a
    // name would be written into the package as a colour no one can pick.
    if (ink.name.empty() || VKFindColorByName(rec, ink.name.c_str()) != nullptr) continue;
    VKRef<VKColorData> swatch = newSpotSwatch(rec, ink.name);
    // The result is not needed here: no alternate colours are applied to inks, so there is no
    // choice to make after the name is normalised.
    VKNormalizeSpotColorName(&swatch->record);
    addUsedSwatch(rec, swatch.get());
  }
}

// Later rules override earlier ones: the type in the linked entry comes first, generative
// information turns it into a Photoshop document, and a full path decides over both by its name. A
// path whose type is unknown counts as TIFF. The result 0 means no linked file, and
// fillLayerPicture then chooses its own code.
uint32_t pictureFileType(const PhotoshopReader *reader, const PhotoshopLayerRec *layer) {
  if (layer == nullptr) return 0;
  const PhotoshopLinkedFileRec &linked = layer->linkedFile;
  uint32_t type =
      linked.fileType == VKFileTypeCode("png ") ? VKFileTypeCode("PNGf") : linked.fileType;
  if (layer->generativeDocInfo != 0) type = VKFileTypeCode("8BPS");
  if (linked.fullPath.count > 0) {
    type = VKFileTypeFromUniPath(&linked.fullPath);
    if (type == 0) type = VKFileTypeCode("TIFF");
  }
  (void)reader;
  return type;
}

// Turns a frame into a picture frame. With a layer it shows that layer's image, and with null the
// composite of the whole document. The frame must already have its bounds, since the size and
// place of the picture come from them.
void fillLayerPicture(PhotoshopReader *reader, PhotoshopLayerRec *layer, VKPageItem *frame) {
  VKDocumentDataRec *rec = reader->dataRec;
  PhotoshopDocInfo &info = reader->docInfo();
  VKPageItemRec &item = frame->record;
  item.itemKind = kVKPageItemFrame;
  item.shapeCode = kVKPageItemShapeRectangle;
  item.ContentType = 1;
  item.itemFlags |= kVKPageItemPictureContainer;
  if (!item.graphicContent) item.graphicContent = VKRef<VKPicBox>::adopt(new VKPicBox());
  VKPicBoxRec &picture = item.graphicContent->record;
  // The record is initialised before any field is set, because the flags and values below build on
  // its defaults.
  VKInitPicBoxRecord(rec, &picture);
  picture.Self = VKNextObjectID(rec);
  picture.flags |= kPicturePhotoshopLayer;
  if (info.version == 2) picture.flags |= kPictureLargeDocument;
  const double frameWidth = item.geometricBounds.right - item.geometricBounds.left;
  const double frameHeight = item.geometricBounds.bottom - item.geometricBounds.top;
  // The rectangle takes the height before the width. It starts at 0, 0, and the place on the page
  // comes from the transform set further down.
  picture.contentBounds = VKRect{0, 0, frameHeight, frameWidth};

  VKImageInfo &image = picture.imageInfo;
  image.valid = 1;
  if (layer != nullptr) {
    // A text resolution on the layer goes before the resolution of the document.
    const double resolution = layer->textResolution != 0 ? layer->textResolution : info.dpi;
    image.horizontalResolution = resolution;
    image.verticalResolution = resolution;
    // A size no 32-bit number holds (a zero resolution among them) is none.
    const double scale = kPointsPerInch / resolution;
    // The edges are widened to 64 bits before they are subtracted, as the difference of two 32-bit
    // numbers may not fit in 32. The size is scaled to 72 per inch: a layer from 100 to 400 at 300
    // dpi gives 300 * 72 / 300 = 72. The composite uses the page size in points, which is the same
    // measure.
    image.pixelWidth = VKNarrow<int32_t>((int64_t{layer->right} - layer->left) * scale).value_or(0);
    image.pixelHeight =
        VKNarrow<int32_t>((int64_t{layer->bottom} - layer->top) * scale).value_or(0);
  } else {
    image.horizontalResolution = info.dpi;
    image.verticalResolution = info.dpi;
    image.pixelWidth = VKNarrow<int32_t>(info.widthPoints).value_or(0);
    image.pixelHeight = VKNarrow<int32_t>(info.heightPoints).value_or(0);
  }
  image.bitsPerChannel = info.depth;
  image.property134Count = info.channels;
  const ColourOfMode colour = colourOfMode(info.colorMode);
  image.colorMode = colour.colorMode;
  image.channelCount = colour.channels;
  image.colorType = colour.colorType;

  picture.horizontalScale = 1.0;
  picture.verticalScale = 1.0;
  picture.rotation = picture.skew = picture.horizontalOffset = picture.verticalOffset = 0;
  picture.flags &= ~kPictureFlips;
  // The content bounds begin at zero, so the translation alone puts the picture at the corner of
  // the frame.
  picture.ItemTransform.tx = item.geometricBounds.left;
  picture.ItemTransform.ty = item.geometricBounds.top;

  uint32_t type = pictureFileType(reader, layer);
  // A layer is described as having no alpha. Only the composite takes over what the reader found.
  image.hasAlpha = layer != nullptr ? 0 : info.compositeHasAlpha;
  if (type == 0) {
    // Without a linked file the picture counts as background when it is the composite, the layer
    // with index 1, a layer without a text resolution or one named "Background". Only a layer that
    // passes all four tests gets "LAYR".
    const bool background = layer == nullptr || layer->index == 1 || layer->textResolution == 0 ||
                            layer->name == "Background";
    type = VKFileTypeCode(background ? "BACK" : "LAYR");
  }
  picture.imageType = type;
  // The link starts as -1 and the embedded position as 0. Only a linked entry with embedded data
  // changes the position further down.
  picture.values[kPictureLinkID] = -1;
  picture.values[kPictureEmbeddedPosition] = 0;

  if (layer != nullptr) {
    // The image moves out of the layer, so the reader no longer holds it, and a second call for
    // the same layer would find none.
    picture.imageData = std::move(layer->image);
    layer->image = VKRef<VKData>();
  } else {
    // The reader keeps the composite too: its image list shows it.
    picture.imageData = info.compositeImage;
  }

  if (layer != nullptr) {
    PhotoshopLinkedFileRec &linked = layer->linkedFile;
    if (linked.fileName.count > 0) {
      const std::string name = PhotoshopUTF8(linked.fileName);
      picture.Name = newString(name);
      // The type found from the file name replaces the one set above, but only when the name has a
      // known type.
      if (const uint32_t named = VKFileTypeFromPathString(name.c_str()); named != 0)
        picture.imageType = named;
    }
    if (linked.fullPath.count > 0) {
      // The path is kept whether or not the file is found. Only the flag tells the two cases
      // apart, so a missing link still shows where it pointed.
      if (VKLocateLinkedFile(reader->filePath(), &linked.fullPath))
        picture.flags |= kPictureFileFound;
      picture.file.location = newString(PhotoshopUTF8(linked.fullPath));
      VKCreateLinkFileInfo(rec, &picture);
      picture.fileSize = linked.fileSize;
      // The size from the linked entry is preferred. Only when it is 0, and a link was created,
      // does the size recorded in the link fill in.
      if (picture.fileSize == 0 && picture.link)
        picture.fileSize = static_cast<int64_t>(VKLinkFileSize(picture.link->record));
    }
    // Embedded data is handled after the path, so for a layer with both, the size becomes the
    // length of the embedded data. An entry of this kind with no data stays a plain link.
    if (linked.kind == VKFileTypeCode("liFD") && linked.dataLength != 0) {
      picture.values[kPictureEmbeddedPosition] =
          static_cast<int32_t>(linked.dataPosition & 0xFFFFFFFF);
      picture.flags |= kPictureEmbedded;
      VKCreateLinkFileInfo(rec, &picture);
      if (picture.link) picture.link->record.StoredState = kLinkStateEmbedded;
      picture.fileSize = linked.dataLength;
    }
    picture.layerValues[0] = static_cast<int32_t>(layer->layerID);
    // The layer's path: its own name, then its groups from the innermost.
    auto path = VKRef<VKArray>::adopt(new VKArray());
    path->addObject(newString(layerName(*layer)).get());
    // The group path runs from the outermost group inwards and is walked backwards. A layer "Logo"
    // in "Icons" in "Header" gives Logo, Icons, Header.
    for (auto group = layer->groupPath.rbegin(); group != layer->groupPath.rend(); ++group)
      path->addObject(newString(*group).get());
    picture.list = path;
  }

  // A linked file's name set above is kept. Otherwise the layer's name is used, and after that
  // "Layer" with the layer's index, or "Layer1" for the composite, so the picture's name is never
  // empty.
  if (!picture.Name || picture.Name->length() == 0) {
    std::string name;
    if (layer != nullptr) name = layerName(*layer);
    if (name.empty()) name = "Layer" + std::to_string(layer != nullptr ? layer->index : 1);
    picture.Name = newString(name);
  }

  if (layer != nullptr) {
    if (layer->generationalGuid != 0) item.itemFlags |= kItemGenerationalGuid;
    if (layer->generativeDocInfo != 0) item.itemFlags |= kItemGenerativeDocInfo;
    if (layer->generativePrompt) {
      // The prompt is converted to UTF-8, kept with the frame and then cleared in the layer, so it
      // is held in one place only.
      item.rare->member =
          VKRef<VKObject>::retain(newString(PhotoshopUTF16ToUTF8(*layer->generativePrompt)).get());
      layer->generativePrompt.reset();
    }
  }
}

}  // namespace

// Only the part before the first hyphen or underscore is compared, so "fr-CA" and "fr_FR" both
// give 1. The comparison is exact, so "FR" is not found. The result 0 stands for English and also
// for a missing or unknown tag.
int32_t PhotoshopLanguageCodeForTag(const std::optional<std::string> &tag) {
  if (!tag) return 0;
  const std::string primary = tag->substr(0, tag->find_first_of("-_"));
  static const struct {
    const char *code;
    int32_t language;
  } kLanguages[] = {{"en", 0}, {"fr", 1}, {"de", 3}, {"it", 4}, {"nl", 5},
                    {"sv", 7}, {"es", 8}, {"da", 9}, {"nb", 12}};
  for (const auto &entry : kLanguages) {
    if (primary == entry.code) return entry.language;
  }
  return 0;
}

int32_t PhotoshopInterfaceLanguageCode() {
  // The platform is asked once and the code is then kept. Two threads that both find -1 may both
  // ask, which is harmless as each stores the code it found.
  int32_t code = gInterfaceLanguage.load();
  if (code == -1) {
    code = PhotoshopLanguageCodeForTag(ardix::platform::PreferredInterfaceLanguage());
    gInterfaceLanguage.store(code);
  }
  return code;
}

// The next call asks the platform again, which is needed when the preferred language changes
// during a run.
void PhotoshopResetInterfaceLanguageCode() { gInterfaceLanguage.store(-1); }

int32_t VKBuildImageDocumentModel(vkReader::VKDocument *document, int32_t textLayersAsText) {
  // The cast gives null for a null document and for one read by another reader. Both return 0, the
  // same value as a finished build, so the result does not tell the cases apart.
  auto *reader = dynamic_cast<PhotoshopReader *>(document);
  if (reader == nullptr || reader->dataRec == nullptr) return 0;
  VKDocumentDataRec *rec = reader->dataRec;
  PhotoshopDocInfo &info = reader->docInfo();

  // A resolution below 1 dpi stands for none: it would make a page of
  // millions of points.
  if (!(info.dpi >= 1)) {
    info.dpi = kPointsPerInch;
    // Sizes worked out from the bad resolution are dropped, so that the lines below compute them
    // again at 72 dpi, one point to a pixel.
    info.widthPoints = 0;
    info.heightPoints = 0;
  }
  info.pointsPerPixel = kPointsPerInch / info.dpi;
  // A size the reader has already set is kept, and only a 0 is filled in. With 3000 pixels at 300
  // dpi a pixel is 0.24 points and the page is 720 points wide.
  if (info.widthPoints == 0) info.widthPoints = info.width * info.pointsPerPixel;
  if (info.heightPoints == 0) info.heightPoints = info.height * info.pointsPerPixel;

  const int32_t language = PhotoshopInterfaceLanguageCode();
  // English and unknown languages share the code 0 and get points, and every other language gets
  // millimetres.
  const int32_t units = language != 0 && language != -1 ? kUnitsMillimetres : kUnitsPoints;
  rec->viewPreference.HorizontalMeasurementUnits = units;
  rec->viewPreference.VerticalMeasurementUnits = units;
  // Fonts and colours of the text layers are registered first, so that the resolving step that
  // follows can see them.
  VKRegisterTextLayerFontsAndColors(reader);
  VKResolveStyleFonts(rec);

  rec->singleImage = 1;
  rec->masterSpreadCount = 1;
  rec->spreadCount = 1;
  rec->documentPreference.flags &= ~VKDocumentPreference::kFacingPages;
  rec->documentPreference.PageWidth = info.widthPoints;
  rec->documentPreference.PageHeight = info.heightPoints;
  // For a TIFF this build adds only the pages and frames. The image description, the bleed, the
  // swatches and the end of reading are left out here and at the end of the function.
  const bool describes = rec->documentType != kVKDocumentTypeTIFF;
  if (describes) {
    fillDocumentImageInfo(reader);
    setBleed(reader);
  }
  VKAddDefaultLayer(reader);
  VKAddMasterSpread(reader, false);
  VKAddSpread(reader);
  // Dictionaries that already exist are kept, since they may hold entries by now. addUsedSwatch
  // relies on the swatches being there.
  if (rec->fontFamilies == nullptr) rec->fontFamilies = new VKBinaryDict();
  if (rec->swatches == nullptr) rec->swatches = new VKBinaryDict();

  // The spread can be found only after VKAddSpread has run. If it has no page layer or no items,
  // no frames are made, but the channels and swatches below are still handled.
  VKSpread *spread = firstSpread(rec);
  VKSpreadLayer *pages = spread != nullptr ? spread->record.pageLayer.get() : nullptr;
  if (pages != nullptr && pages->record.items) {
    if (spread->record.itemLayers && spread->record.itemLayers->count() > 0) {
      auto *first = static_cast<VKSpreadLayer *>(spread->record.itemLayers->objectAtIndex(0));
      if (first != nullptr && !first->record.items)
        first->record.items = VKRef<VKArray>::adopt(new VKArray());
    }
    if (pages->record.items->count() > 0) {
      // The first item of the page layer is the page. Its margins are set to zero because the
      // image fills it to the edges.
      auto *page = static_cast<VKPageItem *>(pages->record.items->objectAtIndex(0));
      page->record.setup->margins = VKRect{0, 0, 0, 0};
    }
    // A document without layers still gets one round, with a null layer, and its frame shows the
    // composite.
    const size_t count = info.layers.empty() ? 1 : info.layers.size();
    for (size_t index = 0; index < count; ++index) {
      PhotoshopLayerRec *layer = info.layers.empty() ? nullptr : info.layers[index].get();
      // An empty slot among existing layers is skipped. Without this check its null would be taken
      // for the composite.
      if (!info.layers.empty() && layer == nullptr) continue;
      if (layer != nullptr && layer->name == kGroupEndName) continue;
      rec->currentSpread = spread;
      VKPageItem *frame = VKAddLayerFrame(reader, layer);
      if (frame == nullptr) continue;
      if (layer != nullptr) frame->record.itemFlags |= kItemFromPhotoshopLayer;
      // A text layer becomes real text only when the caller asks for it and its engine data gave a
      // text. Otherwise it is shown as a picture like the other layers.
      if (textLayersAsText != 0 && layer != nullptr && layer->textRec.engineText) {
        VKPageItemRec &item = frame->record;
        item.classCode = kVKPageItemClassFrame;
        item.itemKind = kVKPageItemTextFrame;
        item.shapeCode = kVKPageItemShapeRectangle;
        item.ContentType = 2;
        VKBuildTextLayerStory(reader, layer, frame);
        // The frame's link names the story, but the one to finish is looked up by its identifier
        // in the document's stories. If it is not there, nothing is finished.
        if (item.storyLink->story != nullptr && rec->stories != nullptr) {
          if (auto *story =
                  dynamic_cast<VKStory *>(rec->stories->objectForKey(item.storyLink->story->Self)))
            VKFinishStory(rec, story);
        }
        // Going on would run fillLayerPicture on this frame and turn the text frame back into a
        // picture frame.
        continue;
      }
      fillLayerPicture(reader, layer, frame);
    }
  }

  if (describes) {
    // The order matters: the channel names must be in the image description before the spot
    // swatches are made from them. The duotone inks come last, so an ink whose name is already a
    // colour of the document adds nothing.
    moveChannelInfo(reader);
    addSpotChannelSwatches(reader);
    addDuotoneSwatches(reader);
  }
  // A TIFF's own build ends its reading.
  if (describes) reader->finishReading();
  return 0;
}
