#pragma once

// The link of a placed picture: made from the picture's link path (its
// file's location) when the picture is placed or relinked.

#include <string>

struct VKDocumentDataRec;
struct VKPicBoxRec;

// The link path without the "file:" in front of it (in any case), where it
// has one.
std::string VKLinkPathWithoutFileScheme(const std::string &location);

// The file a picture's link path (with or without "file:") names on disk.
// An absolute path stands as it is, and so does the document's own path (a
// picture that is its document), which the user named. Any other relative
// path is a link the document made, so it is taken from the document's
// folder, never from the working directory, which has nothing to do with
// the document; without a document path it names no file. Empty when none.
std::string VKLinkedFilePath(const VKDocumentDataRec *rec, const std::string &location);

// Replaces the picture's link by a new one for its link path: a new object
// id, the file type of the path's extension ("TIFF" when unknown), the URI
// "file:" + path (with a "/" before a relative path), the format name of
// the picture's file type and, when the file exists, its size, times and
// import stamp (otherwise the times come from the picture's file date). A
// relative link path is looked for from the document's folder, never from
// the working directory (the document's own path stands as given). A
// picture without a link path is left without a link. With lookForFile
// false the path names a file that is not on disk (one a reader has still
// to write, under a name of its own): it is not looked for, as if missing.
void VKCreateLinkFileInfo(VKDocumentDataRec *rec, VKPicBoxRec *picture, bool lookForFile = true);

// When the picture's file was found and exists (a relative path taken as
// VKCreateLinkFileInfo takes it), looks for its content credentials beside
// it: "/Art/My photo.jpg" has "/Art/My_photo_jpg.c2paws".
// When that file exists, the description's content-credentials flag is set
// and its credentials path names the file.
void VKFindC2PASidecar(VKDocumentDataRec *rec, VKPicBoxRec *picture);
