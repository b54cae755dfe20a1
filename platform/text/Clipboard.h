#pragma once

// The general clipboard: data by content type. By default it is held in
// memory; the desktop application installs a backend that hands the data to
// the display's clipboard.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ardix::platform {

inline constexpr const char *kClipboardTypeText = "text/plain;charset=utf-8";
inline constexpr const char *kClipboardTypeRTF = "text/rtf";

class Clipboard {
 public:
  using Contents = std::map<std::string, std::vector<uint8_t>>;
  // Receives the whole contents after every change; false when the
  // display's clipboard refused them.
  using Backend = std::function<bool(const Contents &)>;

  // The process's clipboard.
  static Clipboard &general();
  // Installs (or, with an empty function, removes) the backend.
  void setBackend(Backend backend);

  // Empties the clipboard.
  void clearContents();
  // Adds data of one content type; false for an empty type or when the
  // backend refused it.
  bool setData(const std::string &type, std::vector<uint8_t> data);
  // The data of the type; nothing when the clipboard holds none.
  std::optional<std::vector<uint8_t>> data(const std::string &type) const;
  // Counts changes, as callers watching the clipboard do.
  int64_t changeCount() const;

 private:
  Clipboard() = default;
  struct State;
  std::shared_ptr<State> state() const;
};

}  // namespace ardix::platform
