// Verifies the numbering of documents in a run of its own: the application
// document is number 2, the first editor document 3, whose storage is the
// child of that name in the application root.
#include <gtest/gtest.h>

#include "editor/twineditor.h"
#include "ole/toledocument.h"

namespace {

class Pane : public VView {
 public:
  Pane() : VView(nullptr, 0, 0, 300, 200) {}
};

TEST(DocumentNumbers, TheApplicationsDocumentIsTwoAndTheFirstEditorsThree) {
  auto* application = new TOleDocument(nullptr, nullptr);
  EXPECT_EQ(application->name(), "Konferra OLE 2.0 Document 2");
  Pane pane;
  TWinEditor editor(&pane, 0, 0, 200, 100, "Add comment", 4, false, 0);
  auto* document = new TOleDocument(&editor, application);
  EXPECT_EQ(document->name(), "Konferra OLE 2.0 Document 3");
  document->revokeDropTarget();
  document->Release();
  IStorage* child = nullptr;
  EXPECT_EQ(application->getStorage()->OpenStorage("Konferra OLE 2.0 Document 3", nullptr, 0x12, nullptr, 0, &child),
            S_OK);
  if (child) child->Release();
  application->Release();
}

}  // namespace
