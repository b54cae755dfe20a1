#pragma once

// The facade of one story: its plain and attributed text, counts of
// characters and words, its frames, and its text copied to the clipboard or
// saved as text, RTF, Word or HTML. The text export helpers below serve the
// text frame facade as well.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/conversion/outputs/ConversionType.h"
#include "bridge/facade/DSDocumentObject.h"
#include "bridge/facade/DSObject.h"
#include "platform/text/AttributedString.h"

struct VKStoryRec;
class DSTextBoxObject;

class DSStoryObject : public DSObject {
 public:
  static VKRef<DSStoryObject> create(uint32_t storyId, DSDocumentObject *document);

  std::optional<std::string> title() const override;
  std::optional<std::string> name() const;
  bool isUsed() const override { return true; }
  DSObject *document() override { return documentObject(); }
  DSDocumentObject *documentObject() const { return link_ ? link_->document : nullptr; }

  // The story record whose id is the facade's; null without one.
  VKStoryRec *vkStoryInfoRecPtr();
  // Frames of the story; -1 without record or frame list.
  int64_t textBoxCount();
  DSTextBoxObject *textBox(int64_t index);

  // The story's plain text (UTF-8), made once; none without record or text.
  std::optional<std::string> text();
  // The story's display text while the story keeps it, else its plain text
  // without attributes; null without text. Not kept.
  std::shared_ptr<const ardix::platform::AttributedString> attributedText();
  // UTF-16 length and word count of text, counted once (-1 without text).
  int32_t length();
  int32_t wordCount();

  std::optional<std::string> rtfData();
  bool copyToClipboard();
  bool saveToURL(const std::string &url, ConversionType type);

 protected:
  DSStoryObject(uint32_t storyId, DSDocumentObject *document);
  ~DSStoryObject() override = default;

 private:
  std::shared_ptr<DSDocumentLink> link_;
  VKStoryRec *story_ = nullptr;
  int64_t textBoxCount_ = -1;
  std::optional<std::string> text_;
  int32_t length_ = -1;
  int32_t wordCount_ = -1;
};

// Text export shared by the story and text frame facades.
namespace DSTextExport {
// RTF of the whole text; none without text.
std::optional<std::string> rtfData(const ardix::platform::AttributedString *text);
// Clears the clipboard and gives it the text as UTF-8 and as RTF; true only
// when both were set.
bool copyToClipboard(const ardix::platform::AttributedString *text);
// Writes the data of the type (12 ASCII, 13 UTF-8, 14 UTF-16 with a
// byte-order mark, 15 RTF, 16 Word, 17 HTML) to a file path or file: URL
// through a temporary file renamed into place; false for other types, an
// empty URL, no text, text ASCII cannot hold or a failed write (an earlier
// file then stays).
bool save(const std::string &url, ConversionType type, const std::optional<std::string> &plain,
          const ardix::platform::AttributedString *text);
}  // namespace DSTextExport
