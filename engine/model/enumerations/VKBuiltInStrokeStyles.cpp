/*
 * Pairs stroke-style names with stroke-type ids, closed by an empty name. "Solid" stands under
 * both 0 and kVKSolidStrokeType, so either id leads to that name, while a first-match search by
 * name gives 0.
 */
#include "engine/model/enumerations/VKBuiltInStrokeStyles.h"

const VKBuiltInStrokeStyle VKBuiltInStrokeStyles[] = {
    {"Solid", 0},
    {"Triple_Stroke", 45082},
    {"ThickThinThick", 45065},
    {"ThinThickThin", 45064},
    {"ThickThick", 45063},
    {"ThickThin", 45062},
    {"ThinThick", 45061},
    {"ThinThin", 45060},
    {"Japanese Dots", 23103},
    {"White Diamond", 23102},
    {"Left Slant Hash", 23101},
    {"Right Slant Hash", 23100},
    {"Straight Hash", 23099},
    {"Wavy", 23098},
    {"Canned Dotted", 23097},
    {"Canned Dashed 3x2", 23096},
    {"Canned Dashed 4x4", 23095},
    {"Dashed", 23082},
    {"Solid", kVKSolidStrokeType},
    {"", 0},
};
