/*
 * Writes one ObjectStyle element for each call: a start tag whose attribute order depends on the
 * target version, then the child elements with the style's settings. The start tag is driven by
 * lists of fields that a small helper class walks, looking values up by id in the style's
 * dictionary and leaving out most attributes that have no value. The children go through the
 * frame, transparency and export option writers, which take their indentation from the shared
 * depth, so the depth is set again before each of them. Settings the style lacks are in several
 * places replaced by the document's or by fixed ones. The root style, which stands for no style at
 * all, gets a reduced form without switches, a parent or effects.
 */
#include <string>

#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/graphics/IDMLSwatchWriter.h"
#include "engine/idml_writer/graphics/IDMLTransparencyWriter.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/package/IDMLDesignmapWriter.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/idml_writer/styles/IDMLStyleWriter.h"
#include "engine/idml_writer/styles/IDMLWriterStyleRows.h"
#include "engine/idml_writer/styles/IDMLWriterStyleSupport.h"
#include "engine/idml_writer/values/IDMLValueWriter.h"
#include "engine/model/VKAttribute.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKAnchoredObjectSetting.h"
#include "engine/model/classes/VKColorData.h"
#include "engine/model/classes/VKGridDataInformation.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/classes/VKPageItem.h"
#include "engine/model/classes/VKTextFramePreference.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/swatches/VKSwatchRecords.h"
#include "engine/model/text/VKStoryPreference.h"

// Object styles: the attributes in the order of the target version, the
// category switches, and the settings children that items of the style
// inherit. The writer has no look-up of an object style by id that falls
// back to a group's first style: the page-item defaults, its one user, take
// a style by its id alone and write the built-in one when the id is unknown.

namespace {

using namespace idmlStyleRows;

constexpr int32_t kNamedGridID = kAppliedNamedGrid;
constexpr int32_t kApplyNextParagraphStyleID = kVKIDMLKeyApplyNextParagraphStyle;

// Bits of the style's switches: the 64 category bits, then the option bits
// from 64.
enum Switch : int {
  kFrameFitting = 0,
  kParagraphStyle = 1,
  // Bits 2 to 41 are left out here because the effect switches use them: ten effects with four
  // bits each, listed in kEffectSwitches.
  kTextFrameGeneral = 42,
  kTextFrameBaseline = 43,
  kTextFrameAutoSizing = 44,
  kFill = 45,
  kStroke = 46,
  // This bit and the next one share a single attribute, EnableStrokeAndCornerOptions, which is
  // true when either is set.
  kStrokeEffects = 47,
  kStrokeAndCorner = 48,
  kStoryOptions = 54,
  kAnchoredObject = 55,
  kTextWrap = 56,
  kAltText = 63,
  kTaggedPdf = 64,
  kEpub = 65,
  kExportTagging = 66,
  kFootnotes = 67,
  kTransform = 68,
  kColumnRules = 77,
};

// The attributes of an ObjectStyle start tag, in the names of their lists.
enum class Field {
  // An entry marks a place in the tag, not a promise of output. The switch in write still checks
  // the version and the root style, so one list can serve several versions.
  Self,
  EmitCss,
  EnableTransformAttributes,
  IncludeClass,
  EnableTextFrameAutoSizingOptions,
  Name,
  EnableExportTagging,
  EnableObjectExportAltTextOptions,
  EnableObjectExportTaggedPdfOptions,
  EnableObjectExportEpubOptions,
  ExtendedKeyboardShortcut,
  EnableTextFrameColumnRuleOptions,
  CornerOptionsAndRadii,  // the four corner options, then the four radii
  RunR,                   // the common run, with its corner attributes
  RunRWithoutCorners,
};

// The order for targets below 9.0. Name comes early here, before the common run; the later lists
// move it behind the switches.
constexpr Field kListA[] = {Field::Self,
                            Field::EnableTextFrameAutoSizingOptions,
                            Field::Name,
                            Field::RunR,
                            Field::EnableExportTagging,
                            Field::EnableObjectExportAltTextOptions,
                            Field::EnableObjectExportTaggedPdfOptions,
                            Field::EnableObjectExportEpubOptions};
constexpr Field kListB[] = {Field::Self,
                            Field::EmitCss,
                            Field::EnableTextFrameAutoSizingOptions,
                            Field::EnableExportTagging,
                            Field::EnableObjectExportAltTextOptions,
                            Field::EnableObjectExportTaggedPdfOptions,
                            Field::EnableObjectExportEpubOptions,
                            Field::Name,
                            Field::RunR};
// The order of 13.0: list B with the transform switch and IncludeClass added after EmitCss.
constexpr Field kListC[] = {Field::Self,
                            Field::EmitCss,
                            Field::EnableTransformAttributes,
                            Field::IncludeClass,
                            Field::EnableTextFrameAutoSizingOptions,
                            Field::EnableExportTagging,
                            Field::EnableObjectExportAltTextOptions,
                            Field::EnableObjectExportTaggedPdfOptions,
                            Field::EnableObjectExportEpubOptions,
                            Field::Name,
                            Field::RunR};
// The order from 13.1. The corner options and radii move to the front, so the run at the end must
// be the one without corners; otherwise the same attributes would appear twice in one tag, which
// XML does not allow. The extended shortcut and the column rule switch have places here but start
// at 15.0.
constexpr Field kListD[] = {Field::Self,
                            Field::EnableTransformAttributes,
                            Field::CornerOptionsAndRadii,
                            Field::EmitCss,
                            Field::IncludeClass,
                            Field::EnableTextFrameAutoSizingOptions,
                            Field::ExtendedKeyboardShortcut,
                            Field::EnableTextFrameColumnRuleOptions,
                            Field::EnableExportTagging,
                            Field::EnableObjectExportAltTextOptions,
                            Field::EnableObjectExportTaggedPdfOptions,
                            Field::EnableObjectExportEpubOptions,
                            Field::Name,
                            Field::RunRWithoutCorners};

// The effect switches of one effects-category element, in attribute order,
// as the offset of the object group's bit; the stroke, fill and content
// groups follow at +2, +1 and +3.
struct EffectSwitch {
  const char *name;
  int objectBit;
};
// The rows follow the attribute order, not the bit order. The bit tested is the object bit plus
// the category's offset: the drop shadow of the fill is 10 + 1 = 11, and the gradient feather of
// the content is 38 + 3 = 41, the last bit before kTextFrameGeneral.
constexpr EffectSwitch kEffectSwitches[] = {
    {"EnableTransparency", 2},     {"EnableDropShadow", 10}, {"EnableFeather", 6},
    {"EnableInnerShadow", 14},     {"EnableOuterGlow", 22},  {"EnableInnerGlow", 18},
    {"EnableBevelEmboss", 26},     {"EnableSatin", 30},      {"EnableDirectionalFeather", 34},
    {"EnableGradientFeather", 38},
};
struct EffectCategory {
  const char *element;
  int offset;
};
// The rows are in element order, which is why the offsets run 0, 2, 1, 3: stroke is written before
// fill although its bit comes after.
constexpr EffectCategory kEffectCategories[] = {
    {"ObjectStyleObjectEffectsCategorySettings", 0},
    {"ObjectStyleStrokeEffectsCategorySettings", 2},
    {"ObjectStyleFillEffectsCategorySettings", 1},
    {"ObjectStyleContentEffectsCategorySettings", 3},
};

// Writes the start tag's attributes of one object style.
class ObjectStyleAttributes {
 public:
  // Keeps plain pointers to the writer, the style and both dictionaries and owns none of them, so
  // it must not outlive them. The attributes may be null, in which case the caller uses the short
  // form.
  ObjectStyleAttributes(IDMLStyleWriter *writer, const VKStyle *style, const VKBinaryDict *styles,
                        const VKBinaryDict *attributes)
      : w_(writer),
        style_(style),
        styles_(styles),
        attributes_(attributes),
        noStyle_(style->record.isRoot != 0),
        target_(writer->targetVersion) {}

  // The order of the array is the order in the tag.
  void write(const Field *fields, size_t count) {
    for (size_t index = 0; index < count; ++index) write(fields[index]);
  }

  // The short form of a style without a graphic attribute dictionary.
  void writeShortForm() {
    // Self and Name need the style's id and the family's styles, not the attribute dictionary, so
    // they can be written when that is null.
    write(Field::Self);
    write(Field::Name);
  }

 private:
  bool on(int bit) const {
    return style_->record.objectStyle.enableFlags.test(static_cast<size_t>(bit));
  }
  // A switch that is off is still written, as "false". Nothing is written for the root style or
  // for a target below fromVersion; the default of 0 lets each target through.
  void enable(const char *name, int bit, int32_t fromVersion = 0) {
    if (!noStyle_ && target_ >= fromVersion) w_->writeBoolAttribute(name, on(bit));
  }
  // Null means the style does not set the attribute, and the helpers below then write nothing or
  // pick a default.
  const VKAttributeValue *value(int32_t id) const {
    return w_->valueWriter.attributeForID(attributes_, id);
  }
  // For values that may be stored under either of two ids. The first id wins when both are
  // present.
  const VKAttributeValue *value(int32_t id, int32_t fallbackID) const {
    const VKAttributeValue *found = value(id);
    return found ? found : value(fallbackID);
  }
  void number(const char *name, const VKAttributeValue *found) {
    if (found) w_->writeNumberAttribute(name, numericValue(found));
  }
  // A colour the document's swatches no longer hold (a reader that
  // renumbered its swatches after the default styles were made) is left out:
  // its reference would name nothing in the package.
  void color(const char *name, int32_t id) {
    const VKAttributeValue *found = value(id);
    if (found == nullptr) return;
    const int32_t colorID = integerValue(found);
    const std::string reference = w_->swatchWriter.colorReferenceName(colorID);
    // Just named colours other than black are checked against the swatches. References of another
    // kind, and "Color/Black", go straight to the attribute.
    if (reference.rfind("Color/", 0) == 0 && reference != "Color/Black") {
      // The graphic part writes a Color element only for a swatch kept
      // under its own id that is not the None colour.
      const VKColorData *color = w_->swatchWriter.findColor(colorID);
      // The colour found is compared with the id that was asked for, so a different colour
      // returned in its place does not count as a match.
      if (color == nullptr || color->record.colorID != colorID ||
          (color->record.flags & kVKColorRecordNoColor) != 0) {
        return;
      }
    }
    w_->writeAttribute(name, reference);
  }
  // An overprint is written for a colour that is set and is neither 0 nor
  // the None swatch.
  void overprint(const char *name, int32_t id, int32_t colorID) {
    // The overprint depends on its colour in the same dictionary. With OverprintFill set and
    // FillColor holding the None swatch, nothing is written.
    if (noStyle_) return;
    const VKAttributeValue *found = value(id);
    const VKAttributeValue *colour = value(colorID);
    if (found == nullptr || colour == nullptr) return;
    const int32_t swatch = integerValue(colour);
    if (swatch == 0 || (w_->documentData && swatch == w_->documentData->noneSwatchID)) return;
    w_->writeBoolAttribute(name, numericValue(found) != 0);
  }
  void enumeration(const char *name, int32_t table, int32_t id) {
    if (const VKAttributeValue *found = value(id))
      w_->writeEnumAttribute(name, table, integerValue(found));
  }
  // The stored code is normalised before the name is looked up, as arrowHead does with its own
  // codes.
  void corner(const char *name, const VKAttributeValue *found) {
    if (found) {
      w_->writeEnumAttribute(name, vkIDMLEnumTable::kCornerOptions,
                             VKNormalizeCornerOption(integerValue(found)));
    }
  }
  void arrowHead(const char *name, int32_t id) {
    if (const VKAttributeValue *found = value(id)) {
      w_->writeEnumAttribute(name, vkIDMLEnumTable::kArrowHead,
                             VKNormalizeArrowHead(integerValue(found)));
    }
  }
  // The top left corner alone falls back to the common key. A style that holds just the common
  // option and radius therefore writes these two for the top left and nothing for the other three
  // corners.
  void cornerOptionsAndRadii() {
    corner("TopLeftCornerOption", value(kCornerOptionID, kVKIDMLKeyCornerOption));
    corner("TopRightCornerOption", value(kTopRightCornerOptionID));
    corner("BottomLeftCornerOption", value(kBottomLeftCornerOptionID));
    corner("BottomRightCornerOption", value(kBottomRightCornerOptionID));
    number("TopLeftCornerRadius", value(kCornerRadiusID, kVKIDMLKeyCornerRadius));
    number("TopRightCornerRadius", value(kTopRightCornerRadiusID));
    number("BottomLeftCornerRadius", value(kBottomLeftCornerRadiusID));
    number("BottomRightCornerRadius", value(kBottomRightCornerRadiusID));
  }

  // Tries the id first, then the name kept from reading, then the built-in style for the root, and
  // ends with "n". An id that resolves therefore wins over a kept name that disagrees with it.
  std::string appliedParagraphStyle() const {
    const VKStyleRec &record = style_->record;
    const VKObject *paragraphs = w_->documentData ? w_->documentData->paragraphStyleGroup : nullptr;
    const int32_t paragraphID = record.objectStyle.appliedParagraphStyle;
    // The id is looked up first: a name kept as read is still in its
    // escaped form, and escaping it again would change it.
    if (paragraphID != 0 && paragraphs != nullptr) {
      // Uses the same escape set as the Self of object styles below. An empty result means the id
      // was not resolved, and the search goes on.
      std::string name = w_->valueWriter.styleReferenceName(VKFamilyStyles(paragraphs), paragraphID,
                                                            kVKEscapeSet17);
      if (!name.empty()) return "ParagraphStyle/" + name;
    }
    if (record.thirdName && record.thirdName->length() > 0) {
      return "ParagraphStyle/" + VKEscapeIDMLName(record.thirdName.get(), kVKEscapeSet1);
    }
    // The root style with an id that gave no name still refers to the built-in paragraph style.
    // Other styles in that position get "n".
    if (noStyle_ && paragraphID != 0) return "ParagraphStyle/$ID/[No paragraph style]";
    return "n";
  }

  // The style's named grid by its id among the document's grids, else the
  // grid name the style's attributes carry.
  std::string appliedNamedGrid() const {
    VKString *name = nullptr;
    const int32_t gridID = style_->record.objectStyle.namedGrid;
    const VKBinaryDict *grids = w_->documentData ? w_->documentData->namedGrids : nullptr;
    if (gridID != 0 && grids != nullptr) {
      // The cast gives null for a missing entry and for an object of another class, and both lead
      // on to the name among the attributes.
      if (const auto *grid = dynamic_cast<const VKNamedGrid *>(grids->objectForKey(gridID)))
        name = grid->record.Name.get();
    }
    if (name == nullptr) {
      const VKAttributeValue *found = value(kNamedGridID);
      // The type is checked before the cast because the object member holds a string just for
      // values of the string type.
      if (found && found->type == kVKAttributeTypeString)
        name = static_cast<VKString *>(found->value.object);
    }
    // A stored name of "n" already means no grid. Without this test it would come out as
    // "NamedGrid/n", a reference to a grid of that name.
    if (name == nullptr || name->length() == 0 || std::string(name->cString()) == "n") return "n";
    return "NamedGrid/" + VKEscapeIDMLName(name, kVKEscapeSet11);
  }

  // The long run of attributes common to all versions, in their fixed order. The flag is false for
  // list D, which has already written the four corners near the start of the tag.
  void writeRunR(bool withCorners) {
    w_->writeAttribute("AppliedParagraphStyle", appliedParagraphStyle());
    if (!noStyle_) {
      // Unlike the numbers and colours below, this attribute is written without a stored value
      // too, as "false".
      const VKAttributeValue *next = value(kApplyNextParagraphStyleID);
      w_->writeBoolAttribute("ApplyNextParagraphStyle", next && numericValue(next) != 0);
    }
    enable("EnableFill", kFill);
    enable("EnableStroke", kStroke);
    enable("EnableParagraphStyle", kParagraphStyle);
    enable("EnableTextFrameGeneralOptions", kTextFrameGeneral);
    enable("EnableTextFrameBaselineOptions", kTextFrameBaseline);
    enable("EnableStoryOptions", kStoryOptions);
    enable("EnableTextWrapAndOthers", kTextWrap);
    enable("EnableAnchoredObjectOptions", kAnchoredObject);
    // The single radius for all corners, read from the same two ids as the top left radius.
    number("CornerRadius", value(kCornerRadiusID, kVKIDMLKeyCornerRadius));
    color("FillColor", kFillColorID);
    number("FillTint", value(kFillTintID));
    overprint("OverprintFill", kOverprintFillID, kFillColorID);
    number("StrokeWeight", value(kStrokeWeightID));
    if (const VKAttributeValue *miter = value(kMiterLimitID)) {
      // The limit is written as a whole number and its fraction is cut off, not rounded: 4.7
      // becomes 4.
      w_->writeIntAttribute("MiterLimit", static_cast<int32_t>(numericValue(miter)));
    }
    enumeration("EndCap", vkIDMLEnumTable::kEndCap, kEndCapID);
    enumeration("EndJoin", vkIDMLEnumTable::kEndJoin, kEndJoinID);
    // The stroke type names a stroke style rather than a plain enumeration value, so it goes
    // through the shared row writer with the stroke kind.
    writeRow(w_, attributes_, {"StrokeType", kStrokeTypeID, Kind::stroke, 0});
    arrowHead("LeftLineEnd", kLeftLineEndID);
    arrowHead("RightLineEnd", kRightLineEndID);
    color("StrokeColor", kStrokeColorID);
    number("StrokeTint", value(kStrokeTintID));
    overprint("OverprintStroke", kOverprintStrokeID, kStrokeColorID);
    color("GapColor", kGapColorID);
    number("GapTint", value(kGapTintID));
    overprint("OverprintGap", kOverprintGapID, kGapColorID);
    enumeration("StrokeAlignment", vkIDMLEnumTable::kStrokeAlignment, kStrokeAlignmentID);
    if (const VKAttributeValue *nonprinting = value(kNonprintingID)) {
      // Any stored number other than zero counts as true. A style without the value leaves the
      // attribute out.
      w_->writeBoolAttribute("Nonprinting", numericValue(nonprinting) != 0);
    }
    number("GradientFillAngle", value(kGradientFillAngleID));
    number("GradientStrokeAngle", value(kGradientStrokeAngleID));
    // Written for each style that reaches the run, the root included, with "n" when no grid is
    // found.
    w_->writeAttribute("AppliedNamedGrid", appliedNamedGrid());
    if (!noStyle_) w_->writeAttribute("KeyboardShortcut", keyboardShortcut(style_));
    if (withCorners) cornerOptionsAndRadii();
    enable("EnableFrameFittingOptions", kFrameFitting);
    // The common corner option is written even when the style has none, with 0 passed to the
    // normaliser. The separate corner options are left out in that case.
    const VKAttributeValue *cornerOption = value(kCornerOptionID, kVKIDMLKeyCornerOption);
    w_->writeEnumAttribute("CornerOption", vkIDMLEnumTable::kCornerOptions,
                           VKNormalizeCornerOption(cornerOption ? integerValue(cornerOption) : 0));
    if (!noStyle_)
      w_->writeBoolAttribute("EnableStrokeAndCornerOptions",
                             on(kStrokeEffects) || on(kStrokeAndCorner));
    // The arrow head attributes start at 12.0, and from there each is written just when the style
    // holds a value.
    if (target_ >= vkInDesignVersion::kVersion12) {
      enumeration("ArrowHeadAlignment", vkIDMLEnumTable::kArrowHeadAlignment,
                  kArrowHeadAlignmentID);
      number("LeftArrowHeadScale", value(kLeftArrowHeadScaleID));
      number("RightArrowHeadScale", value(kRightArrowHeadScaleID));
    }
    enable("EnableTextFrameFootnoteOptions", kFootnotes, vkInDesignVersion::kVersion12);
  }

  void write(Field field) {
    // An id of 0 stands for the built-in None style, in Self as well as in Name.
    const int32_t id = style_->record.Self;
    switch (field) {
      case Field::Self: {
        // An unknown id gives an empty name and falls back to None too, so Self is never a bare
        // "ObjectStyle/".
        std::string self = w_->valueWriter.styleReferenceName(styles_, id, kVKEscapeSet17);
        w_->writeAttribute(
            "Self", "ObjectStyle/" + (id == 0 || self.empty() ? std::string("$ID/[None]") : self));
        break;
      }
      case Field::Name: {
        // Name is looked up again with another escape set than Self, so the two can spell the same
        // style differently. The text of one must not be reused for the other.
        std::string name = w_->valueWriter.styleReferenceName(styles_, id, kVKEscapeSet67);
        w_->writeNameAttribute("Name", id == 0 || name.empty() ? "$ID/[None]" : name.c_str());
        break;
      }
      case Field::EmitCss:
        if (target_ >= vkInDesignVersion::kVersion10)
          w_->writeBoolAttribute("EmitCss", (style_->record.exportFlags & kVKStyleEmitCss) != 0);
        break;
      case Field::IncludeClass:
        if (target_ >= vkInDesignVersion::kVersion10) {
          w_->writeBoolAttribute("IncludeClass",
                                 (style_->record.exportFlags & kVKStyleIncludeClass) != 0);
        }
        break;
      case Field::EnableTransformAttributes:
        enable("EnableTransformAttributes", kTransform, vkInDesignVersion::kVersion13);
        break;
      case Field::EnableTextFrameAutoSizingOptions:
        enable("EnableTextFrameAutoSizingOptions", kTextFrameAutoSizing);
        break;
      case Field::EnableExportTagging:
        enable("EnableExportTagging", kExportTagging, vkInDesignVersion::kVersion9);
        break;
      case Field::EnableObjectExportAltTextOptions:
        enable("EnableObjectExportAltTextOptions", kAltText, vkInDesignVersion::kVersion9);
        break;
      case Field::EnableObjectExportTaggedPdfOptions:
        enable("EnableObjectExportTaggedPdfOptions", kTaggedPdf, vkInDesignVersion::kVersion9);
        break;
      case Field::EnableObjectExportEpubOptions:
        enable("EnableObjectExportEpubOptions", kEpub, vkInDesignVersion::kVersion9);
        break;
      case Field::ExtendedKeyboardShortcut:
        // No extended shortcut is read from the style: the value is fixed at zeros for targets
        // from 15.0, and the root style goes without it.
        if (!noStyle_ && target_ >= vkInDesignVersion::kVersion15)
          w_->writeAttribute("ExtendedKeyboardShortcut", "0 0 0");
        break;
      case Field::EnableTextFrameColumnRuleOptions:
        enable("EnableTextFrameColumnRuleOptions", kColumnRules, vkInDesignVersion::kVersion15);
        break;
      case Field::CornerOptionsAndRadii:
        cornerOptionsAndRadii();
        break;
      case Field::RunR:
        writeRunR(true);
        break;
      case Field::RunRWithoutCorners:
        writeRunR(false);
        break;
    }
  }

  IDMLStyleWriter *w_;
  const VKStyle *style_;
  const VKBinaryDict *styles_;
  const VKBinaryDict *attributes_;
  bool noStyle_;
  int32_t target_;
};

// The length is taken from the array type, so a field added to a list is written without a count
// to keep in step.
template <size_t N>
void writeList(ObjectStyleAttributes &writer, const Field (&fields)[N]) {
  writer.write(fields, N);
}

// The settings an object style applies when it has no anchored object
// setting of its own: inline, pinned, at the bottom right of the line.
VKAnchoredObjectSettingRec defaultStyleAnchoring() {
  VKAnchoredObjectSettingRec settings;
  settings.AnchoredPosition = 0;
  settings.flags = VKAnchoredObjectSettingRec::kPinPosition;
  settings.AnchorPoint = 8;
  settings.HorizontalAlignment = 2;
  settings.HorizontalReferencePoint = 1;
  settings.VerticalAlignment = 0;
  settings.VerticalReferencePoint = 4;
  settings.AnchorXoffset = 0;
  settings.AnchorYoffset = 0;
  settings.AnchorSpaceAbove = 0;
  return settings;
}

// The document's baseline grid of text frames, which object styles with
// text frame options carry when they were given no grid of their own.
VKBaselineFrameGridRec documentBaselineGrid(const VKDocumentDataRec *document) {
  // Without a document the result is an empty record whose mark has not been raised.
  if (document == nullptr) return VKBaselineFrameGridRec{};
  VKBaselineFrameGridRec grid = VKDocumentBaselineFrameGrid(*document);
  // A value other than zero marks a grid as given. It is the same test that writeObjectStyle makes
  // on the style's own grid before it turns to this one.
  grid.value = 1;
  return grid;
}

}  // namespace

// Writes nothing without a document, an object style group or a style. The group comes from
// documentData, so past this check documentData is set, and the uses of its contour and
// transparency below rely on that.
int32_t IDMLStyleWriter::writeObjectStyle(const VKStyle *style) {
  const VKObject *group = documentData ? documentData->objectStyleGroup : nullptr;
  if (group == nullptr || style == nullptr) return 0;
  const VKStyleRec &record = style->record;
  const VKObjectStyleSettings &settings = record.objectStyle;
  const bool noStyle = record.isRoot != 0;
  // Styles made here keep their graphic attributes apart; those read from a
  // package keep them with their other attributes.
  const VKBinaryDict *attributes =
      settings.graphicAttributes ? settings.graphicAttributes.get() : record.attributes.get();
  // Kept because the depth is changed for each child below and must be back at this level for the
  // end tag and for the caller.
  const int32_t level = depth;
  const int32_t target = targetVersion;

  indent(level);
  beginElement("ObjectStyle");
  ObjectStyleAttributes start(this, style, VKFamilyStyles(group), attributes);
  // The newest order is tested first, so each later branch can leave out the upper bound. A target
  // of 3840 takes list D and 2560 takes list B.
  if (attributes == nullptr) {
    start.writeShortForm();
  } else if (target >= vkInDesignVersion::kVersion13_1) {
    writeList(start, kListD);
  } else if (target == vkInDesignVersion::kVersion13) {
    writeList(start, kListC);
  } else if (target >= vkInDesignVersion::kVersion9) {
    writeList(start, kListB);
  } else {
    writeList(start, kListA);
  }
  // The element stays open for its children; endElement at the bottom closes it.
  closeTag(false);
  depth = level;
  // The root style has no parent to refer to, so it gets no based-on properties.
  if (!noStyle) writeBasedOnProperties(this, group, style, "ObjectStyle", "[None]");

  const int32_t childLevel = level + 1;
  // The export tag map, the transform attributes and the export options are written from 9.0 on,
  // the transform attributes from 13.0. All three come before the frame settings.
  if (target >= vkInDesignVersion::kVersion9) {
    depth = childLevel;
    writeObjectStyleExportTagMap(style);
    depth = childLevel;
    if (target >= vkInDesignVersion::kVersion13) writeTransformAttributeOption(style);
    // The depth must be exact here. Options that are null are answered from bytes kept under the
    // target version and the depth, so a wrong depth would fetch or store text with the wrong
    // indentation.
    depth = childLevel;
    writeObjectExportOption(
        static_cast<const VKObjectExportOptions *>(settings.exportOptions.get()));
  }
  const auto *frameOptions =
      static_cast<const VKTextFrameOptions *>(settings.textFrameOptions.get());
  // Text frame options decide over three children: the preference and baseline grid here, and the
  // footnote options near the end. A style without them writes none of the three.
  if (frameOptions != nullptr) {
    depth = childLevel;
    frameWriter.writeTextFramePreference(&frameOptions->record, -1);
    depth = childLevel;
    // The style's own grid counts when its value is not zero; otherwise the document's grid stands
    // in. The result is a local copy, which lives through the call that takes its address.
    const VKBaselineFrameGridRec grid = settings.baselineGrid.value != 0
                                            ? settings.baselineGrid
                                            : documentBaselineGrid(documentData);
    frameWriter.writeBaselineFrameGridOption(&grid);
  }
  depth = childLevel;
  const auto *anchoring =
      static_cast<const VKAnchoredObjectSetting *>(settings.anchoredObjectSetting.get());
  // Built whether or not it is needed, so that the pointer handed on below refers to a record that
  // lives until the function ends.
  const VKAnchoredObjectSettingRec fallbackAnchoring = defaultStyleAnchoring();
  frameWriter.writeAnchoredObjectSetting(anchoring ? &anchoring->record : &fallbackAnchoring,
                                         nullptr);
  depth = childLevel;
  // The wrap is the style's own, while its contour comes from the document when the style has none
  // marked as given.
  frameWriter.writeTextWrapSettings(&settings.textWrap, settings.contour.value != 0
                                                            ? &settings.contour
                                                            : &documentData->contourOption);
  depth = childLevel;
  const auto *story = static_cast<const VKStoryPreference *>(settings.storyPreference.get());
  // A style without a story preference passes null on, not a default record made here.
  frameWriter.writeStoryPreference(story ? &story->record : nullptr);
  depth = childLevel;
  frameWriter.writeFrameFittingOption(settings.frameFittingAttributes.get(), nullptr);
  // Transparency and the four effect elements belong to real styles, as the switches in the start
  // tag do.
  if (!noStyle) {
    depth = childLevel;
    // The document's default transparency goes along with the style's own settings, together with
    // the style's id.
    transparencyWriter.writeTransparencySettings(&settings.transparency,
                                                 &documentData->defaultTransparency, record.Self);
    // Four elements with ten switches each, and switches that are off are written as well. For the
    // stroke element the drop shadow is bit 10 + 2 = 12.
    for (const EffectCategory &category : kEffectCategories) {
      indent(childLevel);
      beginElement(category.element);
      for (const EffectSwitch &effect : kEffectSwitches) {
        writeBoolAttribute(
            effect.name,
            settings.enableFlags.test(static_cast<size_t>(effect.objectBit + category.offset)));
      }
      closeTag(true);
    }
  }
  // Uses the same record as the text frame preference above but has its place after the effects,
  // so the two calls cannot be joined.
  if (frameOptions != nullptr) {
    depth = childLevel;
    frameWriter.writeFootnoteOptionsObject(&frameOptions->record, nullptr);
  }
  // Puts the depth back to what the caller had, which also lines the end tag up with the start
  // tag.
  depth = level;
  indent(level);
  endElement("ObjectStyle");
  return 0;
}

// Expects the depth to be set by the caller and leaves it unchanged in its own code. A null style
// writes no element at all.
int32_t IDMLStyleWriter::writeTransformAttributeOption(const VKStyle *style) {
  if (style == nullptr) return 0;
  const VKTransformAttributeOption &option = style->record.objectStyle.transformOption;
  indent(depth);
  beginElement("TransformAttributeOption");
  // Position and size each have a mark of their own, so a value of 0 that was set is written as 0
  // and one that was not set is left out.
  if (option.xSet != 0) writeNumberAttribute("TransformAttrX", option.x);
  if (option.ySet != 0) writeNumberAttribute("TransformAttrY", option.y);
  if (option.widthSet != 0) writeNumberAttribute("TransformAttrWidth", option.width);
  if (option.heightSet != 0) writeNumberAttribute("TransformAttrHeight", option.height);
  // The two references and the anchor point have no such mark and are written for each style.
  writeEnumAttribute("TransformAttrLeftReference", vkIDMLEnumTable::kTransformPositionReference,
                     option.leftReference);
  writeEnumAttribute("TransformAttrTopReference", vkIDMLEnumTable::kTransformPositionReference,
                     option.topReference);
  writeEnumAttribute("TransformAttrRefAnchorPoint", vkIDMLEnumTable::kAnchorPoint,
                     option.anchorPoint);
  closeTag(true);
  return 0;
}
