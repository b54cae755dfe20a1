#include "bridge/session/DSDocumentSession.h"

#include <gtest/gtest.h>

#include <memory>

#include "bridge/facade/DSDocumentObject.h"
#include "views/VKViewBuilder.h"
#include "views/testing/ViewTestDocument.h"

namespace {

using view_test::Document;

VKRef<Document> twoPageDocument() {
  auto document = VKRef<Document>::adopt(new Document());
  for (int32_t number = 1; number <= 2; ++number) {
    VKSpread *spread = document->addSpread(1);
    Document::page(spread, 0)->record.pageNumber = number;
  }
  document->dataRec->pageCount = 2;
  document->markLoaded();
  return document;
}

VKRef<DVDocumentView> build(Document *document, VKBinaryDict *spreads) {
  return VKRef<DVDocumentView>::adopt(VKBuildDocumentViews(document, spreads, false));
}

// The spreads' tree draws its master items from the session's master tree,
// whichever of the two is given first; the empty view of a document shown
// without spread views is no document's pages view.
TEST(DSDocumentSession, TheSpreadsTreeHoldsTheMasterTree) {
  auto document = twoPageDocument();
  std::shared_ptr<DSDocumentSession> session = DSDocumentSession::make();
  session->setDocument(document.get());
  EXPECT_EQ(session->document(), document.get());
  EXPECT_EQ(document->retainCount(), 2);

  VKRef<DVDocumentView> spreads = build(document.get(), document->dataRec->spreads);
  VKRef<DVDocumentView> masters = build(document.get(), document->dataRec->masterSpreads);
  ASSERT_TRUE(spreads);
  session->setSpreadPagesView(spreads);
  session->setMasterPagesView(masters);
  EXPECT_EQ(spreads->mMasterPagesView.get(), masters.get());
  EXPECT_EQ(session->documentPagesView().get(), spreads.get());

  auto empty = VKRef<DVDocumentView>::adopt(new DVDocumentView(VKCGRect{}));
  session->setSpreadPagesView(empty);
  EXPECT_EQ(session->spreadPagesView().get(), empty.get());
  EXPECT_FALSE(session->documentPagesView());
  EXPECT_EQ(empty->mMasterPagesView.get(), masters.get());

  // Another document takes the views of the former with it.
  auto other = twoPageDocument();
  session->setDocument(other.get());
  EXPECT_FALSE(session->masterPagesView());
  EXPECT_FALSE(session->spreadPagesView());
  EXPECT_EQ(document->retainCount(), 1);
  session.reset();
  EXPECT_EQ(other->retainCount(), 1);
}

// The facade is made once a document is held, cuts its page previews out of
// the session's spreads view, and dispose releases the document's data once.
TEST(DSDocumentSession, TheFacadeIsTheSessionsAndDisposeReleasesTheDataOnce) {
  std::shared_ptr<DSDocumentSession> empty = DSDocumentSession::make();
  EXPECT_EQ(empty->facade(), nullptr);
  empty->dispose();
  EXPECT_TRUE(empty->isDisposed());

  auto document = twoPageDocument();
  std::shared_ptr<DSDocumentSession> session = DSDocumentSession::make();
  session->setDocument(document.get());
  DSDocumentController *facade = session->facade();
  ASSERT_NE(facade, nullptr);
  EXPECT_EQ(session->facade(), facade);
  DSDocumentObject *object = facade->document();
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(object->previews().pageView(), nullptr);
  EXPECT_TRUE(object->previews().pdfDataForPage(1).empty());

  VKRef<DVDocumentView> spreads = build(document.get(), document->dataRec->spreads);
  session->setSpreadPagesView(spreads);
  EXPECT_EQ(object->previews().pageView(), spreads.get());
  EXPECT_FALSE(object->previews().pdfDataForPage(2).empty());

  const auto alive = document->dataLiveness();
  session->dispose();
  EXPECT_TRUE(session->isDisposed());
  EXPECT_FALSE(alive->load());
  EXPECT_EQ(session->facade(), facade) << "the disposed facade stays, answering neutrally";
  EXPECT_EQ(object->previews().pageView(), nullptr);
  session->dispose();
  // The facade outlives its session without reaching into it.
  VKRef<DSDocumentObject> kept = VKRef<DSDocumentObject>::retain(object);
  spreads = VKRef<DVDocumentView>();
  session.reset();
  EXPECT_EQ(kept->previews().pageView(), nullptr);
}

}  // namespace
