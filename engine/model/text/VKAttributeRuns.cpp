/*
 * Takes the memory of attribute runs from a shared pool of places and lets one run take over
 * another's contents. Builds with the address sanitizer use the ordinary heap instead.
 */
#include "engine/model/text/VKAttributeRuns.h"

#include <utility>

#include "engine/model/text/VKObjectPlaces.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kRunsTakePlaces = false;
#else
constexpr bool kRunsTakePlaces = true;
#endif

using RunPlaces = VKObjectPlaces<sizeof(VKAttributesRun), alignof(VKAttributesRun)>;

// Never destroyed: runs may be let go during the program's exit.
RunPlaces &runPlaces() {
  static RunPlaces *places = new RunPlaces();
  return *places;
}

}  // namespace

void *VKAttributesRun::operator new(size_t size) {
  // A derived class of another size does not fit the places and goes to the heap. The delete below
  // must make the same test, so memory returns to where it came from.
  if (!kRunsTakePlaces || size != sizeof(VKAttributesRun)) return ::operator new(size);
  return runPlaces().take();
}

void VKAttributesRun::operator delete(void *memory, size_t size) {
  if (!kRunsTakePlaces || size != sizeof(VKAttributesRun)) {
    ::operator delete(memory);
    return;
  }
  runPlaces().give(memory);
}

// The attributes are moved, not shared; the other fields are copied.
void VKAttributesRun::takeOver(VKAttributesRun *other) {
  if (other == nullptr || other == this) return;
  VKAttributesRunRec &source = other->record;
  record.appliedStyle = source.appliedStyle;
  record.start = source.start;
  record.end = source.end;
  record.lastValue = source.lastValue;
  record.attributes = std::move(source.attributes);
  record.native = source.native;
}
