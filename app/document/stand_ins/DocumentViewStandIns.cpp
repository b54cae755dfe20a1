// A step of the document window whose work is not built yet: the
// inspector. It does nothing and the window's road goes on.

#include "app/document/DocumentViewController.h"

void DocumentViewController::showDocumentInspector() {}
