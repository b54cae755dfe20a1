#pragma once

// The facade of one text frame: the share of its story that flows through
// it, as plain and attributed text with counts, the frame's geometry, page,
// stroke and neighbours in the story, and the same text export as a story.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "bridge/facade/DSStoryObject.h"

struct VKStrokeState;

class VKPageItem;
struct VKTextLinkRec;

// A range of UTF-16 positions.
struct DSTextRange {
  int64_t location = 0;
  int64_t length = 0;
  bool operator==(const DSTextRange &) const = default;
};

class DSTextBoxObject : public DSObject, public DSBoxObject {
 public:
  static VKRef<DSTextBoxObject> create(uint32_t itemId, DSDocumentObject *document);

  std::optional<std::string> title() const override;
  std::optional<std::string> name() const;
  bool isUsed() const override { return true; }
  DSObject *document() override { return documentObject(); }
  DSDocumentObject *documentObject() const { return link_ ? link_->document : nullptr; }

  VKPageItem *vkPageItem();
  // The slot of the frame's text: its text path when it has one, else its
  // frame text; null without item.
  VKTextLinkRec *vkStoryRecPtr();
  VKStoryRec *vkStoryInfoRecPtr();
  // The frame's share of the story's display text, cut to its end.
  DSTextRange storyRange();
  DSStoryObject *story();

  std::optional<std::string> text();
  std::shared_ptr<const ardix::platform::AttributedString> attributedText();
  int32_t length();
  int32_t wordCount();

  VKCGRect frame() const override;
  double width() const { return frame().width; }
  double height() const { return frame().height; }
  DSObject *page();
  // The item's tag id; -1 when the model keeps no tag for it.
  int32_t boxTagId();
  int32_t frameType();
  double frameWeight();
  // The item's stroke state (kept with its views); null without item.
  const VKStrokeState *vkGraphicsStrokeRecPtr();
  DSTextBoxObject *previousInStory();
  DSTextBoxObject *nextInStory();

  std::optional<std::string> rtfData();
  bool copyToClipboard();
  bool saveToURL(const std::string &url, ConversionType type);

 protected:
  DSTextBoxObject(uint32_t itemId, DSDocumentObject *document);
  ~DSTextBoxObject() override = default;

 private:
  // The slot's display text, built on first use.
  std::shared_ptr<ardix::platform::AttributedString> slotText();
  DSTextBoxObject *neighbour(int32_t id);

  std::shared_ptr<DSDocumentLink> link_;
  VKPageItem *item_ = nullptr;
  VKRef<DSStoryObject> story_;
  std::shared_ptr<const ardix::platform::AttributedString> attributedText_;
  std::optional<std::string> text_;
  int32_t length_ = -1;
  int32_t wordCount_ = -1;
};
