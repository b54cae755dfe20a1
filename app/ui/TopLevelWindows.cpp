/*
 * Works out which window each top-level window shows from a rising counter: setShown stamps an
 * entry, and the highest stamp wins. Nothing here locks, so callers must keep to one thread or
 * synchronize themselves.
 */
#include "app/ui/TopLevelWindows.h"

#include <algorithm>

namespace ui {

// Registering again moves the entry to the end and clears its stamp, so a sibling shown earlier
// stays the shown one until setShown is called.
void TopLevelWindows::set(const WindowId &id, Handle topLevel) {
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [&id](const Entry &entry) { return entry.id == id; }),
                 entries_.end());
  if (topLevel != nullptr) entries_.push_back({id, topLevel, 0});
}

void TopLevelWindows::setShown(const WindowId &id) {
  for (Entry &entry : entries_) {
    if (entry.id == id) entry.shownOrder = nextOrder_++;
  }
}

TopLevelWindows::Handle TopLevelWindows::topLevel(const WindowId &id) const {
  for (const Entry &entry : entries_) {
    if (entry.id == id) return entry.topLevel;
  }
  return nullptr;
}

WindowId TopLevelWindows::shown(Handle topLevel) const {
  if (topLevel == nullptr) return {};
  const Entry *chosen = nullptr;
  for (const Entry &entry : entries_) {
    if (entry.topLevel != topLevel) continue;
    // Later entries win ties: among windows never shown, the newest.
    if (chosen == nullptr || entry.shownOrder >= chosen->shownOrder) chosen = &entry;
  }
  return chosen != nullptr ? chosen->id : WindowId();
}

bool TopLevelWindows::isShown(const WindowId &id) const {
  Handle holder = topLevel(id);
  return holder != nullptr && shown(holder) == id;
}

WindowId TopLevelWindows::front(Handle activeTopLevel,
                                const std::function<bool(const WindowId &)> &accept) const {
  const WindowId active = shown(activeTopLevel);
  if (!active.empty() && (!accept || accept(active))) return active;
  const Entry *chosen = nullptr;
  for (const Entry &entry : entries_) {
    // Skips windows hidden behind another tab. If one top-level window holds A (stamp 1) and B (3)
    // and another holds C (2), refusing B yields C, never A.
    if ((accept && !accept(entry.id)) || shown(entry.topLevel) != entry.id) continue;
    if (chosen == nullptr || entry.shownOrder >= chosen->shownOrder) chosen = &entry;
  }
  return chosen != nullptr ? chosen->id : WindowId();
}

}  // namespace ui
