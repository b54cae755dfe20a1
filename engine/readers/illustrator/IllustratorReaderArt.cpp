// One art layer: the drawing state, paths built from the path operators,
// frames made by the paint operators, the layer's name, and the placed
// files and rasters handed to their readers. The vector operators are read
// only while the private-data record's vectorArtEnabled switch is on.
//
// Paths keep the structure of the art: a move starts a sub-path of its own,
// since one point list for all would draw a line from each sub-path's end
// to the next one's start; a compound path ("*u" ... "*U") becomes one frame
// with its sub-paths; an unpainted path ("n"/"N") and a clipping path ("W")
// are dropped, since joined to the next painted path they would add outlines
// that the file never draws.

#include <cstring>

#include "engine/foundation/containers/VKArray.h"
#include "engine/foundation/containers/VKData.h"
#include "engine/foundation/geometry/VKPathPoint.h"
#include "engine/foundation/strings/VKCString.h"
#include "engine/foundation/strings/VKNumberParse.h"
#include "engine/model/classes/VKShape.h"
#include "engine/pdf/file/document/VKPDFPrivateData.h"
#include "engine/readers/illustrator/IllustratorReader.h"

namespace {

// Coordinates of the current point at the start of a layer, before any path operator has set it.
constexpr double kNoPoint = -2147483647.0;
// Tolerance for each coordinate, inclusive: 10.00 and 10.02 count as the same, 10.00 and 10.03 do
// not.
constexpr double kSamePoint = 0.025;
constexpr int64_t kPointCapacity = 16;
constexpr int16_t kKindLine = 0;
constexpr int16_t kKindCurve = 1;
constexpr int16_t kKindV = 3;
constexpr int16_t kKindY = 7;

bool isAny(const char *token, std::initializer_list<const char *> names) {
  for (const char *name : names) {
    if (vkReader::sameToken(token, name)) return true;
  }
  return false;
}

// Written as two one-sided comparisons, so a value that is not a number fails both and is never
// taken as equal to anything.
bool within(double a, double b) { return a - b <= kSamePoint && b - a <= kSamePoint; }

// All six coordinates must agree, so a point on the same anchor with another handle is still a new
// point. The kind is not compared.
bool samePoint(const VKPathPoint &a, const VKPathPoint &b) {
  return within(a.anchor.x, b.anchor.x) && within(a.anchor.y, b.anchor.y) &&
         within(a.leftDirection.x, b.leftDirection.x) &&
         within(a.leftDirection.y, b.leftDirection.y) &&
         within(a.rightDirection.x, b.rightDirection.x) &&
         within(a.rightDirection.y, b.rightDirection.y);
}

// The pointer is borrowed: the array holds the reference, so callers must not release it. Null
// when there is no list or it is empty.
VKPath *lastPath(VKArray *paths) {
  if (paths == nullptr || paths->count() == 0) return nullptr;
  return static_cast<VKPath *>(paths->objectAtIndex(paths->count() - 1));
}

}  // namespace

namespace vkReader {

// Overwrites the whole record and releases nothing. A state that may hold paths has to go through
// releaseDrawState, or its array is lost.
void IllustratorReader::clearDrawState(VKAIDrawState *state) { *state = VKAIDrawState(); }

void IllustratorReader::releaseDrawState(VKAIDrawState *state) {
  VKReleaseAndNull(&state->paths);
  clearDrawState(state);
}

// Appends an empty path that becomes the current sub-path, since addPathPoint works on the last
// one. The list itself is made on first use.
void IllustratorReader::beginPathList(VKAIDrawState *state) {
  if (state->paths == nullptr) state->paths = new VKArray();
  auto *path = new VKPath();
  state->paths->addObject(path);
  // The array keeps its own reference, so the one from new is given up here.
  path->release();
}

// Curve points arrive in operator order and are rearranged here: anchor holds the second control
// point, leftDirection the first one and rightDirection the end. After "0 0 m", "10 20 30 40 50 60
// c" sets the previous point's right handle to (10,-20) and stores a point with left handle
// (30,-40) and anchor and right handle (50,-60).
void IllustratorReader::addPathPoint(VKAIDrawState *state, const VKPathPoint *point,
                                     bool curveFlag) {
  if (state->paths == nullptr || state->paths->count() == 0) beginPathList(state);
  VKPath *path = lastPath(state->paths);
  if (path == nullptr) return;
  if (!path->record.points) {
    path->record.points = VKRef<VKData>::adopt(
        new VKData(sizeof(VKPathPoint), 0, kPointCapacity, kVKPathPointGrowStep, true));
  }
  VKData *points = path->record.points.get();
  const int64_t count = points->count();
  auto *stored = reinterpret_cast<VKPathPoint *>(points->bytes());
  // Drops a line to the place already reached: "5 5 m" then "5 5 l" stores one point. The test
  // uses the point as passed in, before any curve handles are moved.
  if (count > 0 && samePoint(*point, stored[count - 1])) return;
  auto *slot = static_cast<VKPathPoint *>(points->appendElements(1, false));
  if (slot == nullptr) return;
  VKPathPoint made = *point;
  if (curveFlag && count > 0) {
    // Fetched from bytes() again, because appending may have moved the block that stored points
    // into. count dates from before the append, so count - 1 is the former last point.
    auto *previous = reinterpret_cast<VKPathPoint *>(points->bytes()) + count - 1;
    previous->rightDirection = made.leftDirection;
    made.leftDirection = made.anchor;
    made.anchor = made.rightDirection;
  }
  *slot = made;
}

// Must run while tokenBuffer still holds the operator and valueBuffers its operands, as both are
// read from there rather than passed in.
void IllustratorReader::setColorFromOperator(VKAIColorRec *color) {
  copyColorOperator(color, tokens.tokenBuffer);
  applyColorOperator(color);
}

// Operands come before their operator, so numbers are pushed until an operator uses them and the
// count is cleared. Returns the nonzero status of stepReadProgress when that ends the reading, and
// 0 when the layer or the text ends.
int32_t IllustratorReader::readLayerArt() {
  currentPointX = currentPointY = kNoPoint;
  tokens.valueCount = 0;
  // Bracket nesting. Numbers inside brackets are not operands, so in "[ 3 2 ] 0 d" only the 0 is
  // pushed.
  int32_t depth = 0;
  int32_t compoundDepth = 0;
  int32_t status = 0;
  VKAIDrawState state;
  clearDrawState(&state);
  const bool vectorArt = privateData != nullptr && privateData->vectorArtEnabled != 0;

  auto operand = [&](int32_t index) { return VKParseDouble(tokens.valueBuffers[index]); };
  auto addPoint = [&](int16_t kind, VKPoint anchor, VKPoint left, VKPoint right, bool curve) {
    VKPathPoint point;
    point.kind = kind;
    point.anchor = anchor;
    point.leftDirection = left;
    point.rightDirection = right;
    addPathPoint(&state, &point, curve);
  };
  // A painted path becomes a frame; inside a compound path the frame waits
  // for the compound's end, so that its sub-paths stay together.
  auto paint = [&](uint8_t flags) {
    // Collected inside a compound path too, since "*U" looks at these bits to decide whether there
    // is anything to place.
    state.paintFlags |= flags;
    if (compoundDepth > 0) return;
    // The frame is made from the paths in the state, so they may be released only afterwards.
    VKPDFPlaceImageFrame(this, this, &state, nullptr);
    VKReleaseAndNull(&state.paths);
    // Only the colour that was painted is reset: a stroke colour set before "f" is still there for
    // a later "S".
    if ((flags & kVKArtFill) != 0) state.fillColor = VKAIColorRec();
    if ((flags & kVKArtStroke) != 0) state.strokeColor = VKAIColorRec();
  };

  while (tokens.currentText != nullptr && !tokens.currentText->isAtEnd()) {
    status = stepReadProgress();
    if (status != 0) break;
    const int32_t next = tokens.skipWhitespace();
    if (next < 0) break;
    // The string waits in stringBuffer for the colour operators that take a name. valueCount is
    // left alone, so numbers before and after the string form one operand list.
    if (next == '(') {
      tokens.readParenString(stringBuffer);
      continue;
    }
    if (next == '/') {
      tokens.skipLine();
      continue;
    }
    if (next == ',' || next == ':' || next == ';' || next == '`' || next == '~') {
      tokens.currentText->skip(1);
      continue;
    }
    tokens.readToken(false);
    const char *token = tokens.tokenBuffer;
    // An empty token may leave the position where it was, so one byte is skipped by hand to keep
    // the loop moving.
    if (token[0] == 0) {
      tokens.currentText->skip(1);
      continue;
    }
    if (sameToken(token, "%%EOF")) break;
    if (sameToken(token, "[")) {
      ++depth;
      continue;
    }
    if (sameToken(token, "]")) {
      --depth;
      continue;
    }
    if (token[0] == '%') {
      // Compared as a prefix, so the layer also ends when more text is attached to the marker.
      if (VKHasPrefix(token, "%AI5_EndLayer", true)) break;
      // The two section readers take over from their opening token. For "%AI5_File" only the token
      // is consumed: the rest of its line comes back through the loop as ordinary tokens.
      if (sameToken(token, "%AI5_BeginPlace")) {
        readPlacedArt(&state);
        // Numbers pushed before the section must not reach the first operator after it.
        tokens.valueCount = 0;
      } else if (sameToken(token, "%AI5_File")) {
      } else if (sameToken(token, "%AI5_BeginRaster")) {
        readRaster(&state);
        tokens.valueCount = 0;
      } else {
        tokens.skipLine();
        tokens.valueCount = 0;
      }
      continue;
    }
    // Stands below the comment handling on purpose: with the switch off, placed files and rasters
    // are still read, while each line of operators is skipped.
    if (!vectorArt) {
      tokens.skipLine();
      continue;
    }
    if (VKIsNumberString(token)) {
      if (depth == 0) tokens.pushValue();
      continue;
    }

    // The sign of y changes for every point on its way in: "10 20 m" gives (10,-20).
    if (isAny(token, {"m", "l", "L"})) {
      const VKPoint at = {operand(0), -operand(1)};
      // A move starts a sub-path of its own.
      if (sameToken(token, "m")) {
        VKPath *path = lastPath(state.paths);
        // A path that is still empty is used as it is, so a move leaves no empty sub-path behind.
        // When there is no list yet, addPathPoint makes it.
        if (path != nullptr && path->record.points && path->record.points->count() > 0)
          beginPathList(&state);
      }
      addPoint(kKindLine, at, at, at, false);
      // Set even when addPathPoint dropped the point as a repeat, because a following "v" takes
      // its first control point from here.
      currentPointX = at.x;
      currentPointY = at.y;
    } else if (isAny(token, {"c", "C"})) {
      const VKPoint first = {operand(0), -operand(1)}, second = {operand(2), -operand(3)},
                    end = {operand(4), -operand(5)};
      // Second control point, first control point, end: the order that addPathPoint expects when
      // its curve flag is set.
      addPoint(kKindCurve, second, first, end, true);
      currentPointX = end.x;
      currentPointY = end.y;
    } else if (isAny(token, {"v", "V"})) {
      const VKPoint second = {operand(0), -operand(1)}, end = {operand(2), -operand(3)};
      // "v" gives no first control point, so the current point stands in for it. After "0 0 m",
      // "10 20 30 40 v" leaves the previous right handle at (0,0) and stores left handle (10,-20)
      // and anchor (30,-40).
      addPoint(kKindV, second, VKPoint{currentPointX, currentPointY}, end, true);
      currentPointX = end.x;
      currentPointY = end.y;
    } else if (isAny(token, {"y", "Y"})) {
      const VKPoint first = {operand(0), -operand(1)}, end = {operand(2), -operand(3)};
      // "y" gives no second control point. The end is passed in its place, so the new point's left
      // handle lies on its anchor.
      addPoint(kKindY, end, first, end, true);
      currentPointX = end.x;
      currentPointY = end.y;
    } else if (isAny(token, {"f", "F"})) {
      paint(kVKArtFill);
    } else if (isAny(token, {"s", "S"})) {
      paint(kVKArtStroke);
    } else if (isAny(token, {"b", "B"})) {
      paint(kVKArtFill | kVKArtStroke);
    } else if (sameToken(token, "w")) {
      state.strokeWeight = operand(0);
    } else if (isAny(token, {"k", "g", "Xa", "Xx", "Xs", "Xz"})) {
      setColorFromOperator(&state.fillColor);
    } else if (isAny(token, {"K", "G", "XA", "XX", "XS"})) {
      setColorFromOperator(&state.strokeColor);
    } else if (isAny(token, {"x", "Xk", "X", "XK"})) {
      // "x" and "Xk" set the fill colour, "X" and "XK" the stroke colour.
      VKAIColorRec &color =
          (token[0] == 'x' || sameToken(token, "Xk")) ? state.fillColor : state.strokeColor;
      setColorFromOperator(&color);
      // The name goes in after the operator is applied, since applyColorOperator empties it.
      // strncpy writes no terminator when the text fills the limit, so the next line sets one.
      std::strncpy(color.name, stringBuffer, kTextLimit);
      color.name[kTextLimit] = 0;
    } else if (sameToken(token, "Xw")) {
      if (operand(0) != 0) state.paintFlags |= kVKArtMarked;
    } else if (sameToken(token, "Lb")) {
      // Read into a local buffer first, so that layerName changes only when "Ln" really follows
      // the string.
      char name[kTextLimit + 2];
      tokens.readParenString(name);
      tokens.readToken(false);
      if (sameToken(tokens.tokenBuffer, "Ln")) std::memcpy(layerName, name, sizeof layerName);
    } else if (sameToken(token, "*u")) {
      ++compoundDepth;
    } else if (sameToken(token, "*U")) {
      // The depth is tested before it is lowered, so a "*U" without its "*u" is ignored. With
      // nested compounds, "*u *u ... *U *U", the depth goes 2, 1, 0 and only the last "*U" places
      // the frame.
      if (compoundDepth > 0 && --compoundDepth == 0 && state.paths != nullptr &&
          (state.paintFlags & (kVKArtFill | kVKArtStroke)) != 0) {
        // The depth is 0 by now, so paint does not return early. It adds no flags and places the
        // frame with those collected inside the compound, and for the same reason it resets no
        // colour, which the next two lines do.
        paint(0);
        state.fillColor = VKAIColorRec();
        state.strokeColor = VKAIColorRec();
      }
    } else if (sameToken(token, "W")) {
      // A clipping path is no art of its own.
      VKReleaseAndNull(&state.paths);
    } else if (token[0] == 'N' || token[0] == 'n') {
      // Any token that begins with n or N clears the mark, while only the bare operators drop the
      // path.
      state.paintFlags &= ~kVKArtMarked;
      // An unpainted path ends here.
      if (sameToken(token, "n") || sameToken(token, "N")) VKReleaseAndNull(&state.paths);
    }
    // Reached after each operator, known or not, so operands never carry over to the next one.
    tokens.valueCount = 0;
  }
  // Every way out of the loop ends here, and paths that were never painted are released with the
  // state.
  releaseDrawState(&state);
  return status;
}

}  // namespace vkReader
