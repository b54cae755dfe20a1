/*
 * Turns the record of a placed graphic into the attributes of its element's start tag, ending with
 * the closing bracket. writeGraphicAttributes is the entry: sounds, movies, HTML items and
 * imported pages go to writers with a fixed attribute order, while the remaining kinds follow the
 * order of their schema. For those, attributeWriter turns each schema name into a code once, the
 * list is kept in graphicAttributes, and a switch over the codes then writes the values for each
 * graphic. Movies and sounds write their own attributes first and finish through
 * writeMediaPlacementAttributes. The writers normalize the graphic's ItemTransform in the record
 * itself before writing it.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKMatrix.h"
#include "engine/foundation/geometry/VKRect.h"
#include "engine/foundation/geometry/VKTransform.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLGraphicWriter.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/graphics/IDMLWriterGraphicSupport.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttributeDictionary.h"
#include "engine/model/VKDocument.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKLinkFileInfo.h"
#include "engine/model/classes/VKMedia.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKPicBox.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"

namespace {

// The middle cell of the three by three grid that writeMovieAttributes numbers as 3 * y + x: with
// x = 1 and y = 1 that gives 4.
constexpr int32_t kWindowPositionCenter = 4;
// Table index used when a media's size code falls outside the range that can be mapped.
constexpr int32_t kWindowSizeFull = 3;
// Subtracted from a media's size code to get the index into the size table, so code 9 is index 0.
constexpr int32_t kWindowSizeFirstCode = 9;
// Gives 12 - 9 = 3, the same index as kWindowSizeFull, so a movie without media and one with an
// unknown size code are written alike.
constexpr int32_t kDefaultWindowSizeCode = 12;
constexpr double kMatrixScaleTolerance = 6.25e-5;

// The gradient attributes: the fill ones unless the graphic is marked as
// without gradient fill or is a metafile, the stroke ones when a stroke
// weight is set; "0 0" or 0 when the graphic does not hold the value.
struct GradientAttribute {
  const char *name;
  int32_t id;
  bool fill;   // else a stroke attribute
  bool point;  // else a number
};

// The order counts: a row's position is added to kGradient to make its code and subtracted again
// to find the row. GradientFillAngle, at position 2, has the code kGradient + 2. Rows may be added
// or moved freely as long as the codes are not stored outside the running program.
constexpr GradientAttribute kGradientAttributes[] = {
    {"GradientFillStart", kGradientFillStartID, true, true},
    {"GradientFillLength", kGradientFillLengthID, true, false},
    {"GradientFillAngle", kGradientFillAngleID, true, false},
    {"GradientFillHiliteLength", kGradientFillHiliteLengthID, true, false},
    {"GradientFillHiliteAngle", kGradientFillHiliteAngleID, true, false},
    {"GradientStrokeStart", kGradientStrokeStartID, false, true},
    {"GradientStrokeLength", kGradientStrokeLengthID, false, false},
    {"GradientStrokeAngle", kGradientStrokeAngleID, false, false},
    {"GradientStrokeHiliteLength", kGradientStrokeHiliteLengthID, false, false},
    {"GradientStrokeHiliteAngle", kGradientStrokeHiliteAngleID, false, false},
};

// What writes an attribute of a graphic element; kGradient + i writes
// kGradientAttributes[i].
enum class AttributeWriter : int32_t {
  // The answer for a schema name that nothing here writes; such names are dropped before the list
  // for the schema is kept.
  kUnwritten,
  kSelf,
  kFillColor,
  kFillTint,
  kOverprintFill,
  kNonprinting,
  kVectorPolicy,
  kRGBVectorPolicy,
  kSpace,
  kActualPpi,
  kEffectivePpi,
  kImageRenderingIntent,
  // Shared by the three interface change counts, which are written as empty text.
  kEmptyText,
  kOverriddenProps,
  kLocalDisplaySetting,
  kImageTypeName,
  kAppliedObjectStyle,
  kItemTransform,
  kHorizontalLayoutConstraints,
  kVerticalLayoutConstraints,
  // Serves both CornerOption and TopLeftCornerOption, so the two attributes carry the value stored
  // under the one kCornerOptionID.
  kCornerOption,
  kTopRightCornerOption,
  kBottomLeftCornerOption,
  kBottomRightCornerOption,
  kTopLeftCornerRadius,
  kTopRightCornerRadius,
  kBottomLeftCornerRadius,
  kBottomRightCornerRadius,
  kVisible,
  kName,
  kUseSVGAs,
  // Must stay the last enumerator: the codes after it belong to the further rows of
  // kGradientAttributes, and a new enumerator behind it would collide with the second gradient.
  kGradient,
};

// Returns a plain number rather than the enumeration because gradient codes run past its last
// enumerator. Both tables are searched from the start, which is cheap enough as the result is kept
// for each schema.
int32_t attributeWriter(std::string_view name) {
  static constexpr struct {
    const char *name;
    AttributeWriter writer;
  } kWriters[] = {
      {"Self", AttributeWriter::kSelf},
      {"FillColor", AttributeWriter::kFillColor},
      {"FillTint", AttributeWriter::kFillTint},
      {"OverprintFill", AttributeWriter::kOverprintFill},
      {"Nonprinting", AttributeWriter::kNonprinting},
      {"GrayVectorPolicy", AttributeWriter::kVectorPolicy},
      {"CMYKVectorPolicy", AttributeWriter::kVectorPolicy},
      {"RGBVectorPolicy", AttributeWriter::kRGBVectorPolicy},
      {"Space", AttributeWriter::kSpace},
      {"ActualPpi", AttributeWriter::kActualPpi},
      {"EffectivePpi", AttributeWriter::kEffectivePpi},
      {"ImageRenderingIntent", AttributeWriter::kImageRenderingIntent},
      {"OverriddenPageItemProps", AttributeWriter::kOverriddenProps},
      {"LocalDisplaySetting", AttributeWriter::kLocalDisplaySetting},
      {"ImageTypeName", AttributeWriter::kImageTypeName},
      {"AppliedObjectStyle", AttributeWriter::kAppliedObjectStyle},
      {"ItemTransform", AttributeWriter::kItemTransform},
      {"ParentInterfaceChangeCount", AttributeWriter::kEmptyText},
      {"TargetInterfaceChangeCount", AttributeWriter::kEmptyText},
      {"LastUpdatedInterfaceChangeCount", AttributeWriter::kEmptyText},
      {"HorizontalLayoutConstraints", AttributeWriter::kHorizontalLayoutConstraints},
      {"VerticalLayoutConstraints", AttributeWriter::kVerticalLayoutConstraints},
      {"CornerOption", AttributeWriter::kCornerOption},
      {"TopLeftCornerOption", AttributeWriter::kCornerOption},
      {"TopRightCornerOption", AttributeWriter::kTopRightCornerOption},
      {"BottomLeftCornerOption", AttributeWriter::kBottomLeftCornerOption},
      {"BottomRightCornerOption", AttributeWriter::kBottomRightCornerOption},
      {"TopLeftCornerRadius", AttributeWriter::kTopLeftCornerRadius},
      {"TopRightCornerRadius", AttributeWriter::kTopRightCornerRadius},
      {"BottomLeftCornerRadius", AttributeWriter::kBottomLeftCornerRadius},
      {"BottomRightCornerRadius", AttributeWriter::kBottomRightCornerRadius},
      {"Visible", AttributeWriter::kVisible},
      {"Name", AttributeWriter::kName},
      {"UseSVGAs", AttributeWriter::kUseSVGAs},
  };
  for (const auto &entry : kWriters) {
    if (name == entry.name) return static_cast<int32_t>(entry.writer);
  }
  for (size_t index = 0; index < std::size(kGradientAttributes); ++index) {
    if (name == kGradientAttributes[index].name) {
      return static_cast<int32_t>(AttributeWriter::kGradient) + static_cast<int32_t>(index);
    }
  }
  // An unknown name is no error: the schema may list attributes that are simply left out of the
  // element.
  return static_cast<int32_t>(AttributeWriter::kUnwritten);
}

// The colour mode of an indexed (palette) image.
constexpr int32_t kIndexedColorMode = 255;

// The link colour name of an image description: components counts the
// colour channels, extra (alpha) channels left out.
const char *linkColorName(int32_t kind, int32_t bits, int32_t components, uint32_t flags) {
  // Spot channels only change the name within a colour family; they never move an image to another
  // family.
  const bool spot = (flags & kVKImageInfoSpotChannels) != 0;
  switch (kind) {
    case 1:
    case 2:
      // Depth is tested before the flags, so a one-bit image is black and white even if it is also
      // marked as duotone or as having spot channels.
      if (bits == 1) return "#Links_BlackandWhite";
      if ((flags & kVKImageInfoDuotone) != 0) return "kLinksPanelDuotone";
      return spot ? "kLinksPanelGrayWithSpot" : "#Links_Grayscale";
    case 3:
    case kIndexedColorMode:
      // Mode 3 with a single colour channel is taken as a palette image, since real RGB needs
      // three. This is why the caller must take alpha channels off first: one index channel plus
      // one alpha would otherwise count as 2 and be named RGB.
      if (components == 1 || kind == kIndexedColorMode) return "#Links_Indexed RGB";
      return spot ? "kLinksPanelRGBWithSpot" : "#Links_RGB";
    case 311:
      return spot ? "kLinksPanelLABWithSpot" : "#Links_LAB";
    default:
      // Also receives mode 4, which the caller puts in for a missing colour mode, so an image
      // without description is named as CMYK.
      return spot ? "kLinksPanelCMYKWithSpot" : "#Links_CMYK";
  }
}

bool isMetafile(uint32_t type) {
  return type == kFileTypePICT || type == kFileTypeWMF || type == kFileTypeEMF;
}

// Makes a scale fit to divide by: zero becomes 1, and the sign is dropped so that a mirrored
// picture (scale -0.5) gets the same positive resolution as an unmirrored one (0.5).
double scaleOrOne(double scale) { return scale != 0 ? std::fabs(scale) : 1.0; }

// The graphic's overridden-property numbers in decimal, separated by one
// blank; empty when it has none.
std::string overriddenProps(const VKPicBoxRec &graphic) {
  std::string codes;
  const VKData *props = graphic.OverriddenPageItemProps.get();
  // The data is a packed run of 32-bit integers. The division rounds down, so bytes left over at
  // the end are ignored: 10 bytes give 2 numbers.
  const int64_t count = props ? props->length() / static_cast<int64_t>(sizeof(int32_t)) : 0;
  for (int64_t index = 0; index < count; ++index) {
    if (index > 0) codes += ' ';
    int32_t code = 0;
    // Copied rather than read through an integer pointer, so the bytes need not be aligned.
    std::memcpy(&code, props->bytes() + index * static_cast<int64_t>(sizeof code), sizeof code);
    codes += std::to_string(code);
  }
  return codes;
}

}  // namespace

// Expects the element's name to be written already and its tag still open. A null item or one
// without graphic content writes nothing at all, not even the closing bracket, and still returns
// 0.
int32_t IDMLGraphicWriter::writeGraphicAttributes(VKPageItemRec *item, int32_t kind) {
  if (item == nullptr || !item->graphicContent) return 0;
  switch (kind) {
    case kGraphicElementSound:
      return writeSoundAttributes(item);
    case kGraphicElementMovie:
      return writeMovieAttributes(item);
    case kGraphicElementHtmlItem:
      return writeHtmlItemAttributes(item);
    case kGraphicElementImportedPage:
      return writeImportedPageAttributes(item);
    default:
      break;
  }
  const VKIDMLSchemaEntry *schema = VKIDMLSchemaElement(kind);
  // As with a missing graphic, a kind without a schema leaves the output untouched.
  if (schema == nullptr) return 0;
  VKPicBoxRec &graphic = item->graphicContent->record;
  // Works on the record's own matrix, and must come before the loop because both EffectivePpi and
  // ItemTransform read it there.
  VKMatrixNormalize(&graphic.ItemTransform);
  const VKBinaryDict *attributes = graphic.attributes.get();
  // Tells whether the graphic holds the attribute, which lets the cases below leave an attribute
  // out instead of writing a made-up value.
  auto valueOf = [&](int32_t id, double *number) {
    return VKGetAttribute(attributes, id, number) != nullptr;
  };
  const bool linked = linkPresent(graphic);
  double fillColor = -1;
  // -1 stands for "no fill colour" from here on; colourisable tests for it.
  if (!valueOf(kFillColorID, &fillColor)) fillColor = -1;
  double fillTint = 100;
  // A stored tint of -1 means the same as none stored, and both are written as the full 100.
  if (!valueOf(kFillTintID, &fillTint) || fillTint == -1) fillTint = 100;
  double strokeWeight = -1;
  if (!valueOf(kStrokeWeightID, &strokeWeight)) strokeWeight = -1;
  // The image description as the picture's reader filled it. An EPS is
  // described by it too: the model keeps no separate description of an EPS
  // preview (no reader gives one), so no preview colour model, depth or
  // duotone flag stands in for the description's own.
  const VKImageInfo &info = graphic.imageInfo;
  const int32_t bits = info.bitsPerChannel != 0 ? info.bitsPerChannel : 8;
  const int32_t colorKind = info.colorMode != 0 ? info.colorMode : 4;
  const int32_t components = info.channelCount != 0 ? info.channelCount : 4;
  // Takes alpha off only a channel count that was really given, never off the assumed 4, and keeps
  // at least 1. For example 5 channels with 1 alpha give 4, and 1 channel with 1 alpha still gives
  // 1.
  const int32_t colourChannels = info.channelCount != 0 && info.hasAlpha > 0
                                     ? std::max(info.channelCount - info.hasAlpha, 1)
                                     : components;
  const int32_t noneSwatch = documentData != nullptr ? documentData->noneSwatchID : 0;
  // Only modes 1 and 2, the ones linkColorName treats as black and white, grayscale or duotone,
  // can take a fill colour, and only when that colour is not the None swatch. FillColor, FillTint
  // and OverprintFill all depend on this, so they are left out together for other images.
  const bool colourisable = (colorKind == 1 || colorKind == 2) && fillColor != -1 &&
                            static_cast<int32_t>(fillColor) != noneSwatch;

  const bool gradientFill =
      (graphic.flags & kGraphicWithoutProfile) == 0 && !isMetafile(graphic.imageType);
  // Only an absent weight turns the stroke gradient off; a stored weight of 0 still counts as set.
  const bool gradientStroke = strokeWeight != -1;

  // Each name something writes once, in the schema's order, with what writes
  // it (worked out once for each schema).
  auto [entries, added] = graphicAttributes.try_emplace(schema);
  // The map is keyed by the address of the schema table and the kept names point into that table,
  // so the tables must stay in place as long as this writer lives.
  if (added) {
    std::vector<GraphicAttribute> &written = entries->second;
    // An index of -1 marks the end of the table.
    for (const VKIDMLSchemaEntry *entry = schema; entry->index != -1; ++entry) {
      // The first entry stands for the element itself, not for one of its attributes.
      if (entry == schema) continue;
      const std::string_view name = entry->name;
      const auto same = [&](const GraphicAttribute &other) { return name == other.name; };
      // A schema may list a name more than once, but XML forbids repeating an attribute in a tag,
      // so the first place wins.
      if (std::find_if(written.begin(), written.end(), same) != written.end()) continue;
      const int32_t writer = attributeWriter(name);
      if (writer != static_cast<int32_t>(AttributeWriter::kUnwritten)) {
        written.push_back({entry->name, writer});
      }
    }
  }
  for (const GraphicAttribute &entry : entries->second) {
    const char *attribute = entry.name;
    // Gradient codes above kGradient have no enumerator of their own. The cast is still well
    // defined because the enumeration has a fixed underlying type, and they land in the default
    // case.
    switch (static_cast<AttributeWriter>(entry.writer)) {
      case AttributeWriter::kUnwritten:
        break;
      case AttributeWriter::kSelf:
        writeObjectRefAttribute("Self", graphic.Self);
        break;
      case AttributeWriter::kFillColor:
        if (colourisable)
          writeAttribute(attribute,
                         swatchWriter.colorReferenceName(static_cast<int32_t>(fillColor)));
        break;
      case AttributeWriter::kFillTint:
        if (colourisable) writeNumberAttribute(attribute, fillTint);
        break;
      case AttributeWriter::kOverprintFill: {
        double overprint = 0;
        // Needs a colourable image as well as a stored value; having only one of them leaves the
        // attribute out.
        if (colourisable && valueOf(kOverprintFillID, &overprint))
          writeBoolAttribute(attribute, overprint != 0);
        break;
      }
      case AttributeWriter::kNonprinting: {
        double nonprinting = 0;
        if (valueOf(kNonprintingID, &nonprinting)) writeBoolAttribute(attribute, nonprinting != 0);
        break;
      }
      case AttributeWriter::kVectorPolicy:
        // The policies do not come from the graphic: gray and CMYK get entry 0 of the table, RGB
        // entry 2.
        writeEnumAttribute(attribute, vkIDMLEnumTable::kPlacedVectorProfilePolicy, 0);
        break;
      case AttributeWriter::kRGBVectorPolicy:
        writeEnumAttribute(attribute, vkIDMLEnumTable::kPlacedVectorProfilePolicy, 2);
        break;
      case AttributeWriter::kSpace:
        // A colour space named by the graphic itself wins. Otherwise the name is built from the
        // image description: mode 1 with 8 bits and no flags gives "$ID/#Links_Grayscale".
        if (linked && (graphic.flags & kGraphicNoColorSpace) == 0) {
          writeAttribute(attribute,
                         graphic.Space && graphic.Space->length() > 0
                             ? VKEscapeIDMLName(graphic.Space.get(), 0)
                             : std::string("$ID/") +
                                   linkColorName(colorKind, bits, colourChannels, info.flags));
        }
        break;
      case AttributeWriter::kActualPpi:
        if (linked) {
          // The cast cuts off any fraction, unlike EffectivePpi below, which rounds.
          writeAttribute(attribute,
                         std::to_string(static_cast<int64_t>(info.horizontalResolution)) + " " +
                             std::to_string(static_cast<int64_t>(info.verticalResolution)));
        }
        break;
      case AttributeWriter::kEffectivePpi:
        if (linked) {
          VKRect bounds = graphicBounds(graphic);
          // An empty rectangle has no sides to measure a scale from, so a unit square takes its
          // place.
          if (VKRectIsEmpty(&bounds)) bounds = VKRect{0, 0, 1, 1};
          VKTransformedRect transformed;
          VKTransformRectCorners(&bounds, &graphic.ItemTransform, kMatrixScaleTolerance,
                                 &transformed, false);
          // The resolution after scaling: shrinking a picture packs its pixels closer. With 300
          // ppi, a scale of 0.5 from the matrix and 1 from the item's placement, this is 300 / 0.5
          // / 1 = 600. The matrix and the placement are divided out separately because both scale
          // the picture.
          const double x = info.horizontalResolution / scaleOrOne(transformed.scaleX) /
                           scaleOrOne(item->placement[2]);
          const double y = info.verticalResolution / scaleOrOne(transformed.scaleY) /
                           scaleOrOne(item->placement[3]);
          // Adding 0.5 before the cast rounds to the nearest whole number, as the values are never
          // negative for a positive resolution: 149.7 becomes 150.
          writeAttribute(attribute, std::to_string(static_cast<int64_t>(x + 0.5)) + " " +
                                        std::to_string(static_cast<int64_t>(y + 0.5)));
        }
        break;
      case AttributeWriter::kImageRenderingIntent: {
        const uint32_t type = documentData != nullptr ? documentData->documentType : 0;
        int32_t intent = graphic.ImageRenderingIntent;
        // Documents read from InDesign or IDML hold the intent in a numbering that must be
        // converted to the table's index. Other sources are taken to hold the index already, so
        // there only the range 0 to 4 is checked, with 0 for anything else. Without document data
        // the type is 0 and is checked like the other sources.
        if (type == kVKDocumentTypeInDesign || type == kVKDocumentTypeIDML) {
          intent = VKRenderingIntentIndex(intent);
        } else if (intent < 0 || intent > 4) {
          intent = 0;
        }
        writeEnumAttribute(attribute, vkIDMLEnumTable::kRenderingIntent, intent);
        break;
      }
      case AttributeWriter::kEmptyText:
        writeAttribute(attribute, "");
        break;
      case AttributeWriter::kOverriddenProps:
        writeAttribute(attribute, overriddenProps(graphic));
        break;
      case AttributeWriter::kLocalDisplaySetting:
        writeAttribute(attribute, "Default");
        break;
      case AttributeWriter::kImageTypeName:
        if (linked) writeAttribute(attribute, linkFormatName(graphic.link.get(), "TIFF"));
        break;
      case AttributeWriter::kAppliedObjectStyle:
        writeAttribute(attribute, graphicObjectStyleReference(graphic));
        break;
      case AttributeWriter::kItemTransform:
        writeTransformAttribute(attribute, &graphic.ItemTransform);
        break;
      case AttributeWriter::kHorizontalLayoutConstraints:
        writeAttribute(attribute,
                       frameWriter.layoutConstraintsText(graphic.HorizontalLayoutConstraints));
        break;
      case AttributeWriter::kVerticalLayoutConstraints:
        writeAttribute(attribute,
                       frameWriter.layoutConstraintsText(graphic.VerticalLayoutConstraints));
        break;
      case AttributeWriter::kCornerOption:
        writeCornerOptionAttribute(attribute, attributes, kCornerOptionID, kVKIDMLKeyCornerOption);
        break;
      case AttributeWriter::kTopRightCornerOption:
        writeCornerOptionAttribute(attribute, attributes, kTopRightCornerOptionID, 0);
        break;
      case AttributeWriter::kBottomLeftCornerOption:
        writeCornerOptionAttribute(attribute, attributes, kBottomLeftCornerOptionID, 0);
        break;
      case AttributeWriter::kBottomRightCornerOption:
        writeCornerOptionAttribute(attribute, attributes, kBottomRightCornerOptionID, 0);
        break;
      case AttributeWriter::kTopLeftCornerRadius:
        writeCornerRadiusAttribute(attribute, attributes, kCornerRadiusID, kVKIDMLKeyCornerRadius);
        break;
      case AttributeWriter::kTopRightCornerRadius:
        writeCornerRadiusAttribute(attribute, attributes, kTopRightCornerRadiusID, 0);
        break;
      case AttributeWriter::kBottomLeftCornerRadius:
        writeCornerRadiusAttribute(attribute, attributes, kBottomLeftCornerRadiusID, 0);
        break;
      case AttributeWriter::kBottomRightCornerRadius:
        writeCornerRadiusAttribute(attribute, attributes, kBottomRightCornerRadiusID, 0);
        break;
      case AttributeWriter::kVisible:
        writeBoolAttribute(attribute, (graphic.flags & kVKPicBoxVisible) != 0);
        break;
      case AttributeWriter::kName:
        // The graphic gets the bare "$ID/" prefix as its name whatever the item is called;
        // writeHtmlItemAttributes is the one that uses the item's own name.
        writeAttribute(attribute, "$ID/");
        break;
      case AttributeWriter::kUseSVGAs: {
        double use = 0;
        if (valueOf(kUseSVGAsID, &use))
          writeEnumAttribute(attribute, vkIDMLEnumTable::kUseSVGAs, static_cast<int32_t>(use));
        break;
      }
      default: {
        // Undoes the sum made in attributeWriter: code kGradient + 6 leads to row 6,
        // GradientStrokeLength. Any new enumerator therefore needs a case of its own above, or it
        // would be taken for a gradient row.
        const GradientAttribute &gradient =
            kGradientAttributes[entry.writer - static_cast<int32_t>(AttributeWriter::kGradient)];
        if (gradient.fill ? gradientFill : gradientStroke) {
          if (gradient.point) {
            writePointOrZeroAttribute(attribute, attributes, gradient.id);
          } else {
            writeNumberOrZeroAttribute(attribute, attributes, gradient.id);
          }
        }
        break;
      }
    }
  }
  // Has to follow the last attribute, since it ends the start tag; the element itself stays open
  // for its content.
  closeTag(false);
  return 0;
}

// Writes a fixed list in place of the schema's, without the colour, resolution and gradient
// attributes that other graphics can have.
int32_t IDMLGraphicWriter::writeImportedPageAttributes(VKPageItemRec *item) {
  if (item == nullptr || !item->graphicContent) return 0;
  VKPicBoxRec &graphic = item->graphicContent->record;
  VKMatrixNormalize(&graphic.ItemTransform);
  writeObjectRefAttribute("Self", graphic.Self);
  // Page numbers start at 1, so an unset 0 or a negative number is written as the first page.
  writeIntAttribute("PageNumber", std::max(graphic.values[kPicBoxPDFPageNumber], 1));
  // The model keeps no crop kind for an imported page (no reader gives
  // one), so the first kind, cropping to the page's content, is written.
  writeEnumAttribute("ImportedPageCrop", vkIDMLEnumTable::kImportedPageCropOptions, 0);
  double nonprinting = 0;
  // Left out when the graphic does not hold the value, rather than written as false.
  if (VKGetAttribute(graphic.attributes.get(), kNonprintingID, &nonprinting) != nullptr) {
    writeBoolAttribute("Nonprinting", nonprinting != 0);
  }
  writeAttribute("OverriddenPageItemProps", overriddenProps(graphic));
  writeAttribute("LocalDisplaySetting", "Default");
  if (linkPresent(graphic)) {
    writeAttribute("ImageTypeName", linkFormatName(graphic.link.get(), "FILE"));
  }
  writeAttribute("AppliedObjectStyle", graphicObjectStyleReference(graphic));
  writeTransformAttribute("ItemTransform", &graphic.ItemTransform);
  writeAttribute("ParentInterfaceChangeCount", "");
  writeAttribute("TargetInterfaceChangeCount", "");
  writeAttribute("LastUpdatedInterfaceChangeCount", "");
  writeAttribute("HorizontalLayoutConstraints",
                 frameWriter.layoutConstraintsText(graphic.HorizontalLayoutConstraints));
  writeAttribute("VerticalLayoutConstraints",
                 frameWriter.layoutConstraintsText(graphic.VerticalLayoutConstraints));
  writeBoolAttribute("Visible", (graphic.flags & kVKPicBoxVisible) != 0);
  writeAttribute("Name", "$ID/");
  closeTag(false);
  return 0;
}

namespace {

// Index of a floating-window fraction (0.05, 0.5, 0.95); -1 for others.
int32_t windowFractionIndex(double fraction) {
  static const double kFractions[] = {0.05, 0.5, 0.95};
  for (int32_t index = 0; index < 3; ++index) {
    // Compares exactly, so a fraction that is merely close, such as 0.051, gives -1 and the movie
    // falls back to the centre position.
    if (fraction == kFractions[index]) return index;
  }
  return -1;
}

// The media's name, or the graphic's file name.
std::string mediaName(const VKMediaRec &media, const VKPicBoxRec &graphic) {
  // A name stored with the media wins; an empty one counts as missing.
  if (media.Name && media.Name->length() > 0)
    return VKEscapeIDMLString(media.Name.get(), kVKEscapeSet523);
  if (!graphic.file.location) return {};
  std::string path = graphic.file.location->cString();
  // Keeps what follows the last slash: "/media/clip.mov" gives "clip.mov", and a path without a
  // slash is used whole.
  const size_t slash = path.find_last_of('/');
  if (slash != std::string::npos) path.erase(0, slash + 1);
  VKRef<VKString> name = VKRef<VKString>::adopt(new VKString(path.c_str()));
  return VKEscapeIDMLString(name.get(), kVKEscapeSet523);
}

std::string mediaFilePath(const VKPicBoxRec &graphic) {
  char path[1025];
  VKCopyPathWithoutFileScheme(graphic.file.location.get(), path);
  VKRef<VKString> text = VKRef<VKString>::adopt(new VKString(path));
  return VKEscapeIDMLString(text.get(), kVKEscapeSet11);
}

}  // namespace

// Must be called last, because it ends the start tag. The caller is expected to have normalized
// ItemTransform already, as both writers that use it do.
int32_t IDMLGraphicWriter::writeMediaPlacementAttributes(VKPicBoxRec &graphic) {
  // Stays empty for movies and sounds, whereas images and imported pages list their overridden
  // properties here.
  writeAttribute("OverriddenPageItemProps", "");
  writeTransformAttribute("ItemTransform", &graphic.ItemTransform);
  writeAttribute("ParentInterfaceChangeCount", "");
  writeAttribute("TargetInterfaceChangeCount", "");
  writeAttribute("LastUpdatedInterfaceChangeCount", "");
  writeAttribute("HorizontalLayoutConstraints",
                 frameWriter.layoutConstraintsText(graphic.HorizontalLayoutConstraints));
  writeAttribute("VerticalLayoutConstraints",
                 frameWriter.layoutConstraintsText(graphic.VerticalLayoutConstraints));
  writeAttribute("LocalDisplaySetting", "Default");
  writeAttribute("AppliedObjectStyle", graphicObjectStyleReference(graphic));
  writeBoolAttribute("Visible", (graphic.flags & kVKPicBoxVisible) != 0);
  closeTag(false);
  return 0;
}

std::string IDMLGraphicWriter::graphicObjectStyleReference(const VKPicBoxRec &graphic) {
  const VKBinaryDict *styles = frameWriter.objectStyleDictionary();
  // Style 0 means none is applied. Without a style dictionary a number could not be turned into a
  // name, so that case refers to "[None]" too.
  if (graphic.AppliedObjectStyle == 0 || styles == nullptr) return "ObjectStyle/$ID/[None]";
  return "ObjectStyle/" +
         valueWriter.styleReferenceName(styles, graphic.AppliedObjectStyle, kVKEscapeSet17);
}

int32_t IDMLGraphicWriter::writeMovieAttributes(VKPageItemRec *item) {
  if (item == nullptr || !item->graphicContent) return 0;
  VKPicBoxRec &graphic = item->graphicContent->record;
  VKMediaRec media;
  // Set before the copy below, which replaces the whole record; it therefore only holds for a
  // graphic without media.
  media.floatingWindowSize = kDefaultWindowSizeCode;
  if (graphic.media) media = graphic.media->record;
  VKMatrixNormalize(&graphic.ItemTransform);
  int32_t position = kWindowPositionCenter;
  if (media.hasPosition != 0) {
    const int32_t x = windowFractionIndex(media.floatingWindowPosition[0]);
    const int32_t y = windowFractionIndex(media.floatingWindowPosition[1]);
    // Rows run along y and columns along x: x = 0.95 and y = 0.05 give 3 * 0 + 2 = 2, while x =
    // 0.05 and y = 0.95 give 3 * 2 + 0 = 6. If either fraction is not one of the three known, the
    // centre is kept.
    if (x >= 0 && y >= 0) position = 3 * y + x;
  }
  int32_t size = media.floatingWindowSize - kWindowSizeFirstCode;
  // Codes 9 to 16 map to indexes 0 to 7. Anything else would point outside that range and becomes
  // the full size, for instance code 8, which gives -1.
  if (size < 0 || size > 7) size = kWindowSizeFull;
  writeObjectRefAttribute("Self", graphic.Self);
  writeAttribute("Name", mediaName(media, graphic));
  writeAttribute("Description", VKEscapeIDMLString(media.Description.get(), kVKEscapeSet1));
  writeEnumAttribute("FloatingWindowPosition", vkIDMLEnumTable::kFloatingWindowPosition, position);
  writeEnumAttribute("FloatingWindowSize", vkIDMLEnumTable::kFloatingWindowSize, size);
  writeBoolAttribute("PlayOnPageTurn", media.PlayOnPageTurn);
  writeAttribute("ShowControls", "false");
  writeBoolAttribute("FloatingWindow", media.FloatingWindow);
  writeAttribute("EmbedInPDF", "false");
  // The media only tells zero from non-zero here, so entries 0 and 2 of the table are used and
  // entry 1 is not.
  writeEnumAttribute("PlayMode", vkIDMLEnumTable::kPlayMode, media.playMode != 0 ? 2 : 0);
  writeBoolAttribute("CustomPoster", media.CustomPoster);
  writeAttribute("FilePath", mediaFilePath(graphic));
  writeAttribute("ControllerSkin", VKEscapeIDMLString(media.ControllerSkin.get(), kVKEscapeSet1));
  writeBoolAttribute("ShowController", media.ShowController);
  writeBoolAttribute("MovieLoop", (media.flags & kVKMediaMovieLoop) != 0);
  // Adds the shared attributes and ends the tag, so nothing may be written to it after this.
  return writeMediaPlacementAttributes(graphic);
}

int32_t IDMLGraphicWriter::writeSoundAttributes(VKPageItemRec *item) {
  if (item == nullptr || !item->graphicContent) return 0;
  VKPicBoxRec &graphic = item->graphicContent->record;
  VKMediaRec media;
  // A sound without media keeps the default record, so its attributes are still written, with the
  // file name standing in for the missing name.
  if (graphic.media) media = graphic.media->record;
  VKMatrixNormalize(&graphic.ItemTransform);
  writeObjectRefAttribute("Self", graphic.Self);
  writeAttribute("Name", mediaName(media, graphic));
  writeAttribute("Description", VKEscapeIDMLString(media.Description.get(), kVKEscapeSet1));
  writeBoolAttribute("PlayOnPageTurn", media.PlayOnPageTurn);
  writeBoolAttribute("DoNotPrintPoster", (media.flags & kVKMediaDoNotPrintPoster) != 0);
  // Fixed to true for sounds, while writeMovieAttributes fixes it to false.
  writeAttribute("EmbedInPDF", "true");
  writeAttribute("FilePath", mediaFilePath(graphic));
  writeBoolAttribute("StopOnPageTurn", (media.flags & kVKMediaStopOnPageTurn) != 0);
  writeBoolAttribute("SoundLoop", (media.flags & kVKMediaSoundLoop) != 0);
  return writeMediaPlacementAttributes(graphic);
}

// Draws on two records: Self, the two strings and the transform come from the graphic, but the
// layout constraints, visibility and name come from the page item that holds it.
int32_t IDMLGraphicWriter::writeHtmlItemAttributes(VKPageItemRec *item) {
  if (item == nullptr || !item->graphicContent) return 0;
  VKPicBoxRec &graphic = item->graphicContent->record;
  VKMatrixNormalize(&graphic.ItemTransform);
  VKString *first = graphic.strings[0].get();
  VKString *second = graphic.strings[1].get();
  // An empty string counts as missing, so it does not keep the other string from being used
  // instead.
  const bool hasFirst = first != nullptr && first->length() > 0;
  const bool hasSecond = second != nullptr && second->length() > 0;
  writeObjectRefAttribute("Self", graphic.Self);
  // Prefers the first string, while RelativeSubPath below prefers the second, and each falls back
  // to the other. With only one of them filled, both attributes carry the same text; with neither,
  // null is passed on to the escaping.
  writeAttribute("HtmlContent", VKEscapeIDMLString(hasFirst    ? first
                                                   : hasSecond ? second
                                                               : nullptr,
                                                   kVKEscapeSet11));
  // The model keeps no fixed-dimensions flag for an HTML item (no reader
  // gives one), so the item is written without fixed dimensions.
  writeAttribute("FixedDimensions", "false");
  writeAttribute("RelativeSubPath", VKEscapeIDMLString(hasSecond  ? second
                                                       : hasFirst ? first
                                                                  : nullptr,
                                                       kVKEscapeSet11));
  writeAttribute("ParentInterfaceChangeCount", "");
  writeAttribute("TargetInterfaceChangeCount", "");
  writeAttribute("LastUpdatedInterfaceChangeCount", "");
  writeAttribute("OverriddenPageItemProps", "");
  writeAttribute("HorizontalLayoutConstraints",
                 frameWriter.layoutConstraintsText(item->HorizontalLayoutConstraints));
  writeAttribute("VerticalLayoutConstraints",
                 frameWriter.layoutConstraintsText(item->VerticalLayoutConstraints));
  writeAttribute("LocalDisplaySetting", "Default");
  writeAttribute("AppliedObjectStyle", "n");
  writeBoolAttribute("Visible", (item->itemFlags & kVKPageItemVisible) != 0);
  const std::string name = VKEscapeIDMLString(item->Name.get(), kVKEscapeSet11);
  // An unnamed item gets the bare "$ID/" prefix, the same text the other graphics carry as their
  // name.
  writeAttribute("Name", name.empty() ? "$ID/" : name);
  writeTransformAttribute("ItemTransform", &graphic.ItemTransform);
  closeTag(false);
  return 0;
}
