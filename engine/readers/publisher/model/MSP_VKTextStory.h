#pragma once

// The text containers of the Publisher object model, in their data role: a
// window (MSP_VKBaseWin) holds a frame; a cell (MSP_VKCell) adds its UTF-16
// text; a rich cell (MSP_VKRichCell) its character, paragraph and inline
// runs; a text story (MSP_VKTextStory) the components that show it. Nothing
// in the reader lays out, draws or tracks the pointer in these windows, so
// they carry no such operations.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers/VKObject.h"

class VKArray;
class MSP_VKComponent;
class MSP_VKStyle;
class PubText;

class MSP_VKBaseWin : public VKObject {
 public:
  const double *frame() const { return frame_; }
  void setFrame(double x, double y, double width, double height);

 private:
  double frame_[4] = {};
};

class MSP_VKCell : public MSP_VKBaseWin {
 public:
  MSP_VKCell();
  void resetText16();
  void setText16(const char16_t *units);
  void appendText16Units(const char16_t *units, int64_t n);
  // Lent; never null.
  PubText *text16() const { return text_; }
  int64_t textLength() const;
  int32_t changeCount() const { return changes_; }

 protected:
  ~MSP_VKCell() override;
  void changed() { ++changes_; }

 private:
  PubText *text_ = nullptr;
  int32_t changes_ = 0;
};

class MSP_VKRichCell : public MSP_VKCell {
 public:
  MSP_VKRichCell();
  // Lent; the character and paragraph lists are never null, the inline
  // list may be.
  VKArray *characterRuns() const { return characterRuns_; }
  VKArray *paragraphRuns() const { return paragraphRuns_; }
  VKArray *inlineRuns() const { return inlineRuns_; }
  void addCharacterRun(MSP_VKStyle *style);
  // A list replaces the held one (retained); null empties the held one.
  void setCharacterRuns(VKArray *runs);
  void setParagraphRuns(VKArray *runs);
  void setInlineRuns(VKArray *runs);

 protected:
  ~MSP_VKRichCell() override;

 private:
  VKArray *characterRuns_ = nullptr;
  VKArray *paragraphRuns_ = nullptr;
  VKArray *inlineRuns_ = nullptr;
};

class MSP_VKTextStory : public MSP_VKRichCell {
 public:
  MSP_VKTextStory();
  // Appends, not retained: each component holds its story, and the story
  // lives as long as they do.
  void addComponent(MSP_VKComponent *component);
  int32_t componentCount() const;
  MSP_VKComponent *componentAt(int64_t index) const;

 protected:
  ~MSP_VKTextStory() override;

 private:
  std::vector<MSP_VKComponent *> components_;
};
