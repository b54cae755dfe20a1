// designmap.xml: hyperlink destinations, page-item sources, hyperlinks,
// bookmarks and the PDF review comments with their destinations and replies.

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKBinaryDict.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/io/VKFilePath.h"
#include "engine/foundation/io/VKFileTime.h"
#include "engine/foundation/io/VKForeignPaths.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/idml_writer/output/VKIDMLEscaping.h"
#include "engine/idml_writer/package/IDMLNavigationWriter.h"
#include "engine/idml_writer/spreads/IDMLFrameSettingWriter.h"
#include "engine/idml_writer/spreads/IDMLSpreadWriter.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKModelCodes.h"
#include "engine/model/classes/VKPDFComment.h"
#include "engine/model/classes/VKShape.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/enumerations/VKEnumTables.h"
#include "engine/model/navigation/VKBookmark.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"

namespace {

// The view setting written for a destination that has no zoom percentage of its own.
constexpr int32_t kInheritZoom = 5;
// How deep bookmarks nest at most.
constexpr int32_t kMaxBookmarkDepth = 64;

// The array counterpart of entryAt: null when the object at that position is of another class,
// which the loops pass over.
template <typename Object>
Object *itemAt(const VKArray *list, int64_t index) {
  return dynamic_cast<Object *>(list->objectAtIndex(index));
}

template <typename Object>
Object *entryAt(const VKBinaryDict *dictionary, int64_t index) {
  return dynamic_cast<Object *>(dictionary->objectAtIndex(index));
}

// A percentage of zero overrides the stored setting. A record with setting 2 and percentage 0 is
// written as 5; with percentage 1 it is written as 2.
int32_t writtenViewSetting(const VKHyperlinkDestinationRec &record) {
  return record.ViewPercentage != 0 ? record.ViewSetting : kInheritZoom;
}

// The formatted string is adopted and so released on return. A null result from the formatter
// becomes an empty attribute value.
std::string formattedDate(int64_t ticks) {
  VKRef<VKString> text =
      VKRef<VKString>::adopt(VKFormatFileTime(static_cast<uint64_t>(ticks), nullptr));
  return text ? std::string(text->cString()) : std::string();
}

// The last component of a path, without a leading "file:".
std::string fileNameOfPath(std::string path) {
  if (path.rfind("file:", 0) == 0) path.erase(0, 5);
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The volume of a "/Volumes/NAME/..." path, else the start-up volume's
// name; "Macintosh HD" when that is empty.
std::string volumeNameOfPath(const std::string &path) {
  // For "/Volumes/Data/a.pdf" the name starts at 9 and the next slash is at 13, which gives
  // "Data". Without that second slash no name is taken and the fixed fallback at the end applies.
  static constexpr const char *kVolumes = "/Volumes/";
  std::string name;
  if (path.rfind(kVolumes, 0) == 0) {
    const size_t start = std::strlen(kVolumes);
    const size_t slash = path.find('/', start);
    if (slash != std::string::npos) name = path.substr(start, slash - start);
  } else {
    // Filled with zeros first, so that it reads as an empty string if the call puts nothing in it,
    // and the fallback name is used.
    char startup[1025] = {};
    VKGetStartupVolumeName(startup);
    name = startup;
  }
  return name.empty() ? std::string("Macintosh HD") : name;
}

}  // namespace

// The name is both the element name and the first part of references such as
// "HyperlinkURLDestination/NAME". It must therefore stay equal to the prefixes that
// writeHyperlinkDestinations puts into Self, or hyperlinks and bookmarks would point at nothing.
const char *VKIDMLDestinationKindName(const VKHyperlinkDestinationRec &record) {
  switch (record.kind) {
    case kVKDestinationPage:
      return "HyperlinkPageDestination";
    case kVKDestinationText:
      // A paragraph destination carries a non-zero paragraph flag.
      return record.paragraphFlag != 0 ? "ParagraphDestination" : "HyperlinkTextDestination";
    case kVKDestinationURL:
      return "HyperlinkURLDestination";
    // A kind outside the known ones also ends here. writeBookmark and writeHyperlink sort out such
    // kinds themselves before they call this.
    default:
      return "HyperlinkExternalPageDestination";
  }
}

// Writes one group for each call: page destinations when urlPass is 0, URL destinations otherwise.
// Text and external page destinations are passed over in both cases; the external ones have their
// own method below.
int32_t IDMLNavigationWriter::writeHyperlinkDestinations(int32_t urlPass) {
  const VKArray *destinations = documentData ? documentData->hyperlinkDestinations : nullptr;
  if (destinations == nullptr) return 0;
  depth = 1;
  // Lives for one call only, so equal URL destinations are recognised within a single pass.
  std::set<std::string> urlSelves;
  for (int64_t index = 0; index < destinations->count(); ++index) {
    const auto *destination = itemAt<VKHyperlinkDestination>(destinations, index);
    if (destination == nullptr) continue;
    const VKHyperlinkDestinationRec &record = destination->record;
    if (urlPass == 0 && record.kind == kVKDestinationPage) {
      const int32_t viewSetting = writtenViewSetting(record);
      std::string self = std::string("HyperlinkPageDestination/") +
                         VKEscapeIDMLString(record.Name.get(), kVKEscapeSet17);
      // The view setting is added to Self in brackets when NameManually is non-zero or there is no
      // name. A destination with the name "Intro" and NameManually 0 keeps the plain
      // "HyperlinkPageDestination/Intro". A setting unknown to the table gives empty brackets.
      if (record.NameManually != 0 || !VKHasText(record.Name.get())) {
        const char *settingName =
            VKEnumValueName(vkIDMLEnumTable::kHyperlinkDestinationPageSetting, viewSetting);
        self += std::string(" [") + (settingName ? settingName : "") + "]";
      }
      indent(1);
      beginElement("HyperlinkPageDestination");
      writeAttribute("Self", self);
      writeEscapedAttribute("Name", record.Name.get(), kVKEscapeSet11);
      // The stored value and the attribute run opposite ways: zero is written as true. The test
      // above that extends Self uses the stored value.
      writeBoolAttribute("NameManually", record.NameManually == 0);
      // A missing page is written as "n", the same text that writeHyperlink uses for a hyperlink
      // without a destination.
      writeAttribute("DestinationPage", record.DestinationPage != 0
                                            ? makeObjectRef(record.DestinationPage, "u")
                                            : std::string("n"));
      writeEnumAttribute("ViewSetting", vkIDMLEnumTable::kHyperlinkDestinationPageSetting,
                         viewSetting);
      // The record keeps a fraction and the attribute takes a percentage, so 1.5 is written as
      // 150.
      writeNumberAttribute("ViewPercentage", 100 * record.ViewPercentage);
      writeBoolAttribute("Hidden", record.Hidden);
      writeIntAttribute("DestinationUniqueKey", record.DestinationUniqueKey);
      closeTag(false);
      indent(2);
      beginProperties();
      indent(3);
      beginElement("ViewBounds");
      // The bounds are stored as top, left, bottom, right. The highlight rectangles of the comment
      // destinations further down begin with left instead.
      writeNumberAttribute("Top", record.viewBounds[0]);
      writeNumberAttribute("Left", record.viewBounds[1]);
      writeNumberAttribute("Bottom", record.viewBounds[2]);
      writeNumberAttribute("Right", record.viewBounds[3]);
      closeTag(true);
      indent(2);
      endProperties();
      indent(1);
      endElement("HyperlinkPageDestination");
    } else if (urlPass != 0 && record.kind == kVKDestinationURL) {
      // Equal URL destinations share one element: a second one would repeat
      // its Self.
      std::string self = std::string("HyperlinkURLDestination/") +
                         VKEscapeIDMLString(record.Name.get(), kVKEscapeSet2065);
      // The first destination with a given Self is the one written; the key and the URL of later
      // ones do not reach the output.
      if (!urlSelves.insert(self).second) continue;
      indent(1);
      beginElement("HyperlinkURLDestination");
      writeAttribute("Self", self);
      writeEscapedAttribute("Name", record.Name.get(), kVKEscapeSet11);
      writeEscapedAttribute("DestinationURL", record.DestinationURL.get(), kVKEscapeSet11);
      writeBoolAttribute("Hidden", record.Hidden);
      writeIntAttribute("DestinationUniqueKey", record.DestinationUniqueKey);
      closeTag(true);
    }
  }
  return output.status();
}

// The counterpart of writeHyperlinkDestinations for pages in other documents. These elements are
// identified by object id and not by name, so destinations with equal names need no merging.
int32_t IDMLNavigationWriter::writeExternalPageDestinations() {
  const VKArray *destinations = documentData ? documentData->hyperlinkDestinations : nullptr;
  if (destinations == nullptr) return 0;
  for (int64_t index = 0; index < destinations->count(); ++index) {
    const auto *destination = itemAt<VKHyperlinkDestination>(destinations, index);
    if (destination == nullptr || destination->record.kind != kVKDestinationExternalPage) continue;
    const VKHyperlinkDestinationRec &record = destination->record;
    VKHyperlinkAppearanceRec appearance;
    std::string name;
    // The name comes from the hyperlink that uses this destination and not from the destination's
    // own record. If no hyperlink has the key, the Name attribute is written empty.
    if (findHyperlinkByKey(record.DestinationUniqueKey, &appearance))
      name = VKEscapeIDMLString(appearance.destinationText.get(), kVKEscapeSet523);
    indent(1);
    beginElement("HyperlinkExternalPageDestination");
    // writeHyperlink refers to this kind of destination by the same ownID reference, so the two
    // must change together.
    writeObjectRefAttribute("Self", record.ownID);
    writeIntAttribute("DestinationUniqueKey", record.DestinationUniqueKey);
    writeAttribute("Name", name);
    writeAttribute("DocumentPath", "");
    // The page index is kept from 0.
    writeIntAttribute("DestinationPageIndex", record.values2[0] + 1);
    // Passes through the same rule as page destinations: without a percentage the inherited zoom
    // is written, whatever setting is stored.
    writeEnumAttribute("ViewSetting", vkIDMLEnumTable::kHyperlinkDestinationPageSetting,
                       writtenViewSetting(record));
    writeNumberAttribute("ViewPercentage", 100 * record.ViewPercentage);
    writeBoolAttribute("Hidden", record.Hidden);
    closeTag(false);
    indent(2);
    beginProperties();
    indent(3);
    beginElement("ViewBounds");
    writeNumberAttribute("Top", record.viewBounds[0]);
    writeNumberAttribute("Left", record.viewBounds[1]);
    writeNumberAttribute("Bottom", record.viewBounds[2]);
    writeNumberAttribute("Right", record.viewBounds[3]);
    closeTag(true);
    indent(2);
    endProperties();
    indent(1);
    endElement("HyperlinkExternalPageDestination");
  }
  return output.status();
}

int32_t IDMLNavigationWriter::writeHyperlinkPageItemSources() {
  const VKArray *sources = documentData ? documentData->hyperlinkSources : nullptr;
  if (sources == nullptr) return 0;
  // Goes from the last source to the first, as writeHyperlinks does, so the elements appear in the
  // reverse of the stored order.
  for (int64_t index = sources->count() - 1; index >= 0; --index) {
    const auto *source = itemAt<VKHyperlinkSource>(sources, index);
    if (source == nullptr) continue;
    const VKHyperlinkSourceRec &record = source->record;
    // Only a source that sits on a page item is written here. One that belongs to a story is
    // passed over, even if it names a page item too.
    if (record.sourceStory != 0 || record.sourcePageItem == 0) continue;
    indent(1);
    beginElement("HyperlinkPageItemSource");
    writeObjectRefAttribute("Self", record.Source);
    writeEscapedAttribute("Name", record.Name.get(), kVKEscapeSet11);
    writeObjectRefAttribute("SourcePageItem", record.sourcePageItem);
    writeBoolAttribute("Hidden", record.flags & kVKHyperlinkHidden);
    closeTag(true);
  }
  return output.status();
}

// A hyperlink matches when the key equals either its Self or its DestinationUniqueKey, and the
// first match in list order wins. The record is copied into found, so the caller may change it
// freely; on false, found is left untouched.
bool IDMLNavigationWriter::findHyperlinkByKey(int32_t key, VKHyperlinkAppearanceRec *found) {
  const VKArray *hyperlinks = documentData ? documentData->hyperlinks : nullptr;
  if (hyperlinks == nullptr || found == nullptr) return false;
  for (int64_t index = 0; index < hyperlinks->count(); ++index) {
    const auto *appearance = itemAt<VKHyperlinkAppearance>(hyperlinks, index);
    if (appearance == nullptr) continue;
    if (appearance->record.Self == key || appearance->record.DestinationUniqueKey == key) {
      *found = appearance->record;
      return true;
    }
  }
  return false;
}

// Two kinds of number identify a destination: with byUniqueKey non-zero the DestinationUniqueKey
// is compared, otherwise ownID. Hyperlinks search by the first and bookmarks by the second. A key
// of 0 means no destination and is refused, so it cannot match a record whose number is unset.
const VKHyperlinkDestination *IDMLNavigationWriter::findDestinationByKey(int32_t key,
                                                                         int32_t byUniqueKey) {
  const VKArray *destinations = documentData ? documentData->hyperlinkDestinations : nullptr;
  if (key == 0 || destinations == nullptr) return nullptr;
  for (int64_t index = 0; index < destinations->count(); ++index) {
    const auto *destination = itemAt<VKHyperlinkDestination>(destinations, index);
    if (destination == nullptr) continue;
    const int32_t value =
        byUniqueKey != 0 ? destination->record.DestinationUniqueKey : destination->record.ownID;
    if (value == key) return destination;
  }
  return nullptr;
}

// Works in two rounds. The first pairs each stored appearance with a source and writes the pair;
// the second gives a default appearance to the sources that no appearance matches. Both run from
// the end of their lists.
int32_t IDMLNavigationWriter::writeHyperlinks() {
  const VKArray *sources = documentData ? documentData->hyperlinkSources : nullptr;
  if (sources == nullptr) return 0;
  const VKArray *hyperlinks = documentData->hyperlinks;
  auto sourceAt = [&](int64_t index) { return itemAt<VKHyperlinkSource>(sources, index); };
  if (hyperlinks != nullptr) {
    for (int64_t index = hyperlinks->count() - 1; index >= 0; --index) {
      const auto *appearance = itemAt<VKHyperlinkAppearance>(hyperlinks, index);
      if (appearance == nullptr) continue;
      const VKHyperlinkAppearanceRec &look = appearance->record;
      for (int64_t sourceIndex = sources->count() - 1; sourceIndex >= 0; --sourceIndex) {
        const VKHyperlinkSource *source = sourceAt(sourceIndex);
        if (source == nullptr) continue;
        const int32_t key = source->record.Self;
        // Zero marks a source without an id and must not match an appearance whose own numbers are
        // zero.
        if (key != 0 && (key == look.Self || key == look.DestinationUniqueKey)) {
          writeHyperlink(source, &look);
          // One source for each appearance: the search runs backwards, so of several matching
          // sources the last in the list is used.
          break;
        }
      }
    }
  }
  for (int64_t index = sources->count() - 1; index >= 0; --index) {
    const VKHyperlinkSource *source = sourceAt(index);
    if (source == nullptr || source->record.Self == 0) continue;
    VKHyperlinkAppearanceRec found;
    // The same match on Self or DestinationUniqueKey as in the first round, so a source that was
    // paired there does not get a second element.
    if (findHyperlinkByKey(source->record.Self, &found)) continue;
    VKHyperlinkAppearanceRec look;
    char name[32];
    // The number is the position counted from 1, in hexadecimal, so index 9 gives "Hyperlink_a".
    // Ten characters, at most sixteen digits and the final zero make 27, which fits the buffer.
    std::snprintf(name, sizeof name, "Hyperlink_%llx", static_cast<unsigned long long>(index + 1));
    // The name is not just for show: writeHyperlink writes nothing for an appearance without one.
    look.nameCopy = VKRef<VKString>::adopt(new VKString(name));
    look.BorderColor = documentData->uiColorBase;
    look.lastValue = 1;
    writeHyperlink(source, &look);
  }
  return output.status();
}

// Joins the two halves of a hyperlink: identity, source and hidden flag come from the source
// record, while name, look and destination come from the appearance. A missing half or an empty
// name writes nothing and returns 0.
int32_t IDMLNavigationWriter::writeHyperlink(const VKHyperlinkSource *source,
                                             const VKHyperlinkAppearanceRec *look) {
  if (source == nullptr || look == nullptr || !VKHasText(look->nameCopy.get())) return 0;
  const VKHyperlinkSourceRec &record = source->record;
  indent(1);
  beginElement("Hyperlink");
  writeObjectRefAttribute("Self", record.Self);
  writeEscapedAttribute("Name", look->nameCopy.get(), kVKEscapeSet11);
  writeObjectRefAttribute("Source", record.Source);
  writeBoolAttribute("Visible", look->Visible);
  writeEnumAttribute("Highlight", vkIDMLEnumTable::kHyperlinkAppearanceHighlight, look->Highlight);
  writeEnumAttribute("Width", vkIDMLEnumTable::kHyperlinkAppearanceWidth, look->Width);
  writeEnumAttribute("BorderStyle", vkIDMLEnumTable::kHyperlinkAppearanceStyle, look->BorderStyle);
  writeBoolAttribute("Hidden", record.flags & kVKHyperlinkHidden);
  writeIntAttribute("DestinationUniqueKey", look->DestinationUniqueKey);
  closeTag(false);
  indent(2);
  beginProperties();
  indent(3);
  writeColorProperty("BorderColor", look->BorderColor);
  const VKHyperlinkDestination *destination = findDestinationByKey(look->DestinationUniqueKey, 1);
  // -1 stands for no destination found, so the choice below can be made on kind alone; destination
  // is read only in the branches where it is not null.
  const int32_t kind = destination != nullptr ? destination->record.kind : -1;
  // A string in readerObject marks a link to a file. It takes precedence over a destination found
  // by key, and the Destination is then a list instead of a reference.
  const auto *filePath = dynamic_cast<VKString *>(look->readerObject.get());
  indent(3);
  if (filePath != nullptr) {
    const std::string path = filePath->cString();
    writeString("<Destination type=\"list\">\n");
    // The value is written as it comes, so text must be escaped by the caller; the numbers need no
    // escaping.
    auto listItem = [&](const char *type, const std::string &value) {
      indent(4);
      writeString(std::string("<ListItem type=\"") + type + "\">" + value + "</ListItem>\n");
    };
    VKRef<VKString> fileName = VKRef<VKString>::adopt(new VKString(fileNameOfPath(path).c_str()));
    VKRef<VKString> volume = VKRef<VKString>::adopt(new VKString(volumeNameOfPath(path).c_str()));
    // The list items carry only a type, so their order is what gives them meaning: file name,
    // volume name, number of the parent folder, list code, zero.
    listItem("string", VKEscapeIDMLString(fileName.get(), kVKEscapeSet17));
    listItem("string", VKEscapeIDMLString(volume.get(), kVKEscapeSet17));
    // The file path object is given a plain path: "file:/a/b.pdf" becomes "/a/b.pdf".
    std::string posixPath = path.rfind("file:", 0) == 0 ? path.substr(5) : path;
    VKRef<VKFilePath> file = VKRef<VKFilePath>::adopt(new VKFilePath(posixPath, false, false));
    listItem("long", std::to_string(file->parentFolderFileNumber()));
    listItem("long", std::to_string(kVKFileDestinationListCode));
    listItem("long", "0");
    indent(3);
    writeString("</Destination>\n");
  } else {
    std::string text;
    if (kind == -1) {
      text = "n";
    } else if (kind >= 0 && kind <= kVKDestinationURL) {
      const VKHyperlinkDestinationRec &target = destination->record;
      if (VKHasText(target.Name.get())) {
        // The escape set depends on the kind because the URL destinations build Self with a set of
        // their own. With another set here, a name holding an affected character would no longer
        // match the Self it refers to.
        text = std::string(VKIDMLDestinationKindName(target)) + "/" +
               VKEscapeIDMLString(target.Name.get(),
                                  kind == kVKDestinationURL ? kVKEscapeSet2065 : kVKEscapeSet17);
      } else {
        // A destination without a name cannot be referred to as kind and name, so the text kept
        // with the appearance is used instead.
        text = VKEscapeIDMLString(look->destinationText.get(), kVKEscapeSet17);
      }
    } else if (kind == kVKDestinationExternalPage) {
      // External page destinations have an object id as Self, so here the reference is the id and
      // not a name.
      text = makeObjectRef(destination->record.ownID, "u");
    } else {
      text = "HyperlinkURLDestination";
    }
    writeObjectProperty("Destination", text.c_str());
  }
  indent(2);
  endProperties();
  indent(1);
  endElement("Hyperlink");
  return output.status();
}

// Writes a bookmark and, by calling itself, the bookmarks below it. The level comes in through the
// member depth, which the caller must set before the call; it is copied at once because the calls
// for the children change it.
int32_t IDMLNavigationWriter::writeBookmark(const VKBookmark *bookmark) {
  if (bookmark == nullptr) return 0;
  const VKBookmarkRec &record = bookmark->record;
  const int32_t level = depth;
  indent(level);
  beginElement("Bookmark");
  writeAttribute("Self", makeObjectRef(record.Self, "u"));
  writeEscapedAttribute("Name", record.Name.get(), kVKEscapeSet9);
  std::string destinationText;
  // Bookmarks keep the ownID of their destination, hence the 0. When none is found the attribute
  // is still written, but empty.
  if (const VKHyperlinkDestination *destination = findDestinationByKey(record.destinationID, 0)) {
    const VKHyperlinkDestinationRec &target = destination->record;
    // Kinds beyond the known ones count as page destinations for a bookmark, whereas
    // VKIDMLDestinationKindName would name them external pages.
    const char *kindName = target.kind > kVKDestinationExternalPage
                               ? "HyperlinkPageDestination"
                               : VKIDMLDestinationKindName(target);
    destinationText =
        std::string(kindName) + "/" + VKEscapeIDMLString(target.Name.get(), kVKEscapeSet17);
  }
  writeAttribute("Destination", destinationText);
  const VKData *children = record.children.get();
  const VKBinaryDict *bookmarks = documentData ? documentData->bookmarks : nullptr;
  // It is the presence of the child block that counts, not its length: an empty block gives a
  // start and an end tag with nothing between them.
  if (children != nullptr && bookmarks != nullptr) {
    closeTag(false);
    // The block is a packed run of 32-bit ids. Bytes left over at the end are ignored, so 14 bytes
    // give 3 children.
    const int64_t count = children->length() / static_cast<int64_t>(sizeof(int32_t));
    for (int64_t index = 0; index < count; ++index) {
      // Copied out byte by byte because the block need not be aligned. A child equal to its parent
      // is passed over at once; a longer loop, such as A to B to A, is cut off when the level
      // reaches 64, since a bookmark at that level writes no children.
      int32_t childID = 0;
      std::memcpy(&childID,
                  static_cast<const uint8_t *>(children->bytes()) + index * sizeof(int32_t),
                  sizeof childID);
      // A child list that leads back to an ancestor would never end.
      if (childID == record.Self || level >= kMaxBookmarkDepth) continue;
      // Children are looked up by id and not by position. An id with no bookmark behind it is left
      // out, and its siblings are still written.
      const auto *child = dynamic_cast<const VKBookmark *>(bookmarks->objectForKey(childID));
      if (child == nullptr) continue;
      depth = level + 1;
      writeBookmark(child);
    }
    // The recursive calls left depth at a deeper level, so it is put back before returning to the
    // caller.
    depth = level;
    indent(level);
    endElement("Bookmark");
  } else {
    closeTag(true);
  }
  return output.status();
}

namespace {

// The names of a comment destination that points at a place: on a page or
// on a page item.
struct PlaceDestinationNames {
  // Also the name given to the end tag, so one entry keeps the start and the end in step.
  const char *element;
  const char *target;     // the page or page item
  const char *point;      // the target point
  const char *highlight;  // the highlight rectangle
};

// The common body of the page and the page item destinations, which differ only in names and in
// the object they point at. It stands outside the class and therefore uses only public members of
// the writer. The highlight is read as left, top, right, bottom.
void writePlaceDestination(IDMLNavigationWriter &writer, const PlaceDestinationNames &names,
                           int32_t self, int32_t target, const double point[2],
                           const double highlight[4]) {
  writer.indent(1);
  writer.beginElement(names.element);
  writer.writeObjectRefAttribute("Self", self);
  writer.writeObjectRefAttribute(names.target, target);
  writer.writePointAttribute(names.point, point[0], point[1]);
  writer.closeTag(false);
  writer.indent(2);
  writer.beginProperties();
  writer.indent(3);
  writer.beginElement(names.highlight);
  writer.writeNumberAttribute("Left", highlight[0]);
  writer.writeNumberAttribute("Top", highlight[1]);
  writer.writeNumberAttribute("Right", highlight[2]);
  writer.writeNumberAttribute("Bottom", highlight[3]);
  writer.closeTag(true);
  writer.indent(2);
  writer.endProperties();
  writer.indent(1);
  writer.endElement(names.element);
}

}  // namespace

int32_t IDMLNavigationWriter::writePDFCommentPageDestinations() {
  const VKBinaryDict *destinations =
      documentData ? documentData->pdfCommentPageDestinations : nullptr;
  if (destinations == nullptr) return 0;
  // The order follows the fields of PlaceDestinationNames: element, target, point, highlight. All
  // are plain strings, so a swap would compile and show only in the output.
  static constexpr PlaceDestinationNames kNames{
      "PDFCommentPageDestination", "CommentPageDestinationPage",
      "CommentPageDestinationTargetPoint", "CommentPageDestinationHighlightRect"};
  for (int64_t index = 0; index < destinations->count(); ++index) {
    const auto *destination = entryAt<VKPDFCommentPageDestination>(destinations, index);
    if (destination == nullptr) continue;
    const VKPDFCommentPageDestinationRec &record = destination->record;
    writePlaceDestination(*this, kNames, record.destinationID, record.pageID, record.targetPoint,
                          record.highlightRect);
  }
  return output.status();
}

int32_t IDMLNavigationWriter::writePDFCommentPageItemDestinations() {
  const VKBinaryDict *destinations =
      documentData ? documentData->pdfCommentPageItemDestinations : nullptr;
  if (destinations == nullptr) return 0;
  // The same four places as for page destinations, with the page item names; the target passed
  // below is a page item id in place of a page id.
  static constexpr PlaceDestinationNames kNames{
      "PDFCommentPageItemDestination", "CommentPageItemDestinationPageItem",
      "CommentPageItemDestinationTargetPoint", "CommentPageItemDestinationHighlightRect"};
  for (int64_t index = 0; index < destinations->count(); ++index) {
    const auto *destination = entryAt<VKPDFCommentPageItemDestination>(destinations, index);
    if (destination == nullptr) continue;
    const VKPDFCommentPageItemDestinationRec &record = destination->record;
    writePlaceDestination(*this, kNames, record.destinationID, record.pageItemID,
                          record.targetPoint, record.highlightRect);
  }
  return output.status();
}

// A text destination is a range in a story, given by a start and an end index. It has no point or
// rectangle, so it is a single closed tag and does not use writePlaceDestination.
int32_t IDMLNavigationWriter::writePDFCommentTextDestinations() {
  const VKBinaryDict *destinations =
      documentData ? documentData->pdfCommentTextDestinations : nullptr;
  if (destinations == nullptr) return 0;
  for (int64_t index = 0; index < destinations->count(); ++index) {
    const auto *destination = entryAt<VKPDFCommentTextDestination>(destinations, index);
    if (destination == nullptr) continue;
    const VKPDFCommentTextDestinationRec &record = destination->record;
    indent(1);
    beginElement("PDFCommentTextDestination");
    writeObjectRefAttribute("Self", record.destinationID);
    writeObjectRefAttribute("CommentTextDestinationStory", record.storyID);
    writeIntAttribute("CommentTextDestinationStartIndex", record.startIndex);
    writeIntAttribute("CommentTextDestinationEndIndex", record.endIndex);
    closeTag(true);
  }
  return output.status();
}

// Writes each comment with its attributes first, then the optional path, then the replies. The
// path has to come before the replies because it lies in the Properties block at the head of the
// element.
int32_t IDMLNavigationWriter::writePDFComments() {
  const VKBinaryDict *comments = documentData ? documentData->pdfComments : nullptr;
  if (comments == nullptr) return 0;
  constexpr int32_t kStrikethroughType = 4;
  constexpr int32_t kInsertType = 6;
  for (int64_t index = 0; index < comments->count(); ++index) {
    const auto *comment = entryAt<VKPDFComment>(comments, index);
    if (comment == nullptr) continue;
    const VKPDFCommentRec &record = comment->record;
    indent(1);
    beginElement("PDFComment");
    writeObjectRefAttribute("Self", record.commentID);
    // A comment without a reviewer gets the bare built-in prefix, not an empty attribute. The
    // replies below have no such fallback.
    writeAttribute("CommentReviewer",
                   VKHasText(record.reviewer.get())
                       ? VKEscapeIDMLString(record.reviewer.get(), kVKEscapeSet11)
                       : std::string(kVKBuiltInNamePrefix));
    // There are three outcomes: no text gives the bare prefix, text tagged as a built-in name
    // gives the prefix and the text, and other text is written without a prefix. The tag is read
    // from the original string, since the escaped copy no longer carries it.
    std::string content = kVKBuiltInNamePrefix;
    if (VKHasText(record.content.get())) {
      const std::string escaped = VKEscapeIDMLString(record.content.get(), kVKEscapeSet11);
      content = record.content->tag() == kVKStringTagBuiltInName ? kVKBuiltInNamePrefix + escaped
                                                                 : escaped;
    }
    writeAttribute("CommentContent", content);
    writeAttribute("CommentDate", formattedDate(record.date));
    writeEnumAttribute("CommentType", vkIDMLEnumTable::kCommentType, record.type);
    writeAttribute(
        "CommentFilePath",
        kVKBuiltInNamePrefix + VKEscapeIDMLString(record.filePath.get(), kVKEscapeSet11));
    writeEnumAttribute("CommentStatus", vkIDMLEnumTable::kCommentStatus, record.status);
    writeBoolAttribute("CommentIsOrphan", record.orphan);
    // The attribute is written only for types 4 to 6, the range between the two constants. There a
    // non-zero status counts as applied.
    if (record.type >= kStrikethroughType && record.type <= kInsertType)
      writeBoolAttribute("CommentIsApplied", record.status != 0);
    // Zero means the comment has no destination, and the attribute is then left out altogether.
    if (record.destinationID != 0)
      writeObjectRefAttribute("CommentDestination", record.destinationID);
    const auto *path = dynamic_cast<const VKShape *>(record.pathGeometry.get());
    const auto *replies = dynamic_cast<const VKBinaryDict *>(record.replies.get());
    // With neither a path nor replies the element is closed at once, and the continue skips the
    // end tag at the bottom of the loop. A path alone or one reply alone is enough to keep it
    // open.
    if (path == nullptr && (replies == nullptr || replies->count() == 0)) {
      closeTag(true);
      continue;
    }
    closeTag(false);
    if (path != nullptr) {
      indent(2);
      beginProperties();
      // The path geometry lies inside Properties, one level further in than the block itself.
      depth = 3;
      frameWriter.writePathGeometry("CommentPathGeometry", path, nullptr);
      indent(2);
      endProperties();
    }
    // Replies are optional even here, because a path alone also leads to this point; the null test
    // in the loop condition covers that case.
    for (int64_t replyIndex = 0; replies != nullptr && replyIndex < replies->count();
         ++replyIndex) {
      const auto *reply = entryAt<VKPDFCommentReply>(replies, replyIndex);
      if (reply == nullptr) continue;
      indent(2);
      beginElement("Reply");
      writeObjectRefAttribute("Self", reply->record.replyID);
      writeEscapedAttribute("ReplyReviewer", reply->record.reviewer.get(), kVKEscapeSet11);
      writeEscapedAttribute("ReplyContent", reply->record.content.get(), kVKEscapeSet11);
      writeAttribute("ReplyDate", formattedDate(reply->record.date));
      closeTag(true);
    }
    indent(1);
    endElement("PDFComment");
  }
  return output.status();
}

// Finds the same record as findDestinationByKey does with byUniqueKey 0, but returns it without
// const, so the caller can change the destination held in the model. The pointer refers to an
// object in the document's list, and null means an id of 0 or no match.
VKHyperlinkDestination *IDMLNavigationWriter::findHyperlinkDestinationByID(int32_t destinationID) {
  const VKArray *destinations = documentData ? documentData->hyperlinkDestinations : nullptr;
  if (destinationID == 0 || destinations == nullptr) return nullptr;
  for (int64_t index = 0; index < destinations->count(); ++index) {
    auto *destination = itemAt<VKHyperlinkDestination>(destinations, index);
    if (destination && destination->record.ownID == destinationID) return destination;
  }
  return nullptr;
}
