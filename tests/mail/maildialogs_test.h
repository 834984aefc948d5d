// What the mail dialogs' tests share: a logged-in frame over a real
// database, a secret store in a file of the test's own, and the user's
// keys and clicks.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <cstdlib>
#include <string>

#include "platform/mailapi/mime/secretstore.h"
#include "tests/frame/framedoubles.h"
#include "tests/support/modal.h"
#include "tests/windows/windowshots.h"

namespace mail_test {

using namespace frame_test;
using namespace windows_test;

// Replaces the line's text as the user does, so that it counts as edited.
inline void retype(QWidget* dialog, const char* name, const std::string& text) {
  auto* edit = dialog->findChild<QLineEdit*>(name);
  ASSERT_TRUE(edit) << name;
  edit->setFocus();
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_Backspace);
  QTest::keyClicks(edit, QString::fromStdString(text));
}

inline void clickBox(QWidget* dialog, const char* name) {
  auto* box = dialog->findChild<QCheckBox*>(name);
  ASSERT_TRUE(box) << name;
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// A click, or a double click, on the list line that starts with the text.
inline void clickLine(QWidget* dialog, const char* list, const std::string& text, bool twice = false) {
  auto* box = dialog->findChild<QListWidget*>(list);
  ASSERT_TRUE(box) << list;
  QList<QListWidgetItem*> found = box->findItems(QString::fromStdString(text), Qt::MatchStartsWith);
  ASSERT_FALSE(found.isEmpty()) << text;
  QPoint at = box->visualItemRect(found.first()).center();
  QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  if (twice) QTest::mouseDClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

inline std::vector<std::string> lines(QWidget* dialog, const char* list) {
  std::vector<std::string> out;
  auto* box = dialog->findChild<QListWidget*>(list);
  for (int i = 0; box && i < box->count(); ++i) out.push_back(box->item(i)->text().toStdString());
  return out;
}

class MailDialogs : public FrameOnDatabase {
 protected:
  void SetUp() override {
    secretsHome = freshDirectory("secrets");
    setenv("XDG_CONFIG_HOME", secretsHome.c_str(), 1);
    secrets = mailmime::SecretStore::openFile();
    FrameOnDatabase::SetUp();
  }
  void TearDown() override {
    FrameOnDatabase::TearDown();
    secrets.reset();
    fs::remove_all(secretsHome);
  }
  fs::path secretsHome;
  std::unique_ptr<mailmime::SecretStore> secrets;
};

}  // namespace mail_test
