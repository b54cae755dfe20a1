// The print elements of Preferences.xml: PrintPreference,
// PrintBookletOption and PrintBookletPrintPreference.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/foundation/containers/VKData.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/preferences/IDMLPreferenceWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKFormatCodes.h"
#include "engine/model/classes/VKPrintPreference.h"
#include "engine/model/enumerations/VKEnumTableNames.h"

namespace {

// Writes three elements of Preferences.xml from a document's print data. Each of the two print
// preference writers first looks for a kept element text and copies it through when the small
// scanner here accepts it. Otherwise both hand their object to one shared routine, which builds
// the element from the record, its preset and a 64-bit flag word. The attribute order in that
// routine depends on the target version and on whether the booklet form is wanted. The booklet
// option writer has no kept text and falls back to fixed settings when the document holds no
// option object.
constexpr int32_t kSeparations = 3;
constexpr int32_t kInRIPSeparations = 4;
// The payload of a platform print record starts after its header.
constexpr int64_t kPrintRecordHeader = 6;
// A print record of this many bytes or fewer carries nothing to write.
constexpr int32_t kEmptyPrintRecordLength = 18;
constexpr double kDefaultBookletMargin = 36;

// Bits are counted from 0 at the low end, so flags 0x0C answers true for 2 and 3. The number must
// stay below 64, since a wider shift is undefined.
bool bit(uint64_t flags, int number) { return (flags >> number) & 1u; }

// The flags select the escape set. This file uses set 11 for attributes and for Printer and PPD,
// set 9 for the profile name, and set 17 for paper size, page range and printer preset names.
std::string escaped(const VKRef<VKString> &text, uint32_t flags) {
  return VKEscapeIDMLString(text.get(), flags);
}

// Both tag bits, 0x200 and 0x001, have to be set; a tag with just one of them does not count. A
// null string is not built in.
bool isBuiltInName(const VKString *text) {
  return text != nullptr && (static_cast<uint16_t>(text->tag()) & 0x201u) == 0x201u;
}

// Folds ASCII letters by hand, so the result does not depend on the locale: "$id/Name" matches the
// prefix "$ID/". The length test comes first and keeps the indexing inside the text.
bool startsWithIgnoringCase(const std::string &text, const char *prefix) {
  const size_t length = std::strlen(prefix);
  if (text.size() < length) return false;
  for (size_t index = 0; index < length; ++index) {
    char a = text[index];
    char b = prefix[index];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Bytes from 0x80 up are accepted so that UTF-8 names pass. The cast is needed because plain char
// may be signed, which would make such bytes negative.
bool isNameByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '-' || c == '.' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Whether the text, apart from white space around it, is one well-formed
// element named name: tags balanced and nested, attribute values quoted,
// no markup outside tags but character and entity references. Comments,
// processing instructions and CDATA sections are not expected there and
// are refused.
bool isOneElementNamed(std::string_view text, const char *name) {
  // The lambdas below share this cursor by reference and only move it forward. Each of them stops
  // at the end, so the code after a call must check for the end before reading a byte.
  size_t at = 0;
  const size_t end = text.size();
  auto skipSpace = [&] {
    while (at < end && isSpace(text[at])) ++at;
  };
  auto readName = [&]() -> std::string_view {
    const size_t start = at;
    while (at < end && isNameByte(text[at])) ++at;
    return text.substr(start, at - start);
  };
  // Names of the elements still open, innermost last. They are views into the text, not copies.
  std::vector<std::string_view> open;
  bool seenRoot = false;
  skipSpace();
  while (at < end) {
    // Outside the root only white space may stand. Both "x<A/>" and "<A/><A/>" fail here, the
    // second because the root has already been seen.
    if (open.empty()) {
      skipSpace();
      if (at == end) break;
      if (seenRoot || text[at] != '<') return false;
    }
    const char c = text[at];
    if (c == '&') {
      // A reference needs at least one character and at most 11 between the ampersand and the
      // semicolon: "&amp;" has a distance of 4 and passes, "&;" is refused. The limit keeps a
      // stray ampersand from pairing with a semicolon far away.
      const size_t semicolon = text.find(';', at);
      if (semicolon == std::string_view::npos || semicolon == at + 1 || semicolon - at > 12)
        return false;
      at = semicolon + 1;
      continue;
    }
    // Stricter than XML, which lets a bare closing angle bracket stand in text in most places.
    if (c == '>') return false;
    if (c != '<') {
      ++at;
      continue;
    }
    ++at;
    if (at < end && text[at] == '/') {
      ++at;
      const std::string_view closing = readName();
      skipSpace();
      // An end tag has to match the innermost open element, so in "<a><b></a></b>" the scan fails
      // at "</a>". The empty test must precede back(), because a text that starts with an end tag
      // gets here with nothing open.
      if (at >= end || text[at] != '>' || open.empty() || open.back() != closing) return false;
      ++at;
      open.pop_back();
      continue;
    }
    const std::string_view element = readName();
    // Comments, processing instructions and CDATA sections are refused here: '!' and '?' are not
    // name bytes, so the name read is empty.
    if (element.empty()) return false;
    // Only the root is held to the given name, and the comparison is case-sensitive. Nested
    // elements may have other names.
    if (open.empty() && element != name) return false;
    bool selfClosing = false;
    for (;;) {
      // Remembers where the last name or value ended, so that the test below can tell whether any
      // white space was skipped: a="1"b="2" is refused at b.
      const size_t before = at;
      skipSpace();
      if (at >= end) return false;
      if (text[at] == '>') {
        ++at;
        break;
      }
      if (text[at] == '/') {
        if (at + 1 >= end || text[at + 1] != '>') return false;
        at += 2;
        selfClosing = true;
        break;
      }
      if (at == before) return false;  // attributes are separated by space
      if (readName().empty()) return false;
      skipSpace();
      if (at >= end || text[at] != '=') return false;
      ++at;
      skipSpace();
      if (at >= end || (text[at] != '"' && text[at] != '\'')) return false;
      const char quote = text[at++];
      // The value runs to the next quote of the same kind, so the other kind may appear inside it.
      // Jumping past the value also means that a '>' or "/>" within it does not end the tag.
      const size_t close = text.find(quote, at);
      if (close == std::string_view::npos) return false;
      if (text.substr(at, close - at).find('<') != std::string_view::npos) return false;
      at = close + 1;
    }
    // Must run before the push, while an empty stack still marks this element as the root. A
    // self-closing root is never pushed but counts as seen all the same.
    if (open.empty()) seenRoot = true;
    if (!selfClosing) open.push_back(element);
  }
  // Fails for empty or blank text, where no root was seen, and for text that ends with elements
  // still open, such as "<A><b></b>".
  return seenRoot && open.empty();
}

// A kept element text, written back when it is one element of that name.
bool keptText(const VKData *text, const char *name, std::string_view *bytes) {
  // The view set below borrows the buffer of the data object, so that object must outlive its use.
  // It is assigned before the text is checked, hence callers may rely on it only when the result
  // is true.
  if (text == nullptr || text->bytes() == nullptr || text->length() <= 0) return false;
  *bytes = std::string_view(reinterpret_cast<const char *>(text->bytes()),
                            static_cast<size_t>(text->length()));
  return isOneElementNamed(*bytes, name);
}

}  // namespace

// A kept text goes out byte for byte, without escaping and without regard to targetVersion. One
// that is missing or fails the check is passed over in silence, and the element is built from the
// object instead.
int32_t IDMLPreferenceWriter::writePrintPreference() {
  std::string_view kept;
  if (keptText(documentData->printPreferenceXML, "PrintPreference", &kept)) {
    writeBytes(kept.data(), static_cast<int64_t>(kept.size()));
    return 0;
  }
  return writePrintPreferenceElement(documentData->printPreference, false);
}

// Same choice as for the normal element, but with the booklet's own text and object. The name
// passed to the check differs too, so a kept PrintPreference text would not be accepted here.
int32_t IDMLPreferenceWriter::writePrintBookletPrintPreference() {
  std::string_view kept;
  if (keptText(documentData->printBookletPrintPreferenceXML, "PrintBookletPrintPreference",
               &kept)) {
    writeBytes(kept.data(), static_cast<int64_t>(kept.size()));
    return 0;
  }
  return writePrintPreferenceElement(documentData->printBookletPrintPreference, true);
}

// Builds either element from the same kind of record. The booklet form adds four list attributes,
// leaves out those for sequence, spreads, thumbnails, tiling and slug as well as PageRange, and
// puts several shared ones in other places. Attributes and properties go straight to the output,
// so the order of the statements is the order in the package.
int32_t IDMLPreferenceWriter::writePrintPreferenceElement(const VKObject *object, bool booklet) {
  // A document without print settings gets those of a new document: most
  // readers (PDF, images, the other layout programs) keep none, and a
  // package without the element would leave the document printing with
  // whatever the opening program assumes rather than the settings it has
  // when made new, as every InDesign package carries both elements.
  VKRef<VKPrintPreference> defaults;
  const auto *preference = dynamic_cast<const VKPrintPreference *>(object);
  // The cast also gives null for an object of another class, which is then treated like a missing
  // one. The defaults reference lives to the end of the method because record and preset below
  // refer into the object it holds.
  if (preference == nullptr) {
    defaults = VKRef<VKPrintPreference>::adopt(new VKPrintPreference());
    VKInitPrintPreferenceDefaults(documentData, defaults.get());
    preference = defaults.get();
  }
  const VKPrintPreferenceRec &record = preference->record;
  const VKPrintPresetRec &preset = record.preset;
  const uint64_t flags = preset.flags;
  // The bit numbers index the preset's flag word even for attributes whose other values come from
  // the outer record. With flags 0x04, Collating (bit 2) is written as true and ReverseOrder (bit
  // 3) as false.
  auto flag = [&](const char *name, int number) { writeBoolAttribute(name, bit(flags, number)); };
  const char *elementName = booklet ? "PrintBookletPrintPreference" : "PrintPreference";
  const bool laterOrder = targetVersion >= vkInDesignVersion::kVersion13;

  // Called once per element: after IgnoreSpreadOverrides for targets before version 13, near the
  // end of the attributes from 13 on. For a booklet it writes just the two bitmap attributes,
  // since BleedChain, PreserveColorNumbers and PrintLayers have fixed places of their own further
  // down, and writing them here as well would duplicate them.
  auto bitmapGroup = [&] {
    if (!booklet) {
      flag("BleedChain", 35);
      flag("PreserveColorNumbers", 36);
    }
    flag("BitmapPrinting", 37);
    writeNumberAttribute("BitmapResolution", preset.BitmapResolution);
    if (!booklet)
      writeEnumAttribute("PrintLayers", vkIDMLEnumTable::kPrintLayerOptions, preset.PrintLayers);
  };

  indent(1);
  beginElement(elementName);
  // Targets from version 10 up to but not including 13 get this attribute first; from 13 on it
  // comes last, and before 10 it is left out. The value is a constant and not read from the
  // preset.
  if (targetVersion >= vkInDesignVersion::kVersion10 && !laterOrder)
    writeAttribute("PDFPassthrough", "false");
  if (booklet) {
    // The lists of a source document's booklet printing, escaped so that
    // their texts keep the element well-formed.
    writeAttribute("PrinterList", escaped(preset.PrinterList, kVKEscapeSet11));
    writeAttribute("PPDList", escaped(preset.PPDList, kVKEscapeSet11));
    writeAttribute("PaperSizeList", escaped(preset.PaperSizeList, kVKEscapeSet11));
    writeAttribute("ScreeningList", escaped(preset.ScreeningList, kVKEscapeSet11));
  }
  writeAttribute("PrintFile", escaped(record.PrintFile, kVKEscapeSet11));
  writeIntAttribute("Copies", record.Copies);
  flag("Collating", 2);
  flag("ReverseOrder", 3);
  if (!booklet) {
    writeEnumAttribute("Sequence", vkIDMLEnumTable::kSequences, record.Sequence);
    flag("PrintSpreads", 4);
    flag("PrintMasterPages", 5);
  }
  flag("PrintNonprinting", 6);
  flag("PrintBlankPages", 7);
  flag("PrintGuidesGrids", 8);
  writeNumberAttribute("PaperOffset", record.PaperOffset);
  writeNumberAttribute("PaperGap", record.PaperGap);
  flag("PaperTransverse", 9);
  writeEnumAttribute("PrintPageOrientation", vkIDMLEnumTable::kPrintPageOrientation,
                     record.PrintPageOrientation);
  writeEnumAttribute("PagePosition", vkIDMLEnumTable::kPagePositions, record.PagePosition);
  writeEnumAttribute("ScaleMode", vkIDMLEnumTable::kScaleModes, record.ScaleMode);
  writeNumberAttribute("ScaleWidth", record.ScaleWidth);
  writeNumberAttribute("ScaleHeight", record.ScaleHeight);
  flag("ScaleProportional", 10);
  if (!booklet) {
    flag("Thumbnails", 11);
    writeEnumAttribute("ThumbnailsPerPage", vkIDMLEnumTable::kThumbsPerPage,
                       record.ThumbnailsPerPage);
    flag("Tile", 12);
    writeEnumAttribute("TilingType", vkIDMLEnumTable::kTilingTypes, record.TilingType);
    writeNumberAttribute("TilingOverlap", record.TilingOverlap);
  } else {
    writeEnumAttribute("PrintLayers", vkIDMLEnumTable::kPrintLayerOptions, preset.PrintLayers);
  }
  flag("AllPrinterMarks", 13);
  flag("CropMarks", 14);
  flag("BleedMarks", 15);
  flag("RegistrationMarks", 16);
  flag("ColorBars", 17);
  flag("PageInformationMarks", 18);
  writeEnumAttribute("MarkLineWeight", vkIDMLEnumTable::kMarkLineWeight, preset.MarkLineWeight);
  writeNumberAttribute("MarkOffset", preset.MarkOffset);
  flag("UseDocumentBleedToPrint", 19);
  writeNumberAttribute("BleedTop", preset.BleedTop);
  writeNumberAttribute("BleedBottom", preset.BleedBottom);
  writeNumberAttribute("BleedInside", preset.BleedInside);
  writeNumberAttribute("BleedOutside", preset.BleedOutside);
  if (booklet) {
    flag("BleedChain", 35);
  } else {
    flag("IncludeSlugToPrint", 20);
  }
  writeEnumAttribute("ColorOutput", vkIDMLEnumTable::kColorOutputModes, preset.ColorOutput);
  flag("TextAsBlack", 21);
  writeEnumAttribute("Trapping", vkIDMLEnumTable::kTrapping, preset.Trapping);
  writeEnumAttribute("Flip", vkIDMLEnumTable::kFlip, preset.Flip);
  flag("Negative", 22);
  writeNumberAttribute("CompositeAngle", preset.CompositeAngle);
  writeNumberAttribute("CompositeFrequency", preset.CompositeFrequency);
  flag("SimulateOverprint", 23);
  const char *inks[4] = {"Cyan", "Magenta", "Yellow", "Black"};
  // The index ties three things together: ink 0 is Cyan with bit 25 and screen row 0, ink 3 is
  // Black with bit 28 and row 3. Within a row, element 0 is the frequency and element 1 the angle.
  for (int ink = 0; ink < 4; ++ink) {
    const std::string name = inks[ink];
    flag(("Print" + name).c_str(), 25 + ink);
    writeNumberAttribute((name + "Angle").c_str(), preset.inkScreens[ink][1]);
    writeNumberAttribute((name + "Frequency").c_str(), preset.inkScreens[ink][0]);
  }
  writeEnumAttribute("SendImageData", vkIDMLEnumTable::kImageDataTypes, preset.SendImageData);
  writeEnumAttribute("FontDownloading", vkIDMLEnumTable::kFontDownloading, preset.FontDownloading);
  flag("DownloadPPDFonts", 29);
  // The table is indexed, not searched by level: level 3 selects entry 1 and any other value entry
  // 0.
  writeEnumAttribute("PostScriptLevel", vkIDMLEnumTable::kPostScriptLevels,
                     preset.PostScriptLevel == 3 ? 1 : 0);
  writeEnumAttribute("DataFormat", vkIDMLEnumTable::kDataFormat, preset.DataFormat);
  writeEnumAttribute("SourceSpace", vkIDMLEnumTable::kSourceSpaces, preset.SourceSpace);
  writeEnumAttribute("Intent", vkIDMLEnumTable::kRenderingIntent, preset.Intent);
  if (booklet) flag("PreserveColorNumbers", 36);
  flag("OPIImageReplacement", 30);
  flag("OmitEPS", 31);
  flag("OmitPDF", 32);
  flag("OmitBitmaps", 33);

  const std::string flattener = escaped(preset.FlattenerPresetName, kVKEscapeSet11);
  // An empty name stands for the medium default. The three default names get the "$ID/" prefix, so
  // "kFlSt_HighDefaultName" becomes "$ID/kFlSt_HighDefaultName", while other names are written as
  // they are.
  if (flattener.empty()) {
    writeAttribute("FlattenerPresetName", "$ID/kFlSt_MediumDefaultName");
  } else if (flattener == "kFlSt_LowDefaultName" || flattener == "kFlSt_MediumDefaultName" ||
             flattener == "kFlSt_HighDefaultName") {
    writeAttribute("FlattenerPresetName", "$ID/" + flattener);
  } else {
    writeAttribute("FlattenerPresetName", flattener);
  }
  flag("IgnoreSpreadOverrides", 34);
  if (!laterOrder) bitmapGroup();
  writeIntAttribute("DeviceType", preset.DeviceType);
  writeIntAttribute("PrintTo", preset.PrintTo);

  const std::string ppdFile = escaped(preset.PPDFile, kVKEscapeSet11);
  // The empty case comes first, which lets the next test read the first character. With bit 1 set,
  // or with a leading slash, the text is written unchanged. Otherwise "Name" becomes "$ID/Name",
  // and a text that already has the prefix in any letter case stays as it is unless its tag marks
  // it as built in.
  if (ppdFile.empty()) {
    writeAttribute("PPDFile", "$ID/");
  } else if (!bit(flags, 1) && ppdFile[0] != '/' &&
             (isBuiltInName(preset.PPDFile.get()) || !startsWithIgnoringCase(ppdFile, "$ID/"))) {
    writeAttribute("PPDFile", "$ID/" + ppdFile);
  } else {
    writeAttribute("PPDFile", ppdFile);
  }
  flag("PrintToDisk", 38);

  const VKData *normalRecord = documentData->printRecord;
  const VKData *ownRecord = booklet ? documentData->bookletPrintRecord : normalRecord;
  // A booklet record is used only when the document has a normal print record as well. The length
  // test guards the reads of the first two bytes below; a record that starts with two zero bytes
  // is treated as absent.
  if (normalRecord == nullptr || ownRecord == nullptr || ownRecord->bytes() == nullptr ||
      ownRecord->length() < 2) {
    writeAttribute("PrintRecord", "$ID/");
  } else if (ownRecord->bytes()[0] == 0 && ownRecord->bytes()[1] == 0) {
    writeAttribute("PrintRecord", "$ID/");
  } else if (preset.platformLength > kEmptyPrintRecordLength) {
    // The stored length never reaches past the record's data.
    const int64_t available = std::max<int64_t>(ownRecord->length() - kPrintRecordHeader, 0);
    const int64_t length = std::min<int64_t>(preset.platformLength, available);
    writeChar(' ');
    writeBase64Data("PrintRecord", ownRecord->bytes() + kPrintRecordHeader, length, false);
  }
  writeNumberAttribute("PrintResolution", preset.PrintResolution);
  // Left out entirely when the selector is missing, empty or not a data object; there is no
  // placeholder value for it.
  const auto *selector = dynamic_cast<const VKData *>(preset.PaperSizeSelector.get());
  if (selector != nullptr && selector->bytes() != nullptr && selector->length() > 0) {
    writeChar(' ');
    writeBase64Data("PaperSizeSelector", selector->bytes(), selector->length(), false);
  }
  writeNumberListAttribute("PaperHeightRange", preset.PaperHeightRange, 2);
  writeNumberListAttribute("PaperWidthRange", preset.PaperWidthRange, 2);
  writeNumberListAttribute("PaperOffsetRange", preset.PaperOffsetRange, 2);
  // Kept in a variable because the Screening property further down uses the same text again.
  const std::string separation = escaped(preset.SeparationScreening, kVKEscapeSet11);
  writeAttribute("SeparationScreening", separation.empty() ? std::string("$ID/") : separation);
  // Tests whether the string exists, not whether it has text, so one that is present but empty
  // does not turn into "$ID/kDefault". The prefix is added for built-in names and for the plain
  // text "kDefault".
  if (preset.CompositeScreening) {
    const std::string composite = escaped(preset.CompositeScreening, kVKEscapeSet11);
    const bool builtIn = isBuiltInName(preset.CompositeScreening.get()) || composite == "kDefault";
    writeAttribute("CompositeScreening", builtIn ? "$ID/" + composite : composite);
  } else {
    writeAttribute("CompositeScreening", "$ID/kDefault");
  }
  // Row 4 of the screens, after the four process inks, belongs to the spot colours.
  writeNumberAttribute("SpotAngle", preset.inkScreens[4][1]);
  writeNumberAttribute("SpotFrequency", preset.inkScreens[4][0]);
  if (laterOrder) {
    bitmapGroup();
    writeAttribute("PDFPassthrough", "false");
  }
  closeTag(false);

  indent(2);
  beginProperties();
  const std::string printer = escaped(preset.Printer, kVKEscapeSet11);
  // The indent sits inside the test, so a missing printer leaves no empty line. The one special
  // name is written as an enumeration value instead of a string.
  if (!printer.empty()) {
    indent(3);
    if (printer == "kPrepress File") {
      writeEnumProperty("Printer", vkIDMLEnumTable::kPrinter, 0);
    } else {
      writeStringProperty("Printer", printer.c_str(), false);
    }
  }
  indent(3);
  const std::string ppd = escaped(preset.PPD, kVKEscapeSet11);
  if (ppd == "kDevice Independent") {
    writeEnumProperty("PPD", vkIDMLEnumTable::kPPDValues, 0);
  } else {
    // Unlike Printer, PPD is written even when it is empty, then as "$ID/".
    writeStringProperty("PPD", ppd.empty() ? "$ID/" : ppd.c_str(), false);
  }
  // The negative kinds select table entries: -1 gives entry 1 and -2 gives entry 0. For other
  // kinds the paper's name is written, and without a name there is no PaperSize at all.
  if (preset.paperSizeKind == -1 || preset.paperSizeKind == -2) {
    indent(3);
    writeEnumProperty("PaperSize", vkIDMLEnumTable::kPaperSizes,
                      preset.paperSizeKind == -1 ? 1 : 0);
  } else {
    const std::string paper = escaped(preset.PaperSize, kVKEscapeSet17);
    if (!paper.empty()) {
      indent(3);
      writeStringProperty("PaperSize", paper.c_str(), false);
    }
  }
  for (const auto &[name, value] :
       {std::pair<const char *, double>{"PaperHeight", preset.PaperHeight},
        std::pair<const char *, double>{"PaperWidth", preset.PaperWidth}}) {
    indent(3);
    // A size of zero or below is not written as a measure but as entry 0 of the enumeration; a
    // height of 792 goes out as a unit value.
    if (value <= 0) {
      writeEnumProperty(name, vkIDMLEnumTable::kPaperSize, 0);
    } else {
      writeUnitProperty(name, value);
    }
  }
  indent(3);
  writeEnumProperty("MarkType", vkIDMLEnumTable::kMarkTypes, preset.MarkType);
  indent(3);
  const bool separations =
      preset.ColorOutput == kSeparations || preset.ColorOutput == kInRIPSeparations;
  // The separation screening's name is used only when ColorOutput is 3 or 4 and the name is not
  // empty. In other cases the numeric Screening value is looked up in the table.
  if (separations && !separation.empty()) {
    writeStringProperty("Screening", separation.c_str(), false);
  } else {
    writeEnumProperty("Screening", vkIDMLEnumTable::kPrinterPresetTypes, preset.Screening);
  }
  indent(3);
  const std::string profile = escaped(preset.profileName, kVKEscapeSet9);
  // A profile name takes precedence over the numeric Profile value, which is used only when the
  // name is empty.
  if (!profile.empty()) {
    writeStringProperty("Profile", profile.c_str(), false);
  } else {
    writeEnumProperty("Profile", vkIDMLEnumTable::kProfile, preset.Profile);
  }
  indent(3);
  writeEnumProperty("CRD", vkIDMLEnumTable::kColorRenderingDictionary, preset.CRD);
  // Called once per element, before the two rectangles for a booklet and after them for the normal
  // form. An empty name or the default one is written as an enumeration value, picked by whether
  // customPreset is zero.
  auto activePreset = [&] {
    indent(3);
    const std::string name = escaped(preset.ActivePrinterPreset, kVKEscapeSet17);
    if (!name.empty() && name != "kPrSt_DefaultName") {
      writeStringProperty("ActivePrinterPreset", name.c_str(), false);
    } else {
      writeEnumProperty("ActivePrinterPreset", vkIDMLEnumTable::kScreening,
                        preset.customPreset != 0 ? 1 : 0);
    }
  };
  if (booklet) {
    activePreset();
  } else {
    indent(3);
    const std::string range = escaped(preset.PageRange, kVKEscapeSet17);
    // The range text is used only when all three conditions hold: with kind 0, a stored "1-3" is
    // ignored and entry 0 is written, as it is for the text "AllPages".
    if (preset.pageRangeKind != 0 && !range.empty() && range != "AllPages") {
      writeStringProperty("PageRange", range.c_str(), false);
    } else {
      writeEnumProperty("PageRange", vkIDMLEnumTable::kPageRange, 0);
    }
  }
  const struct {
    const char *name;
    const double *rect;
  } rects[] = {{"PaperSizeRect", preset.PaperSizeRect},
               {"ImageablePaperSizeRect", preset.ImageablePaperSizeRect}};
  for (const auto &rect : rects) {
    indent(3);
    beginElement(rect.name);
    // The rectangles are stored as left, top, right, bottom, in the same order as the attributes.
    writeNumberAttribute("Left", rect.rect[0]);
    writeNumberAttribute("Top", rect.rect[1]);
    writeNumberAttribute("Right", rect.rect[2]);
    writeNumberAttribute("Bottom", rect.rect[3]);
    closeTag(true);
  }
  if (!booklet) activePreset();
  indent(2);
  endProperties();
  indent(1);
  endElement(elementName);
  return 0;
}

// Writes the booklet settings from the document's option object, or from the fixed record when
// that is missing or of another class. Both go through the same statements, so the element has the
// same attributes either way.
int32_t IDMLPreferenceWriter::writePrintBookletOption() {
  const auto *options =
      dynamic_cast<const VKPrintBookletOption *>(documentData->printBookletOption);
  // Gives all four margins the default of 36 and sets two flags. Fields not assigned here keep the
  // values the record type starts with. It must stay in scope as long as the reference below is
  // used.
  VKPrintBookletOptionRec fixed;
  fixed.TopMargin = fixed.BottomMargin = fixed.LeftMargin = fixed.RightMargin =
      kDefaultBookletMargin;
  fixed.flags = kVKPrintBookletAutoAdjustMargins | kVKPrintBookletPrintBlankPrinterSpreads;
  const VKPrintBookletOptionRec &booklet = options ? options->record : fixed;
  indent(1);
  beginElement("PrintBookletOption");
  writeEnumAttribute("BookletType", vkIDMLEnumTable::kBookletTypeOptions, booklet.BookletType);
  writeNumberAttribute("SpaceBetweenPages", booklet.SpaceBetweenPages);
  writeNumberAttribute("BleedBetweenPages", booklet.BleedBetweenPages);
  writeNumberAttribute("Creep", booklet.Creep);
  writeEnumAttribute("SignatureSize", vkIDMLEnumTable::kSignatureSizeOptions,
                     booklet.SignatureSize);
  writeNumberAttribute("TopMargin", booklet.TopMargin);
  writeNumberAttribute("BottomMargin", booklet.BottomMargin);
  writeNumberAttribute("LeftMargin", booklet.LeftMargin);
  writeNumberAttribute("RightMargin", booklet.RightMargin);
  writeBoolAttribute("AutoAdjustMargins", bit(booklet.flags, 0));
  writeBoolAttribute("MarginsUniformSize", bit(booklet.flags, 1));
  writeBoolAttribute("PrintBlankPrinterSpreads", bit(booklet.flags, 2));
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  // The page range is always entry 0 of the table, whatever the option object holds.
  writeEnumProperty("PageRange", vkIDMLEnumTable::kPageRange, 0);
  indent(2);
  endProperties();
  indent(1);
  endElement("PrintBookletOption");
  return 0;
}
