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
#include "ui/Messages.h"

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
    connect(sr, &TSciSearchReplaceBase::OnTextReplaced, this, [this] { replacedAt << send(B::SCI_GETTARGETSTART); });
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
    QTest::newRow("forward from the caret finds the one starting at it")
        << QByteArray("ab ab ab") << 3L << 3L << "f" << false << "ab" << 3L << 5L;
    QTest::newRow("forward from caret finds one starting just after")
        << QByteArray("ab ab ab") << 2L << 2L << "f" << false << "ab" << 3L << 5L;
    QTest::newRow("backward from the caret finds the one ending at it")
        << QByteArray("ab ab ab") << 5L << 5L << "f" << true << "ab" << 3L << 5L;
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
    QTest::newRow("caret at the end: the empty match there")
        << QByteArray("ab") << 2L << 2L << "fr" << false << "$" << 2L << 2L;
    QTest::newRow("caret at the start: the empty match there")
        << QByteArray("ab") << 0L << 0L << "fr" << true << "^" << 0L << 0L;
    QTest::newRow("a line start at the caret")
        << QByteArray("def a\ndef b") << 0L << 0L << "fr" << false << "^def " << 0L << 4L;
    QTest::newRow("a selection that is no occurrence: on from its end")
        << QByteArray("ab ab ab") << 0L << 4L << "f" << false << "ab" << 6L << 8L;
    QTest::newRow("past the end: round to the start")
        << QByteArray("ab ab x") << 6L << 6L << "f" << false << "ab" << 0L << 2L;
    QTest::newRow("past the start: round to the end")
        << QByteArray("x ab ab") << 1L << 1L << "f" << true << "ab" << 5L << 7L;
    QTest::newRow("case matters only when asked")
        << QByteArray("Cat cat") << 0L << 0L << "c" << false << "cat" << 4L << 7L;
    QTest::newRow("letter case ignored") << QByteArray("Cat cat") << 0L << 0L << "" << false << "CAT" << 0L << 3L;
    QTest::newRow("whole words, with the editor's word characters")
        << QByteArray("cat? cat concat") << 0L << 0L << "w" << false << "cat" << 5L << 8L;
    QTest::newRow("regex") << QByteArray("a1 b22") << 0L << 0L << "r" << false << "[0-9][0-9]*" << 1L << 2L;
    QTest::newRow("regex: word boundaries")
        << QByteArray("myself self") << 0L << 0L << "r" << false << "\\bself\\b" << 7L << 11L;
    QTest::newRow("regex: groups") << QByteArray("x = foo.bar") << 0L << 0L << "r" << false << "(\\w+)\\.(\\w+)" << 4L
                                   << 11L;
    QTest::newRow("regex: alternation") << QByteArray("sexy self") << 0L << 0L << "r" << false << "se(lf|xx)" << 5L
                                        << 9L;
    QTest::newRow("regex: repeat count") << QByteArray("a aa") << 0L << 0L << "r" << false << "a{2}" << 2L << 4L;
    QTest::newRow("regex: a parenthesis is a group, escaped it is itself")
        << QByteArray("a(b") << 0L << 0L << "r" << false << "\\(" << 1L << 2L;
    QTest::newRow("case-blind beyond ASCII")
        << QByteArray("café CAFÉ") << 1L << 1L << "f" << false << "café" << 6L << 11L;
    QTest::newRow("case-blind beyond ASCII, capital typed")
        << QByteArray("École") << 0L << 0L << "f" << false << "é" << 0L << 2L;
    QTest::newRow("case-blind regex beyond ASCII")
        << QByteArray("x CAFÉ") << 0L << 0L << "r" << false << "caf." << 2L << 7L;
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

  // Find Next goes on right after the occurrence it selected, and round the end once
  // it has passed the last; an empty occurrence is not found twice.
  void findNextGoesOnAfterTheOccurrence_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opts");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<Positions>("starts");
    QTest::newRow("four letters") << QByteArray("aaaa") << "a"
                                  << "f" << false << Positions{0, 1, 2, 3, 0};
    QTest::newRow("four two-byte letters") << QByteArray("ääää") << "ä"
                                           << "f" << false << Positions{0, 2, 4, 6, 0};
    QTest::newRow("backward") << QByteArray("aaaa") << "a"
                              << "f" << true << Positions{3, 2, 1, 0, 3};
    QTest::newRow("line starts") << QByteArray("a\nb\nc") << "^"
                                 << "fr" << false << Positions{0, 2, 4, 0, 2};
    QTest::newRow("line ends, backward") << QByteArray("a\nb") << "$"
                                         << "fr" << true << Positions{3, 1, 3, 1, 3};
  }
  void findNextGoesOnAfterTheOccurrence() {
    QFETCH(QByteArray, doc);
    QFETCH(QString, text);
    QFETCH(QString, opts);
    QFETCH(bool, backwards);
    QFETCH(Positions, starts);
    setDoc(doc, backwards ? doc.size() : 0);
    options(opts);
    sr->SearchText = text;
    Positions got;
    for (int i = 0; i < starts.size(); ++i) {
      sr->RunSearch(false, backwards, 0);
      got << send(B::SCI_GETSELECTIONSTART);
    }
    QCOMPARE(got, starts);
    QCOMPARE(notFound, 0);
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
    QTest::newRow("one letter by four") << QByteArray("a a") << 0L << 0L << "" << false << "a"
                                        << "abcd" << QByteArray("abcd abcd") << Positions{0, 5} << Positions{};
    QTest::newRow("four letters by one") << QByteArray("abcd abcd") << 0L << 0L << "" << false << "abcd"
                                         << "a" << QByteArray("a a") << Positions{0, 2} << Positions{};
    QTest::newRow("by nothing, adjacent") << QByteArray("ababab") << 0L << 0L << "" << false << "ab"
                                          << "" << QByteArray("") << Positions{0, 0, 0} << Positions{};
    QTest::newRow("empty matches by empty: each position once")
        << QByteArray("ab\ncd") << 0L << 0L << "r" << false << "x*"
        << "" << QByteArray("ab\ncd") << Positions{0, 1, 2, 3, 4, 5}
        << Positions{};  // as gsub: line ends and the end too
    QTest::newRow("line starts, empty lines too")
        << QByteArray("a\n\nb") << 0L << 0L << "r" << false << "^"
        << "# " << QByteArray("# a\n# \n# b") << Positions{0, 4, 7} << Positions{};
    QTest::newRow("line ends, empty lines too") << QByteArray("a\n\nb") << 0L << 0L << "r" << false << "$"
                                                << ";" << QByteArray("a;\n;\nb;") << Positions{1, 3, 6} << Positions{};
    QTest::newRow("line starts from the caret at the start")
        << QByteArray("a\nb") << 0L << 0L << "fr" << false << "^"
        << "# " << QByteArray("# a\n# b") << Positions{0, 4} << Positions{};
    QTest::newRow("line ends of a text that ends in a line feed")
        << QByteArray("a\nb\n") << 0L << 0L << "fr" << false << "$"
        << ";" << QByteArray("a;\nb;\n;") << Positions{1, 4, 6} << Positions{};
    QTest::newRow("line ends from the caret, the last line too")
        << QByteArray("a\nb") << 0L << 0L << "fr" << false << "$"
        << ";" << QByteArray("a;\nb;") << Positions{1, 4} << Positions{};
    QTest::newRow("regex group in the replacement")
        << QByteArray("foo_old bar_old") << 0L << 0L << "r" << false << "([a-z]*)_old"
        << "\\1_new" << QByteArray("foo_new bar_new") << Positions{0, 8} << Positions{};
    QTest::newRow("regex groups swapped") << QByteArray("a.b c.d") << 0L << 0L << "r" << false << "(\\w+)\\.(\\w+)"
                                          << "\\2.\\1" << QByteArray("b.a d.c") << Positions{0, 4} << Positions{};
    QTest::newRow("regex named group in the replacement")
        << QByteArray("x.y") << 0L << 0L << "r" << false << "(?<o>\\w)\\.y"
        << "\\k<o>.z" << QByteArray("x.z") << Positions{0} << Positions{};
    QTest::newRow("the whole match in the replacement") << QByteArray("a1") << 0L << 0L << "r" << false << "\\d"
                                                        << "<\\0>" << QByteArray("a<1>") << Positions{1} << Positions{};
    QTest::newRow("case-blind beyond ASCII") << QByteArray("Café CAFÉ café") << 0L << 0L << "" << false << "CAFÉ"
                                             << "tea" << QByteArray("tea tea tea") << Positions{0, 4, 8} << Positions{};
    QTest::newRow("without regex a backslash is a backslash")
        << QByteArray("a_old") << 0L << 0L << "" << false << "_old"
        << "\\1" << QByteArray("a\\1") << Positions{1} << Positions{};
    QTest::newRow("whole words") << QByteArray("cat concat cat") << 0L << 0L << "w" << false << "cat"
                                 << "dog" << QByteArray("dog concat dog") << Positions{0, 11} << Positions{};
    QTest::newRow("matching case") << QByteArray("Foo foo") << 0L << 0L << "c" << false << "foo"
                                   << "bar" << QByteArray("Foo bar") << Positions{4} << Positions{};
    QTest::newRow("backward from the caret, nearest first")
        << QByteArray("x1 x2 x3") << 8L << 8L << "f" << true << "x"
        << "yy" << QByteArray("yy1 yy2 yy3") << Positions{6, 3, 0} << Positions{};
    QTest::newRow("backward, adjacent occurrences") << QByteArray("ababab") << 6L << 6L << "f" << true << "ab"
                                                    << "X" << QByteArray("XXX") << Positions{4, 2, 0} << Positions{};
    QTest::newRow("forward from the caret leaves what is before it")
        << QByteArray("x x x") << 1L << 1L << "f" << false << "x"
        << "y" << QByteArray("x y y") << Positions{2, 4} << Positions{};
    QTest::newRow("selection only, forward: the grown selection stays")
        << QByteArray("a\na\na\na") << 2L << 5L << "s" << false << "a"
        << "bb" << QByteArray("a\nbb\nbb\na") << Positions{2, 5} << Positions{2, 7};
    QTest::newRow("selection only, backward: the grown selection stays")
        << QByteArray("a\na\na\na") << 5L << 2L << "s" << true << "a"
        << "bb" << QByteArray("a\nbb\nbb\na") << Positions{4, 2} << Positions{2, 7};
    QTest::newRow("multi-byte text") << QByteArray("größe = maß") << 0L << 0L << "" << false << "ß"
                                     << "ss" << QByteArray("grösse = mass") << Positions{4, 12} << Positions{};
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
          case 'y':
            TDialogDriver::key(d, Qt::Key_Return);
            break;
          case 'n':
            TDialogDriver::key(d, Qt::Key_N, Qt::AltModifier);
            break;
          case 'a':
            TDialogDriver::key(d, Qt::Key_A, Qt::AltModifier);
            break;
          case 'c':
            TDialogDriver::key(d, Qt::Key_Escape);
            break;
          default:
            d->close();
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
    const QStringList options = {"cbSearchCaseSensitive",
                                 "cbSearchWholeWords",
                                 "cbSearchFromCursor",
                                 "cbSearchSelectedOnly",
                                 "cbRegularExpression",
                                 "rbForward",
                                 "btnOK"};
    QTest::newRow("search") << false << "Search for Text"
                            << QStringList{"cbSearchText"} + options + QStringList{"btnCancel"} << "&Find"
                            << "&Cancel";
    QTest::newRow("replace") << true << "Search and Replace Text"
                             << QStringList{"cbSearchText", "cbReplaceText"} + options +
                                    QStringList{"btnReplaceAll", "btnCancel"}
                             << "Re&place"
                             << "Abbrechen";
  }
  void dialogControls() {
    QFETCH(bool, replace);
    QFETCH(QString, title);
    QFETCH(QStringList, tabOrder);
    QFETCH(QString, ok);
    QFETCH(QString, cancel);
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
      // Return in the first field presses the default button.
      s->cbSearchText->setFocus();
      TDialogDriver::key(d, Qt::Key_Return);
      stillOpen = d->isVisible();
      if (stillOpen) TDialogDriver::key(d, Qt::Key_Escape);
    });
    // The replace dialog's default asks at the first occurrence.
    if (replace) driver.then([](QDialog* d) { TDialogDriver::key(d, Qt::Key_Escape); });
    if (replace)
      sr->ExecuteReplaceDialog();
    else
      sr->ExecuteSearchDialog();
    QCOMPARE(driver.titles.first(), title);
    QCOMPARE(driver.titles.size(), replace ? 2 : 1);
    QCOMPARE(order, tabOrder);
    QVERIFY(!stillOpen);
    QCOMPARE(found, 1);
    QCOMPARE(sel(), qMakePair(0L, 3L));  // the one at the caret
  }

  // Replace all, from the dialog: no question, one undo step.
  void dialogReplaceAllButton() {
    setDoc("x x x", 0);
    driver.then([](QDialog* d) {
      TDialogDriver::type(d, "x");
      TDialogDriver::key(d, Qt::Key_Tab);
      TDialogDriver::type(d, "yy");
      TDialogDriver::key(d, Qt::Key_L, Qt::AltModifier);  // Replace a&ll
    });
    sr->ExecuteReplaceDialog();
    QCOMPARE(driver.titles, QStringList{"Search and Replace Text"});
    QCOMPARE(ed->Lines(), QByteArray("yy yy yy"));
    QCOMPARE(sr->ReplacedCount, 3);
    send(B::SCI_UNDO);
    QCOMPARE(ed->Lines(), QByteArray("x x x"));
  }

  // A pattern that does not compile says so, as the global search does; nothing moves.
  void patternThatDoesNotCompile_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("replace");
    QTest::newRow("open group") << "(\\)" << false;
    QTest::newRow("open class") << "[" << false;
    QTest::newRow("open group, replacing") << "a(" << true;
  }
  void patternThatDoesNotCompile() {
    QFETCH(QString, pattern);
    QFETCH(bool, replace);
    QStringList shown;
    Messages::SetResponder([&shown](const Messages::Request& r) {
      shown << r.text;
      return int(Messages::Ok);
    });
    setDoc("a(b[c", 1);
    options("fr");
    sr->SearchText = pattern;
    sr->ReplaceText = "x";
    sr->RunSearch(replace, false, 2);
    Messages::SetResponder({});
    QCOMPARE(shown, QStringList{QString::fromUtf8(Msg::SearchFailed)});
    QCOMPARE(found + notFound, 0);
    QCOMPARE(sel(), qMakePair(1L, 1L));
    QCOMPARE(ed->Lines(), QByteArray("a(b[c"));
  }

  // What each search and replace run says in the status bar.
  void statusTexts_data() {
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<long>("caret");
    QTest::addColumn<bool>("backwards");
    QTest::addColumn<int>("replaceMode");  // -1: a search
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("status");
    QTest::newRow("found") << QByteArray("ab ab") << 0L << false << -1 << "ab"
                           << "";
    QTest::newRow("not found") << QByteArray("ab ab") << 0L << false << -1 << "xy"
                               << "Not found: xy";
    QTest::newRow("round the end") << QByteArray("ab x") << 3L << false << -1 << "ab"
                                   << QString::fromUtf8(Msg::SearchWrappedToStart);
    QTest::newRow("round the start") << QByteArray("x ab") << 1L << true << -1 << "ab"
                                     << QString::fromUtf8(Msg::SearchWrappedToEnd);
    QTest::newRow("replaced") << QByteArray("ab ab ab") << 0L << false << 2 << "ab"
                              << "3 replaced";
    QTest::newRow("replaced one by one") << QByteArray("ab ab") << 0L << false << 1 << "ab"
                                         << "2 replaced";
    QTest::newRow("nothing to replace") << QByteArray("ab") << 0L << false << 2 << "xy"
                                        << "Not found: xy";
  }
  void statusTexts() {
    QFETCH(QByteArray, doc);
    QFETCH(long, caret);
    QFETCH(bool, backwards);
    QFETCH(int, replaceMode);
    QFETCH(QString, text);
    QFETCH(QString, status);
    QStringList notes;
    Messages::SetStatusSink([&notes](const QString& t) { notes << t; });
    setDoc(doc, caret);
    options("f");
    sr->SearchText = text;
    sr->ReplaceText = "z";
    sr->RunSearch(replaceMode >= 0, backwards, qMax(0, replaceMode));
    Messages::SetStatusSink({});
    QVERIFY(!notes.isEmpty());
    QCOMPARE(notes.last(), status);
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
    connect(sr, &TSciSearchReplaceBase::BeforeShow, this,
            [&] { events << "before:" + QString::number(driver.titles.size()); });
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
    sr->RunSearch(false, true, 0);  // Find Previous: the one that ends at the caret
    QCOMPARE(sel(), qMakePair(4L, 5L));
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
    // From the caret at 0, the first one asked about is the one at it.
    QCOMPARE(ed->Lines(), QByteArray("größe; Maß; Maß; Maß"));
    QCOMPARE(replacedAt, (Positions{9, 15, 21}));
    QCOMPARE(sr->ReplacedCount, 3);
    QCOMPARE(sr->SearchText, QStringLiteral("größe"));
    QCOMPARE(sr->ReplaceText, QStringLiteral("Maß"));
    QCOMPARE(sr->ReplaceHistory, QStringList{"Maß"});
    QCOMPARE(driver.titles, (QStringList{"Search and Replace Text", "Confirm the replace", "Confirm the replace"}));
  }
};

SCRIVEL_GUI_TEST_MAIN(TestSearchReplace)
#include "test_searchreplace.moc"
