#pragma once

// What the settings and list readers keep beside the model: the saved-by
// record, the default swatch ids and the settings and list values the
// model has no place for.

#include <cstdint>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"

// The version history entry that last saved the document.
struct IDSavedByRecord {
  static constexpr int kVersionTextCapacity = 64;

  int32_t numbers[5] = {};
  char versionText[kVersionTextCapacity] = {};  // at most 63 bytes kept
  int32_t build = 0;
  int64_t timeStamp = 0;
};

// The ids the document-defaults step sets, in the order the used swatch ids
// take them.
struct IDDefaultSwatchIDs {
  int32_t defaultFill = 0;
  int32_t colorFill = 0;
  int32_t secondColorFill = 0;
  int32_t fillE = 0;
  int32_t defaultStroke = 0;
  int32_t colorStroke = 0;
  int32_t secondColorStroke = 0;
  int32_t strokeE = 0;
  int32_t gradientFill = 0;
  int32_t unusedFill = 0;
  int32_t fillD = 0;
  int32_t gradientStroke = 0;
  int32_t unusedStroke = 0;
  int32_t strokeD = 0;
  int32_t pastedSmoothShade = 0;
  int32_t secondPastedSmoothShade = 0;
};

// Values of the document settings that the model has no place for, kept as
// read.
struct IDDocumentSettingsExtras {
  int32_t pagesPerDocument = 0;
  int32_t zeroPointValue = 0;
  int32_t gridPair[2] = {};
  // Three values stored less 1 (0, 3 and 2 when below 1), then two as read.
  int32_t textDefaults[5] = {};
  int32_t policyValue = 0;
  int32_t documentValues[2] = {};
  // The option record of packet 31752: present, a 16-bit and a 32-bit value.
  int32_t optionRecord[3] = {};
  int32_t fourValueInts[2] = {};
  double fourValueDoubles[2] = {};
  VKRef<VKString> documentStrings[2];
  // Present bit 0 and bits 1 to 5; two doubles.
  uint8_t flagGroup = 0;
  double flagGroupValues[2] = {};
  int32_t documentShortValue = 0;
  double transparencyValue = 0;
  int32_t transparencyLong = 0;
  int32_t pasteboardColor = 0;
  double pasteboardExtraMargins[4] = {};
  // From the text preferences.
  int32_t textShortValue = 0;
  int32_t footnoteMarkerStyle = 0;
  int32_t footnoteTextStyle = 0;
  int32_t endnoteTitleStyle = 0;
  int32_t endnoteMarkerStyle = 0;
  int32_t endnoteTextStyle = 0;
  int32_t endnoteValues[5] = {};
  // From the XML export preference.
  int32_t xmlExportValue = 0;
  // The unnamed 16-bit value after the fixed-layout EPUB cover image,
  // kept as read; the model has no place for it.
  int32_t fixedLayoutValue = 0;
};

// Values of the document lists that the model has no place for, kept as
// read.
struct IDDocumentListExtras {
  // The applied style of each style list by kind (the id after the list),
  // and the object lists' applied text-frame and grid styles.
  int32_t appliedStyleIds[5] = {};
  int32_t appliedTextObjectStyle = 0;
  int32_t appliedGridObjectStyle = 0;
  // The index options' separators in the order following topic, between
  // page numbers, between entries, before cross-reference, page range, entry
  // end; the style names level 1 to 4, section heading, page number,
  // cross-reference, cross-reference topic; the further string.
  VKRef<VKString> indexSeparators[6];
  VKRef<VKString> indexStyles[8];
  VKRef<VKString> indexOptionString;
  int32_t indexOptionValue = 0;
  int32_t indexHeaderSettingValue = 0;
  // The index instances (VKIndexInstance: values[0] its id, members[0] a
  // VKArray of VKIndexTextStory, members[1] its name).
  VKRef<VKArray> indexInstances;
  // Bit 5 of the linked story option, and bit 7 of the linked page item
  // option (a preserved kind follows). Both stay with the reader rather than
  // in the model's flag bytes, which the IDML reader fills too and whose
  // bits are the options' IDML attributes only; neither of these has one.
  // The hyphenation exceptions' language ids of old documents are kept in
  // their Self.
  bool linkedStoryFurtherOption = false;
  bool linkedPageItemPreserveKind = false;
  // The bullets' 16-bit value and the numbering defaults, as read. Kept with
  // the reader rather than in the document data record: IDML has no
  // attribute for either, so nothing past the reader uses them.
  int32_t bulletsValue = 0;
  int32_t numberingDefaults[4] = {};
  // The data-merge source file (VKLinkFileInfo) and import options: the
  // tab-delimited switch, PreserveSpaces, Encoding, Platform. They stay with
  // the reader; what the package writer writes of them reaches the document
  // data record as the data-merge option's DataSourceFile (the source's
  // path) and DataSourceFileType (the tab-delimited switch).
  VKRef<VKObject> dataMergeSource;
  int32_t dataMergeImport[4] = {};
  // The print settings: the stored print and booklet packets as read
  // (platform print record and preset) and what they parse into
  // (VKPrintPreference), each made by the first one read.
  VKRef<VKData> printPreferencePacket;
  VKRef<VKData> printBookletPreferencePacket;
  VKRef<VKObject> printPreference;
  VKRef<VKObject> printBookletPrintPreference;
  // The id of the default table-of-contents style.
  int32_t defaultTOCStyle = 0;
};
