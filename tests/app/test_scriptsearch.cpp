// Searching and replacing in a real script through the main window: the keys of
// the editor's context menu, the dialogs they open, and undo of a replace run.
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

#include "DialogDriver.h"
#include "GuiFixture.h"
#include "TestMain.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "search/SciSearchReplace.h"
#include "search/TextSearchDialog.h"

using B = QsciScintillaBase;

class TestScriptSearch : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;
  TDialogDriver driver;

  TScintilla* ed() { return form->Script; }
  long send(unsigned int msg, unsigned long w = 0, long l = 0) { return ed()->SendScintilla(msg, w, l); }
  QPair<long, long> sel() { return {send(B::SCI_GETSELECTIONSTART), send(B::SCI_GETSELECTIONEND)}; }
  // Opens the script at a list position with Enter, as a user does.
  void openAt(const QString& fixture, int pos) {
    OpenFixtureCopy(form, answers, *tmp, fixture);
    form->ListPanel->Select(pos);
    KeyTo(form->ListPanel->ScriptList, Qt::Key_Return);
    QVERIFY(ed()->isEnabled());
  }
  static TDialogDriver::Step enter(const QString& text) {
    return [text](QDialog* d) {
      TDialogDriver::type(d, text);
      TDialogDriver::key(d, Qt::Key_Return);
    };
  }

 private slots:
  void init() {
    tmp = new QTemporaryDir;
    answers = TAnswers();
    answers.Install();
    driver.clear();
    form = ShowMainWindow();
  }
  void cleanup() {
    QCOMPARE(driver.unexpected, 0);
    QVERIFY2(driver.steps.isEmpty(), "a dialog the test waited for never opened");
    EndWindowTest(tmp, form);
  }

  void nothingWithoutAScript() {
    for (Cmd c : {Cmd::Find, Cmd::FindNext, Cmd::Replace}) form->Action(c)->trigger();
    QVERIFY(driver.titles.isEmpty());
  }

  void findKeys() {
    openAt("rmxp105-default", 3);
    const QByteArray text = ed()->Lines().toLower();  // matching ignores case
    KeyTo(ed(), Qt::Key_F3, Qt::ShiftModifier);  // Find Previous with nothing to find
    QVERIFY(driver.titles.isEmpty());
    QCOMPARE(sel(), qMakePair(0L, 0L));

    driver.then(enter("def"));
    KeyTo(ed(), Qt::Key_F3);  // Find Next with nothing to find yet asks for it
    QCOMPARE(driver.titles, QStringList{"Search for Text"});
    const long first = text.indexOf("def", 1);
    QVERIFY(first > 0);
    QCOMPARE(sel(), qMakePair(first, first + 3));

    KeyTo(ed(), Qt::Key_F3);
    const long second = text.indexOf("def", first + 4);
    QCOMPARE(sel(), qMakePair(second, second + 3));
    KeyTo(ed(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(sel(), qMakePair(first, first + 3));

    // Ctrl+F asks again, showing the last text.
    QString shown;
    driver.then([&shown](QDialog* d) {
      shown = qobject_cast<TTextSearchDialog*>(d)->cbSearchText->currentText();
      TDialogDriver::key(d, Qt::Key_Escape);
    });
    KeyTo(ed(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(shown, QStringLiteral("def"));
    QCOMPARE(sel(), qMakePair(first, first + 3));

    // In the script list the keys search the current script as well.
    driver.then([](QDialog* d) { TDialogDriver::key(d, Qt::Key_Escape); });
    driver.then([](QDialog* d) { TDialogDriver::key(d, Qt::Key_Escape); });
    KeyTo(form->ListPanel->ScriptList, Qt::Key_F, Qt::ControlModifier);
    KeyTo(form->ListPanel->ScriptList, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(driver.titles, (QStringList{"Search for Text", "Search for Text", "Search for Text",
                                         "Search and Replace Text"}));
  }

  void replaceAllThenUndo() {
    openAt("rmxp105-default", 1);
    const QByteArray original = ed()->Lines();
    const QString expected = QString::fromUtf8(original).replace("false", "nil", Qt::CaseInsensitive);
    QVERIFY(expected.toUtf8() != original);
    driver
        .then([](QDialog* d) {
          auto* r = qobject_cast<TTextReplaceDialog*>(d);
          QVERIFY(r);
          TDialogDriver::type(d, "false");
          TDialogDriver::key(d, Qt::Key_Tab);
          TDialogDriver::type(d, "nil");
          TDialogDriver::key(d, Qt::Key_H, Qt::AltModifier);  // the whole script, not from the caret
          r->btnOK->click();
        })
        .then([](QDialog* d) { TDialogDriver::key(d, Qt::Key_A, Qt::AltModifier); });
    KeyTo(ed(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(driver.titles, (QStringList{"Search and Replace Text", "Confirm the replace"}));
    QCOMPARE(ed()->Lines(), expected.toUtf8());
    QCOMPARE(form->SciSearchReplace->ReplacedCount, int(original.toLower().count("false")));
    QVERIFY(form->Scripts->TabBar()->tabText(0).endsWith(" *"));
    KeyTo(ed(), Qt::Key_Z, Qt::ControlModifier);  // one step undoes them all
    QCOMPARE(ed()->Lines(), original);
  }

  void koreanTextAtItsBytes() {
    openAt("reverseworld", 1);
    const QByteArray bytes = ed()->Lines();
    const QString text = QString::fromUtf8(bytes);
    // Two letters of the first Korean word in the script (a comment line).
    const QRegularExpressionMatch word = QRegularExpression("[\\x{AC00}-\\x{D7A3}]{2}").match(text);
    QVERIFY2(word.hasMatch(), "the script has Korean comments");
    const QByteArray needle = word.captured().toUtf8();
    QCOMPARE(needle.size(), 6);
    driver.then(enter(word.captured()));
    KeyTo(ed(), Qt::Key_F, Qt::ControlModifier);
    const long at = bytes.indexOf(needle, 1);
    QCOMPARE(sel(), qMakePair(at, at + 6));
    QCOMPARE(form->SciSearchReplace->FoundText, word.captured());
  }
};

SCRIVEL_GUI_TEST_MAIN(TestScriptSearch)
#include "test_scriptsearch.moc"
