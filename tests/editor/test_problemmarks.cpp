// The syntax check's marks in the editor, with real key presses: the text is
// asked for once typing pauses, the answer for that text marks it (underline,
// margin, the caret line's message), an answer for an older text or another
// document is dropped, and a clean answer clears the marks.
#include <QSignalSpy>

#include "TestMain.h"
#include "editor/SciProblemMarks.h"
#include "editor/Scintilla.h"
#include "store/ScriptCheck.h"

using B = QsciScintillaBase;
using Kind = TSyntaxProblem::EKind;

class TestProblemMarks : public QObject {
  Q_OBJECT
  std::unique_ptr<TScintilla> ed;
  TSciProblemMarks* marks = nullptr;
  TScriptCheck check;

  long send(unsigned int msg, unsigned long w = 0, long l = 0) { return ed->SendScintilla(msg, w, l); }
  bool underlined(int indicator, long position) { return send(B::SCI_INDICATORVALUEAT, indicator, position) != 0; }
  int markersOn(long line) { return int(send(B::SCI_MARKERGET, line - 1)); }
  void type(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(ed.get(), Qt::Key_Return);
      QTest::keyClicks(ed.get(), lines[i]);
    }
  }
  // What the window does with a request: check the text, hand back the problems.
  void answer(const QList<QVariant>& wanted) {
    marks->Show(wanted[0].value<void*>(), wanted[1].toULongLong(), check.Check(wanted[2].toByteArray()));
  }

 private slots:
  void init() {
    ed = std::make_unique<TScintilla>();
    ed->resize(600, 300);
    ed->show();
    marks = new TSciProblemMarks(ed.get());
    marks->PauseMs = 50;
    marks->SetEditor(ed.get());
    ed->setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(ed.get()));
  }
  void cleanup() { ed.reset(); }

  // Typing asks for a check once, at the pause, with the text as it is then.
  void asksOnceTypingPauses() {
    QSignalSpy wanted(marks, &TSciProblemMarks::CheckWanted);
    marks->PauseMs = 400;
    type(QStringLiteral("x = (1"));
    QCOMPARE(wanted.size(), 0);
    QTRY_COMPARE(wanted.size(), 1);
    QCOMPARE(wanted[0][2].toByteArray(), QByteArray("x = (1"));
    QCOMPARE(wanted[0][0].value<void*>(), ed->DocPointer());
    QCOMPARE(wanted[0][1].toULongLong(), marks->Version());
    QTest::qWait(500);
    QCOMPARE(wanted.size(), 1);
  }

  void marksAnErrorAndClearsItWhenFixed() {
    QSignalSpy wanted(marks, &TSciProblemMarks::CheckWanted);
    QSignalSpy said(marks, &TSciProblemMarks::CaretMessageChanged);
    type(QStringLiteral("def f\n  x = [1, 2\n"));
    QTRY_COMPARE(wanted.size(), 1);
    answer(wanted.takeFirst());
    QCOMPARE(marks->Problems().size(), 1);
    const TSyntaxProblem p = marks->Problems().first();
    QCOMPARE(p.Kind, Kind::Error);
    QVERIFY(markersOn(p.Line) & (1 << TSciProblemMarks::ErrorMarker));
    // The caret goes to the line: its message shows.
    send(B::SCI_GOTOLINE, p.Line - 1);
    QCoreApplication::processEvents();
    ed->viewport()->repaint();
    QTRY_VERIFY(marks->CaretMessage().startsWith(QStringLiteral("Line %1: syntax error").arg(p.Line)));
    QCOMPARE(said.last().first().toString(), marks->CaretMessage());
    // Fixed: the next pause clears every mark.
    send(B::SCI_DOCUMENTEND);
    type(QStringLiteral("]\nend\n"));
    QTRY_COMPARE(wanted.size(), 1);
    answer(wanted.takeFirst());
    QVERIFY(marks->Problems().isEmpty());
    for (long line = 1; line <= send(B::SCI_GETLINECOUNT); ++line) QCOMPARE(markersOn(line), 0);
    for (long pos = 0; pos < send(B::SCI_GETLENGTH); ++pos) QVERIFY(!underlined(TSciProblemMarks::ErrorIndicator, pos));
    QTRY_COMPARE(marks->CaretMessage(), QString());
  }

  // A construct Ruby 1.8 accepts: underlined where it is, in the note's colour and
  // margin symbol, and the caret's line says what to write instead.
  void marksWhat18Accepts() {
    QSignalSpy wanted(marks, &TSciProblemMarks::CheckWanted);
    ed->SetLines("case x\nwhen 1: y\nend\n");
    QTRY_COMPARE(wanted.size(), 1);
    answer(wanted.takeFirst());
    const long colon = send(B::SCI_POSITIONFROMLINE, 1) + 6;
    QVERIFY(underlined(TSciProblemMarks::NoteIndicator, colon));
    QVERIFY(!underlined(TSciProblemMarks::NoteIndicator, colon - 1));
    QVERIFY(!underlined(TSciProblemMarks::ErrorIndicator, colon));
    QCOMPARE(markersOn(2), 1 << TSciProblemMarks::NoteMarker);
    send(B::SCI_GOTOPOS, colon);
    QTRY_VERIFY2(marks->CaretMessage().startsWith(QStringLiteral("Line 2: Ruby 1.8 only: `when 1:`")) &&
                     marks->CaretMessage().endsWith(QStringLiteral("for both, write `when 1 then`.")),
                 qPrintable(marks->CaretMessage()));
  }

  // Before the next check the marks and their messages move with the text.
  void marksMoveWithTheText() {
    QSignalSpy wanted(marks, &TSciProblemMarks::CheckWanted);
    ed->SetLines("a = 1\nb = (1, 2)\n");
    QTRY_COMPARE(wanted.size(), 1);
    answer(wanted.takeFirst());
    QVERIFY(markersOn(2));
    send(B::SCI_GOTOPOS, 0);
    type(QStringLiteral("\n\n"));
    QCOMPARE(markersOn(2), 0);
    QVERIFY(markersOn(4));
    send(B::SCI_GOTOLINE, 3);
    QTRY_VERIFY(marks->CaretMessage().startsWith(QStringLiteral("Line 4: ")));
  }

  // An answer for a text that changed since is not shown; the next pause asks again.
  void dropsAnAnswerForAnOlderText() {
    QSignalSpy wanted(marks, &TSciProblemMarks::CheckWanted);
    type(QStringLiteral("x = ("));
    QTRY_COMPARE(wanted.size(), 1);
    const QList<QVariant> old = wanted.takeFirst();
    type(QStringLiteral("1)"));
    answer(old);
    QVERIFY(marks->Problems().isEmpty());
    QCOMPARE(markersOn(1), 0);
    QTRY_COMPARE(wanted.size(), 1);
    QCOMPARE(wanted[0][2].toByteArray(), QByteArray("x = (1)"));
  }

  // Another document shown: the answer for the one before is not shown in it, and
  // the one shown now is asked for.
  void followsTheDocumentShown() {
    QSignalSpy wanted(marks, &TSciProblemMarks::CheckWanted);
    ed->SetLines("x = (\n");
    QTRY_COMPARE(wanted.size(), 1);
    const QList<QVariant> first = wanted.takeFirst();
    void* before = ed->DocPointer();
    void* other = reinterpret_cast<void*>(send(B::SCI_CREATEDOCUMENT));
    send(B::SCI_ADDREFDOCUMENT, 0, reinterpret_cast<long>(before));
    ed->SendScintilla(B::SCI_SETDOCPOINTER, 0UL, other);
    ed->SetLines("y = 1\n");
    answer(first);
    QCOMPARE(markersOn(1), 0);
    QTRY_COMPARE(wanted.size(), 1);
    QCOMPARE(wanted[0][0].value<void*>(), other);
    QCOMPARE(wanted[0][2].toByteArray(), QByteArray("y = 1\n"));
    ed->SendScintilla(B::SCI_SETDOCPOINTER, 0UL, before);
    send(B::SCI_RELEASEDOCUMENT, 0, reinterpret_cast<long>(other));
    send(B::SCI_RELEASEDOCUMENT, 0, reinterpret_cast<long>(before));
  }

  // Off, it asks for nothing and shows nothing; its margin goes.
  void offShowsNothing() {
    QSignalSpy wanted(marks, &TSciProblemMarks::CheckWanted);
    type(QStringLiteral("x = ("));
    QTRY_COMPARE(wanted.size(), 1);
    answer(wanted.takeFirst());
    QVERIFY(markersOn(1));
    QCOMPARE(send(B::SCI_GETMARGINWIDTHN, TSciProblemMarks::Margin), long(TSciProblemMarks::MarginWidth));
    marks->SetActive(false);
    QCOMPARE(markersOn(1), 0);
    QCOMPARE(send(B::SCI_GETMARGINWIDTHN, TSciProblemMarks::Margin), 0L);
    type(QStringLiteral("1"));
    QTest::qWait(200);
    QCOMPARE(wanted.size(), 0);
  }

  // How a problem reads in the caret's message, the tooltip and the Problems view.
  void problemTexts() {
    QCOMPARE(TSciProblemMarks::Text({Kind::Error, 3, -1, -1, "syntax error, unexpected end-of-input", {}, {}, 0}),
             QStringLiteral("syntax error, unexpected end-of-input"));
    const TSyntaxProblem noted{
        Kind::Ruby18, 3, 1, 2, "syntax error", QStringLiteral("Ruby 1.8 ..."), QStringLiteral("short"), 0};
    QCOMPARE(TSciProblemMarks::Text(noted), QStringLiteral("Ruby 1.8 ..."));
    QCOMPARE(TSciProblemMarks::Text(noted, true), QStringLiteral("short"));
    QCOMPARE(TSciProblemMarks::Text({Kind::FollowOn, 9, -1, -1, "unexpected `end'", {}, {}, 4}),
             QStringLiteral("unexpected `end' (it follows from line 4, which could not be read past)"));
  }
};

SCRIVEL_GUI_TEST_MAIN(TestProblemMarks)
#include "test_problemmarks.moc"
