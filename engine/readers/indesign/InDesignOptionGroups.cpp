// Option groups that the document defaults, page items and object styles
// share: labels, grid data, the baseline frame grid, text wrap and contour,
// story, anchored-object and text-frame options, column rules, object
// export options and tag maps, and animations. Each reads its fields in
// file order from the data's position into the group it is given.

#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/numbers/VKNarrow.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKInteractiveElements.h"
#include "engine/model/classes/VKObjectExportOptions.h"
#include "engine/model/classes/VKPageItemSetup.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/defaults/VKRecordInitialisers.h"
#include "engine/model/styles/VKStyleMapping.h"
#include "engine/model/text/VKStorySupport.h"
#include "engine/readers/indesign/IDObjectAccess.h"
#include "engine/readers/indesign/IDOptionGroupReader.h"
#include "engine/readers/indesign/IDPathReader.h"
#include "engine/readers/indesign/InDesignPartsSupport.h"

namespace vkReader {

namespace tag = vkInDesignPacket;

using namespace vkInDesignVersion;

using parts::readFlag;
using parts::readLong;
using parts::readShort;
using parts::setBit;

namespace {

// Bits of the story group's flags beside the model's own.
constexpr uint32_t kStoryOptionsRead = 1u << 0;
// Set by readStoryOptions when the data held no direction of its own, so that StoryDirection was
// worked out rather than read.
constexpr uint32_t kStoryDirectionFromDocument = 1u << 1;
// Wrap flags taken from the wrap object.
constexpr uint32_t kWrapContourFromObject = 1u << 2;
// Decides in readTextWrapOptions whether the wrap path is loaded at all; without it the group gets
// flags and offsets but no path.
constexpr uint32_t kWrapUserModifiedContour = 1u << 3;

// Keeps a motion path point's stored type and whether it is curved.
void markCurve(VKAnimationDataPathRec *fields, int16_t kind) {
  // The anchor and both directions must be filled before the call, because the curve test below
  // works on copies of them.
  fields->pointType = kind;
  VKPathPoint point;
  point.kind = kind;
  point.anchor = {fields->anchor[0], fields->anchor[1]};
  point.leftDirection = {fields->leftDirection[0], fields->leftDirection[1]};
  point.rightDirection = {fields->rightDirection[0], fields->rightDirection[1]};
  fields->curved = VKPathPointIsCurved(&point) ? 1 : 0;
}

// Takes two doubles, 16 bytes, from the data's position. The smallest record sizes in
// readAnimationSetting (24 and 20) count one such point each.
void readPoint(VKData *data, double *point) {
  point[0] = data->readDouble();
  point[1] = data->readDouble();
}

}  // namespace

// Turns a stored key and value into an array holding one pair. The caller owns the array. An empty
// key or value gives null, but both strings have been read by then, so the position is past them
// either way.
VKArray *IDOptionGroupReader::readLabel(VKData *data) {
  auto key = VKRef<VKString>::adopt(objects_.readString(data));
  auto value = VKRef<VKString>::adopt(objects_.readString(data));
  if (key->length() == 0 || value->length() == 0) return nullptr;
  auto pair = VKRef<VKKeyValue>::adopt(new VKKeyValue());
  pair->record.Key = key;
  pair->record.Value = value;
  auto *label = new VKArray(2, 2);
  label->addObject(pair.get());
  return label;
}

// The caller says through withCountLocation whether a count location follows the other fields; the
// data itself isn't asked. A page item's frame grid is read without it.
void IDOptionGroupReader::readGridDataInformation(VKData *data, VKGridDataInformationRec *group,
                                                  bool withCountLocation) {
  group->value = 1;
  // The applied font is a font id; the model keeps it beside the font name
  // a package gives.
  group->secondValue = readLong(data);
  group->FontStyle = VKRef<VKString>::adopt(objects_.readString(data));
  group->PointSize = data->readDouble();
  group->CharacterAki = data->readDouble();
  group->LineAki = data->readDouble();
  group->VerticalScale = data->readDouble();
  group->HorizontalScale = data->readDouble();
  group->LineAlignment = readLong(data);
  group->GridView = readLong(data);
  group->GridAlignment = readLong(data);
  group->CharacterAlignment = readLong(data);
  // 3 stands both when the location is not stored and when it is stored as 0; a stored 1 replaces
  // it with 1.
  group->CharacterCountLocation = 3;
  if (withCountLocation) {
    const int32_t location = readLong(data);
    if (location != 0) group->CharacterCountLocation = location;
  }
}

// The group keeps no present mark of its own: the document's group always
// exists (the document defaults fill it and the writer always writes it),
// and a text frame's grid is marked present by readTextFrameOptions.
void IDOptionGroupReader::readBaselineFrameGridOption(VKData *data,
                                                      VKBaselineFrameGridOption *group) {
  // readTextFrameOptions calls this in the middle of a longer record, so the widths and order of
  // these five fields also decide where its later fields begin.
  group->UseCustomBaselineFrameGrid = readShort(data);
  group->StartingOffsetForBaselineFrameGrid = data->readDouble();
  group->BaselineFrameGridRelativeOption = readShort(data);
  group->BaselineFrameGridIncrement = data->readDouble();
  group->BaselineFrameGridColor = readLong(data);
}

// Works in two steps: the fixed fields come from the data, then the object named by the wrap id
// supplies the contour flags and, for a contour the user modified, the path. The early returns
// leave a usable group with what was read so far.
void IDOptionGroupReader::readTextWrapOptions(VKData *data, VKTextWrapRec *group,
                                              bool isDocumentDefault) {
  group->value = 1;
  group->TextWrapMode = readShort(data);
  setBit(&group->flags, kVKTextWrapInverse, readFlag(data));
  // The document defaults store no wrap id. Reading one there would take four bytes of the left
  // offset and shift every field after it.
  const int32_t wrapId = isDocumentDefault ? 0 : readLong(data);
  group->secondValue = wrapId;
  // These sides are stored left, top, right, bottom, while the inset spacing in
  // readTextFrameOptions is stored left, right, top, bottom. The two sequences can't share a
  // reader.
  group->TextWrapOffset.left = data->readDouble();
  group->TextWrapOffset.top = data->readDouble();
  group->TextWrapOffset.right = data->readDouble();
  group->TextWrapOffset.bottom = data->readDouble();
  // Before version 5 neither value is in the data, so both are set without reading and the
  // position stays put.
  if (context_.versionCode < kVersion5) {
    setBit(&group->flags, kVKTextWrapApplyToMasterPageOnly, false);
    group->TextWrapSide = 0;
  } else {
    // The stored value has the opposite sense.
    setBit(&group->flags, kVKTextWrapApplyToMasterPageOnly, data->readUInt16() == 0);
    group->TextWrapSide = readShort(data);
  }
  // Cleared before the returns below, so a group without a wrap object, or one whose object can't
  // be loaded, never keeps this mark from earlier use.
  setBit(&group->flags, kWrapUserModifiedContour, false);
  if (isDocumentDefault || wrapId < 1) return;

  auto object = VKRef<IDMarkerPacket>::adopt(objects_.loadObject(wrapId));
  if (!object) return;
  // The same tag gives a page item its locked flag; on the wrap object its low bit goes to the
  // contour flag instead.
  IDPacket *source = InDesignFileMgr::packetOfObject(object.get(), tag::kLocked);
  if (objects_.hasPacketData(source))
    setBit(&group->flags, kWrapContourFromObject, (source->data->readUInt32() & 1) != 0);
  IDPacket *modified = InDesignFileMgr::packetOfObject(object.get(), tag::kUserModifiedContour);
  if (objects_.hasPacketData(modified)) {
    // The flag comes after eight bytes that are not kept.
    modified->data->skip(8);
    setBit(&group->flags, kWrapUserModifiedContour, readFlag(modified->data.get()));
  }
  if (!(group->flags & kWrapUserModifiedContour)) return;
  // The alternative packet is tried when the main one is missing or has at most four bytes, which
  // is no more than the leading word tested below.
  IDPacket *path = InDesignFileMgr::packetOfObject(object.get(), tag::kPathGeometry);
  if (path == nullptr || !path->data || path->data->length() <= 4)
    path = InDesignFileMgr::packetOfObject(object.get(), tag::kPathGeometryAlternative);
  if (!objects_.hasPacketData(path)) return;
  VKData *pathData = path->data.get();
  // A leading word of zero means there is no path to read. Otherwise the position goes back four
  // bytes, because readPathGeometry has to start at that same word.
  if (pathData->readUInt32() == 0) return;
  pathData->skip(-4);
  VKMatrix identity{};
  // adopt takes over the reference that readPathGeometry returns, so the group owns the path. A
  // page item's own path is read with its page transform; this one gets a separate local matrix.
  group->wrapPath = VKRef<VKObject>::adopt(paths_.readPathGeometry(pathData, &identity));
}

// Widths are mixed here: one byte, two shorts, then another byte. Reading either byte as a short
// would misplace what follows it.
void IDOptionGroupReader::readContourOptions(VKData *data, VKContourRec *group) {
  group->value = 1;
  group->ContourType = readLong(data);
  group->threshold = data->readDouble();
  group->values[0] = data->readByte();
  group->values[1] = readShort(data);
  group->values[2] = readShort(data);
  group->IncludeInsideEdges = data->readByte();
}

// Handles a long and a short form of the record. The fields up to FrameType take 2 + 8 + 4 + 2 =
// 16 bytes, so a length of 18 or more means that a two-byte direction follows.
void IDOptionGroupReader::readStoryOptions(VKData *data, VKStoryPreferenceRec *group,
                                           bool shiftOldValues) {
  group->flags |= kStoryOptionsRead;
  group->StoryOrientation = readShort(data);
  group->OpticalMarginSize = data->readDouble();
  group->OpticalMarginAlignment = readLong(data);
  group->FrameType = readShort(data);
  if (data->length() >= 18) {
    // The stored code is moved up by one and wraps to 0 above 2: stored 0 gives 1, 1 gives 2 and 2
    // gives 0.
    group->StoryDirection = readShort(data) + 1;
    if (group->StoryDirection > 2) group->StoryDirection = 0;
    return;
  }
  // Applies the same move to the short form's frame type and orientation when the caller asks for
  // it. It must come before the direction is chosen, since that choice tests the moved frame type.
  if (shiftOldValues) {
    group->FrameType = group->FrameType + 1 > 2 ? 0 : group->FrameType + 1;
    group->StoryOrientation = group->StoryOrientation + 1 > 2 ? 0 : group->StoryOrientation + 1;
  }
  group->flags |= kStoryDirectionFromDocument;
  // With a frame type other than 0 the document's story direction is used, so the document's story
  // preference has to be filled first. A stored frame type of 2 that has been shifted is 0 here
  // and gives direction 0.
  group->StoryDirection =
      group->FrameType != 0 ? context_.dataRec()->storyPreference.StoryDirection : 0;
}

void IDOptionGroupReader::readAnchoredObjectOptions(VKData *data,
                                                    VKAnchoredObjectSettingRec *group) {
  group->AnchorYoffset = data->readDouble();
  group->AnchorSpaceAbove = data->readDouble();
  group->AnchorXoffset = data->readDouble();
  // Sixteen bytes between the offsets and the position codes are passed over without being kept.
  data->skip(16);
  group->AnchoredPosition = readShort(data);
  group->HorizontalReferencePoint = readShort(data);
  group->VerticalReferencePoint = readShort(data);
  // The two anchor values are interleaved with the alignments in the data, so they are held in
  // locals until both are known.
  const int32_t a = readShort(data);
  group->HorizontalAlignment = readShort(data);
  const int32_t b = readShort(data);
  group->VerticalAlignment = readShort(data);
  setBit(&group->flags, VKAnchoredObjectSettingRec::kSpineRelative, readFlag(data));
  setBit(&group->flags, VKAnchoredObjectSettingRec::kPinPosition, readFlag(data));
  setBit(&group->flags, VKAnchoredObjectSettingRec::kLockPosition, readFlag(data));
  group->anchorValueA = a;
  group->anchorValueB = b;
  // Joins the two values into one number on a three by three grid, with b choosing the row and a
  // counting backwards along it. For values 0 to 2 the result is 0 to 8: a = 2, b = 0 gives 0; a =
  // 1, b = 1 gives 4; a = 0, b = 2 gives 8. The raw values stay in the group beside it.
  group->AnchorPoint = b * 3 - a + 2;
}

// Reads the part common to all versions, then the frame's baseline grid, then the
// version-dependent tail through readTextFrameOptionsExtension. frameGrid may be null when the
// caller has no use for the grid.
void IDOptionGroupReader::readTextFrameOptions(VKData *data, VKTextFramePreferenceRec *group,
                                               VKBaselineFrameGridRec *frameGrid) {
  group->flags |= kVKTextFramePreferenceGiven;
  group->TextColumnFixedWidth = data->readDouble();
  group->TextColumnGutter = data->readDouble();
  group->MinimumFirstBaselineOffset = data->readDouble();
  group->VerticalThreshold = data->readDouble();
  // Before version 7 the test short-circuits: the bit is set and nothing is read. From version 7
  // on the flag is in the data and must be consumed here, ahead of the inset spacing.
  setBit(&group->flags, kVKTextFrameVerticalBalanceColumns,
         context_.versionCode < kVersion7 || readFlag(data));
  // Version 7 gets this mark here; from version 8 on the extension sets it as well, after reading
  // the sizing fields.
  if (context_.versionCode >= kVersion7) group->flags |= kVKTextFrameAutoSizingGiven;
  group->InsetSpacing.left = data->readDouble();
  group->InsetSpacing.right = data->readDouble();
  group->InsetSpacing.top = data->readDouble();
  group->InsetSpacing.bottom = data->readDouble();
  group->TextColumnCount = readLong(data);
  setBit(&group->flags, kVKTextFrameUseFixedColumnWidth, readFlag(data));
  setBit(&group->flags, kVKTextFrameIgnoreWrap, readFlag(data));
  group->VerticalJustification = readShort(data);
  group->FirstBaselineOffset = readShort(data);
  data->skip(4);
  // The frame's own baseline grid; the text-frame record keeps none, so it
  // goes to frameGrid.
  VKBaselineFrameGridOption baselineGrid;
  // Read even when frameGrid is null, because the extension's fields begin right after the grid.
  readBaselineFrameGridOption(data, &baselineGrid);
  if (frameGrid != nullptr) {
    *frameGrid = VKBaselineFrameGridOf(baselineGrid);
    // Has to follow the assignment above, which replaces the whole record including this mark.
    frameGrid->value = 1;
  }
  readTextFrameOptionsExtension(data, group);
}

// Continues at the position readTextFrameOptions left. The tail grows with the version: sizing
// fields from version 8, footnote fields from version 12 and a column rule from version 15. The
// last two are also skipped when the data has ended.
void IDOptionGroupReader::readTextFrameOptionsExtension(VKData *data,
                                                        VKTextFramePreferenceRec *group) {
  if (context_.versionCode < kVersion8) {
    // Nothing is stored for these versions, so only the reference point is given a value; the
    // other sizing fields stay as the caller passed them.
    group->AutoSizingReferencePoint = 4;
  } else {
    // Each use flag comes directly before the measure it governs, except the last one, which has
    // no measure.
    setBit(&group->flags, kVKTextFrameUseFlexibleColumnWidth, readFlag(data));
    group->TextColumnMaxWidth = data->readDouble();
    group->AutoSizingType = readShort(data);
    group->AutoSizingReferencePoint = readShort(data);
    setBit(&group->flags, kVKTextFrameUseMinimumHeightForAutoSizing, readFlag(data));
    group->MinimumHeightForAutoSizing = data->readDouble();
    setBit(&group->flags, kVKTextFrameUseMinimumWidthForAutoSizing, readFlag(data));
    group->MinimumWidthForAutoSizing = data->readDouble();
    setBit(&group->flags, kVKTextFrameUseNoLineBreaksForAutoSizing, readFlag(data));
    group->flags |= kVKTextFrameAutoSizingGiven;
  }
  // The version alone isn't enough: a record of version 12 or later may end here, and then the
  // document's values below are used.
  if (context_.versionCode >= kVersion12 && !data->isAtEnd()) {
    group->EnableOverrides = static_cast<uint16_t>(data->readUInt16());
    group->SpanFootnotesAcross = static_cast<uint16_t>(data->readUInt16());
    group->MinimumSpacingOption = data->readDouble();
    group->SpaceBetweenFootnotes = data->readDouble();
    if (context_.versionCode >= kVersion15 && !data->isAtEnd())
      readColumnRuleOptions(data, &group->columnRule);
    // Leaves before the document's values would overwrite the four fields just read.
    return;
  }
  // Frames without stored footnote settings take the document's, so the document's text-frame
  // preference must be complete before frames are read.
  const VKTextFramePreferenceRec &defaults = context_.dataRec()->textFramePreference;
  group->EnableOverrides = defaults.EnableOverrides;
  group->SpanFootnotesAcross = defaults.SpanFootnotesAcross;
  group->MinimumSpacingOption = defaults.MinimumSpacingOption;
  group->SpaceBetweenFootnotes = defaults.SpaceBetweenFootnotes;
}

// Thirteen fields in a fixed sequence with mixed widths, 60 bytes together (seven two-byte words,
// two longs and the rest doubles makes the order matter more than the total). Nothing here tests
// for a short record.
void IDOptionGroupReader::readColumnRuleOptions(VKData *data, VKColumnRuleRec *group) {
  group->value = 1;
  group->ColumnRuleOverride = data->readUInt16();
  group->ColumnRuleOffset = data->readDouble();
  group->ColumnRuleTopInset = data->readDouble();
  group->ColumnRuleInsetChainOverride = data->readUInt16();
  group->ColumnRuleBottomInset = data->readDouble();
  group->ColumnRuleStrokeWidth = data->readDouble();
  group->ColumnRuleStrokeColor = readLong(data);
  group->strokeValues[0] = data->readUInt16();
  group->strokeValues[1] = data->readUInt16();
  group->ColumnRuleStrokeType = readLong(data);
  group->ColumnRuleStrokeTint = data->readDouble();
  group->ColumnRuleOverprintOverride = data->readUInt16();
  group->lastValue = data->readUInt16();
}

// Strings of varying length lie between the fixed fields, so no field has a constant offset and
// each can be found only by reading everything before it.
void IDOptionGroupReader::readObjectExportOptions(VKData *data, VKObjectExportOptionsRec *record) {
  record->given = 1;
  record->AltTextSourceType = readLong(data);
  record->CustomAltText = VKRef<VKString>::adopt(objects_.readString(data));
  record->altTexts[0] = VKRef<VKString>::adopt(objects_.readString(data));
  record->altTexts[1] = VKRef<VKString>::adopt(objects_.readString(data));
  record->ActualTextSourceType = readLong(data);
  record->CustomActualText = VKRef<VKString>::adopt(objects_.readString(data));
  record->actualTexts[0] = VKRef<VKString>::adopt(objects_.readString(data));
  record->actualTexts[1] = VKRef<VKString>::adopt(objects_.readString(data));
  record->ApplyTagType = readLong(data);
  // CustomImageConversion.
  record->value = readShort(data);
  // The format marker; without it the next field starts where it stood.
  record->formatMarker = readLong(data);
  // When the marker is absent, the four bytes just taken are the first half of the resolution's
  // double, so the position goes back to its start. formatMarker keeps the value read in both
  // cases.
  if (record->formatMarker != 1) data->skip(-4);
  // Whole pixels per inch; a value no int32 holds keeps none.
  record->resolution = VKNarrow<int32_t>(data->readDouble()).value_or(0);
  record->ImageConversionType = readLong(data);
  record->JPEGOptionsFormat = readLong(data);
  record->JPEGOptionsQuality = readLong(data);
  record->GIFOptionsPalette = readLong(data);
  record->GIFOptionsInterlaced = readShort(data);
  record->CustomLayout = readShort(data);
  record->ImageAlignment = readLong(data);
  record->ImageSpaceBefore = data->readDouble();
  record->ImageSpaceAfter = data->readDouble();
  record->UseImagePageBreak = readShort(data);
  record->ImagePageBreak = readLong(data);
  record->CustomLayoutType = readLong(data);
}

void IDOptionGroupReader::readObjectExportTagMap(VKData *data,
                                                 VKObjectStyleExportTagMapRec *record) {
  // The export type is a code; the record keeps it as its decimal text.
  const std::string type = std::to_string(static_cast<int32_t>(data->readUInt32()));
  record->ExportType = VKRef<VKString>::adopt(new VKString(type.c_str()));
  record->ExportTag = VKRef<VKString>::adopt(objects_.readString(data));
  record->ExportClass = VKRef<VKString>::adopt(objects_.readString(data));
  // A record may end after the class; readerObjects[0] is then left as it was.
  if (data->isAtEnd()) return;
  // Six more strings follow as a fixed set with no stored count. Empty ones are added too, so an
  // index in the array always means the same position in the data.
  auto further = VKRef<VKArray>::adopt(new VKArray(6, 2));
  for (int index = 0; index < 6; ++index) {
    auto text = VKRef<VKString>::adopt(objects_.readString(data));
    further->addObject(text.get());
  }
  record->readerObjects[0] = VKRef<VKObject>::adopt(further.detach());
}

// Returns a new setting that the caller owns, or null when the leading word is zero. After the
// fixed fields come three counted lists, each starting where the last ended: key frames, motion
// path points and property tracks, kept in members 0, 1 and 2.
VKAnimationSetting *IDOptionGroupReader::readAnimationSetting(VKData *data) {
  if (data->readUInt16() == 0) return nullptr;
  auto setting = VKRef<VKAnimationSetting>::adopt(new VKAnimationSetting());
  VKAnimationSettingRec &record = setting->record;
  record.HasCustomSettings = readShort(data);
  record.Preset = readLong(data);
  record.Duration = data->readDouble();
  // Two values no IDML attribute holds, kept as read.
  for (int32_t &value : record.storedValues) value = readLong(data);
  record.DesignOption = readLong(data);
  record.InitiallyHidden = readShort(data);
  record.HiddenAfter = readShort(data);
  record.Plays = readLong(data);
  record.PlaysLoop = readShort(data);
  record.EaseType = readLong(data);
  readPoint(data, record.TransformOffsets);

  // Key frames: each point at least a key frame, a type and an anchor.
  // A point's type says which of its directions are stored; the writers
  // write a path point from its anchor and two directions.
  int64_t count = parts::fittingCount(data, data->readUInt32(), 24);
  auto keyFrames = VKRef<VKArray>::adopt(new VKArray(count > 0 ? count : 1, 8));
  // The end test is needed beside the count, because 24 bytes is only the smallest point. One with
  // both directions takes 4 + 4 + 48 = 56, so the data can run out before the count is reached.
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto point = VKRef<VKAnimationDataPath>::adopt(new VKAnimationDataPath());
    VKAnimationDataPathRec &fields = point->record;
    fields.keyFrame = readLong(data);
    const auto kind = static_cast<int16_t>(data->readUInt32() & 0xFFFF);
    // Among key frames only type 1 stores its directions, and they lie on either side of the
    // anchor: left, anchor, right.
    if (kind == 1) {
      readPoint(data, fields.leftDirection);
      readPoint(data, fields.anchor);
      readPoint(data, fields.rightDirection);
    } else {
      readPoint(data, fields.anchor);
      // With no stored directions, both are put on the anchor, which leaves the point without
      // handles.
      fields.leftDirection[0] = fields.rightDirection[0] = fields.anchor[0];
      fields.leftDirection[1] = fields.rightDirection[1] = fields.anchor[1];
    }
    markCurve(&fields, kind);
    keyFrames->addObject(point.get());
  }
  record.members[0] = VKRef<VKObject>::adopt(keyFrames.detach());

  // Motion path points: a type and an anchor at least.
  count = parts::fittingCount(data, data->readUInt32(), 20);
  auto pathPoints = VKRef<VKArray>::adopt(new VKArray(count > 0 ? count : 1, 8));
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto point = VKRef<VKAnimationDataPath>::adopt(new VKAnimationDataPath());
    VKAnimationDataPathRec &fields = point->record;
    const auto kind = static_cast<int16_t>(data->readUInt32() & 0xFFFF);
    // The test runs the other way from the key frames: here type 2 alone stores just an anchor,
    // and every other type stores all three points. The two loops can't be merged as they stand.
    if (kind == 2) {
      readPoint(data, fields.anchor);
      fields.leftDirection[0] = fields.rightDirection[0] = fields.anchor[0];
      fields.leftDirection[1] = fields.rightDirection[1] = fields.anchor[1];
    } else {
      readPoint(data, fields.leftDirection);
      readPoint(data, fields.anchor);
      readPoint(data, fields.rightDirection);
      // One point of type 0 is enough to mark the whole path open; no later point takes the mark
      // back.
      if (kind == 0) record.PathOpen = 1;
    }
    markCurve(&fields, kind);
    pathPoints->addObject(point.get());
  }
  record.members[1] = VKRef<VKObject>::adopt(pathPoints.detach());

  // Property tracks: two strings and a count at least.
  count = parts::fittingCount(data, data->readUInt32(), 8);
  auto tracks = VKRef<VKArray>::adopt(new VKArray(count > 0 ? count : 1, 8));
  for (int64_t index = 0; index < count && !data->isAtEnd(); ++index) {
    auto track = VKRef<VKAnimationType>::adopt(new VKAnimationType());
    track->record.members[0] = VKRef<VKObject>::adopt(objects_.readString(data));
    track->record.members[1] = VKRef<VKObject>::adopt(objects_.readString(data));
    // An entry has a fixed size, two longs and a double: 4 + 4 + 8 = 16 bytes.
    const int64_t entries = parts::fittingCount(data, data->readUInt32(), 16);
    auto values = VKRef<VKArray>::adopt(new VKArray(entries > 0 ? entries : 1, 8));
    for (int64_t entry = 0; entry < entries && !data->isAtEnd(); ++entry) {
      auto value = VKRef<VKAnimationData>::adopt(new VKAnimationData());
      value->record.frame = readLong(data);
      value->record.values[0] = readLong(data);
      value->record.values[1] = data->readDouble();
      values->addObject(value.get());
    }
    // detach gives up the local reference and adopt takes it, so the track becomes the list's
    // owner without an extra count.
    track->record.members[2] = VKRef<VKObject>::adopt(values.detach());
    tracks->addObject(track.get());
  }
  record.members[2] = VKRef<VKObject>::adopt(tracks.detach());
  return setting.detach();
}

}  // namespace vkReader
