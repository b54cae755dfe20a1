#pragma once

// The link of a placed picture: made from the picture's link path (its
// file's location) when the picture is placed or relinked.

struct VKDocumentDataRec;
struct VKPicBoxRec;

// Replaces the picture's link by a new one for its link path: a new object
// id, the file type of the path's extension ("TIFF" when unknown), the URI
// "file:" + path (with a "/" before a relative path) and, when the file
// exists, its size, times and import stamp. A picture without a link path
// is left without a link.
void VKCreateLinkFileInfo(VKDocumentDataRec *rec, VKPicBoxRec *picture);
