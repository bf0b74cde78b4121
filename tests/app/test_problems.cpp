// The syntax check in the real window, with the real language worker: an error
// typed into the editor is marked at the pause and goes when it is fixed; the list
// marks the scripts with problems and the Problems window lists them; both follow
// the collection as it changes, and a worker that dies is replaced.
#include <unistd.h>

#include <QHeaderView>
#include <QPushButton>
#include <QTreeView>
#include <csignal>

#include "GuiFixture.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "check/ProblemStatus.h"
#include "check/ProblemsCheck.h"
#include "check/ProblemsForm.h"
#include "check/ProblemsModel.h"
#include "editor/SciProblemMarks.h"
#include "editor/Scintilla.h"
#include "run/LanguageWorker.h"
#include "store/RubyEval.h"
#include "workspace/FileChangeBar.h"
#include "workspace/ScriptTabs.h"

using B = QsciScintillaBase;

namespace {
constexpr int kCheckMs = 60000;  // the whole of a project, on a busy machine

// What the list's symbol for an entry is: "error", "note" or "" (none).
QString symbolOf(QListWidgetItem* item) {
  const QImage image = item->icon().pixmap(10, 10).toImage();
  const QColor c = image.isNull() ? QColor(Qt::transparent) : image.pixelColor(2, 8);
  if (c.alpha() < 128) return {};
  if (c.red() > 150 && c.green() < 100) return QStringLiteral("error");
  if (c.red() > 150 && c.green() >= 100 && c.blue() < 100) return QStringLiteral("note");
  return QStringLiteral("?");
}
}  // namespace

class TestProblems : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TAnswers answers;
  TMainForm* form = nullptr;

  TScintilla* ed() { return form->Script; }
  QListWidget* list() { return form->ListPanel->ScriptList; }
  int markersOn(long line) { return int(ed()->SendScintilla(B::SCI_MARKERGET, static_cast<unsigned long>(line - 1))); }
  bool checked() { return !form->Checks->Scripts().isEmpty() && form->Checks->Waiting() == 0; }
  // Opens the list's entry with the keyboard, as a user does.
  void openEntry(int position) {
    form->ListPanel->Select(position);
    KeyTo(list(), Qt::Key_Return);
    QTRY_VERIFY(ed()->isEnabled());
  }
  void typeInEditor(const QString& text) {
    ed()->setFocus();
    QTest::keyClicks(ed(), text);
  }
  QString project(const QByteArray& records) {
    const QString dir = tmp->filePath(QStringLiteral("project"));
    QDir().mkpath(dir + "/Data");
    QFile(dir + "/Game.rxproj").open(QIODevice::WriteOnly);
    TRubyEval ruby;
    ruby.EvalString("require 'zlib'; File.binwrite(" + QuoteRubyPath(dir + "/Data/Scripts.rxdata") +
                    ", Marshal.dump([" + records + "]))");
    answers.chosenFile = dir + "/Game.rxproj";
    form->Project->OpenProjectExecute();
    return dir;
  }
  QStringList rows() {
    QStringList out;
    const TProblemsModel* m = form->ProblemsForm->Problems;
    for (int r = 0; r < m->rowCount(); ++r)
      out << m->data(m->index(r, 0)).toString() + " | " + m->data(m->index(r, 1)).toString() + " | " +
                 m->data(m->index(r, 2)).toString();
    return out;
  }

 private slots:
  void init() { StartWindowTest(tmp, answers, form); }
  void cleanup() {
    TLanguageWorker::SetProgram({}, {});
    EndWindowTest(tmp, form);
  }

  // Typed into the real editor: the error is marked at the pause, in the editor
  // and in the list, and its message shows for the caret's line; fixed, the marks go.
  void typedErrorComesAndGoes() {
    OpenFixtureCopy(form, answers, *tmp, "rmxp105-default");
    QTRY_VERIFY_WITH_TIMEOUT(checked(), kCheckMs);
    QCOMPARE(symbolOf(list()->item(0)), QString());
    openEntry(0);
    ed()->SendScintilla(B::SCI_DOCUMENTEND);
    QTest::keyClick(ed(), Qt::Key_Return);
    typeInEditor(QStringLiteral("x = (1, "));
    const long line = ed()->SendScintilla(B::SCI_LINEFROMPOSITION, ed()->SendScintilla(B::SCI_GETCURRENTPOS)) + 1;
    QTRY_VERIFY_WITH_TIMEOUT(markersOn(line) & (1 << TSciProblemMarks::ErrorMarker), kCheckMs);
    QTRY_COMPARE(symbolOf(list()->item(0)), QStringLiteral("error"));
    QVERIFY2(list()->item(0)->toolTip().startsWith(QStringLiteral("Line %1: syntax error").arg(line)),
             qPrintable(list()->item(0)->toolTip()));
    QTRY_VERIFY(form->ProblemStatus->Message().startsWith(QStringLiteral("Line %1: syntax error").arg(line)));
    // The fix: the next pause clears the marks, the list's too.
    QTest::keyClick(ed(), Qt::Key_Backspace);
    QTest::keyClick(ed(), Qt::Key_Backspace);
    typeInEditor(QStringLiteral(")"));
    QTRY_COMPARE_WITH_TIMEOUT(markersOn(line), 0, kCheckMs);
    QTRY_COMPARE(symbolOf(list()->item(0)), QString());
    QCOMPARE(list()->item(0)->toolTip(), QString());
    QTRY_COMPARE(form->ProblemStatus->Message(), QString());
  }

  // A project with known problems: the list marks each script as it is, with its
  // first problem as the tooltip, and the Problems window lists every one; a row
  // opens its script at the place.
  void knownProblemsInListAndWindow() {
    project(
        "[1, 'Clean'.b, Zlib::Deflate.deflate(\"x = 1\\n\")], "
        "[2, 'Broken'.b, Zlib::Deflate.deflate(\"def a\\n  (1\\nend\\n\")], "
        "[3, 'Old'.b, Zlib::Deflate.deflate(\"case x\\nwhen 1: y\\nwhen 2: z\\nend\\n\")], "
        "[4, 'Damaged'.b, 'no zlib stream'.b], "
        "[5, 'Main'.b, Zlib::Deflate.deflate(\"main\\n\")]");
    QTRY_VERIFY_WITH_TIMEOUT(checked(), kCheckMs);
    // The list follows a moment after the last answer.
    QTRY_COMPARE(symbolOf(list()->item(1)), QStringLiteral("error"));
    QCOMPARE(symbolOf(list()->item(0)), QString());
    QCOMPARE(symbolOf(list()->item(2)), QStringLiteral("note"));
    QCOMPARE(symbolOf(list()->item(3)), QStringLiteral("error"));
    QCOMPARE(symbolOf(list()->item(4)), QString());
    QVERIFY2(list()->item(1)->toolTip().startsWith("Line 3: syntax error, unexpected `end'"),
             qPrintable(list()->item(1)->toolTip()));
    QVERIFY2(list()->item(2)->toolTip().startsWith("Line 2: Ruby 1.8 (used by RPG Maker XP) accepts `when 1:`"),
             qPrintable(list()->item(2)->toolTip()));
    QVERIFY(list()->item(2)->toolTip().endsWith("(and 1 more)"));
    QVERIFY2(list()->item(3)->toolTip().contains("its text is damaged"), qPrintable(list()->item(3)->toolTip()));

    QVERIFY(form->Action(Cmd::CheckAll)->isEnabled());
    form->Action(Cmd::CheckAll)->trigger();
    QVERIFY(form->ProblemsForm->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(checked(), kCheckMs);
    QTRY_COMPARE(rows().size(), 4);
    const QStringList r = rows();
    QVERIFY2(r[0].startsWith("Broken | 3 | syntax error, unexpected `end'"), qPrintable(r.join('\n')));
    QVERIFY2(r[1].startsWith("Old | 2 | Ruby 1.8 (used by RPG Maker XP) accepts `when 1:`"), qPrintable(r.join('\n')));
    QVERIFY2(r[1].endsWith("For both, write `when 1 then`."), qPrintable(r[1]));
    QVERIFY2(r[2].startsWith("Old | 3 | Ruby 1.8"), qPrintable(r.join('\n')));
    QVERIFY2(r[3].startsWith("Damaged | 1 | ") && r[3].contains("its text is damaged"), qPrintable(r.join('\n')));
    QCOMPARE(form->ProblemsForm->CountLbl->text(), QStringLiteral("2 errors, 2 notes on Ruby 1.8"));
    // Open the second note: its script shows with the colon selected.
    QTreeView* view = form->ProblemsForm->ProblemList;
    view->setCurrentIndex(form->ProblemsForm->Problems->index(2, 0));
    KeyTo(view, Qt::Key_Return);
    QCOMPARE(form->Tabs->CurrentScript(), std::optional(ScriptId(3)));
    const long start = ed()->SendScintilla(B::SCI_GETSELECTIONSTART);
    QCOMPARE(ed()->SendScintilla(B::SCI_LINEFROMPOSITION, start), 2L);
    QCOMPARE(ed()->Lines().mid(start, ed()->SendScintilla(B::SCI_GETSELECTIONEND) - start), QByteArray(":"));
  }

  // The marks follow the scripts when the list changes under them.
  void marksFollowTheirScripts() {
    OpenFixtureCopy(form, answers, *tmp, "nf-testbed");
    QTRY_VERIFY_WITH_TIMEOUT(checked(), kCheckMs);
    const QStringList entries = Entries(form);
    const int sbabs = int(entries.indexOf(QStringLiteral("92: SBABS 1")));
    QVERIFY(sbabs > 0);
    QTRY_COMPARE(symbolOf(list()->item(sbabs)), QStringLiteral("note"));
    QVERIFY2(list()->item(sbabs)->toolTip().startsWith("Line 738: Ruby 1.8"),
             qPrintable(list()->item(sbabs)->toolTip()));
    int marked = 0;
    for (int i = 0; i < list()->count(); ++i) marked += symbolOf(list()->item(i)).isEmpty() ? 0 : 1;
    QCOMPARE(marked, 1);
    form->ListPanel->Select(0);
    form->Action(Cmd::Insert)->trigger();
    QTRY_COMPARE(symbolOf(list()->item(sbabs + 1)), QStringLiteral("note"));
    QCOMPARE(symbolOf(list()->item(sbabs)), QString());
    // Moved up, and the move undone.
    form->ListPanel->Select(sbabs + 1);
    form->Action(Cmd::MoveUp)->trigger();
    QTRY_COMPARE(symbolOf(list()->item(sbabs)), QStringLiteral("note"));
    QCOMPARE(symbolOf(list()->item(sbabs + 1)), QString());
    form->Action(Cmd::ListUndo)->trigger();
    QTRY_COMPARE(symbolOf(list()->item(sbabs + 1)), QStringLiteral("note"));
    QCOMPARE(symbolOf(list()->item(sbabs)), QString());
    // Deleted, it is marked nowhere.
    form->ListPanel->Select(sbabs + 1);
    form->Action(Cmd::Delete)->trigger();
    auto markedNow = [this] {
      int n = 0;
      for (int i = 0; i < list()->count(); ++i) n += symbolOf(list()->item(i)).isEmpty() ? 0 : 1;
      return n;
    };
    QTRY_COMPARE(markedNow(), 0);
    // Closed, nothing is kept.
    form->Action(Cmd::CheckAll)->trigger();
    answers.closeAnswers = {TCloseTabForm::DiscardResult};
    form->Project->CloseProjectExecute();
    QVERIFY(!form->Project->IsOpen());
    QTRY_VERIFY(form->Checks->Scripts().isEmpty());
    QTRY_COMPARE(form->ProblemsForm->Problems->rowCount(), 0);
    QVERIFY(!form->Action(Cmd::CheckAll)->isEnabled());
  }

  // Another program writes the file (RPG Maker XP saving the project): once the
  // window reloads it, the scripts that changed are checked as they are now.
  void anOutsideChangeIsChecked() {
    const QString file = OpenFixtureCopy(form, answers, *tmp, "rmxp105-default");
    QTRY_VERIFY_WITH_TIMEOUT(checked(), kCheckMs);
    QCOMPARE(symbolOf(list()->item(3)), QString());
    const QString other = tmp->filePath("other.rxdata");
    TRubyEval ruby;
    ruby.EvalString("require 'zlib'; s = Marshal.load(File.binread(" + QuoteRubyPath(file) +
                    "))\ns[3][2] = Zlib::Deflate.deflate(\"x = {1, 2}\\ny = (\\n\")\nFile.binwrite(" +
                    QuoteRubyPath(other) + ", Marshal.dump(s))");
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
    QTest::qWait(1100);  // a later modification time than the one read
    QVERIFY(QFile::remove(file) && QFile::rename(other, file));
    QTRY_VERIFY_WITH_TIMEOUT(form->ChangeBar->ReloadBtn->isVisible(), 20000);
    QTest::mouseClick(form->ChangeBar->ReloadBtn, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(symbolOf(list()->item(3)), QStringLiteral("error"), kCheckMs);
    QVERIFY2(list()->item(3)->toolTip().startsWith("Line 1: Ruby 1.8 (used by RPG Maker XP) accepts a Hash"),
             qPrintable(list()->item(3)->toolTip()));
    QVERIFY2(list()->item(3)->toolTip().endsWith("(and 1 more)"), qPrintable(list()->item(3)->toolTip()));
  }

  // The worker killed under it: the window starts another and the marks come as
  // before.
  void goesOnWhenTheWorkerDies() {
    OpenFixtureCopy(form, answers, *tmp, "rmxp105-default");
    QTRY_VERIFY_WITH_TIMEOUT(checked(), kCheckMs);
    openEntry(3);
    QTRY_VERIFY(form->Worker->ProcessId() > 0);
    ::kill(pid_t(form->Worker->ProcessId()), SIGKILL);
    ed()->SendScintilla(B::SCI_DOCUMENTSTART);
    typeInEditor(QStringLiteral("x = )"));
    QTest::keyClick(ed(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(markersOn(1) & (1 << TSciProblemMarks::ErrorMarker), kCheckMs);
    QVERIFY(form->Worker->Starts() >= 2);
  }

  // A worker that never answers holds up nothing: typing goes on, the list waits.
  void aHungWorkerHoldsNothing() {
    TLanguageWorker::SetProgram("/bin/sh", {"-c", "printf 'scrivel-worker 1\\nready 0\\n'; exec sleep 60"});
    OpenFixtureCopy(form, answers, *tmp, "rmxp105-default");
    QTRY_VERIFY(!form->Checks->Scripts().isEmpty());
    openEntry(1);
    typeInEditor(QStringLiteral("x = (1, 2"));
    QTest::qWait(600);
    QVERIFY(ed()->Lines().startsWith("x = (1, 2"));
    QVERIFY(form->Checks->Waiting() > 0);
    QCOMPARE(markersOn(1), 0);
  }
};

SCRIVEL_GUI_TEST_MAIN(TestProblems)
#include "test_problems.moc"
