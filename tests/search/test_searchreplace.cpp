// Search and replace in a real editor: the searched range, the replace run with its
// answers, undo steps and empty matches, and the three dialogs driven by keys.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "DialogDriver.h"
#include "TestMain.h"
#include "editor/Scintilla.h"
#include "search/ConfirmReplaceDialog.h"
#include "search/SciSearchReplace.h"
#include "search/TextSearchDialog.h"

using B = QsciScintillaBase;
using Positions = QList<long>;

class TestSearchReplace : public QObject {
  Q_OBJECT
  std::unique_ptr<TScintilla> ed;
  TSciSearchReplace* sr = nullptr;
  TDialogDriver driver;
  Positions replacedAt;  // where each replacement went, in order
  int found = 0, notFound = 0;

  long send(unsigned int msg, unsigned long w = 0, long l = 0) { return ed->SendScintilla(msg, w, l); }
  void setDoc(const QByteArray& text, long anchor = 0, long caret = -1) {
    ed->SetLines(text);
    ed->EmptyUndoBuffer();
    send(B::SCI_SETSEL, anchor, caret < 0 ? anchor : caret);
  }
  QPair<long, long> sel() { return {send(B::SCI_GETANCHOR), send(B::SCI_GETCURRENTPOS)}; }
  // Options as letters: c case, w whole words, r regex, f from caret, s selection only.
  void options(const QString& o) {
    sr->SearchCaseSensitive = o.contains('c');
    sr->SearchWholeWords = o.contains('w');
    sr->SearchRegex = o.contains('r');
    sr->SearchFromCaret = o.contains('f');
    sr->SearchSelectionOnly = o.contains('s');
  }
  template <class D>
  static D* as(QDialog* d) {
    auto* dialog = qobject_cast<D*>(d);
    if (!dialog) qFatal("unexpected dialog %s", qPrintable(d->windowTitle()));
    return dialog;
  }

 private slots:
  void init() {
    ed = std::make_unique<TScintilla>();
    ed->resize(600, 400);
    ed->show();
    QVERIFY(QTest::qWaitForWindowExposed(ed.get()));
    sr = new TSciSearchReplace(ed.get());
    sr->SetEditor(ed.get());
    replacedAt.clear();
    found = notFound = 0;
    connect(sr, &TSciSearchReplaceBase::OnTextReplaced, this,
            [this] { replacedAt << send(B::SCI_GETTARGETSTART); });
    connect(sr, &TSciSearchReplaceBase::OnTextFound, this, [this] { ++found; });
    connect(sr, &TSciSearchReplaceBase::OnTextNotFound, this, [this] { ++notFound; });
    driver.clear();
  }
  void cleanup() {
    QCOMPARE(driver.unexpected, 0);
    QVERIFY2(driver.steps.isEmpty(), "a dialog the test waited for never opened");
    ed.reset();
  }

  void defaults() {
    TSciSearchReplace fresh;
    QVERIFY(fresh.SearchFromCaret);
    QVERIFY(!fresh.SearchBackwards && !fresh.SearchCaseSensitive && !fresh.SearchSelectionOnly &&
            !fresh.SearchWholeWords && !fresh.SearchRegex && !fresh.SearchForSelWord);
    QVERIFY(fresh.SearchText.isEmpty() && fresh.ReplaceText.isEmpty() && fresh.SearchHistory.isEmpty());
    QCOMPARE(fresh.ReplacedCount, 0);
    // Detached, or with nothing to search for, nothing happens.
    fresh.SearchText = "a";
    fresh.RunSearch(false, false, 0);
    fresh.ExecuteSearchDialog();
    setDoc("abc", 1);
    sr->RunSearch(true, false, 2);
    QCOMPARE(sel(), qMakePair(1L, 1L));
    QCOMPARE(found + notFound, 0);
  }

  // --- the searched range --------------------------------------------------
  void searchRange_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<long>("anchor");
    QTest::addColumn<long>("caret");
    QTest::addColumn<QString>("opts");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("text");
    QTest::addColumn<long>("start");  // -1: nothing found
    QTest::addColumn<long>("end");
    QTest::newRow("forward from caret misses the one starting at it")
        << QByteArray("ab ab ab") << 3L << 3L << "f" << false << "ab" << 6L << 8L;
    QTest::newRow("forward from caret finds one starting just after")
        << QByteArray("ab ab ab") << 2L << 2L << "f" << false << "ab" << 3L << 5L;
    QTest::newRow("backward from caret misses the one ending at it")
        << QByteArray("ab ab ab") << 5L << 5L << "f" << true << "ab" << 0L << 2L;
    QTest::newRow("backward from caret finds one ending just before")
        << QByteArray("ab ab ab") << 6L << 6L << "f" << true << "ab" << 3L << 5L;
    QTest::newRow("from a selection: one past its end")
        << QByteArray("ab ab ab") << 0L << 2L << "f" << false << "ab" << 3L << 5L;
    QTest::newRow("not from caret: forward from the start")
        << QByteArray("ab ab ab") << 5L << 5L << "" << false << "ab" << 0L << 2L;
    QTest::newRow("not from caret: backward from the end")
        << QByteArray("ab ab ab") << 0L << 0L << "" << true << "ab" << 6L << 8L;
    QTest::newRow("selection only, forward: its first")
        << QByteArray("ab ab ab") << 2L << 8L << "fs" << false << "ab" << 3L << 5L;
    QTest::newRow("selection only, backward: its last")
        << QByteArray("ab ab ab") << 0L << 5L << "fs" << true << "ab" << 3L << 5L;
    QTest::newRow("selection only: nothing outside it")
        << QByteArray("xyz ab") << 0L << 3L << "s" << false << "ab" << -1L << -1L;
    QTest::newRow("caret at the end: an empty pattern is not found past it")
        << QByteArray("ab") << 2L << 2L << "fr" << false << "$" << -1L << -1L;
    QTest::newRow("caret at the start: nothing before it")
        << QByteArray("ab") << 0L << 0L << "fr" << true << "^" << -1L << -1L;
    QTest::newRow("case matters only when asked")
        << QByteArray("Cat cat") << 0L << 0L << "c" << false << "cat" << 4L << 7L;
    QTest::newRow("letter case ignored") << QByteArray("Cat cat") << 0L << 0L << "" << false << "CAT" << 0L << 3L;
    QTest::newRow("whole words, with the editor's word characters")
        << QByteArray("cat? cat concat") << 0L << 0L << "w" << false << "cat" << 5L << 8L;
    QTest::newRow("regex") << QByteArray("a1 b22") << 0L << 0L << "r" << false << "[0-9][0-9]*" << 1L << 2L;
    QTest::newRow("invalid regex is a failed search")
        << QByteArray("a(b") << 0L << 0L << "r" << false << "\\(" << -1L << -1L;
    QTest::newRow("invalid regex, unclosed set") << QByteArray("a[b") << 0L << 0L << "r" << false << "[" << -1L << -1L;
    QTest::newRow("multi-byte text at its byte positions")
        << QByteArray("maß größe") << 0L << 0L << "f" << false << "größe" << 5L << 12L;
  }
  void searchRange() {
    QFETCH(QByteArray, doc);
    QFETCH(long, anchor);
    QFETCH(long, caret);
    QFETCH(QString, opts);
    QFETCH(bool, backwards);
    QFETCH(QString, text);
    QFETCH(long, start);
    QFETCH(long, end);
    setDoc(doc, anchor, caret);
    options(opts);
    sr->SearchText = text;
    sr->RunSearch(false, backwards, 0);
    if (start < 0) {
      QCOMPARE(notFound, 1);
      QCOMPARE(sel(), qMakePair(anchor, caret));  // nothing moves
      return;
    }
    QCOMPARE(found, 1);
    QCOMPARE(sel(), qMakePair(start, end));
    QCOMPARE(sr->FoundText, QString::fromUtf8(doc.mid(start, end - start)));
    QCOMPARE(ed->Lines(), doc);
  }

  void findNextSkipsOnePastTheOccurrence_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<Positions>("starts");
    QTest::newRow("four letters") << QByteArray("aaaa") << "a" << Positions{1, 3};
    QTest::newRow("four two-byte letters") << QByteArray("ääää") << "ä" << Positions{2, 6};
  }
  void findNextSkipsOnePastTheOccurrence() {
    QFETCH(QByteArray, doc);
    QFETCH(QString, letter);
    QFETCH(Positions, starts);
    setDoc(doc, 0);
    sr->SearchText = letter;
    Positions got;
    for (int i = 0; i < 4; ++i) {
      const int before = found;
      sr->RunSearch(false, false, 0);
      if (found > before) got << send(B::SCI_GETSELECTIONSTART);
    }
    QCOMPARE(got, starts);
    QCOMPARE(notFound, 2);
  }

  // --- replace runs without asking ----------------------------------------
  void replaceAll_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<long>("anchor");
    QTest::addColumn<long>("caret");
    QTest::addColumn<QString>("opts");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QString>("replace");
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<Positions>("at");         // each replacement, in order
    QTest::addColumn<Positions>("selection");  // anchor and caret afterwards; empty: not checked
    QTest::newRow("one letter by four") << QByteArray("a a") << 0L << 0L << "" << false << "a" << "abcd"
                                        << QByteArray("abcd abcd") << Positions{0, 5} << Positions{};
    QTest::newRow("four letters by one") << QByteArray("abcd abcd") << 0L << 0L << "" << false << "abcd" << "a"
                                         << QByteArray("a a") << Positions{0, 2} << Positions{};
    QTest::newRow("by nothing, adjacent") << QByteArray("ababab") << 0L << 0L << "" << false << "ab" << ""
                                          << QByteArray("") << Positions{0, 0, 0} << Positions{};
    QTest::newRow("empty matches by empty: each position once")
        << QByteArray("ab\ncd") << 0L << 0L << "r" << false << "x*" << "" << QByteArray("ab\ncd")
        << Positions{0, 1, 3, 4} << Positions{};  // Scintilla finds none at a line's end
    QTest::newRow("line starts, empty lines too")
        << QByteArray("a\n\nb") << 0L << 0L << "r" << false << "^" << "# " << QByteArray("# a\n# \n# b")
        << Positions{0, 4, 7} << Positions{};
    QTest::newRow("line ends, empty lines too") << QByteArray("a\n\nb") << 0L << 0L << "r" << false << "$" << ";"
                                                << QByteArray("a;\n;\nb;") << Positions{1, 3, 6} << Positions{};
    QTest::newRow("regex group in the replacement")
        << QByteArray("foo_old bar_old") << 0L << 0L << "r" << false << "\\([a-z]*\\)_old" << "\\1_new"
        << QByteArray("foo_new bar_new") << Positions{0, 8} << Positions{};
    QTest::newRow("without regex a backslash is a backslash")
        << QByteArray("a_old") << 0L << 0L << "" << false << "_old" << "\\1" << QByteArray("a\\1") << Positions{1}
        << Positions{};
    QTest::newRow("whole words") << QByteArray("cat concat cat") << 0L << 0L << "w" << false << "cat" << "dog"
                                 << QByteArray("dog concat dog") << Positions{0, 11} << Positions{};
    QTest::newRow("matching case") << QByteArray("Foo foo") << 0L << 0L << "c" << false << "foo" << "bar"
                                   << QByteArray("Foo bar") << Positions{4} << Positions{};
    QTest::newRow("backward from the caret, nearest first")
        << QByteArray("x1 x2 x3") << 8L << 8L << "f" << true << "x" << "yy" << QByteArray("yy1 yy2 yy3")
        << Positions{6, 3, 0} << Positions{};
    QTest::newRow("backward, adjacent occurrences")
        << QByteArray("ababab") << 6L << 6L << "f" << true << "ab" << "X" << QByteArray("XXab") << Positions{2, 0}
        << Positions{};
    QTest::newRow("forward from the caret leaves what is before it")
        << QByteArray("x x x") << 1L << 1L << "f" << false << "x" << "y" << QByteArray("x y y") << Positions{2, 4}
        << Positions{};
    QTest::newRow("selection only, forward: the grown selection stays")
        << QByteArray("a\na\na\na") << 2L << 5L << "s" << false << "a" << "bb" << QByteArray("a\nbb\nbb\na")
        << Positions{2, 5} << Positions{2, 7};
    QTest::newRow("selection only, backward: the grown selection stays")
        << QByteArray("a\na\na\na") << 5L << 2L << "s" << true << "a" << "bb" << QByteArray("a\nbb\nbb\na")
        << Positions{4, 2} << Positions{2, 7};
    QTest::newRow("multi-byte text") << QByteArray("größe = maß") << 0L << 0L << "" << false << "ß" << "ss"
                                     << QByteArray("grösse = mass") << Positions{4, 12} << Positions{};
    QTest::newRow("invalid regex changes nothing") << QByteArray("a(b") << 0L << 0L << "r" << false << "(\\)" << "x"
                                                   << QByteArray("a(b") << Positions{} << Positions{};
  }
  void replaceAll() {
    QFETCH(QByteArray, doc);
    QFETCH(long, anchor);
    QFETCH(long, caret);
    QFETCH(QString, opts);
    QFETCH(bool, backwards);
    QFETCH(QString, search);
    QFETCH(QString, replace);
    QFETCH(QByteArray, result);
    QFETCH(Positions, at);
    QFETCH(Positions, selection);
    setDoc(doc, anchor, caret);
    options(opts);
    sr->SearchText = search;
    sr->ReplaceText = replace;
    sr->RunSearch(true, backwards, 2);
    QCOMPARE(ed->Lines(), result);
    QCOMPARE(replacedAt, at);
    QCOMPARE(sr->ReplacedCount, int(at.size()));
    if (!selection.isEmpty()) QCOMPARE(sel(), qMakePair(selection[0], selection[1]));
    // All of it is one undo step.
    send(B::SCI_UNDO);
    QCOMPARE(ed->Lines(), doc);
  }

  void replaceEachWithoutAsking() {
    setDoc("x x x");
    options("");
    sr->SearchText = "x";
    sr->ReplaceText = "y";
    sr->RunSearch(true, false, 1);
    QCOMPARE(ed->Lines(), QByteArray("y y y"));
    QCOMPARE(sr->ReplacedCount, 3);
    QVERIFY(driver.titles.isEmpty());
    send(B::SCI_UNDO);  // one by one
    QCOMPARE(ed->Lines(), QByteArray("y y x"));
  }

  // --- the confirmation --------------------------------------------------
  void confirmAnswers_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("answers");  // y Return, n Alt+N, a Alt+A, c Esc, x the close box
    QTest::addColumn<QByteArray>("result");
    QTest::addColumn<Positions>("asked");  // the occurrence selected at each question
    QTest::newRow("yes, no, yes, cancel")
        << QByteArray("x x x x") << "ynyc" << QByteArray("y x y x") << Positions{0, 2, 4, 6};
    QTest::newRow("no, then all") << QByteArray("x x x x") << "na" << QByteArray("x y y y") << Positions{0, 2};
    QTest::newRow("the close box cancels") << QByteArray("x x") << "x" << QByteArray("x x") << Positions{0};
    QTest::newRow("no asks about the adjacent one next")
        << QByteArray("xxx") << "nyn" << QByteArray("xyx") << Positions{0, 1, 2};
  }
  void confirmAnswers() {
    QFETCH(QByteArray, doc);
    QFETCH(QString, answers);
    QFETCH(QByteArray, result);
    QFETCH(Positions, asked);
    setDoc(doc);
    options("");
    sr->SearchText = "x";
    sr->ReplaceText = "y";
    Positions selectedWhenAsked;
    for (QChar answer : answers)
      driver.then([this, answer, &selectedWhenAsked](QDialog* d) {
        auto* c = as<TConfirmReplaceDialog>(d);
        QCOMPARE(c->lblConfirmation->text(), QStringLiteral("Replace this occurence of \"x\"?"));
        selectedWhenAsked << send(B::SCI_GETSELECTIONSTART);
        QCOMPARE(send(B::SCI_GETSELECTIONEND) - send(B::SCI_GETSELECTIONSTART), 1L);
        switch (answer.toLatin1()) {
          case 'y': TDialogDriver::key(d, Qt::Key_Return); break;
          case 'n': TDialogDriver::key(d, Qt::Key_N, Qt::AltModifier); break;
          case 'a': TDialogDriver::key(d, Qt::Key_A, Qt::AltModifier); break;
          case 'c': TDialogDriver::key(d, Qt::Key_Escape); break;
          default: d->close();
        }
      });
    sr->RunSearch(true, false, 0);
    QCOMPARE(ed->Lines(), result);
    QCOMPARE(selectedWhenAsked, asked);
    QCOMPARE(driver.titles, QStringList(asked.size(), QStringLiteral("Confirm the replace")));
  }

  void yesYesAllUndoSteps() {
    setDoc("x x x x x");
    options("");
    sr->SearchText = "x";
    sr->ReplaceText = "y";
    auto press = [](Qt::Key k, Qt::KeyboardModifiers m = {}) {
      return [k, m](QDialog* d) { TDialogDriver::key(d, k, m); };
    };
    driver.then(press(Qt::Key_Return)).then(press(Qt::Key_Return)).then(press(Qt::Key_A, Qt::AltModifier));
    sr->RunSearch(true, false, 0);
    QCOMPARE(ed->Lines(), QByteArray("y y y y y"));
    QCOMPARE(sr->ReplacedCount, 5);
    const QList<QByteArray> steps = {"y y x x x", "y x x x x", "x x x x x"};
    for (const QByteArray& expected : steps) {
      send(B::SCI_UNDO);
      QCOMPARE(ed->Lines(), expected);
    }
    QVERIFY(!send(B::SCI_CANUNDO));
  }

  void confirmDialog() {
    TConfirmReplaceDialog c(ed.get(), "a\\(b\\)");
    QCOMPARE(c.windowTitle(), QStringLiteral("Confirm the replace"));
    QCOMPARE(c.lblConfirmation->text(), QStringLiteral("Replace this occurence of \"a\\(b\\)\"?"));
    QVERIFY(c.lblConfirmation->wordWrap());
    QCOMPARE(c.Image1->pixmap().size(), QSize(32, 32));
    QStringList captions;
    for (QPushButton* b : {c.btnReplace, c.btnSkip, c.btnCancel, c.btnReplaceAll}) captions << b->text();
    QCOMPARE(captions, (QStringList{"&Ja", "&Nein", "Abbrechen", "&All"}));
    QVERIFY(c.btnReplace->isDefault());
    QVERIFY(!(c.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  }

  // --- the search and replace dialogs ---------------------------------------
  void dialogControls_data() {
    QTest::addColumn<bool>("replace");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("tabOrder");
    QTest::addColumn<QString>("ok");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<bool>("returnStarts");  // Return in the first field presses the default button
    const QStringList options = {"cbSearchCaseSensitive", "cbSearchWholeWords", "cbSearchFromCursor",
                                 "cbSearchSelectedOnly", "cbRegularExpression", "rbForward", "btnOK", "btnCancel"};
    QTest::newRow("search") << false << "Search for Text" << QStringList{"cbSearchText"} + options << "&Find"
                            << "&Cancel" << true;
    QTest::newRow("replace") << true << "Search and Replace Text"
                             << QStringList{"cbSearchText", "cbReplaceText"} + options << "Re&place" << "Abbrechen"
                             << false;
  }
  void dialogControls() {
    QFETCH(bool, replace);
    QFETCH(QString, title);
    QFETCH(QStringList, tabOrder);
    QFETCH(QString, ok);
    QFETCH(QString, cancel);
    QFETCH(bool, returnStarts);
    setDoc("abc abc", 0);
    sr->SearchText = "abc";
    QStringList order;
    bool stillOpen = false;
    driver.then([&](QDialog* d) {
      auto* s = as<TTextSearchDialog>(d);
      QCOMPARE(s->btnOK->text(), ok);
      QCOMPARE(s->btnCancel->text(), cancel);
      QCOMPARE(s->lblSearchText->text(), QStringLiteral("&Search for:"));
      QVERIFY(!(d->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
      for (int i = 0; i < tabOrder.size(); ++i) {
        QWidget* w = d->focusWidget();
        if (qobject_cast<QLineEdit*>(w) && w->parentWidget()) w = w->parentWidget();  // a combo box's edit
        order << w->objectName();
        TDialogDriver::key(d, Qt::Key_Tab);
      }
      s->cbSearchText->setFocus();
      TDialogDriver::key(d, Qt::Key_Return);
      stillOpen = d->isVisible();
      if (stillOpen) TDialogDriver::key(d, Qt::Key_Escape);
    });
    if (replace)
      sr->ExecuteReplaceDialog();
    else
      sr->ExecuteSearchDialog();
    QCOMPARE(driver.titles, QStringList{title});
    QCOMPARE(order, tabOrder);
    QCOMPARE(stillOpen, !returnStarts);
    QCOMPARE(found, returnStarts ? 1 : 0);
  }

  void selectionTicksSelectedOnly_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<long>("anchor");
    QTest::addColumn<long>("caret");
    QTest::addColumn<bool>("ticked");
    QTest::newRow("over a line feed") << QByteArray("ab\ncd") << 1L << 4L << true;
    QTest::newRow("over a carriage return") << QByteArray("ab\rcd") << 1L << 4L << true;
    QTest::newRow("within one line") << QByteArray("ab\ncd") << 0L << 2L << false;
    QTest::newRow("no selection") << QByteArray("ab\ncd") << 2L << 2L << false;
  }
  void selectionTicksSelectedOnly() {
    QFETCH(QByteArray, doc);
    QFETCH(long, anchor);
    QFETCH(long, caret);
    QFETCH(bool, ticked);
    for (bool replace : {false, true}) {
      setDoc(doc, anchor, caret);
      sr->SearchSelectionOnly = !ticked;  // the selection decides, not the last choice
      bool box = !ticked;
      driver.then([&box](QDialog* d) {
        box = as<TTextSearchDialog>(d)->cbSearchSelectedOnly->isChecked();
        TDialogDriver::key(d, Qt::Key_Escape);
      });
      replace ? sr->ExecuteReplaceDialog() : sr->ExecuteSearchDialog();
      QCOMPARE(box, ticked);
      QCOMPARE(sr->SearchSelectionOnly, !ticked);  // Cancel changes nothing
    }
  }

  void afterSelectedOnlyFindNextSearchesOn() {
    setDoc("x\nx\nx x", 0, 3);  // the selection "x\nx"
    driver.then([](QDialog* d) {
      QVERIFY(as<TTextSearchDialog>(d)->cbSearchSelectedOnly->isChecked());
      TDialogDriver::type(d, "x");
      TDialogDriver::key(d, Qt::Key_Return);
    });
    sr->ExecuteSearchDialog();
    QCOMPARE(sel(), qMakePair(0L, 1L));
    QVERIFY(!sr->SearchSelectionOnly);
    Positions next;
    for (int i = 0; i < 3; ++i) {
      sr->RunSearch(false, false, 0);  // Find Next
      next << send(B::SCI_GETSELECTIONSTART);
    }
    QCOMPARE(next, (Positions{2, 4, 6}));  // on past the selection's end
  }

  void continuesFromCaret() {
    setDoc("x.x.x.x", 3);
    // BeforeShow comes before the dialog, AfterShow after OK and before the values are taken.
    QStringList events;
    connect(sr, &TSciSearchReplaceBase::BeforeShow, this, [&] { events << "before:" + QString::number(driver.titles.size()); });
    connect(sr, &TSciSearchReplaceBase::AfterShow, this, [&] { events << "after:" + sr->SearchText; });
    driver.then([](QDialog* d) {
      auto* s = as<TTextSearchDialog>(d);
      QVERIFY(s->cbSearchFromCursor->isChecked());
      TDialogDriver::key(d, Qt::Key_H, Qt::AltModifier);  // Searc&h from caret
      QVERIFY(!s->cbSearchFromCursor->isChecked());
      s->cbSearchText->setFocus();
      TDialogDriver::type(d, "x");
      TDialogDriver::key(d, Qt::Key_Return);
    });
    sr->ExecuteSearchDialog();
    QCOMPARE(events, (QStringList{"before:0", "after:"}));
    QCOMPARE(sel(), qMakePair(0L, 1L));  // the dialog's own search: from the start
    QVERIFY(!sr->SearchFromCaret);
    send(B::SCI_SETEMPTYSELECTION, 5);  // the user clicks elsewhere
    sr->RunSearch(false, false, 0);     // Find Next
    QCOMPARE(sel(), qMakePair(6L, 7L));
    send(B::SCI_SETEMPTYSELECTION, 5);
    sr->RunSearch(false, true, 0);  // Find Previous
    QCOMPARE(sel(), qMakePair(2L, 3L));
    // The dialog again starts where its box says.
    driver.then([](QDialog* d) {
      QVERIFY(!as<TTextSearchDialog>(d)->cbSearchFromCursor->isChecked());
      TDialogDriver::key(d, Qt::Key_Return);
    });
    sr->ExecuteSearchDialog();
    QCOMPARE(sel(), qMakePair(0L, 1L));
    // Cancel: shown, nothing taken.
    driver.then([](QDialog* d) { TDialogDriver::key(d, Qt::Key_Escape); });
    sr->ExecuteSearchDialog();
    QCOMPARE(events, (QStringList{"before:0", "after:", "before:1", "after:x", "before:2"}));
  }

  void regexSwitchesToForward() {
    setDoc("ab");
    sr->SearchBackwards = true;
    driver.then([](QDialog* d) {
      auto* s = as<TTextSearchDialog>(d);
      QVERIFY(s->rbBackward->isChecked());
      TDialogDriver::key(d, Qt::Key_E, Qt::AltModifier);  // R&egular expression
      QVERIFY(s->cbRegularExpression->isChecked());
      QVERIFY(s->rbForward->isChecked());
      TDialogDriver::key(d, Qt::Key_B, Qt::AltModifier);  // &Backward, still allowed
      QVERIFY(s->rbBackward->isChecked());
      s->cbSearchText->setFocus();
      TDialogDriver::type(d, "b");
      TDialogDriver::key(d, Qt::Key_Return);
    });
    sr->ExecuteSearchDialog();
    QVERIFY(sr->SearchRegex);
    QVERIFY(sr->SearchBackwards);
    // With a pattern kept, the dialog opens on Forward.
    bool forward = false;
    driver.then([&forward](QDialog* d) {
      forward = as<TTextSearchDialog>(d)->rbForward->isChecked();
      TDialogDriver::key(d, Qt::Key_Escape);
    });
    sr->ExecuteReplaceDialog();
    QVERIFY(forward);
  }

  void history() {
    setDoc("t1 t2");
    // One dialog run; a replace that finds something is answered with All.
    auto enter = [this](bool replace, const QString& text, const QString& with = {}, bool finds = false) {
      driver.then([text, with](QDialog* d) {
        TDialogDriver::type(d, text);
        if (auto* r = qobject_cast<TTextReplaceDialog*>(d)) {
          TDialogDriver::key(d, Qt::Key_Tab);
          TDialogDriver::type(d, with);
          r->btnOK->click();
        } else {
          TDialogDriver::key(d, Qt::Key_Return);
        }
      });
      if (finds) driver.then([](QDialog* d) { TDialogDriver::key(d, Qt::Key_A, Qt::AltModifier); });
      replace ? sr->ExecuteReplaceDialog() : sr->ExecuteSearchDialog();
    };
    for (int i = 1; i <= 12; ++i) enter(false, QStringLiteral("t%1").arg(i));
    QStringList expected;
    for (int i = 12; i >= 3; --i) expected << QStringLiteral("t%1").arg(i);
    QCOMPARE(sr->SearchHistory, expected);
    QCOMPARE(sr->SearchText, QStringLiteral("t12"));
    // Typed again in other letters, an entry moves to the front as typed now.
    enter(false, "T5");
    expected.removeAll("t5");
    expected.prepend("T5");
    QCOMPARE(sr->SearchHistory, expected);
    // The replace dialog shares the search list, keeps its own replacement list.
    QStringList shown;
    driver.then([&shown](QDialog* d) {
      auto* r = as<TTextReplaceDialog>(d);
      shown = TTextSearchDialog::Entries(r->cbSearchText);
      QCOMPARE(r->cbSearchText->currentText(), QStringLiteral("T5"));
      TDialogDriver::key(d, Qt::Key_Escape);
    });
    sr->ExecuteReplaceDialog();
    QCOMPARE(shown, expected);
    sr->SearchFromCaret = false;
    enter(true, "t2", "u", true);
    enter(true, "t1", "v", true);
    enter(true, "t2", "U");  // none left
    QCOMPARE(sr->ReplaceHistory, (QStringList{"U", "v"}));
    QCOMPARE(sr->SearchHistory.mid(0, 3), (QStringList{"t2", "t1", "T5"}));
    QCOMPARE(sr->SearchHistory.size(), 10);
    QCOMPARE(ed->Lines(), QByteArray("v u"));
    // An empty text keeps its options and searches nothing.
    driver.then([](QDialog* d) {
      as<TTextSearchDialog>(d)->cbSearchText->clearEditText();
      TDialogDriver::key(d, Qt::Key_W, Qt::AltModifier);  // &Whole words only
      TDialogDriver::key(d, Qt::Key_Return);
    });
    const int before = found + notFound;
    sr->ExecuteSearchDialog();
    QVERIFY(sr->SearchText.isEmpty());
    QVERIFY(sr->SearchWholeWords);
    QCOMPARE(found + notFound, before);
    QCOMPARE(sr->SearchHistory.size(), 10);
  }

  void wordAtCaret() {
    setDoc("say hello_2 now", 7);
    sr->SearchForSelWord = true;
    sr->SearchText = "old";
    QString shown;
    driver.then([&shown](QDialog* d) {
      shown = as<TTextSearchDialog>(d)->cbSearchText->currentText();
      TDialogDriver::key(d, Qt::Key_Escape);
    });
    sr->ExecuteSearchDialog();
    QCOMPARE(shown, QStringLiteral("hello_2"));
  }

  void dialogReplaceRun() {
    // The whole way: the replace dialog, then the questions, then what is kept.
    setDoc("größe; größe; größe; größe", 0);
    driver
        .then([](QDialog* d) {
          TDialogDriver::type(d, QStringLiteral("größe"));
          TDialogDriver::key(d, Qt::Key_Tab);
          TDialogDriver::type(d, QStringLiteral("Maß"));
          as<TTextReplaceDialog>(d)->btnOK->click();
        })
        .then([](QDialog* d) { TDialogDriver::key(d, Qt::Key_N, Qt::AltModifier); })
        .then([](QDialog* d) { TDialogDriver::key(d, Qt::Key_A, Qt::AltModifier); });
    sr->ExecuteReplaceDialog();
    // From the caret at 0, the first one searched is the one after it.
    QCOMPARE(ed->Lines(), QByteArray("größe; größe; Maß; Maß"));
    QCOMPARE(replacedAt, (Positions{18, 24}));
    QCOMPARE(sr->ReplacedCount, 2);
    QCOMPARE(sr->SearchText, QStringLiteral("größe"));
    QCOMPARE(sr->ReplaceText, QStringLiteral("Maß"));
    QCOMPARE(sr->ReplaceHistory, QStringList{"Maß"});
    QCOMPARE(driver.titles, (QStringList{"Search and Replace Text", "Confirm the replace", "Confirm the replace"}));
  }
};

SCRIVEL_GUI_TEST_MAIN(TestSearchReplace)
#include "test_searchreplace.moc"
