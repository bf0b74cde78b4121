#pragma once
// What the main-window tests share: fixture copies, answers for every box and
// dialog, and the real main window.
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include "app/MainForm.h"
#include "ui/Messages.h"
#include "workspace/CloseTabForm.h"
#include "workspace/OpenDialog.h"
#include "workspace/Project.h"
#include "workspace/ScriptList.h"

inline QString FixturePath(const QString& rel) { return QDir::cleanPath(QStringLiteral(SCRIVEL_FIXTURES "/") + rel); }

// Copies a fixture folder; the copies are writable.
inline QString CopyFixture(const QTemporaryDir& tmp, const QString& name, const QString& as = {}) {
  const QString src = FixturePath(name);
  const QString dst = tmp.filePath(as.isEmpty() ? name : as);
  QDirIterator it(src, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  QDir().mkpath(dst);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString target = dst + path.mid(src.size());
    if (it.fileInfo().isDir()) {
      QDir().mkpath(target);
    } else {
      QFile::copy(path, target);
      QFile::setPermissions(target, QFile::permissions(target) | QFile::WriteOwner);
    }
  }
  return dst;
}

inline QByteArray ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct TAnswers {
  QList<Messages::Request> shown;  // every box, in order
  QList<int> boxAnswers;           // answers for Yes/No boxes, in order; No when they run out
  QStringList questions;           // unsaved-changes questions
  QList<int> closeAnswers;         // their answers; Cancel when they run out
  QString chosenFile;              // the open dialog's choice; empty cancels
  int dialogRuns = 0;

  void Install() {
    Messages::SetResponder([this](const Messages::Request& r) {
      shown.append(r);
      if (r.buttons == Messages::Buttons::Ok) return int(Messages::Ok);
      return boxAnswers.isEmpty() ? int(Messages::No) : boxAnswers.takeFirst();
    });
    TCloseTabForm::SetResponder([this](const QString& q) {
      questions.append(q);
      return closeAnswers.isEmpty() ? int(TCloseTabForm::CancelResult) : closeAnswers.takeFirst();
    });
    TOpenDlg::SetChooser([this] {
      ++dialogRuns;
      return chosenFile;
    });
  }
  static void Uninstall() {
    Messages::SetResponder({});
    TCloseTabForm::SetResponder({});
    TOpenDlg::SetChooser({});
  }
  QStringList texts() const {
    QStringList t;
    for (const auto& r : shown) t << r.text;
    return t;
  }
  void clear() {
    shown.clear();
    questions.clear();
    dialogRuns = 0;
  }
};

// The real main window, shown and active, for one test.
inline TMainForm* ShowMainWindow() {
  auto* form = new TMainForm;
  form->show();
  if (!QTest::qWaitForWindowExposed(form)) qWarning("the main window was not exposed");
  QApplication::setActiveWindow(form);
  return form;
}

// Whatever a test left, the window goes without questions (every unsaved change
// discarded), and the answers stop.
inline void CloseMainWindow(TMainForm*& form) {
  TCloseTabForm::SetResponder([](const QString&) { return int(TCloseTabForm::DiscardResult); });
  Messages::SetResponder([](const Messages::Request&) { return int(Messages::No); });
  form->Project->CloseProjectExecute();
  delete form;
  form = nullptr;
  TAnswers::Uninstall();
}

// A window test's world for one test function: a temporary folder, the answers for
// every box, the real main window; and its end.
inline void StartWindowTest(QTemporaryDir*& tmp, TAnswers& answers, TMainForm*& form) {
  tmp = new QTemporaryDir;
  answers = TAnswers();
  answers.Install();
  form = ShowMainWindow();
}
inline void EndWindowTest(QTemporaryDir*& tmp, TMainForm*& form) {
  CloseMainWindow(form);
  delete tmp;
  tmp = nullptr;
}

inline QStringList Entries(TMainForm* f) {
  QStringList out;
  for (int i = 0; i < f->ListPanel->ScriptList->count(); ++i) out << f->ListPanel->ScriptList->item(i)->text();
  return out;
}

inline bool MenuVisible(QMenu* m) { return m->menuAction()->isVisible(); }

// Opens a copy of a fixture project through the window's open command; returns the
// copy's Scripts.rxdata.
inline QString OpenFixtureCopy(TMainForm* f, TAnswers& answers, const QTemporaryDir& tmp, const QString& fixture) {
  const QString dir = CopyFixture(tmp, fixture);
  answers.chosenFile = dir + "/Game.rxproj";
  f->Project->OpenProjectExecute();
  return dir + "/Data/Scripts.rxdata";
}

// A key pressed with the focus in that control.
inline void KeyTo(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
  w->setFocus();
  QTest::keyClick(w, key, mods);
}
