#pragma once

// The records the Photoshop reader fills: the document record with its
// header, resource and section values, the layer records with their
// channels, placed and linked files, and the type-layer text records. The
// model builder reads them after a successful read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKUniStr.h"

// Four-character keys as they read from a big-endian 32-bit value.
constexpr uint32_t PhotoshopKey(const char (&code)[5]) { return VKFileTypeCode(code); }

// Colour modes of the file header.
enum PhotoshopColorMode : uint16_t {
  kPhotoshopModeBitmap = 0,
  kPhotoshopModeGray = 1,
  kPhotoshopModeIndexed = 2,
  kPhotoshopModeRGB = 3,
  kPhotoshopModeCMYK = 4,
  kPhotoshopModeMultichannel = 7,
  kPhotoshopModeDuotone = 8,
  kPhotoshopModeLab = 9,
};

// The colour-mode data of a duotone file, as read (16-bit values in host
// order, ink component bytes as stored).
struct PhotoshopDuotoneInk {
  uint16_t colorSpace = 0;
  uint8_t components[8] = {};
  std::string name;  // UTF-8 (Mac Roman in the file)
};

struct PhotoshopDuotoneInfo {
  uint16_t leading[2] = {};
  PhotoshopDuotoneInk inks[4];
  uint16_t curves[4][14] = {};
  uint16_t single = 0;
  uint16_t furtherSpecs[11][5] = {};
};

// Stream offsets of the file's sections; 0 until located. -1 for the
// colour-mode data or the image resources: the stream holds only that
// section, from offset 0.
struct PhotoshopSectionOffsets {
  int64_t header = 0;
  int64_t colorModeData = 0;
  int64_t imageResources = 0;
  int64_t layerAndMask = 0;
  int64_t layerChannelData = 0;
  int64_t imageData = 0;
};

// One saved path resource (ids 2000 ... 2998).
struct PhotoshopPathEntry {
  int32_t resourceID = 0;
  int64_t dataOffset = 0;
  std::string name;  // UTF-8
};

struct PhotoshopChannelInfo {
  int16_t id = 0;  // -1 transparency, -2 and -3 masks, 0 and up colour
  int64_t dataLength = 0;
};

// A placed file of a smart-object layer: its linked-file entry and the
// values its descriptors name.
struct PhotoshopLinkedFileRec {
  uint32_t is8B64 = 0;
  uint32_t largeValue = 0;
  uint32_t kind = 0;  // "liFD", "liFE" or "liFA"
  uint32_t version = 0;
  std::string uniqueID;
  VKUniStr1024 fileName{};
  VKUniStr1024 fullPath{};
  VKUniStr1024 originalPath{};
  VKUniStr1024 relPath{};
  uint32_t fileType = 0;
  uint32_t creator = 0;
  int64_t dataPosition = 0;
  int64_t dataLength = 0;
  uint8_t openDescriptorFlag = 0;
  uint32_t descriptorVersion = 0;
  VKUniStr1024 childDocumentID{};
  double assetModTime = 0;
  uint8_t assetLocked = 0;
  int32_t year = 0;
  uint8_t month = 0, day = 0, hour = 0, minute = 0;
  double seconds = 0;
  int64_t fileSize = 0;
};

// A colour of the text engine: type -1 until read (1 RGB, 2 CMYK, 3 Lab),
// alpha first, then the components.
struct PhotoshopTextColor {
  int32_t swatchID = 0;
  int32_t type = -1;
  int32_t lastValueIndex = 0;
  double values[5] = {};
};

struct PhotoshopParagraphProps {
  int32_t justification = 0;
  double firstLineIndent = 0, startIndent = 0, endIndent = 0, spaceBefore = 0, spaceAfter = 0;
  int32_t autoHyphenate = 0, hyphenatedWordSize = 0, preHyphen = 0, postHyphen = 0,
          consecutiveHyphens = 0;
  double wordSpacing[3] = {}, letterSpacing[3] = {}, glyphSpacing[3] = {};
  double autoLeading = 0;
  int32_t leadingType = 0, hanging = 0, burasagari = 0, kinsoku = 0, kinsokuOrder = 0,
          everyLineComposer = 0;
  double zone = 0;
};

// Flag bits of PhotoshopCharProps: flags[0] and flags[1].
enum PhotoshopCharFlag : uint8_t {
  kPhotoshopFauxBold = 1,
  kPhotoshopFauxItalic = 2,
  kPhotoshopAutoKerning = 4,
  kPhotoshopUnderline = 8,
  kPhotoshopLigatures = 1,
  kPhotoshopDLigatures = 2,
  kPhotoshopNoBreak = 4,
  kPhotoshopFillFlag = 8,
  kPhotoshopStrokeFlag = 16,
  kPhotoshopFillFirst = 32,
  kPhotoshopHindiNumbers = 64,
  kPhotoshopAutoLeadingFlag = 128,
};

struct PhotoshopCharProps {
  int32_t font = 0;  // index into the font set
  double fontSize = 0, leading = 0, horizontalScale = 0, verticalScale = 0;
  int32_t tracking = 0, kerning = 0;
  double baselineShift = 0;
  int32_t fontCaps = 0, fontBaseline = 0;
  double tsume = 0;
  int32_t language = 0;
  PhotoshopTextColor fillColor, strokeColor;
  int32_t yUnderline = 0;
  double outlineWidth = 0;
  int32_t characterDirection = 0, kashida = 0, diacriticPos = 0, strikethrough = 0,
          baselineDirection = 0, styleRunAlignment = 0;
  uint8_t flags[2] = {};
};

struct PhotoshopParagraphRun {
  int32_t defaultStyleSheet = 0;
  PhotoshopParagraphProps properties;
  int32_t runLength = 0;
};

struct PhotoshopStyleRun {
  PhotoshopCharProps properties;
  int32_t runLength = 0;
};

struct PhotoshopFontEntry {
  int32_t familyID = 0;  // the three font fields are filled by font resolution
  std::string familyName;
  std::string styleName;
  VKUniStr1024 postScriptName{};
  int32_t script = 0;
  int32_t fontType = 0;
  int32_t synthetic = 0;
};

struct PhotoshopTextRec {
  std::unique_ptr<std::u16string> engineText;  // "/EngineDict" "/Editor" "/Text"
  PhotoshopParagraphRun defaultParagraphRun;
  std::vector<PhotoshopParagraphRun> paragraphRuns;
  int32_t paragraphRunsJoinable = 0;
  PhotoshopStyleRun defaultStyleRun;
  std::vector<PhotoshopStyleRun> styleRuns;
  int32_t styleRunsJoinable = 0;
  std::vector<PhotoshopFontEntry> fontSet;
  // The second resource dictionary ("/DocumentResources"); nothing uses it.
  std::vector<PhotoshopFontEntry> documentFontSet;
};

struct PhotoshopLayerRec {
  int32_t top = 0, left = 0, bottom = 0, right = 0;
  uint16_t channelCount = 0;
  uint32_t colorMode = 0;
  std::vector<PhotoshopChannelInfo> channels;
  bool hasChannelTable = false;
  int64_t channelDataLength = 0;
  uint32_t blendSignature = 0, blendMode = 0;
  uint8_t opacity = 0, clipping = 0, flags = 0, filler = 0;
  int64_t extraDataEnd = 0;
  uint32_t maskLength = 0;
  int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
  uint8_t maskDefaultColor = 0, maskFlags = 0, maskParameters = 0, userMaskDensity = 0;
  double userMaskFeather = 0;
  uint8_t vectorMaskDensity = 0;
  double vectorMaskFeather = 0;
  uint8_t realFlags = 0;
  int32_t realMaskTop = 0, realMaskLeft = 0, realMaskBottom = 0, realMaskRight = 0;
  uint32_t blendingRangesLength = 0;
  std::string name;  // UTF-8 (Mac Roman in the file)
  VKUniStr1024 unicodeName{};
  uint32_t nameSource = 0;  // "lnsr"
  uint32_t layerID = 0;
  uint32_t hasSectionDivider = 0;
  uint32_t sectionType = 0;            // the "lsct" type: 1 and 2 open a group, 3 closes one
  std::vector<std::string> groupPath;  // outermost first, UTF-8
  int32_t index = 0;                   // 1-based position in the layer list
  uint32_t adjustmentKey = 0;
  uint8_t knockout = 0;
  uint32_t protection = 0;
  double textResolution = 0;
  std::unique_ptr<std::u16string> text;  // the descriptor's "Txt " value
  VKRef<VKData> engineData;              // "tdta"
  PhotoshopTextRec textRec;
  uint32_t placedKey = 0, placedType = 0;
  std::string placedID;
  std::string placedValue;
  PhotoshopLinkedFileRec linkedFile;
  VKRef<VKData> image;  // a whole TIFF file
  int32_t pageNumber = 0, totalPages = 0;
  double transform[8] = {};
  double nonAffineTransform[8] = {};
  double Top = 0, Left = 0, Btom = 0, Rght = 0, Wdth = 0, Hght = 0;
  int32_t generationalGuid = 0, isUsingGenTech = 0, generativeDocInfo = 0, generativeVersion = 0;
  std::unique_ptr<std::u16string> generativePrompt;
};

struct PhotoshopDocInfo {
  uint32_t signature = 0;
  uint16_t version = 0;
  uint16_t byteOrder = 0x4D4D;
  std::string versionName;  // UTF-8, resource 1057's reader name
  int32_t versionEstimate = 0;
  uint16_t channels = 0;
  uint32_t width = 0, height = 0;
  uint16_t depth = 0;
  uint16_t colorMode = 0;
  uint16_t compositeHasAlpha = 0;
  PhotoshopDuotoneInfo duotone;
  uint8_t resolutionInfo[16] = {};
  double dpi = 0, pointsPerPixel = 0, heightPoints = 0, widthPoints = 0;
  std::vector<PhotoshopPathEntry> pathList;
  std::string clippingPathName;
  int32_t clippingPathIndex = 0;
  double clippingPathFlatness = 0;
  uint16_t legacyHeader[5] = {};
  // Resource 10000: version, two bytes, bleed width (16.16), bleed width scale.
  uint16_t printFlagsVersion = 0;
  uint8_t printFlagsBytes[2] = {};
  uint32_t bleedWidth = 0;
  uint16_t bleedWidthScale = 0;
  int32_t layerCount = 0, storedLayerCount = 0;
  // The bytes of layer data read from outside a Photoshop file (a PDF's
  // piece data); 0 for a file's own section.
  int64_t layerDataLength = 0;
  std::vector<std::unique_ptr<PhotoshopLayerRec>> layers;
  int32_t indexedColorCount = 0;
  uint8_t colorTable[768] = {};
  int32_t alphaNameCount = 0;
  std::vector<std::string> alphaNames;  // UTF-8
  VKRef<VKData> alphaIdentifiers, alternateSpotColors, displayInfo;
  uint16_t channelInfoPresent = 0;
  uint16_t extraSampleCount = 0;
  uint16_t isDuotone = 0;
  std::string iccProfileName;
  uint64_t xmpCreated = 0;  // the XMP packet's dates, 100-ns ticks since 1601
  uint64_t xmpModified = 0;
  bool sectionsLocated = false;
  PhotoshopSectionOffsets offsets;
  VKRef<VKData> compositeImage;  // a whole TIFF file
};
