#pragma once

// A settings table with child components: the base of the page items of the
// Publisher object model and of the reader delegate. It carries the item's
// story, picture and table, the part of the story it shows and its order
// among its siblings.

#include <cstdint>

#include "engine/readers/publisher/model/PubPropertyTable.h"

struct MSP_Range;

class VKArray;
class MSP_VKTable;

class MSP_VKComponent : public PubPropertyTable {
 public:
  MSP_VKComponent();

  // 1 when the other's order value is smaller, -1 when larger, 0 when equal.
  int compare(const VKObject *other, int64_t option) const override;

  // Retains and appends (null is ignored).
  void addChild(MSP_VKComponent *child);
  int32_t childCount() const;
  // Lent; null outside 0 to count - 1.
  MSP_VKComponent *childAt(int64_t index) const;
  // Reorders the children by order value (ascending unless descending), each
  // child inserted before the first placed one that does not sort before it,
  // or directly after that one when its value is equal; recursive sorts
  // every child's children the same way.
  void sortChildren(bool descending, bool recursive);

  // Each is stored (retained) once; a second call leaves the first value.
  // With resetRange the text range becomes (0, textLength).
  void setStory(VKObject *story, bool resetRange, int64_t textLength);
  void setPicture(VKObject *picture);
  void setTable(MSP_VKTable *table);
  VKObject *story() const { return story_; }
  VKObject *picture() const { return picture_; }
  MSP_VKTable *table() const { return table_; }

  // The text range the component shows, as a range or as its two values.
  void setTextRange(const MSP_Range &range);
  void setTextRangeValues(int64_t start, int64_t length) {
    rangeStart_ = start;
    rangeLength_ = length;
  }
  int64_t textRangeStart() const { return rangeStart_; }
  int64_t textRangeLength() const { return rangeLength_; }
  int32_t order() const { return order_; }
  void setOrder(int32_t order) { order_ = order; }

 protected:
  ~MSP_VKComponent() override;

 private:
  VKArray *children_ = nullptr;
  VKObject *story_ = nullptr;
  VKObject *picture_ = nullptr;
  MSP_VKTable *table_ = nullptr;
  int64_t rangeStart_ = 0;
  int64_t rangeLength_ = 0;
  int32_t order_ = 0;
};
