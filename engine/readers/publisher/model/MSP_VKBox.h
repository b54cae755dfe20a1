#pragma once

// The page items of the Publisher object model: boxes (pages, master pages,
// frames, shapes, pictures, groups) with their frame, kind, object key and
// outline; outlines as lists of Bezier paths; pictures that hold their bytes
// or load them on demand through a loader.

#include <cstdint>

#include "engine/foundation/containers/VKObject.h"
#include "engine/foundation/geometry/VKPoint.h"
#include "engine/readers/publisher/model/MSP_VKComponent.h"

class VKArray;
class VKData;
class VKString;

// Three points: first control point, second control point, end point. A
// straight segment (and a path's first point) repeats its point three times.
struct MSP_PathSegment {
  VKPoint points[3];
};

class MSP_VKBezierPath : public VKObject {
 public:
  MSP_VKBezierPath() = default;

  // With n > 0, appends copies of the segments and, with recompute, the
  // bounds follow.
  void appendSegments(const MSP_PathSegment *segments, int64_t n, bool recompute);
  void lineTo(VKPoint point, bool recompute);
  void lineToXY(bool recompute, double x, double y) { lineTo(VKPoint{x, y}, recompute); }
  void curveTo(VKPoint first, VKPoint second, VKPoint end, bool recompute);
  // Bounds over every point of every segment, control points included; true
  // when the width or height is not 0.
  bool computeBounds();
  void includePoint(double px, double py);

  int64_t segmentCount() const { return static_cast<int64_t>(count_); }
  // The caller keeps i below the count.
  const MSP_PathSegment &segmentAt(int64_t i) const { return segments_[i]; }
  MSP_PathSegment *mutableSegments() { return segments_; }
  // x, y, width, height.
  const double *bounds() const { return bounds_; }
  bool isClosed() const { return closed_; }
  void setClosed(bool closed) { closed_ = closed; }

 protected:
  ~MSP_VKBezierPath() override;

 private:
  bool reserve(int64_t n);

  MSP_PathSegment *segments_ = nullptr;
  int64_t count_ = 0;
  int64_t capacity_ = 0;
  double bounds_[4] = {};
  bool closed_ = false;
};

class MSP_VKShape : public VKObject {
 public:
  MSP_VKShape();
  // Retains and appends.
  void addPath(MSP_VKBezierPath *path);
  int32_t pathCount() const;
  MSP_VKBezierPath *pathAt(int64_t i) const;

 protected:
  ~MSP_VKShape() override;

 private:
  VKArray *paths_ = nullptr;
};

// The layout every text window owns; applying it does nothing.
class MSP_VKLayout : public VKObject {
 public:
  virtual void apply() {}
};

class MSP_VKImage;

// Fills a picture made with it when the picture's bytes are first asked for.
class MSP_VKImageLoader : public VKObject {
 public:
  virtual void load(MSP_VKImage *) {}
};

class MSP_VKImage : public VKObject {
 public:
  // The picture's bytes (retained); the extension is set by the reader.
  // Pictures come from bytes already read from the document (its streams
  // are read whole), never from a file of their own, so a picture keeps no
  // source URL and takes no extension from one.
  explicit MSP_VKImage(VKData *data);
  // No data yet: the loader (retained) fills it on demand.
  MSP_VKImage(MSP_VKImageLoader *loader, int32_t storeIndex);

  const VKString *name() const { return name_; }
  const VKString *extension() const { return extension_; }
  void setName(const char *text);
  void setExtension(const char *text);
  // Retains the new data (null empties the slot) and releases the old one.
  void setData(VKData *data);
  // The bytes, asking the loader first when there are none.
  VKData *data();
  // The data as it stands, without loading.
  VKData *currentData() const { return data_; }
  // Lets this picture's reference to the bytes go. The slot is always
  // emptied, not only when the release destroyed the data (releaseAndClear
  // left it pointing at data others still held, without a reference).
  void dropData();
  int32_t storeIndex() const { return storeIndex_; }

 protected:
  ~MSP_VKImage() override;

 private:
  VKString *name_ = nullptr;
  VKString *extension_ = nullptr;
  VKData *data_ = nullptr;
  MSP_VKImageLoader *loader_ = nullptr;
  int32_t storeIndex_ = 0;
  // No reader sets or reads a picture's flag byte, so it is not kept.
};

// A page item: a component with a frame, a box type, a shape kind, the
// Publisher object key and an outline.
class MSP_VKBox : public MSP_VKComponent {
 public:
  enum BoxType : int32_t { kMasterPage = 2, kDocumentPage = 3, kItem = 4, kGroup = 15 };
  enum ShapeKind : int32_t {
    kRectangle = 4,
    kText = 5,
    kLine = 11,
    kEllipse = 12,
    kRoundedRectangle = 13,
    kOutline = 14,
    kGroupKind = 15,
  };

  // frame: x, y, width, height (inches).
  MSP_VKBox(const double frame[4], int32_t boxType);

  // Replaces the outline by a new empty one and answers it (lent).
  MSP_VKShape *newShape();
  MSP_VKShape *outline() const { return outline_; }
  void setLocalSize(double width, double height) {
    localFrame_[2] = width;
    localFrame_[3] = height;
  }

  double *frame() { return frame_; }
  const double *frame() const { return frame_; }
  double *localFrame() { return localFrame_; }
  const double *localFrame() const { return localFrame_; }
  // left, top, right, bottom (inches).
  double *wrapDistances() { return wrapDistances_; }
  const double *wrapDistances() const { return wrapDistances_; }
  double *textInsets() { return textInsets_; }
  const double *textInsets() const { return textInsets_; }

  int32_t boxType() const { return boxType_; }
  void setBoxType(int32_t type) { boxType_ = type; }
  int32_t shapeKind() const { return shapeKind_; }
  void setShapeKind(int32_t kind) { shapeKind_ = kind; }
  int32_t objectKey() const { return objectKey_; }
  void setObjectKey(int32_t key) { objectKey_ = key; }
  int32_t textId() const { return textId_; }
  void setTextId(int32_t id) { textId_ = id; }
  const int32_t *conversionValues() const { return conversionValues_; }
  VKString *name() const { return name_; }

 protected:
  ~MSP_VKBox() override;

 private:
  int32_t objectKey_ = 0;
  int32_t boxType_ = 0;
  int32_t shapeKind_ = kRectangle;
  int32_t conversionValues_[3] = {-32535, 0, 0};
  int32_t textId_ = 0;
  VKString *name_ = nullptr;
  MSP_VKShape *outline_ = nullptr;
  double frame_[4] = {};
  double localFrame_[4] = {};
  double wrapDistances_[4] = {};
  double textInsets_[4] = {};
};
