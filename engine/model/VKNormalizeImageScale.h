#pragma once

// Tidies the placement of a picture's content in its frame.

struct VKPicBoxRec;

// Snaps each scale within 0.0005 of 1 or -1 to it (0 becomes 1), snaps the
// scales, angles and offsets to whole percents where they lie that close,
// and makes the vertical scale (offset) the horizontal one when the two
// differ by at most 0.005.
void VKNormalizeImageScale(VKPicBoxRec *picture);
