// designmap.xml: the root loop, the Document start tag, the "aid"
// processing instruction, the package part lists and the item loop that every
// document-level element reader runs.

#include <cmath>
#include <cstring>
#include <unordered_map>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKFourCharCode.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/VKIDMLSchemaTable.h"
#include "engine/model/classes/VKPropertyTree.h"
#include "engine/model/enumerations/VKEnumNormalizers.h"
#include "engine/readers/idml/IDMLDesignmapReader.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"

namespace vkReader {

namespace designmap {

// The result is a view into the caller's characters, so it must not outlive them or a change of
// the token buffer they came from.
std::string_view withoutIDPrefix(std::string_view text) {
  if (text.size() >= 4 && text.substr(0, 4) == "$ID/") text.remove_prefix(4);
  return text;
}

// Position of text in names after dropping a "$ID/" prefix; "$ID/Saturation" in the rendering
// intent list gives 2. An unknown text gives 0, the same as the first name, so each list must
// start with the value wanted as the fallback.
int32_t indexIn(std::string_view text, std::initializer_list<const char *> names) {
  text = withoutIDPrefix(text);
  int32_t index = 0;
  for (const char *name : names) {
    if (text == name) return index;
    ++index;
  }
  return 0;
}

// Finds the schema rows of an element by its name. The name-to-kind map is built once, on the
// first call, from row 0 of each kind; kinds start at 1, and those whose first row has index -1
// are left out. A null name is looked up as an empty one instead of being passed to std::string,
// which must not be built from null.
const VKIDMLSchemaEntry *schemaEntriesNamed(const char *name) {
  static const std::unordered_map<std::string, int32_t> kinds = [] {
    std::unordered_map<std::string, int32_t> map;
    const int32_t count = VKIDMLSchemaKindCount(VKIDMLSchemaTable);
    for (int32_t kind = 1; kind <= count; ++kind) {
      const VKIDMLSchemaEntry *entries = VKIDMLSchemaElement(kind);
      if (entries != nullptr && entries[0].index != -1) {
        // emplace keeps the entry already present, so when two kinds share a name the lower kind
        // wins.
        map.emplace(entries[0].name, kind);
      }
    }
    return map;
  }();
  const auto found = kinds.find(name != nullptr ? name : "");
  return found != kinds.end() ? VKIDMLSchemaElement(found->second) : nullptr;
}

// Returns the value of the first property with this name that has a value, or null. The value is
// retained for the caller, who must release it. Objects that are not properties, and properties
// lacking a name or a value, are passed over, so a later one of the same name can still match.
VKString *propertyValue(VKBinaryDict *block, const char *name) {
  if (block == nullptr) return nullptr;
  for (int64_t index = 0; index < block->count(); ++index) {
    auto *property = dynamic_cast<VKProperty *>(block->objectAtIndex(index));
    if (property == nullptr || !property->record.Name || !property->record.value) continue;
    if (std::strcmp(property->record.Name->cString(), name) != 0) continue;
    VKString *value = property->record.value.get();
    value->retain();
    return value;
  }
  return nullptr;
}

}  // namespace designmap

namespace {

using designmap::withoutIDPrefix;

constexpr int32_t kVersionLevelOf81 = 16;
constexpr int32_t kVersionCompanion = 100;

// The rendering intent of an index in ("UseColorSettings", "Perceptual",
// "Saturation", "RelativeColorimetric", "AbsoluteColorimetric").
int32_t renderingIntent(std::string_view text) {
  const int32_t index = designmap::indexIn(text, {"UseColorSettings", "Perceptual", "Saturation",
                                                  "RelativeColorimetric", "AbsoluteColorimetric"});
  return VKRenderingIntentFromIndex(index);
}

uint32_t colorPolicy(std::string_view text) {
  return VKColorPolicyCode(
      designmap::indexIn(text, {"ColorPolicyOff", "PreserveEmbeddedProfiles",
                                "ConvertToWorkingSpace", "CombinationOfPreserveAndSafeCmyk"}));
}

// Only text is folded to lower case, and only for A to Z; prefix must already be in lower case or
// its capitals can never match.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t index = 0; index < prefix.size(); ++index) {
    char c = text[index];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[index]) return false;
  }
  return true;
}

// Stores value without retaining it, so the slot takes over the caller's reference. The value must
// not be the object already in the slot on a borrowed reference, since the old one is released
// first.
void replaceString(VKString **slot, VKString *value) {
  VKReleaseAndNull(slot);
  *slot = value;
}

}  // namespace

IDMLDesignmapReader::IDMLDesignmapReader(IDMLElementReader &reader) : in_(reader) {}

// Drops what was gathered from one designmap, so that part lists and topic state do not carry over
// into the next one read.
void IDMLDesignmapReader::reset() {
  storyParts_.clear();
  spreadParts_.clear();
  masterSpreadParts_.clear();
  designmapLanguages_.clear();
  unmatchedLanguages_ = 0;
  lastTopicKey_ = 0;
  unresolvedTopicReferences_.clear();
}

int32_t IDMLDesignmapReader::readDesignmap() { return readDesignmapElements(); }

// Runs until the Document end tag, an empty token or a nonzero status. Each pass handles one
// construct: a declaration, leftover text, a processing instruction, the root's start tag or one
// child element.
int32_t IDMLDesignmapReader::readDesignmapElements() {
  bool rootSeen = false;
  int32_t status = 0;
  while (status == 0) {
    in_.readToken(IDMLElementReader::kTokenName);
    if (in_.tokenText().empty() || in_.tokenIsEndTag("Document")) break;
    if (in_.tokenText() == "<!") {
      // A comment or declaration between the elements: passed over whole,
      // since a "<" inside it would otherwise read as an element.
      in_.skipMarkupDeclaration();
      continue;
    }
    if (in_.tokenText() != "<") {
      // The remains of an element no reader consumed.
      if (in_.tokenText() != ">") in_.skipLine();
      continue;
    }
    in_.readToken(IDMLElementReader::kTokenName);
    if (in_.tokenText().empty() || in_.tokenIsEndTag("Document")) break;
    if (in_.tokenText() == "?") {
      in_.readToken(IDMLElementReader::kTokenName);
      if (in_.tokenText() == "xml") {
        in_.readXMLDeclaration();
      } else if (in_.tokenText() == "aid") {
        readAidInstruction();
      } else {
        // Other processing instructions are passed over up to their own end, so that nothing
        // inside them is taken for an element.
        in_.skipPast("?>");
      }
      continue;
    }
    // Only the first Document start tag is the root; a later element of that
    // name cannot overwrite the document's attributes.
    if (!rootSeen && (in_.tokenText() == "Document" || in_.tokenText() == "Document/")) {
      rootSeen = true;
      // A root written "<Document/>" has neither attributes nor children, so reading ends here
      // with status 0.
      if (in_.tokenText() == "Document/") break;
      status = readDocumentAttributes();
      continue;
    }
    // A second Document element also comes here. The child reader has no entry for that name and
    // skips it whole, children included.
    status = readDesignmapChild();
  }
  // A failure recorded by the element reader takes precedence over the status of the last step,
  // which may be 0 even though the input failed.
  return in_.failureStatus() != 0 ? in_.failureStatus() : status;
}

// Reads the name and value pairs up to ">". The "?" before the ">" is ignored, and the result is 0
// in every case, so a damaged instruction does not stop the document from being read.
int32_t IDMLDesignmapReader::readAidInstruction() {
  for (;;) {
    in_.readToken(IDMLElementReader::kTokenName);
    if (in_.tokenText().empty() || in_.tokenText() == ">") return 0;
    if (in_.tokenText() == "?") continue;
    // Copied because reading the value replaces the token text.
    const std::string name = in_.tokenText();
    if (in_.readAttributeValue() != 0) {
      // The failed read may already have consumed the closing ">"; going on from there would run
      // into the markup after the instruction.
      if (in_.tokenText().empty() || in_.tokenText() == ">") return 0;
      continue;
    }
    if (name == "readerVersion") {
      // DOMVersion on the root writes the same field, so this number lasts only when the root,
      // read after the instruction, has no such attribute.
      in_.documentData()->versionNumber = in_.tokenAsDouble();
    } else if (name == "product") {
      replaceString(&in_.documentData()->productVersion, in_.tokenAsString(nullptr));
    }
  }
}

// Reads the root's attributes up to the end of its start tag and stores them in the document data.
// Names are first checked against the Document schema rows.
int32_t IDMLDesignmapReader::readDocumentAttributes() {
  const VKIDMLSchemaEntry *entries = designmap::schemaEntriesNamed("Document");
  for (;;) {
    in_.readToken(IDMLElementReader::kTokenName);
    if (in_.tokenText().empty() || in_.tokenText() == ">") return in_.failureStatus();
    if (in_.tokenText() == "/") {
      in_.readToken(IDMLElementReader::kTokenName);
      // "/" followed by ">" closes an empty root. If something else follows the "/", that token is
      // treated as the next attribute name.
      if (in_.tokenText() == ">") return in_.failureStatus();
    }
    const std::string name = in_.tokenText();
    if (VKIDMLSchemaEntryByName(entries, name.c_str()) == nullptr) {
      // The value still has to be consumed, or it would be read as the next attribute's name. Its
      // status is ignored, since nothing is stored.
      in_.readAttributeValue();
      continue;
    }
    // This test must come before the general value read below, because readObjectIDList reads the
    // attribute's value itself.
    if (name == "StoryList") {
      VKReleaseAndNull(&in_.documentData()->StoryList);
      in_.documentData()->StoryList = in_.readObjectIDList();
      continue;
    }
    // For a name in the schema a value that cannot be read is an error: the -3 ends the root loop,
    // and no children are read.
    if (in_.readAttributeValue() != 0) return -3;
    // A schema name without a branch in this chain has its value read and then dropped.
    if (name == "DOMVersion") {
      replaceString(&in_.documentData()->domVersion, in_.tokenAsString(nullptr));
      const double version = in_.tokenAsDouble();
      in_.documentData()->versionNumber = version;
      // The whole part only, within what a version code holds.
      const double whole = std::trunc(version);
      // The whole part goes above the low eight bits: "8.0" gives 8 x 256 = 2048, and "20.1" gives
      // 5120. The range test comes before the cast because converting an out-of-range double to
      // int32_t is undefined; a NaN fails it too and gives 0.
      in_.documentData()->inDesignVersion =
          whole > 0 && whole < 65536 ? static_cast<double>(static_cast<int32_t>(whole) << 8) : 0;
      const std::string_view text = withoutIDPrefix(in_.tokenText());
      // Tested on the text and not on the parsed number, so "8.1" followed by further characters
      // matches as well. For other versions the minor field is left as it was.
      if (startsWithIgnoringCase(text, "8.1") || startsWithIgnoringCase(text, "8.2")) {
        in_.documentData()->inDesignVersionMinor = kVersionLevelOf81;
      }
    } else if (name == "Self") {
      // Only the presence of Self matters here; its text is not used.
      in_.documentData()->outputVersionLevel = kVersionCompanion;
    } else if (name == "FullName") {
      replaceString(&in_.documentData()->FullName, in_.tokenAsString(nullptr));
    } else if (name == "Name") {
      replaceString(&in_.documentData()->Name, in_.tokenAsString(nullptr));
    } else if (name == "ZeroPoint") {
      in_.tokenAsPoint(in_.documentData()->ZeroPoint);
    } else if (name == "ActiveLayer") {
      in_.documentData()->ActiveLayer = in_.tokenAsObjectID(nullptr);
    } else if (name == "CMYKProfile") {
      replaceString(&in_.documentData()->CMYKProfile, in_.tokenAsString(nullptr));
    } else if (name == "RGBProfile") {
      replaceString(&in_.documentData()->RGBProfile, in_.tokenAsString(nullptr));
    } else if (name == "SolidColorIntent") {
      in_.documentData()->SolidColorIntent = renderingIntent(in_.tokenText());
    } else if (name == "AfterBlendingIntent") {
      in_.documentData()->AfterBlendingIntent = renderingIntent(in_.tokenText());
    } else if (name == "DefaultImageIntent") {
      in_.documentData()->DefaultImageIntent = renderingIntent(in_.tokenText());
    } else if (name == "RGBPolicy") {
      in_.documentData()->RGBPolicy = colorPolicy(in_.tokenText());
    } else if (name == "CMYKPolicy") {
      in_.documentData()->CMYKPolicy = colorPolicy(in_.tokenText());
    } else if (name == "AccurateLABSpots") {
      // Kept inverted; the writer writes the inverse back.
      in_.documentData()->AccurateLABSpots = in_.tokenIsTrue() ? 0 : 1;
    } else if (name == "AppliedMathMLFontSize") {
      in_.documentData()->AppliedMathMLFontSize = in_.tokenAsDouble();
    } else if (name == "AppliedMathMLRgbColor") {
      in_.tokenAsDoubles(in_.documentData()->AppliedMathMLRgbColor, 3);
    } else if (name == "TintValue") {
      in_.documentData()->TintValue = in_.tokenAsDouble();
    }
  }
}

// One child of the Document element, its name in the token buffer.
int32_t IDMLDesignmapReader::readDesignmapChild() {
  std::string name = in_.tokenText();
  // "<Name/>": an element without attributes; its reader reads nothing.
  if (name.size() > 1 && name.back() == '/') {
    name.pop_back();
    in_.setEmptyElement(true);
  }
  // Chooses the list that receives the part's path. Null means the reference is read through but
  // no path is kept.
  std::vector<std::string> *parts = nullptr;
  if (name == "idPkg:Story") {
    parts = &storyParts_;
  } else if (name == "idPkg:Spread") {
    parts = &spreadParts_;
  } else if (name == "idPkg:MasterSpread") {
    parts = &masterSpreadParts_;
  } else if (name == "idPkg:Graphic" || name == "idPkg:Fonts" || name == "idPkg:Styles" ||
             name == "idPkg:Preferences" || name == "idPkg:Tags" || name == "idPkg:BackingStory" ||
             name == "idPkg:Mapping") {
    // Opened under their fixed names.
    parts = nullptr;
  } else {
    using Reader = int32_t (IDMLDesignmapReader::*)();
    // Holds the readers that are members of this class and take no argument. Elements whose reader
    // needs a target field or belongs to the element reader are tested by name after the lookup
    // fails.
    static const std::unordered_map<std::string, Reader> kReaders = {
        {"Language", &IDMLDesignmapReader::readLanguage},
        {"KinsokuTable", &IDMLDesignmapReader::readKinsokuTable},
        {"MojikumiTable", &IDMLDesignmapReader::readMojikumiTable},
        {"NumberingList", &IDMLDesignmapReader::readNumberingList},
        {"NamedGrid", &IDMLDesignmapReader::readNamedGrid},
        {"LinkedStoryOption", &IDMLDesignmapReader::readLinkedStoryOption},
        {"LinkedPageItemOption", &IDMLDesignmapReader::readLinkedPageItemOption},
        {"TaggedPDFPreference", &IDMLDesignmapReader::readTaggedPDFPreference},
        {"WatermarkPreference", &IDMLDesignmapReader::readWatermarkPreference},
        {"ConditionalTextPreference", &IDMLDesignmapReader::readConditionalTextPreference},
        {"TextVariable", &IDMLDesignmapReader::readTextVariable},
        {"Layer", &IDMLDesignmapReader::readLayer},
        {"Section", &IDMLDesignmapReader::readSection},
        {"DocumentUser", &IDMLDesignmapReader::readDocumentUser},
        {"CrossReferenceFormat", &IDMLDesignmapReader::readCrossReferenceFormat},
        {"Index", &IDMLDesignmapReader::readIndex},
        {"HyperlinkPageDestination", &IDMLDesignmapReader::readHyperlinkPageDestination},
        {"HyperlinkURLDestination", &IDMLDesignmapReader::readHyperlinkURLDestination},
        {"HyperlinkExternalPageDestination",
         &IDMLDesignmapReader::readHyperlinkExternalPageDestination},
        {"HyperlinkPageItemSource", &IDMLDesignmapReader::readHyperlinkPageItemSource},
        {"Hyperlink", &IDMLDesignmapReader::readHyperlink},
        {"Bookmark", &IDMLDesignmapReader::readBookmark},
        {"PreflightProfile", &IDMLDesignmapReader::readPreflightProfile},
        {"ParaStyleMapping", &IDMLDesignmapReader::readParaStyleMapping},
        {"IndexingSortOption", &IDMLDesignmapReader::readIndexingSortOption},
        {"ABullet", &IDMLDesignmapReader::readABullet},
        {"Assignment", &IDMLDesignmapReader::readAssignment},
        {"Article", &IDMLDesignmapReader::readArticle},
        {"PublishExportPreference", &IDMLDesignmapReader::readPublishExportPreference},
        {"HTMLFXLExportPreference", &IDMLDesignmapReader::readHTMLFXLExportPreference},
        {"EndnoteOption", &IDMLDesignmapReader::readEndnoteOption},
        {"Properties", &IDMLDesignmapReader::readDocumentLabels},
    };
    int32_t status = 0;
    const auto found = kReaders.find(name);
    if (found != kReaders.end()) {
      status = (this->*found->second)();
    } else if (name == "TextFrameFootnoteOptionsObject") {
      status = in_.readTextFrameFootnoteOptions(&in_.documentData()->textFramePreference);
    } else if (name == "AdjustLayoutPreference") {
      status = readAdjustLayoutPreference(&in_.documentData()->layoutAdjustmentPreference);
    } else if (name == "ColorGroup") {
      status = readColorGroup();
    } else if (name == "HTMLExportPreference") {
      status = in_.readHTMLExportPreference();
    } else {
      // Every other element is skipped whole, up to its own "/>" or its end
      // tag. Skipping to the next end tag of that name instead would pass
      // over the elements after an empty one (HyphenationException is
      // commonly written "/>"); and Topic and CrossReference, read inside
      // Index, are skipped with their children, which would otherwise be
      // taken for document-level elements.
      if (in_.emptyElement()) in_.setToken(name + "/");
      in_.setEmptyElement(false);
      status = in_.skipElement();
    }
    // The flag describes this element only; left set, it would make the next element look empty
    // too.
    in_.setEmptyElement(false);
    return in_.failureStatus() != 0 ? in_.failureStatus() : status;
  }

  // A package part reference: the first attribute names the part.
  if (in_.emptyElement()) {
    // A reference such as "<idPkg:Story/>" names no part, so nothing is added to a list; one more
    // token is read to get past the end of the tag.
    in_.setEmptyElement(false);
    in_.readToken(IDMLElementReader::kTokenName);
    return in_.failureStatus();
  }
  // Only a src that is the very first attribute is recorded. With src="Stories/Story_u1.xml" in
  // first place on an idPkg:Story, that path is appended to storyParts_; after any other
  // attribute, src is read and ignored.
  bool first = true;
  for (;;) {
    const int32_t item = in_.nextItem(name.c_str());
    // Here -1 means the element has ended and 1 that its content has begun; otherwise the token
    // holds an attribute name.
    if (item == -1) return in_.failureStatus();
    if (item == 1) {
      // Content of an element that is normally empty: passed over.
      int32_t state = 0;
      // In the content, 0 stands for a child element, which is skipped whole; any other result
      // ends the loop.
      while (state == 0) {
        state = in_.nextItem(name.c_str());
        if (state == 0 && in_.skipElement() != 0) return in_.failureStatus();
      }
      return in_.failureStatus();
    }
    // Noted before the value is read, since that replaces the attribute name in the token.
    const bool isSource = in_.tokenText() == "src";
    if (in_.readAttributeValue() != 0) {
      // An attribute whose value cannot be read still uses up the first place, so a src after it
      // is not recorded.
      first = false;
      continue;
    }
    if (first && isSource && parts != nullptr && !in_.tokenText().empty()) {
      // The string is copied out of the token buffer, which the next read overwrites. Paths are
      // kept in the order of their references, and duplicates are not removed.
      parts->emplace_back(withoutIDPrefix(in_.tokenText()));
    }
    first = false;
  }
}

}  // namespace vkReader
