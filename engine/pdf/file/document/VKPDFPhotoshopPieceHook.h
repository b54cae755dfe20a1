#pragma once

// The Photoshop data of a PDF saved by Photoshop (the layers its piece
// information names) are read by the Photoshop reader, which sits above the
// PDF layer. The program that links that reader installs it here; the
// private-data reader runs it once the /Private dictionary has been read.

struct VKPDFContext;

using VKPDFPhotoshopPieceReader = void (*)(VKPDFContext *context);

// Installs the reader for every document of the process (null removes it)
// and gives the one it replaces.
VKPDFPhotoshopPieceReader VKPDFSetPhotoshopPieceReader(VKPDFPhotoshopPieceReader reader);

// Runs the installed reader on the context (the Photoshop private-data
// reader, VKPDFReadPhotoshopPrivateData); nothing when none is installed.
void VKPDFRunPhotoshopPieceReader(VKPDFContext *context);
