#pragma once

#include <cstdint>

struct VKColorDataRec;

// Matches a spot swatch's name against the spot-colour libraries and, when a
// library colour is found, brings the swatch into the library's form: its
// canonical name where the library rewrites names, the library key
// ("NAM=" and the colour's key) in spotColorKey, the library's space and
// values, its swatch creator id and the built-in library flag. A leading "*"
// of the name is not part of the lookup. A name that matches nothing is
// retried from the stored library code and key. 1 when the record was
// updated, else 0 (the record is left as it was).
int32_t VKNormalizeSpotColorName(VKColorDataRec *record);
