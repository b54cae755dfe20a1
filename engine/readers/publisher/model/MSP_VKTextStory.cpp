#include "engine/readers/publisher/model/MSP_VKTextStory.h"

#include "engine/foundation/containers/VKArray.h"
#include "engine/readers/publisher/library/PubText.h"
#include "engine/readers/publisher/model/MSP_VKComponent.h"
#include "engine/readers/publisher/model/MSP_VKStyle.h"

void MSP_VKBaseWin::setFrame(double x, double y, double width, double height) {
  frame_[0] = x;
  frame_[1] = y;
  frame_[2] = width;
  frame_[3] = height;
}

MSP_VKCell::MSP_VKCell() : text_(new PubText()) {}

MSP_VKCell::~MSP_VKCell() { VKReleaseAndNull(&text_); }

void MSP_VKCell::resetText16() {
  VKReleaseAndNull(&text_);
  text_ = new PubText();
}

void MSP_VKCell::setText16(const char16_t *units) {
  text_->clear();
  if (units != nullptr) text_->appendUnits(units);
  changed();
}

void MSP_VKCell::appendText16Units(const char16_t *units, int64_t n) {
  if (units != nullptr && n > 0) text_->appendCountedUnits(units, n);
  changed();
}

int64_t MSP_VKCell::textLength() const { return text_->length(); }

namespace {

void replaceList(VKArray *&slot, VKArray *runs) {
  if (runs == slot) return;
  if (runs == nullptr) {
    if (slot != nullptr) slot->removeAllObjects();
    return;
  }
  runs->retain();
  VKReleaseAndNull(&slot);
  slot = runs;
}

}  // namespace

MSP_VKRichCell::MSP_VKRichCell() : characterRuns_(new VKArray()), paragraphRuns_(new VKArray()) {}

MSP_VKRichCell::~MSP_VKRichCell() {
  VKReleaseAndNull(&characterRuns_);
  VKReleaseAndNull(&paragraphRuns_);
  VKReleaseAndNull(&inlineRuns_);
}

void MSP_VKRichCell::addCharacterRun(MSP_VKStyle *style) {
  characterRuns_->addObject(style);
  changed();
}

void MSP_VKRichCell::setCharacterRuns(VKArray *runs) {
  replaceList(characterRuns_, runs);
  changed();
}

void MSP_VKRichCell::setParagraphRuns(VKArray *runs) {
  replaceList(paragraphRuns_, runs);
  changed();
}

void MSP_VKRichCell::setInlineRuns(VKArray *runs) {
  replaceList(inlineRuns_, runs);
  changed();
}

MSP_VKTextStory::MSP_VKTextStory() = default;

MSP_VKTextStory::~MSP_VKTextStory() = default;

void MSP_VKTextStory::addComponent(MSP_VKComponent *component) {
  if (component != nullptr) components_.push_back(component);
}

int32_t MSP_VKTextStory::componentCount() const { return static_cast<int32_t>(components_.size()); }

MSP_VKComponent *MSP_VKTextStory::componentAt(int64_t index) const {
  return index >= 0 && index < static_cast<int64_t>(components_.size()) ? components_[index]
                                                                        : nullptr;
}
