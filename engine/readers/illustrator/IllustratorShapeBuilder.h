#pragma once

// The shape of a painted path list: each path measured, rectangles and
// ellipses recognised, the points moved into page coordinates with their
// model kinds and curve flags, open or closed decided, and the bounds. It
// needs nothing of the reader but the paths.

class VKArray;
class VKPath;
class VKShape;
struct VKRect;

namespace vkReader {

class IllustratorShapeBuilder {
 public:
  // A new shape (the caller's) of the paths moved by (dx, dy), taking over
  // the caller's reference to the list; null for no paths or no bounds.
  static VKShape *buildShape(VKArray *paths, double dx, double dy);
  static void measurePaths(VKArray *paths);
  static void measurePath(VKPath *path);
  static void classifyPaths(VKArray *paths);
  static void resetPathBounds(VKRect *rect);
};

}  // namespace vkReader
