// Searching and replacing in a real script through the main window: the keys of
// the editor's context menu, the dialogs they open, and undo of a replace run.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTimer>

#include "DialogDriver.h"
#include "GuiFixture.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "search/SciSearchReplace.h"
#include "search/TextSearchDialog.h"
#include "store/RubyEval.h"
#include "ui/Messages.h"

using B = QsciScintillaBase;

namespace {
struct TScript {
  qint64 id;
  QByteArray name, text;
};
// A small collection made for the cases.
const QList<TScript> kScripts = {
    {2001, "Alpha", "def self.go\n  myself = self\n  foo.bar = a.b\n  sexx; aaa\nend\n"},
    {2002, "Café", "# café CAFÉ Café\nÉcole = école\n"},
    {2003, "Main", "begin\n  exit\nend\n"},
};
}  // namespace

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
  // Opens the collection above and the script at a list position.
  void openMade(int pos) {
    TRubyEval ruby;
    QByteArray records;
    for (const TScript& r : kScripts)
      records += "[" + QByteArray::number(r.id) + ", " + QuoteRubyString(r.name) + ".b, Zlib::Deflate.deflate(" +
                 QuoteRubyString(r.text) + ")],";
    const QString file = tmp->filePath("Scripts.rxdata");
    ruby.EvalString("File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump([" + records + "]))");
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
    answers.chosenFile = file;
    form->Project->OpenProjectExecute();
    form->ListPanel->Select(pos);
    KeyTo(form->ListPanel->ScriptList, Qt::Key_Return);
    QVERIFY(ed()->isEnabled());
  }
  QString status() { return form->StatusBar->currentMessage(); }
  // A dialog's fields as a user fills them: the last text replaced, options ticked by
  // their mnemonics, then the key that closes it.
  static TDialogDriver::Step fill(const QString& text, const QString& with, bool regex, Qt::Key close,
                                  Qt::KeyboardModifiers closeMods = {}) {
    return [=](QDialog* d) {
      auto* s = qobject_cast<TTextSearchDialog*>(d);
      QVERIFY(s);
      if (s->cbRegularExpression->isChecked() != regex) TDialogDriver::key(d, Qt::Key_E, Qt::AltModifier);
      s->cbSearchText->setFocus();
      s->cbSearchText->lineEdit()->selectAll();
      TDialogDriver::type(d, text);
      if (auto* r = qobject_cast<TTextReplaceDialog*>(d)) {
        r->cbReplaceText->setFocus();
        r->cbReplaceText->lineEdit()->selectAll();
        TDialogDriver::type(d, with);
      }
      TDialogDriver::key(d, close, closeMods);
    };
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
    KeyTo(ed(), Qt::Key_F3, Qt::ShiftModifier);       // Find Previous with nothing to find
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
    QCOMPARE(driver.titles,
             (QStringList{"Search for Text", "Search for Text", "Search for Text", "Search and Replace Text"}));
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

  // Ruby's regular expressions in Find, then in Replace all, from the start of the
  // script; the replacement takes groups by number and by name.
  void regexpsInFindAndReplace_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("with");
    QTest::addColumn<QByteArray>("found");  // the first occurrence
    QTest::addColumn<QByteArray>("after");  // the script after Replace all
    const QByteArray text = kScripts[0].text;
    QTest::newRow("word boundaries") << "\\bself\\b"
                                     << "this" << QByteArray("self")
                                     << QByteArray(text).replace("def self.", "def this.").replace("= self", "= this");
    QTest::newRow("groups")
        << "(\\w+)\\.(\\w+)"
        << "\\2.\\1" << QByteArray("self.go")
        << QByteArray(text).replace("self.go", "go.self").replace("foo.bar", "bar.foo").replace("a.b", "b.a");
    QTest::newRow("alternation") << "se(lf|xx)"
                                 << "<\\1>" << QByteArray("self")
                                 << QByteArray(text).replace("sexx", "<xx>").replace("self", "<lf>");
    QTest::newRow("repeat count") << "a{2}"
                                  << "A" << QByteArray("aa") << QByteArray(text).replace("aaa", "Aa");
    QTest::newRow("named group") << "(?<obj>\\w+)\\.bar"
                                 << "\\k<obj>.baz" << QByteArray("foo.bar")
                                 << QByteArray(text).replace("foo.bar", "foo.baz");
  }
  void regexpsInFindAndReplace() {
    QFETCH(QString, pattern);
    QFETCH(QString, with);
    QFETCH(QByteArray, found);
    QFETCH(QByteArray, after);
    openMade(0);
    const QByteArray text = ed()->Lines();
    driver.then(fill(pattern, {}, true, Qt::Key_Return));
    KeyTo(ed(), Qt::Key_F, Qt::ControlModifier);
    const long at = text.indexOf(found);
    QCOMPARE(sel(), qMakePair(at, at + long(found.size())));
    KeyTo(ed(), Qt::Key_Home, Qt::ControlModifier);
    driver.then(fill(pattern, with, true, Qt::Key_L, Qt::AltModifier));  // Replace a&ll
    KeyTo(ed(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(ed()->Lines(), after);
    QCOMPARE(status(), QStringLiteral("%1 replaced").arg(form->SciSearchReplace->ReplacedCount));
    QVERIFY(answers.shown.isEmpty());
  }

  // Letter case is folded as Unicode folds it, in Find and in Replace, with or
  // without a pattern.
  void caseBlindBeyondAscii_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<int>("count");  // occurrences in the script
    QTest::newRow("small finds capitals") << QString::fromUtf8("café") << false << 3;
    QTest::newRow("capitals find small") << QString::fromUtf8("CAFÉ") << false << 3;
    QTest::newRow("one capital letter") << QString::fromUtf8("É") << false << 5;
    QTest::newRow("in a pattern") << QString::fromUtf8("[é]cole") << true << 2;
  }
  void caseBlindBeyondAscii() {
    QFETCH(QString, typed);
    QFETCH(bool, regex);
    QFETCH(int, count);
    openMade(1);
    const QString text = QString::fromUtf8(ed()->Lines());
    driver.then(fill(typed, {}, regex, Qt::Key_Return));
    KeyTo(ed(), Qt::Key_F, Qt::ControlModifier);
    const QString first = QString::fromUtf8(ed()->Lines().mid(sel().first, sel().second - sel().first));
    QCOMPARE(first.compare(typed.remove('[').remove(']'), Qt::CaseInsensitive), 0);
    KeyTo(ed(), Qt::Key_Home, Qt::ControlModifier);
    driver.then(
        fill(regex ? QStringLiteral("[é]cole") : typed, QStringLiteral("X"), regex, Qt::Key_L, Qt::AltModifier));
    KeyTo(ed(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(form->SciSearchReplace->ReplacedCount, count);
    QVERIFY(!QString::fromUtf8(ed()->Lines()).contains(typed, Qt::CaseInsensitive));
  }

  // From the start of the script the first line is searched and replaced too, and
  // each search says in the status bar how it went.
  void matchAtTheCaretAndWhatItSays() {
    openMade(0);
    const QByteArray text = ed()->Lines();
    KeyTo(ed(), Qt::Key_Home, Qt::ControlModifier);
    driver.then(fill("^def ", {}, true, Qt::Key_Return));
    KeyTo(ed(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(sel(), qMakePair(0L, 4L));
    QCOMPARE(status(), QString());
    KeyTo(ed(), Qt::Key_F3);  // the only one: round the end to it again
    QCOMPARE(sel(), qMakePair(0L, 4L));
    QCOMPARE(status(), QString::fromUtf8(Msg::SearchWrappedToStart));
    KeyTo(ed(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(status(), QString::fromUtf8(Msg::SearchWrappedToEnd));

    KeyTo(ed(), Qt::Key_Home, Qt::ControlModifier);
    driver.then(fill("^", "# ", true, Qt::Key_L, Qt::AltModifier));
    KeyTo(ed(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(status(), QStringLiteral("5 replaced"));  // as gsub: no line after the last line feed
    QByteArray commented;
    for (const QByteArray& line : text.split('\n'))
      if (!line.isEmpty()) commented += "# " + line + "\n";
    QCOMPARE(ed()->Lines(), commented);
    KeyTo(ed(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ed()->Lines(), text);

    KeyTo(ed(), Qt::Key_End, Qt::ControlModifier);
    driver.then(fill("nowhere", {}, false, Qt::Key_Return));
    KeyTo(ed(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(status(), QStringLiteral("Not found: nowhere"));

    // Enter in the replace dialog runs its default button, which asks at each occurrence.
    KeyTo(ed(), Qt::Key_Home, Qt::ControlModifier);
    driver.then(fill("self", "me", false, Qt::Key_Return))
        .then([](QDialog* d) { TDialogDriver::key(d, Qt::Key_Return); })  // Yes
        .then([](QDialog* d) { TDialogDriver::key(d, Qt::Key_Escape); });
    KeyTo(ed(), Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(driver.titles.mid(driver.titles.size() - 3),
             (QStringList{"Search and Replace Text", "Confirm the replace", "Confirm the replace"}));
    QCOMPARE(status(), QStringLiteral("1 replaced"));
    QVERIFY(ed()->Lines().startsWith("def me.go"));
  }

  // A pattern that backtracks for ever holds the window no longer than the user
  // wants: Esc stops it, and the time limit does when nobody is there.
  void aLongSearchStops_data() {
    QTest::addColumn<bool>("esc");
    QTest::newRow("Esc") << true;
    QTest::newRow("the time limit") << false;
  }
  void aLongSearchStops() {
    QFETCH(bool, esc);
    openMade(0);
    KeyTo(ed(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(ed(), QString(26, 'a') + "b");
    const QByteArray text = ed()->Lines();
    KeyTo(ed(), Qt::Key_Home, Qt::ControlModifier);
    form->SciSearchReplace->SearchTimeLimitMs = esc ? 60000 : 600;
    if (esc)
      QTimer::singleShot(400, this, [this] {
        // To the window, as the window system delivers it.
        QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
      });
    driver.then(fill("^(a|a)+$", {}, true, Qt::Key_Return));  // seconds of backtracking on that line
    KeyTo(ed(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(status(), esc ? QString::fromUtf8(Msg::SearchStopped) : QString());
    QCOMPARE(answers.texts(),
             esc ? QStringList() : QStringList{FormatMessage(Msg::SearchTimedOut, QStringLiteral("0.6"))});
    QCOMPARE(sel(), qMakePair(0L, 0L));
    QCOMPARE(ed()->Lines(), text);
    // The editor takes keys again, and the engine searches again.
    QTest::keyClick(ed(), Qt::Key_X);
    QVERIFY(ed()->Lines().startsWith("x"));
    driver.then(fill("go", {}, false, Qt::Key_Return));
    KeyTo(ed(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(sel().second - sel().first, 2L);
  }

  void patternThatDoesNotCompileSaysSo() {
    openMade(0);
    driver.then(fill("foo(", {}, true, Qt::Key_Return));
    KeyTo(ed(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(answers.texts(), QStringList{QString::fromUtf8(Msg::SearchFailed)});
    QCOMPARE(sel(), qMakePair(0L, 0L));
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
