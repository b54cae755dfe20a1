#pragma once

// The process-wide cache of fonts made from font files: one platform font
// per file path with the file's modification time, so that a file is parsed
// again only when it changed. Relinking asks it for the font of every
// candidate file.

#include <functional>
#include <memory>
#include <string>

namespace ardix::platform {
class Font;
}

class DSFontCache {
 public:
  // The font of the file's first face; null for a missing file, a folder or
  // a file that holds no font. An unchanged file answers from the cache (a
  // file that holds no font too, so it is not parsed again; one that cannot
  // be opened keeps no entry and is tried again); a changed one
  // is parsed again. A file that is gone is a miss and keeps no entry: the
  // relinking that asks would otherwise tie a document font to a path where
  // no file is, and the font could not be read from it again.
  static std::shared_ptr<ardix::platform::Font> font(const std::string &path);
  // Stores the font for the path with the file's current modification time.
  static bool setFont(std::shared_ptr<ardix::platform::Font> font, const std::string &path);
};

// The font resolution log ("Font Resolution: Found - ..."): standard error,
// or the sink a caller (a test) installs; an empty sink restores the default.
void DSFontLog(const std::string &line);
void DSSetFontLogSink(std::function<void(const std::string &)> sink);
