// designmap.xml: hyperlinks and their destinations, bookmarks,
// cross-reference formats, the index, bullets, assignments, articles and
// preflight profiles.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"
#include "engine/model/VKDocumentData.h"
#include "engine/model/classes/VKAssignments.h"
#include "engine/model/classes/VKPreflight.h"
#include "engine/model/enumerations/VKEnumTableNames.h"
#include "engine/model/navigation/VKCrossReference.h"
#include "engine/model/navigation/VKHyperlinkAppearance.h"
#include "engine/model/navigation/VKHyperlinkDestination.h"
#include "engine/model/navigation/VKHyperlinkSource.h"
#include "engine/model/navigation/VKIndex.h"
#include "engine/model/styles/VKBulletsNumbering.h"
#include "engine/readers/idml/IDMLDesignmapReader.h"
#include "engine/readers/idml/IDMLDesignmapSupport.h"
#include "engine/readers/idml/IDMLElementReader.h"

namespace vkReader {

namespace {

using designmap::indexIn;
using designmap::madeArray;
using designmap::madeDictionary;

// Given to tokenAsPlainString for format names, topic names, sort orders and custom
// cross-reference texts, so that these four fields are decoded in the same way.
constexpr int32_t kTextDecoding = 11;

// The name of a child element without the "/" of an element closed at once.
std::string elementNameOf(const std::string &name) {
  // "Topic/" becomes "Topic" and "Topic" stays as it is. The empty test comes first because back()
  // may not be called on an empty string. Callers compare the stripped name but still look at the
  // original one for the slash, since that is what tells them the element has no content.
  return !name.empty() && name.back() == '/' ? name.substr(0, name.size() - 1) : name;
}

// Shared by assignments and their assigned stories, so both store the same codes: "EmptyFrames" is
// 0, "AssignedSpreads" 1 and "Everything" 2.
int32_t exportOptions(std::string_view text) {
  return indexIn(text, {"EmptyFrames", "AssignedSpreads", "Everything"});
}

}  // namespace

// One Hyperlink element fills two records: a source with the identity, name and hidden flag, and
// an appearance with the look and the destination. Self, Name and Source are written to both, so a
// change to how one of them is read has to reach both records.
int32_t IDMLDesignmapReader::readHyperlink() {
  auto source = VKRef<VKHyperlinkSource>::adopt(new VKHyperlinkSource());
  auto appearance = VKRef<VKHyperlinkAppearance>::adopt(new VKHyperlinkAppearance());
  source->record.kindValue = kVKHyperlinkReadFromIDML;
  VKHyperlinkAppearanceRec &look = appearance->record;
  // Stands unless the properties block holds a BorderColor, which then replaces it.
  look.BorderColor = kVKHyperlinkDefaultBorderColor;
  look.lastValue = 1;
  // Both objects join the document before the element is read, so they stay in their lists, with
  // whatever was read so far, even when the read returns an error status. The lists hold one entry
  // each per element and so grow in step here.
  madeArray(&in_.documentData()->hyperlinkSources)->addObject(source.get());
  madeArray(&in_.documentData()->hyperlinks)->addObject(appearance.get());
  return in_.readElementItems("Hyperlink", [&](const std::string &name, bool isChild) {
    if (isChild) {
      // The block's values arrive through this callback while the element is still being read. The
      // captured references to the local records are good for that time only, so the callback must
      // not be kept for later.
      return in_.readPropertiesBlock("Hyperlink", [&](VKBinaryDict *block) {
        if (VKString *color = designmap::propertyValue(block, "BorderColor")) {
          // The colour name is copied into a string of its own because the text belongs to the
          // property value, which is released on the next line, before the name is looked up.
          const std::string colorName(designmap::withoutIDPrefix(color->cString()));
          color->release();
          look.BorderColor = VKStockColorIDForEnumName(in_.documentData(), colorName.c_str());
        }
        if (VKString *destination = designmap::propertyValue(block, "Destination")) {
          // This view points into the property value's own characters. The value may therefore be
          // released only after both destination strings have been made from it.
          std::string_view text = designmap::withoutIDPrefix(destination->cString());
          static constexpr std::string_view kURLPrefix = "HyperlinkURLDestination/";
          // With the "$ID/" prefix gone, "HyperlinkURLDestination/Home" becomes "Home". A text
          // shorter than the prefix is compared as a whole, does not match and is kept unchanged,
          // as are destinations of other kinds.
          if (text.substr(0, kURLPrefix.size()) == kURLPrefix)
            text.remove_prefix(kURLPrefix.size());
          look.destinationText =
              VKRef<VKString>::adopt(new VKString(text.data(), static_cast<int64_t>(text.size())));
          // A second string object, not a second reference to the first, so each of the two fields
          // owns its own.
          look.destinationTextCopy =
              VKRef<VKString>::adopt(new VKString(look.destinationText.get()));
          destination->release();
        }
      });
    }
    if (name == "Self") {
      source->record.Self = in_.tokenAsObjectID(nullptr);
      look.Self = source->record.Self;
    } else if (name == "Name") {
      source->record.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      // Built from the name just stored in the source record, so the order of these two statements
      // matters.
      look.nameCopy = VKRef<VKString>::adopt(new VKString(source->record.Name.get()));
    } else if (name == "Source") {
      source->record.Source = in_.tokenAsObjectID(nullptr);
      look.Source = source->record.Source;
    } else if (name == "Visible") {
      look.Visible = in_.tokenIsTrue() ? 1 : 0;
    } else if (name == "Highlight") {
      // The position in the list is the stored code, here "None" 0 to "Outline" 3. Reordering such
      // a list, or inserting into it, changes the meaning of the stored numbers.
      look.Highlight = indexIn(in_.tokenText(), {"None", "Invert", "Inset", "Outline"});
    } else if (name == "Width") {
      look.Width = indexIn(in_.tokenText(), {"Thin", "Medium", "Thick"});
    } else if (name == "BorderStyle") {
      look.BorderStyle = indexIn(in_.tokenText(), {"Solid", "Dashed"});
    } else if (name == "Hidden") {
      // Hidden is one bit among the source's flags, so it is set or cleared by itself and the
      // other bits keep their values. The cast makes the inverted mask unsigned, like the flags it
      // is combined with.
      source->record.flags =
          in_.tokenIsTrue() ? source->record.flags | kVKHyperlinkHidden
                            : source->record.flags & ~static_cast<uint32_t>(kVKHyperlinkHidden);
    } else if (name == "DestinationUniqueKey") {
      // A number rather than an object ID. The destination readers store the attribute of the same
      // name in their own records, and nothing here matches the two sides.
      look.DestinationUniqueKey = in_.tokenAsInt();
    }
    return 0;
  });
}

// Page, URL and external page destinations all go into the one hyperlinkDestinations list. Only
// the record's kind tells them apart, so it is set before the object is added.
int32_t IDMLDesignmapReader::readHyperlinkPageDestination() {
  auto destination = VKRef<VKHyperlinkDestination>::adopt(new VKHyperlinkDestination());
  VKHyperlinkDestinationRec &fields = destination->record;
  fields.kind = kVKDestinationPage;
  madeArray(&in_.documentData()->hyperlinkDestinations)->addObject(destination.get());
  return in_.readElementItems("HyperlinkPageDestination", [&](const std::string &name,
                                                              bool isChild) {
    // Without a callback the properties block is read past and nothing from it reaches the record.
    if (isChild) return in_.readPropertiesBlock("HyperlinkPageDestination", nullptr);
    if (name == "Name") {
      fields.Name = VKRef<VKString>::adopt(in_.tokenAsString("HyperlinkPageDestination"));
    } else if (name == "NameManually") {
      fields.NameManually = in_.tokenIsTrue() ? 0 : 1;
    } else if (name == "Hidden") {
      fields.Hidden = in_.tokenIsTrue() ? 1 : 0;
    } else if (name == "DestinationPage") {
      fields.DestinationPage = in_.tokenAsObjectID(nullptr);
    } else if (name == "DestinationUniqueKey") {
      fields.DestinationUniqueKey = in_.tokenAsInt();
    } else if (name == "ViewSetting") {
      // Stored as the position in the list, from "Fixed" as 0 to "FitVisible" as 6. The percentage
      // below is stored as a fraction, so 150 becomes 1.5.
      fields.ViewSetting = indexIn(in_.tokenText(), {"Fixed", "FitWindow", "FitWidth", "FitHeight",
                                                     "FitView", "InheritZoom", "FitVisible"});
    } else if (name == "ViewPercentage") {
      // Whole percentages: "66.7" is 66 %.
      fields.ViewPercentage = in_.tokenAsInt() / 100.0;
    }
    return 0;
  });
}

// Fills the same record type as the page destination, but from fewer attributes; the page and view
// fields keep the values they were constructed with.
int32_t IDMLDesignmapReader::readHyperlinkURLDestination() {
  auto destination = VKRef<VKHyperlinkDestination>::adopt(new VKHyperlinkDestination());
  VKHyperlinkDestinationRec &fields = destination->record;
  fields.kind = kVKDestinationURL;
  madeArray(&in_.documentData()->hyperlinkDestinations)->addObject(destination.get());
  return in_.readElementItems(
      "HyperlinkURLDestination", [&](const std::string &name, bool isChild) {
        if (isChild) return in_.readPropertiesBlock("HyperlinkURLDestination", nullptr);
        if (name == "DestinationUniqueKey") {
          fields.DestinationUniqueKey = in_.tokenAsInt();
        } else if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "DestinationURL") {
          // The address is kept in its own field, apart from Name, so a destination may carry a
          // name that differs from where it leads.
          fields.DestinationURL = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "Hidden") {
          fields.Hidden = in_.tokenIsTrue() ? 1 : 0;
        }
        return 0;
      });
}

// Records only that such a destination exists and of which kind. Its attributes are passed over,
// and its properties are read without being stored, so the entry still keeps its place in the
// document's list.
int32_t IDMLDesignmapReader::readHyperlinkExternalPageDestination() {
  auto destination = VKRef<VKHyperlinkDestination>::adopt(new VKHyperlinkDestination());
  destination->record.kind = kVKDestinationExternalPage;
  madeArray(&in_.documentData()->hyperlinkDestinations)->addObject(destination.get());
  return in_.readElementItems(
      "HyperlinkExternalPageDestination", [&](const std::string &, bool isChild) {
        return isChild ? in_.readPropertiesBlock("HyperlinkExternalPageDestination", nullptr) : 0;
      });
}

// Makes no object in the document. Attributes are accepted and ignored, and each child is reported
// as not handled, which leaves it to readElementItems.
int32_t IDMLDesignmapReader::readHyperlinkPageItemSource() {
  return in_.readElementItems("HyperlinkPageItemSource", [](const std::string &, bool isChild) {
    return isChild ? IDMLElementReader::kItemNotHandled : 0;
  });
}

// Calls itself for each nested bookmark and stores nothing in the document. Children of other
// kinds are reported as not handled.
int32_t IDMLDesignmapReader::readBookmark() {
  // Read through: nested bookmarks count against the depth limit.
  return in_.readElementItems("Bookmark", [&](const std::string &name, bool isChild) {
    if (!isChild) return 0;
    if (elementNameOf(name) != "Bookmark") return IDMLElementReader::kItemNotHandled;
    // The flag has to be set before the nested read starts. The name is known not to be empty
    // here, as it has just matched "Bookmark" with or without the slash.
    if (name.back() == '/') in_.setEmptyElement(true);
    return readBookmark();
  });
}

// Reads the format's own attributes into one record and hands each BuildingBlock child to
// readBlock, which appends to that record's list. Blocks therefore keep document order, which is
// the order of the parts of the format.
int32_t IDMLDesignmapReader::readCrossReferenceFormat() {
  auto format = VKRef<VKCrossReference>::adopt(new VKCrossReference());
  VKCrossReferenceRec &fields = format->record;
  auto readBlock = [&](const std::string &childName) {
    // The array is made for the first block only, so a format without blocks keeps a null list,
    // and readers of the model have to allow for that.
    if (!fields.buildingBlocks) fields.buildingBlocks = VKRef<VKArray>::adopt(new VKArray());
    auto block = VKRef<VKBuildingBlock>::adopt(new VKBuildingBlock());
    // Added before its attributes are read. The array and the local reference share one object, so
    // the fields filled in below show up in the list as well.
    fields.buildingBlocks->addObject(block.get());
    if (childName.back() == '/') in_.setEmptyElement(true);
    VKBuildingBlockRec &blockFields = block->record;
    return in_.readElementItems("BuildingBlock", [&](const std::string &name, bool isChild) {
      if (isChild) return IDMLElementReader::kItemNotHandled;
      if (name == "BlockType") {
        // The code is the position in this list, "CustomStringBuildingBlock" being 0 and
        // "BookmarkNameBuildingBlock" 7.
        blockFields.BlockType =
            indexIn(in_.tokenText(), {"CustomStringBuildingBlock", "FileNameBuildingBlock",
                                      "ChapterNumberBuildingBlock", "PageNumberBuildingBlock",
                                      "FullParagraphBuildingBlock", "ParagraphNumberBuildingBlock",
                                      "ParagraphTextBuildingBlock", "BookmarkNameBuildingBlock"});
      } else if (name == "AppliedCharacterStyle") {
        // The text "n" stands for no style. The field is then left unset, so that no style called
        // "n" is looked for later; the format's own style below follows the same rule.
        if (in_.tokenText() != "n")
          blockFields.AppliedCharacterStyle =
              VKRef<VKString>::adopt(in_.tokenAsString("CharacterStyle"));
      } else if (name == "CustomText") {
        blockFields.CustomText = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      } else if (name == "IncludeDelimiter") {
        blockFields.IncludeDelimiter = in_.tokenIsTrue() ? 1 : 0;
      } else if (name == "AppliedDelimiter") {
        blockFields.AppliedDelimiter = 0;
      }
      return 0;
    });
  };
  const int32_t status =
      in_.readElementItems("CrossReferenceFormat", [&](const std::string &name, bool isChild) {
        if (isChild)
          return elementNameOf(name) == "BuildingBlock" ? readBlock(name)
                                                        : IDMLElementReader::kItemNotHandled;
        if (name == "Self") {
          fields.Self = in_.tokenAsObjectID(nullptr);
        } else if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsPlainString(kTextDecoding));
        } else if (name == "AppliedCharacterStyle") {
          if (in_.tokenText() != "n")
            fields.AppliedCharacterStyle =
                VKRef<VKString>::adopt(in_.tokenAsString("CharacterStyle"));
        }
        return 0;
      });
  // Added after the read but whatever its status, so a format that was cut short is still in the
  // document. The status is kept aside and returned unchanged.
  madeArray(&in_.documentData()->crossReferenceFormats)->addObject(format.get());
  return status;
}

// Works in two passes. The element is read first, with readTopic building the topics and
// readCrossReference queueing references by text; then the queue is resolved against the topics of
// all indexes read so far. The second pass has to come last because a reference may name a topic
// that stands further down in the same index.
int32_t IDMLDesignmapReader::readIndex() {
  auto index = VKRef<VKTopicIndex>::adopt(new VKTopicIndex());
  index->record.topics = VKRef<VKArray>::adopt(new VKArray());
  VKBinaryDict *indexes = madeDictionary(&in_.documentData()->indexTopics);
  // The key is the number of indexes already present, so the first gets 0 and the second 1. The
  // count must be taken before the new index is in the dictionary.
  indexes->setObjectForKey(index.get(), static_cast<int32_t>(indexes->count()), 0, 0);
  const int32_t status = in_.readElementItems("Index", [&](const std::string &name, bool isChild) {
    if (!isChild) {
      if (name == "Self") index->record.Self = in_.tokenAsObjectID(nullptr);
      return 0;
    }
    if (elementNameOf(name) != "Topic") return IDMLElementReader::kItemNotHandled;
    if (name.back() == '/') in_.setEmptyElement(true);
    // Topics directly under the index are level 1; readTopic adds one for each step further down.
    return readTopic(index.get(), 1);
  });

  // Cross-references name topics by their Self text; the model names them
  // by key. References to topics of a later index wait for that index.
  std::unordered_map<std::string, int32_t> keys;
  // Goes over every index and not just the new one, since a queued reference may point into any of
  // them. The table is built afresh on each call and nothing of it outlives the call.
  for (int64_t at = 0; at < indexes->count(); ++at) {
    const auto *read = dynamic_cast<const VKTopicIndex *>(indexes->objectAtIndex(at));
    const VKArray *topics = read != nullptr ? read->record.topics.get() : nullptr;
    for (int64_t position = 0; topics != nullptr && position < topics->count(); ++position) {
      const auto *topic = dynamic_cast<const VKTopic *>(topics->objectAtIndex(position));
      const VKArray *texts = topic != nullptr ? topic->record.texts.get() : nullptr;
      // A topic's Self text is kept in the first entry of its texts, where readTopic puts it.
      // Topics without an entry have nothing to be found by and are skipped.
      if (texts == nullptr || texts->count() == 0) continue;
      const auto *text = dynamic_cast<const VKTopicStr *>(texts->objectAtIndex(0));
      if (text != nullptr && text->record.Self)
        keys.emplace(text->record.Self->cString(), topic->record.Self);
    }
  }
  // Returning true drops an entry from the queue once its key is written, and returning false
  // keeps it for the next index. If no index ever supplies the topic, the reference stays queued
  // and its ReferencedTopic keeps its initial value.
  std::erase_if(unresolvedTopicReferences_, [&](const auto &pending) {
    const auto found = keys.find(pending.second);
    if (found == keys.end()) return false;
    pending.first->record.ReferencedTopic = found->second;
    return true;
  });
  return status;
}

// Appends to one flat list shared by all levels. The topic is added before its children are read,
// so a parent always precedes them: A holding B, followed by C, gives A at level 1, B at level 2
// and C at level 1. Adding it after the read would put B before A and lose the nesting.
int32_t IDMLDesignmapReader::readTopic(VKTopicIndex *index, int32_t level) {
  if (!index->record.topics) index->record.topics = VKRef<VKArray>::adopt(new VKArray());
  auto topic = VKRef<VKTopic>::adopt(new VKTopic());
  // The counter belongs to the reader and is not reset per index, so keys differ across all
  // indexes it reads. readIndex relies on this when it puts topics of several indexes into one
  // table.
  topic->record.Self = ++lastTopicKey_;
  topic->record.level = level;
  topic->record.texts = VKRef<VKArray>::adopt(new VKArray());
  auto text = VKRef<VKTopicStr>::adopt(new VKTopicStr());
  // Topics are kept in document order with their level, from which the
  // writer nests them again; IDML has four levels.
  text->record.values[1] = std::min(level, 4);
  topic->record.texts->addObject(text.get());
  index->record.topics->addObject(topic.get());
  return in_.readElementItems("Topic", [&](const std::string &name, bool isChild) {
    if (isChild) {
      const std::string child = elementNameOf(name);
      // The flag is set before the kind of child is known, as both kinds handled below need it. An
      // unknown child must not leave it behind, which is why it is cleared again before such a
      // child is reported as not handled.
      if (name.back() == '/') in_.setEmptyElement(true);
      if (child == "Topic") return readTopic(index, level + 1);
      // The reference is attached to the topic's text entry and not to the topic itself.
      if (child == "CrossReference") return readCrossReference(text.get());
      in_.setEmptyElement(false);
      return IDMLElementReader::kItemNotHandled;
    }
    if (name == "Self") {
      text->record.Self = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
    } else if (name == "Name") {
      text->record.Name = VKRef<VKString>::adopt(in_.tokenAsPlainString(kTextDecoding));
    } else if (name == "SortOrder") {
      text->record.SortOrder = VKRef<VKString>::adopt(in_.tokenAsPlainString(kTextDecoding));
    }
    return 0;
  });
}

// Kept with their topic rather than dropped, as the sort options are too, so
// that the package written from the document carries them again.
int32_t IDMLDesignmapReader::readCrossReference(VKTopicStr *topic) {
  auto reference = VKRef<VKIndexXRef>::adopt(new VKIndexXRef());
  VKIndexXRefRec &fields = reference->record;
  fields.CrossReferenceType = -1;  // none given: none written
  // The list of references sits in the second general object slot of the text entry. The cast
  // gives null when the slot is empty or holds something other than an array; in both cases a new
  // array is put there, which is why the static cast afterwards is sound.
  auto *references = dynamic_cast<VKArray *>(topic->record.readerObjects[1].get());
  if (references == nullptr) {
    topic->record.readerObjects[1] = VKRef<VKObject>::adopt(new VKArray());
    references = static_cast<VKArray *>(topic->record.readerObjects[1].get());
  }
  references->addObject(reference.get());
  return in_.readElementItems("CrossReference", [&](const std::string &name, bool isChild) {
    if (isChild) return IDMLElementReader::kItemNotHandled;
    if (name == "Self") {
      fields.Self = in_.tokenAsObjectID(nullptr);
    } else if (name == "ReferencedTopic") {
      VKString *target = in_.tokenAsString(nullptr);
      // The topic's number may not be known yet, so the reference is queued with its own copy of
      // the text, and the target string can be released at once. The queue also holds a reference
      // to the object, which is how readIndex can fill in the key later.
      if (target != nullptr) unresolvedTopicReferences_.emplace_back(reference, target->cString());
      VKReleaseAndNull(&target);
    } else if (name == "CrossReferenceType") {
      // Stored as the position in this list, so "SeeOrAlsoBracket" is 0 and "See" is 1. The -1 set
      // above therefore cannot be mistaken for a listed type.
      fields.CrossReferenceType =
          indexIn(in_.tokenText(), {"SeeOrAlsoBracket", "See", "SeeAlso", "SeeHerein",
                                    "SeeAlsoHerein", "CustomCrossReference",
                                    "CustomCrossReferenceBefore", "CustomCrossReferenceAfter"});
    } else if (name == "CustomTypeString") {
      fields.CustomTypeString = VKRef<VKString>::adopt(in_.tokenAsPlainString(kTextDecoding));
    }
    return 0;
  });
}

// Kept in the document so that the package written from it sorts its index
// the same way.
int32_t IDMLDesignmapReader::readIndexingSortOption() {
  // The header types of the groups that have a choice of them start at
  // these codes; the model keeps the choice as an offset from there.
  static constexpr struct {
    // Compared with the option's Name as a whole, so the spelling has to match the file's exactly.
    const char *group;
    // The code that counts as offset 0 for the group. For "kIndexGroup_Kana", which starts at 22,
    // a header type of 24 is stored as 2.
    int32_t firstHeaderType;
  } kFirstHeaderTypes[] = {{"kIndexGroup_Alphabet", 1},
                           {"kWRIndexGroup_CyrillicAlphabet", 16},
                           {"kIndexGroup_Korean", 20},
                           {"kIndexGroup_Kana", 22},
                           {"kIndexGroup_Chinese", 26}};
  auto option = VKRef<VKIndexSortOption>::adopt(new VKIndexSortOption());
  VKIndexSortOptionRec &fields = option->record;
  // Held back until the whole element is read, because the offset depends on Name and the two
  // attributes may come in either order.
  int32_t headerType = 0;
  const int32_t status =
      in_.readElementItems("IndexingSortOption", [&](const std::string &name, bool isChild) {
        if (isChild) return IDMLElementReader::kItemNotHandled;
        if (name == "Self") {
          fields.Self = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "Include") {
          fields.Include = in_.tokenIsTrue() ? 1 : 0;
        } else if (name == "Priority") {
          fields.Priority = in_.tokenAsInt();
        } else if (name == "HeaderType") {
          headerType = in_.tokenAsEnum(vkIDMLEnumTable::kHeaderTypes);
        }
        return 0;
      });
  // Without a name the group cannot be told, so the option is not added to the document; the read
  // status is still returned.
  if (!fields.Name) return status;
  for (const auto &row : kFirstHeaderTypes) {
    // A header type below the group's first code, such as the initial 0 when the attribute is
    // absent, gives 0 and not a negative offset. Groups that are not in the table keep the
    // HeaderType the record was constructed with.
    if (fields.Name->isEqualToCString(row.group))
      fields.HeaderType = std::max(headerType - row.firstHeaderType, 0);
  }
  // The document holds this list as a plain pointer. If it is null or not an array, whatever is
  // there is released and replaced by a new array, whose initial reference the document then owns.
  auto *options = dynamic_cast<VKArray *>(in_.documentData()->indexingSortOptions);
  if (options == nullptr) {
    VKReleaseAndNull(&in_.documentData()->indexingSortOptions);
    options = new VKArray();
    in_.documentData()->indexingSortOptions = options;
  }
  options->addObject(option.get());
  return status;
}

// All bullets of the document share one numbering object, made when the first ABullet is met. It
// is marked as present even if the bullet itself then fails to read.
int32_t IDMLDesignmapReader::readABullet() {
  if (in_.documentData()->bulletsNumbering == nullptr)
    in_.documentData()->bulletsNumbering = new VKBulletsNumbering();
  auto *numbering = static_cast<VKBulletsNumbering *>(in_.documentData()->bulletsNumbering);
  numbering->record.present = 1;
  if (!numbering->record.bullets)
    numbering->record.bullets = VKRef<VKBinaryDict>::adopt(new VKBinaryDict());
  auto bullet = VKRef<VKABullet>::adopt(new VKABullet());
  VKABulletRec &fields = bullet->record;
  const int32_t status =
      in_.readElementItems("ABullet", [&](const std::string &name, bool isChild) {
        if (isChild) {
          return in_.readPropertiesBlock("ABullet", [&](VKBinaryDict *block) {
            if (VKString *font = designmap::propertyValue(block, "BulletsFont")) {
              // adopt takes over the reference that propertyValue returned, so unlike the colour
              // values elsewhere this one must not be released as well.
              fields.BulletsFont = VKRef<VKString>::adopt(font);
              // Counts the bullets that name a font, which can be fewer than the bullets in the
              // dictionary.
              ++numbering->record.bulletsWithFont;
            }
            if (VKString *style = designmap::propertyValue(block, "BulletsFontStyle")) {
              fields.BulletsFontStyle = VKRef<VKString>::adopt(style);
            }
          });
        }
        if (name == "CharacterType") {
          // Tells how CharacterValue is to be understood: 0 for "UnicodeOnly", 1 for
          // "UnicodeWithFont", 2 for "GlyphWithFont".
          fields.CharacterType =
              indexIn(in_.tokenText(), {"UnicodeOnly", "UnicodeWithFont", "GlyphWithFont"});
        } else if (name == "CharacterValue") {
          fields.CharacterValue = in_.tokenAsInt();
        }
        return 0;
      });
  VKBinaryDict *bullets = numbering->record.bullets.get();
  // Bullets are keyed by their order in the file, starting at 0, since no identifier is read from
  // the element.
  bullets->setObjectForKey(bullet.get(), static_cast<int32_t>(bullets->count()), 0, 0);
  return status;
}

// The assignment enters the document's dictionary only after it is read, because its key is the
// Self attribute. Its stories are attached on the way by readAssignedStory.
int32_t IDMLDesignmapReader::readAssignment() {
  auto assignment = VKRef<VKAssignment>::adopt(new VKAssignment());
  VKAssignmentRec &fields = assignment->record;
  const int32_t status =
      in_.readElementItems("Assignment", [&](const std::string &name, bool isChild) {
        if (isChild) {
          const std::string child = elementNameOf(name);
          if (child == "AssignedStory") {
            if (name.back() == '/') in_.setEmptyElement(true);
            return readAssignedStory(assignment.get());
          }
          // Any child other than AssignedStory is taken to be the properties block; the name is
          // not checked again here.
          return in_.readPropertiesBlock("Assignment", [&](VKBinaryDict *block) {
            if (VKString *color = designmap::propertyValue(block, "FrameColor")) {
              // A package may write the colour as a built-in name ("$ID/Gold");
              // the prefix is no part of the colour's name.
              const std::string colorName(designmap::withoutIDPrefix(color->cString()));
              // Can be released before the lookup because colorName is a copy. "Nothing" is stored
              // as 0 without a lookup; other names go through the document's stock colours.
              color->release();
              fields.FrameColor =
                  colorName == "Nothing"
                      ? 0
                      : VKStockColorIDForEnumName(in_.documentData(), colorName.c_str());
            }
          });
        }
        if (name == "Self") {
          fields.Self = in_.tokenAsObjectID(nullptr);
        } else if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "UserName") {
          // A bare "$ID/" has no text after the prefix, so the field is left unset and no string
          // is made of the prefix alone. FilePath below is treated in the same way.
          if (in_.tokenText() != "$ID/")
            fields.UserName = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "FilePath") {
          if (in_.tokenText() != "$ID/")
            fields.FilePath = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "ExportOptions") {
          fields.ExportOptions = exportOptions(in_.tokenText());
        } else if (name == "IncludeLinksWhenPackage") {
          fields.IncludeLinksWhenPackage = in_.tokenIsTrue() ? 1 : 0;
        }
        return 0;
      });
  madeDictionary(&in_.documentData()->assignments)
      ->setObjectForKey(assignment.get(), fields.Self, 0, 0);
  return status;
}

int32_t IDMLDesignmapReader::readAssignedStory(VKAssignment *assignment) {
  VKAssignmentRec &owner = assignment->record;
  // The dictionary is made for the first story only, so an assignment without stories keeps a null
  // field.
  if (!owner.stories) owner.stories = VKRef<VKObject>::adopt(new VKBinaryDict());
  auto *stories = static_cast<VKBinaryDict *>(owner.stories.get());
  // Counts the elements as they are met, before the read, so a story whose read fails is counted
  // too.
  ++owner.assignedStoryCount;
  auto story = VKRef<VKAssignedStory>::adopt(new VKAssignedStory());
  VKAssignedStoryRec &fields = story->record;
  // A provisional key, 1 for the first story, that the Self attribute replaces when there is one.
  fields.Self = static_cast<int32_t>(stories->count()) + 1;
  // Copied once, so the assignment's own Self has to be read by now. That holds because XML places
  // an element's attributes in its start tag, ahead of its children.
  fields.assignmentID = owner.Self;
  const int32_t status =
      in_.readElementItems("AssignedStory", [&](const std::string &name, bool isChild) {
        if (isChild) return in_.readPropertiesBlock("AssignedStory", nullptr);
        if (name == "Self") {
          fields.Self = in_.tokenAsObjectID(nullptr);
        } else if (name == "StoryReference") {
          fields.StoryReference = in_.tokenAsObjectID(nullptr);
        } else if (name == "FilePath") {
          fields.FilePath = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "ExportOptions") {
          fields.ExportOptions = exportOptions(in_.tokenText());
        }
        return 0;
      });
  // Stored last, when the Self that serves as the key is final.
  stories->setObjectForKey(story.get(), fields.Self, 0, 0);
  return status;
}

int32_t IDMLDesignmapReader::readArticle() {
  VKBinaryDict *articles = madeDictionary(&in_.documentData()->articles);
  auto article = VKRef<VKArticle>::adopt(new VKArticle());
  VKArticleRec &fields = article->record;
  // As with assigned stories, the key is the position counted from 1 until a Self attribute
  // replaces it, so an article without one can still be stored.
  fields.Self = static_cast<int32_t>(articles->count()) + 1;
  const int32_t status =
      in_.readElementItems("Article", [&](const std::string &name, bool isChild) {
        if (isChild) {
          if (elementNameOf(name) != "ArticleMember") return IDMLElementReader::kItemNotHandled;
          // Made for the first member only; an article without members keeps a null field.
          if (!fields.members)
            fields.members = VKRef<VKObject>::adopt(new VKData(4, 0, 0, 16, false));
          if (name.back() == '/') in_.setEmptyElement(true);
          auto *members = static_cast<VKData *>(fields.members.get());
          return in_.readElementItems(
              "ArticleMember", [&](const std::string &memberName, bool memberChild) {
                if (memberChild) return IDMLElementReader::kItemNotHandled;
                if (memberName == "ItemRef") {
                  // Members are bare object IDs of 32 bits in file order. A slot is added only
                  // when ItemRef is met, so a member without that attribute leaves no gap, and a
                  // null slot means the ID is not stored.
                  auto *slot = static_cast<int32_t *>(members->appendElements(1, false));
                  if (slot != nullptr) *slot = in_.tokenAsObjectID(nullptr);
                }
                return 0;
              });
        }
        if (name == "Self") {
          fields.Self = in_.tokenAsObjectID(nullptr);
        } else if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "ArticleExportStatus") {
          fields.ArticleExportStatus = in_.tokenIsTrue() ? 1 : 0;
        }
        return 0;
      });
  articles->setObjectForKey(article.get(), fields.Self, 0, 0);
  return status;
}

// Three levels deep: the profile holds rules in a dictionary keyed by Self, and each rule holds
// its data objects in an array in file order. The two lambdas read the inner levels, readRule
// calling readDataObject, and the status of each is passed up through the enclosing read.
int32_t IDMLDesignmapReader::readPreflightProfile() {
  VKBinaryDict *profiles = madeDictionary(&in_.documentData()->preflightProfiles);
  auto profile = VKRef<VKPreflightProfile>::adopt(new VKPreflightProfile());
  VKPreflightProfileRec &fields = profile->record;
  fields.Self = static_cast<int32_t>(profiles->count()) + 1;

  auto readDataObject = [&](VKPreflightRuleInstance *rule, const std::string &childName) {
    if (!rule->record.dataObjects) rule->record.dataObjects = VKRef<VKArray>::adopt(new VKArray());
    auto data = VKRef<VKPreflightRuleDataObject>::adopt(new VKPreflightRuleDataObject());
    // Data objects have no key, so they can be added before they are read, unlike the rules and
    // the profile.
    rule->record.dataObjects->addObject(data.get());
    VKPreflightRuleDataObjectRec &dataFields = data->record;
    if (childName.back() == '/') in_.setEmptyElement(true);
    return in_.readElementItems("RuleDataObject", [&](const std::string &name, bool isChild) {
      if (isChild) {
        return in_.readPropertiesBlock("RuleDataObject", [&](VKBinaryDict *block) {
          VKString *value = designmap::propertyValue(block, "DataValue");
          if (value == nullptr) return;
          // The property's text is made the current token so that the usual token conversions can
          // be applied to it. It replaces the token that was there.
          in_.setToken(value->cString());
          value->release();
          // DataType is an attribute and so is read before the properties block that holds the
          // value. The case numbers are positions in the list of type names below: 1 is
          // "BooleanDataType", 3 "ShortIntegerDataType", 4 "IntegerDataType", 5 "LongLongDataType"
          // and 6 "RealDataType". The list and the cases have to be changed together.
          switch (dataFields.DataType) {
            case 1:
              dataFields.integerValue = in_.tokenIsTrue() ? 1 : 0;
              break;
            case 3:
              // Narrowed to 16 bits before it is stored in the wider field, so 1200 stays 1200.
              dataFields.integerValue = static_cast<int16_t>(in_.tokenAsInt());
              break;
            case 4:
              dataFields.integerValue = in_.tokenAsInt();
              break;
            case 5: {
              // Cut to a whole number; a value beyond the 64-bit range (or
              // not a number) has no such integer and stores 0.
              const double number = std::trunc(in_.tokenAsDouble());
              // The limits lie slightly inside the 64-bit range, which ends near 9.223e18, because
              // converting a double outside the range is undefined in C++. Both comparisons are
              // false for a value that is not a number. 2.9 is stored as 2 and -3.7 as -3.
              dataFields.integerValue =
                  number > -9.2e18 && number < 9.2e18 ? static_cast<int64_t>(number) : 0;
              break;
            }
            case 6:
              dataFields.realValue = in_.tokenAsDouble();
              break;
            default:
              break;
          }
        });
      }
      if (name == "Name") {
        dataFields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      } else if (name == "Id") {
        dataFields.Id = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
      } else if (name == "DataType") {
        // These positions are what the switch above tests, so a new type name belongs at the end
        // of the list.
        dataFields.DataType =
            indexIn(in_.tokenText(), {"EmptyDataType", "BooleanDataType", "StringDataType",
                                      "ShortIntegerDataType", "IntegerDataType", "LongLongDataType",
                                      "RealDataType", "ObjectDataType", "ListDataType"});
      }
      return 0;
    });
  };

  auto readRule = [&](const std::string &childName) {
    if (!fields.rules) fields.rules = VKRef<VKObject>::adopt(new VKBinaryDict());
    auto *rules = static_cast<VKBinaryDict *>(fields.rules.get());
    auto rule = VKRef<VKPreflightRuleInstance>::adopt(new VKPreflightRuleInstance());
    VKPreflightRuleInstanceRec &ruleFields = rule->record;
    // Numbered from 1 within its profile until a Self attribute is read.
    ruleFields.Self = static_cast<int32_t>(rules->count()) + 1;
    if (childName.back() == '/') in_.setEmptyElement(true);
    const int32_t status =
        in_.readElementItems("PreflightRuleInstance", [&](const std::string &name, bool isChild) {
          if (isChild) {
            return elementNameOf(name) == "RuleDataObject" ? readDataObject(rule.get(), name)
                                                           : IDMLElementReader::kItemNotHandled;
          }
          if (name == "Self") {
            ruleFields.Self = in_.tokenAsObjectID(nullptr);
          } else if (name == "Name") {
            ruleFields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          } else if (name == "Id") {
            ruleFields.Id = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          } else if (name == "Description") {
            ruleFields.Description = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
          } else if (name == "Flag") {
            ruleFields.Flag = indexIn(in_.tokenText(), {"RuleIsDisabled", "ReturnAsWarning",
                                                        "ReturnAsInformational", "ReturnAsError"});
          }
          return 0;
        });
    // The key is final only after the read. The rule is stored whatever the status, which is then
    // returned to the profile's read.
    rules->setObjectForKey(rule.get(), ruleFields.Self, 0, 0);
    return status;
  };

  const int32_t status =
      in_.readElementItems("PreflightProfile", [&](const std::string &name, bool isChild) {
        if (isChild)
          return elementNameOf(name) == "PreflightRuleInstance"
                     ? readRule(name)
                     : IDMLElementReader::kItemNotHandled;
        if (name == "Self") {
          fields.Self = in_.tokenAsObjectID(nullptr);
        } else if (name == "Name") {
          fields.Name = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        } else if (name == "Description") {
          fields.Description = VKRef<VKString>::adopt(in_.tokenAsString(nullptr));
        }
        return 0;
      });
  // Follows the same order as the rules: read first, then store under the final Self, then return
  // the status of the read.
  profiles->setObjectForKey(profile.get(), fields.Self, 0, 0);
  return status;
}

}  // namespace vkReader
