#pragma once

// The reader of designmap.xml: the Document start tag, the "aid" processing
// instruction, and one reader per document-level element (languages,
// numbering lists, layers, sections, hyperlinks, bookmarks, indexes, text
// variables, assignments, articles and the document's option elements), each
// called with the element's name in the token buffer. It keeps the parts the
// designmap names and its own cross-element state (languages, index topic
// keys) until the next read; it touches the document's data record and reads
// through the element layer (IDMLElementReader): its tokenizer and element
// loops.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/model/navigation/VKIndex.h"

class VKAssignment;
class VKColorGroup;
class VKGridDataInformation;
class VKTopicIndex;
struct VKLayoutAdjustmentPreference;

// The IDML VariableType name of a text variable type id; "" for none.
const char *VKTextVariableTypeName(int32_t typeID);

struct VKMojikumiRec;

namespace vkReader {

class IDMLElementReader;

class IDMLDesignmapReader {
 public:
  explicit IDMLDesignmapReader(IDMLElementReader &reader);

  // Forgets what an earlier read kept.
  void reset();
  // The root loop; the part is open in the reader's file manager. The
  // elements answer 0, or -3 for a listed attribute without "=" (which ends
  // the package read).
  int32_t readDesignmap();

  // The story, spread and master spread parts designmap.xml named, in its
  // order. They stay with the reader rather than in the document data: only
  // the spread and story readers of this package open them, while it is
  // read, and nothing after the read asks for them.
  const std::vector<std::string> &storyParts() const { return storyParts_; }
  const std::vector<std::string> &spreadParts() const { return spreadParts_; }
  const std::vector<std::string> &masterSpreadParts() const { return masterSpreadParts_; }
  // The names of the Language elements read, in document order.
  const std::vector<std::string> &languages() const { return designmapLanguages_; }

 private:
  // designmap.xml: the root loop, the Document start tag, the "aid"
  // processing instruction, and one reader per document-level element, each
  // called with the element's name in the token buffer. They answer 0, or
  // -3 for a listed attribute without "=" (which ends the package read).
  int32_t readDesignmapElements();
  int32_t readDocumentAttributes();
  int32_t readAidInstruction();
  int32_t readLanguage();
  int32_t readKinsokuTable();
  int32_t readMojikumiTable();
  // The override list of a mojikumi table's Properties block.
  int32_t readMojikumiOverrides(VKMojikumiRec *table);
  int32_t readNumberingList();
  int32_t readNamedGrid();
  int32_t readGridDataInformation(VKGridDataInformation *grid);
  int32_t readEndnoteOption();
  int32_t readLinkedStoryOption();
  int32_t readLinkedPageItemOption();
  int32_t readParaStyleMapping();
  int32_t readTaggedPDFPreference();
  int32_t readWatermarkPreference();
  int32_t readConditionalTextPreference();
  int32_t readAdjustLayoutPreference(VKLayoutAdjustmentPreference *options);
  int32_t readHTMLFXLExportPreference();
  int32_t readPublishExportPreference();
  int32_t readDocumentLabels();
  int32_t readTextVariable();
  int32_t readLayer();
  int32_t readSection();
  int32_t readDocumentUser();
  // A colour group and its members' swatch references; they are matched
  // with the swatches after Graphic.xml (IDMLGraphicReader).
  int32_t readColorGroup();
  int32_t readColorGroupSwatch(VKColorGroup *group);
  int32_t readHyperlink();
  int32_t readHyperlinkPageDestination();
  int32_t readHyperlinkURLDestination();
  int32_t readHyperlinkExternalPageDestination();
  int32_t readHyperlinkPageItemSource();
  int32_t readBookmark();
  int32_t readCrossReferenceFormat();
  int32_t readIndex();
  // A Topic and the topics nested in it, at level (1 for a child of Index).
  int32_t readTopic(VKTopicIndex *index, int32_t level);
  // A topic's cross references and the indexing sort options are kept
  // rather than read through: the package writer writes them back from the
  // model, and a package read and written again would otherwise lose its
  // "See"/"See also" entries and its index groups' sort choices.
  int32_t readCrossReference(VKTopicStr *topic);
  int32_t readIndexingSortOption();
  int32_t readABullet();
  int32_t readAssignment();
  int32_t readAssignedStory(VKAssignment *assignment);
  int32_t readArticle();
  int32_t readPreflightProfile();
  int32_t readDesignmapChild();

  IDMLElementReader &in_;  // the element layer: tokenizer, element loops, option readers
  std::vector<std::string> storyParts_;
  std::vector<std::string> spreadParts_;
  std::vector<std::string> masterSpreadParts_;
  std::vector<std::string> designmapLanguages_;
  int32_t unmatchedLanguages_ = 0;
  // Index topics get keys by which cross-references name them; a
  // reference is resolved once its index has been read.
  int32_t lastTopicKey_ = 0;
  std::vector<std::pair<VKRef<VKIndexXRef>, std::string>> unresolvedTopicReferences_;
};

}  // namespace vkReader
