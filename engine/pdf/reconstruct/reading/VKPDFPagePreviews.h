#pragma once

// Page previews: after a read, each spread gets one graphic frame whose
// picture is an exact one-page PDF of its page, drawn by the platform's PDF
// renderer from the source file.

struct VKPDFContext;

// Replaces the document data record's image list by one frame per spread;
// true when the list is not empty afterwards. False without spreads, or when
// the renderer cannot open or unlock the file (document error type 1,
// level 1, id 2). Encrypted files are unlocked with the empty and the
// remembered passwords.
bool VKPDFCollectPagePreviews(VKPDFContext *context);
