/*
 * Builds the page items of the model: paths that grow a segment array and track their bounds,
 * outlines that hold paths, pictures that fetch their bytes on demand, and boxes that own a name
 * and at most one outline. Path edits funnel through appendSegments, which makes room, copies and
 * optionally rescans the bounds. Ownership is by reference count: each destructor gives back what
 * its object holds, and the raw segment array is freed separately.
 */
#include "engine/readers/publisher/model/MSP_VKBox.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/strings/VKString.h"

namespace {
constexpr int64_t kFirstSegments = 8;
}

// --- MSP_VKBezierPath

MSP_VKBezierPath::~MSP_VKBezierPath() { std::free(segments_); }

// Capacity at least doubles, so appending one by one seldom reallocates: the first append makes
// room for 8, the ninth for 16. A larger request wins over doubling: 20 segments at capacity 8
// give 20.
bool MSP_VKBezierPath::reserve(int64_t n) {
  if (n <= capacity_) return true;
  int64_t capacity = std::max(capacity_ * 2, std::max(n, kFirstSegments));
  void *grown = std::realloc(segments_, static_cast<size_t>(capacity) * sizeof(MSP_PathSegment));
  if (grown == nullptr) return false;
  // Stored only once realloc has succeeded; on failure the old block and its segments stay valid
  // and owned.
  segments_ = static_cast<MSP_PathSegment *>(grown);
  capacity_ = capacity;
  return true;
}

// If memory runs out the path stays as it was and the caller is not told. Recomputing rescans the
// whole path, so a long run of appends is cheaper with recompute set on the last one only.
void MSP_VKBezierPath::appendSegments(const MSP_PathSegment *segments, int64_t n, bool recompute) {
  if (n <= 0 || segments == nullptr || !reserve(count_ + n)) return;
  std::memcpy(segments_ + count_, segments, static_cast<size_t>(n) * sizeof(MSP_PathSegment));
  count_ += n;
  if (recompute) computeBounds();
}

void MSP_VKBezierPath::lineTo(VKPoint point, bool recompute) {
  const MSP_PathSegment segment{{point, point, point}};
  appendSegments(&segment, 1, recompute);
}

void MSP_VKBezierPath::curveTo(VKPoint first, VKPoint second, VKPoint end, bool recompute) {
  const MSP_PathSegment segment{{first, second, end}};
  appendSegments(&segment, 1, recompute);
}

void MSP_VKBezierPath::includePoint(double px, double py) {
  // Both far edges are worked out before bounds_ changes, as they depend on the old origin. With x
  // 2 and width 3, adding px 0 keeps the right edge at 5 and gives x 0, width 5.
  const double right = std::max(bounds_[0] + bounds_[2], px);
  const double left = std::min(bounds_[0], px);
  const double bottom = std::max(bounds_[1] + bounds_[3], py);
  const double top = std::min(bounds_[1], py);
  bounds_[0] = left;
  bounds_[1] = top;
  bounds_[2] = right - left;
  bounds_[3] = bottom - top;
}

bool MSP_VKBezierPath::computeBounds() {
  std::fill(std::begin(bounds_), std::end(bounds_), 0.0);
  for (int64_t i = 0; i < count_; ++i) {
    const MSP_PathSegment &segment = segments_[i];
    // The first point seeds the box; otherwise the zeroed bounds would pull the origin into every
    // path.
    if (i == 0) {
      bounds_[0] = segment.points[0].x;
      bounds_[1] = segment.points[0].y;
    } else {
      includePoint(segment.points[0].x, segment.points[0].y);
    }
    includePoint(segment.points[1].x, segment.points[1].y);
    includePoint(segment.points[2].x, segment.points[2].y);
  }
  // A width or height that is not a number counts as not 0.
  return !(bounds_[2] == 0) || !(bounds_[3] == 0);
}

// --- MSP_VKShape

MSP_VKShape::MSP_VKShape() : paths_(new VKArray()) {}

MSP_VKShape::~MSP_VKShape() { VKReleaseAndNull(&paths_); }

void MSP_VKShape::addPath(MSP_VKBezierPath *path) {
  if (path != nullptr) paths_->addObject(path);
}

int32_t MSP_VKShape::pathCount() const { return static_cast<int32_t>(paths_->count()); }

MSP_VKBezierPath *MSP_VKShape::pathAt(int64_t i) const {
  return static_cast<MSP_VKBezierPath *>(paths_->objectAtIndex(i));
}

// --- MSP_VKImage

MSP_VKImage::MSP_VKImage(VKData *data)
    : name_(new VKString("")), extension_(new VKString("")), data_(data) {
  if (data_ != nullptr) data_->retain();
}

MSP_VKImage::MSP_VKImage(MSP_VKImageLoader *loader, int32_t storeIndex)
    : name_(new VKString("")),
      extension_(new VKString("")),
      loader_(loader),
      storeIndex_(storeIndex) {
  if (loader_ != nullptr) loader_->retain();
}

MSP_VKImage::~MSP_VKImage() {
  VKReleaseAndNull(&data_);
  VKReleaseAndNull(&name_);
  VKReleaseAndNull(&extension_);
  VKReleaseAndNull(&loader_);
}

void MSP_VKImage::setName(const char *text) {
  name_->clear();
  if (text != nullptr) name_->appendCString(text);
}

void MSP_VKImage::setExtension(const char *text) {
  extension_->clear();
  if (text != nullptr) extension_->appendCString(text);
}

void MSP_VKImage::setData(VKData *data) {
  // Retain comes before release, so setting the data already held cannot destroy it in between.
  if (data != nullptr) data->retain();
  VKReleaseAndNull(&data_);
  data_ = data;
}

VKData *MSP_VKImage::data() {
  // The loader is asked whenever the slot is empty, so bytes let go by dropData can be loaded
  // again. The result is still null if the loader sets nothing.
  if (data_ == nullptr && loader_ != nullptr) loader_->load(this);
  return data_;
}

// The slot always empties: a survivor belongs to its other holders, and a
// slot left pointing at it would release it once more later.
void MSP_VKImage::dropData() { VKReleaseAndNull(&data_); }

// --- MSP_VKBox

MSP_VKBox::MSP_VKBox(const double frame[4], int32_t boxType)
    : boxType_(boxType), name_(new VKString("")) {
  if (frame != nullptr) std::copy(frame, frame + 4, frame_);
  // Only the size is copied: frame {1, 2, 3, 4} gives local frame {0, 0, 3, 4}. A null frame
  // leaves both all zero.
  localFrame_[2] = frame_[2];
  localFrame_[3] = frame_[3];
}

MSP_VKBox::~MSP_VKBox() {
  VKReleaseAndNull(&name_);
  VKReleaseAndNull(&outline_);
}

MSP_VKShape *MSP_VKBox::newShape() {
  // The box's reference to the old outline ends here, so a caller still using that outline must
  // have retained it.
  VKReleaseAndNull(&outline_);
  outline_ = new MSP_VKShape();
  return outline_;
}
