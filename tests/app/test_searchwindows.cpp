// The go-to-line dialog and the global search window on the real main window,
// driven by keys as a user would, on a small collection made for the cases.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeView>

#include "GuiFixture.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "search/FindResults.h"
#include "search/GlobalFindForm.h"
#include "search/JumpForm.h"
#include "store/RubyEval.h"
#include "store/ScriptStore.h"
#include "store/StoreTesting.h"
#include "workspace/ScriptTabs.h"

using B = QsciScintillaBase;

namespace {
struct TScript {
  qint64 id;
  QByteArray name, text;
};
// Line feeds end every line; "One" is a single line without one.
const QList<TScript> kScripts = {
    {1001, "Alpha", "def a.b\n  x = a+b # a.b (\n  axb\nend\n"},
    {1002, "Grüße", "# Grüße aus Köln\nputs \"grüße\" if $x\n"},
    {1003, "One", "p 1"},
    {1004, "Main", "begin\n  Alpha.new\nend\n"},
};

// A row as "name|line|context|id|start|end".
QString rowText(const TFindResultsModel* m, int row) {
  QStringList t;
  for (int i = 0; i < 6; ++i) t << m->Text(row, i);
  return t.join('|');
}
}  // namespace

class TestSearchWindows : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;
  TRubyEval ruby;
  QString file;

  TScriptListPanel* list() { return form->ListPanel; }
  TScintilla* ed() { return form->Script; }
  TGlobalFindForm* find() { return form->GlobalFindForm; }
  long send(unsigned int m, unsigned long w = 0, long l = 0) { return ed()->SendScintilla(m, w, l); }
  long lineStart(int line0) { return send(B::SCI_POSITIONFROMLINE, static_cast<unsigned long>(line0)); }

  // Writes the collection as RPG Maker XP does and opens it.
  void openScripts() {
    QByteArray records;
    for (const TScript& s : kScripts)
      records += "[" + QByteArray::number(s.id) + ", " + QuoteRubyString(s.name) + ".b, Zlib::Deflate.deflate(" +
                 QuoteRubyString(s.text) + ")],";
    file = tmp->filePath("Scripts.rxdata");
    ruby.EvalString("File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump([" + records + "]))");
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
    answers.chosenFile = file;
    form->Project->OpenProjectExecute();
    QCOMPARE(Entries(form).size(), kScripts.size());
  }
  void openAt(int pos) {
    list()->Select(pos);
    KeyTo(list()->ScriptList, Qt::Key_Return);
  }
  void search(const QString& text, bool regex = false, bool caseSensitive = false) {
    form->Action(Cmd::GlobalFind)->trigger();
    find()->ExprEdit->setText(text);
    find()->RegexChBx->setChecked(regex);
    find()->CaseSensChBx->setChecked(caseSensitive);
    find()->FindBtnClick();
  }
  void selectRow(int row) { find()->ResultList->setCurrentIndex(find()->Results->index(row, 0)); }

 private slots:
  void init() {
    StartWindowTest(tmp, answers, form);
    openScripts();
  }
  void cleanup() { EndWindowTest(tmp, form); }

  // --- go to line -------------------------------------------------------------
  void jumpToLine_data() {
    QTest::addColumn<int>("script");  // list position
    QTest::addColumn<int>("anchor");  // selection before, in bytes
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("maximum");   // the field's limit: the script's line count
    QTest::addColumn<int>("shown");     // the line the field starts with
    QTest::addColumn<int>("jumpedTo");  // 1-based; 0: caret and selection untouched
    QTest::newRow("Enter at once: start of the current line") << 0 << 12 << 14 << "enter" << 5 << 2 << 2;
    QTest::newRow("a typed line") << 0 << 0 << 0 << "type 4" << 5 << 1 << 4;
    QTest::newRow("a line past the end is not taken") << 0 << 9 << 9 << "type 9" << 5 << 2 << 2;
    QTest::newRow("zero becomes the first line") << 3 << 14 << 14 << "type 0" << 4 << 2 << 1;
    QTest::newRow("one-line script") << 2 << 3 << 3 << "enter" << 1 << 1 << 1;
    QTest::newRow("Cancel") << 0 << 10 << 17 << "cancel" << 5 << 2 << 0;
    QTest::newRow("Esc") << 0 << 17 << 10 << "esc" << 5 << 2 << 0;
  }
  void jumpToLine() {
    QFETCH(int, script);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QString, action);
    QFETCH(int, maximum);
    QFETCH(int, shown);
    QFETCH(int, jumpedTo);
    openAt(script);
    send(B::SCI_SETSEL, static_cast<unsigned long>(anchor), caret);

    struct {
      bool seen = false;
      int min = -1, max = -1, value = -1;
      bool allSelected = false, centred = false, closeBox = true;
      QString title;
    } d;
    QTimer::singleShot(0, this, [&] {
      auto* jump = qobject_cast<TJumpForm*>(QApplication::activeModalWidget());
      if (!jump) return;
      d.seen = true;
      d.min = jump->LineEdit->minimum();
      d.max = jump->LineEdit->maximum();
      d.value = jump->LineEdit->value();
      QLineEdit* field = jump->LineEdit->findChild<QLineEdit*>();
      // The keyboard reaches the dialog once the window system has activated it.
      const bool focused = QTest::qWaitFor([&] { return jump->isAncestorOf(QApplication::focusWidget()); }, 2000);
      d.allSelected = focused && field->selectedText() == field->text();
      d.centred = (jump->frameGeometry().center() - form->frameGeometry().center()).manhattanLength() <= 2;
      d.closeBox = jump->windowFlags().testFlag(Qt::WindowCloseButtonHint);
      d.title = jump->windowTitle();
      if (action.startsWith("type ")) {
        QTest::keyClicks(field, action.mid(5));
        QTest::keyClick(field, Qt::Key_Return);
      } else if (action == "enter") {
        QTest::keyClick(field, Qt::Key_Return);
      } else if (action == "esc") {
        QTest::keyClick(field, Qt::Key_Escape);
      } else if (action == "cancel") {
        QTest::mouseClick(jump->CancelBtn, Qt::LeftButton);
      }
      if (jump->isVisible()) jump->reject();  // never left open, whatever happened
    });
    KeyTo(ed(), Qt::Key_G, Qt::ControlModifier);  // the editor's menu key

    QVERIFY(d.seen);
    QCOMPARE(d.title, QStringLiteral("Jump"));
    QVERIFY(!d.closeBox);
    QVERIFY(d.centred);
    QCOMPARE(d.min, 1);
    QCOMPARE(d.max, maximum);
    QCOMPARE(d.value, shown);
    QVERIFY(d.allSelected);
    if (jumpedTo == 0) {
      QCOMPARE(send(B::SCI_GETANCHOR), long(anchor));
      QCOMPARE(send(B::SCI_GETCURRENTPOS), long(caret));
    } else {
      QCOMPARE(send(B::SCI_GETCURRENTPOS), lineStart(jumpedTo - 1));
      QCOMPARE(send(B::SCI_GETANCHOR), lineStart(jumpedTo - 1));
    }
  }

  // --- global search ----------------------------------------------------------
  void searchCases_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<bool>("caseSensitive");
    QTest::addColumn<QStringList>("rows");  // empty with failed: the message
    QTest::addColumn<bool>("failed");
    QTest::newRow("plain text with regexp characters")
        << "a.b" << false << false << QStringList{"Alpha|1|def >a.b<|1001|4|7", "Alpha|2|x = a+b # >a.b< (|1001|12|15"}
        << false;
    QTest::newRow("the same as a regexp, first match of a line")
        << "a.b" << true << false
        << QStringList{"Alpha|1|def >a.b<|1001|4|7", "Alpha|2|x = >a+b< # a.b (|1001|6|9", "Alpha|3|>axb<|1001|2|5"}
        << false;
    QTest::newRow("a lone parenthesis") << "(" << false << false << QStringList{"Alpha|2|x = a+b # a.b >(<|1001|16|17"}
                                        << false;
    QTest::newRow("any case") << "ALPHA" << false << false << QStringList{"Main|2|>Alpha<.new|1004|2|7"} << false;
    QTest::newRow("case sensitive") << "ALPHA" << false << true << QStringList{} << false;
    QTest::newRow("non-ASCII, offsets in bytes")
        << QString::fromUtf8("grüße") << false << false
        << QStringList{QString::fromUtf8("Grüße|1|# >Grüße< aus Köln|1002|2|9"),
                       QString::fromUtf8("Grüße|2|puts \">grüße<\" if $x|1002|6|13")}
        << false;
    // Letters fold as Unicode folds them: Ü finds ü, SS finds ß.
    QTest::newRow("Unicode's case folding")
        << QString::fromUtf8("GRÜSSE aus KÖLN") << false << false
        << QStringList{QString::fromUtf8("Grüße|1|# >Grüße aus Köln<|1002|2|19")} << false;
    QTest::newRow("Unicode's case folding, a regexp")
        << QString::fromUtf8("GRÜ(SS|ẞ)E") << true << false
        << QStringList{QString::fromUtf8("Grüße|1|# >Grüße< aus Köln|1002|2|9"),
                       QString::fromUtf8("Grüße|2|puts \">grüße<\" if $x|1002|6|13")}
        << false;
    QTest::newRow("case sensitive, non-ASCII")
        << QString::fromUtf8("GRÜSSE") << false << true << QStringList{} << false;
    QTest::newRow("regexp with its own slashes searches for them")
        << "/a.b/" << true << false << QStringList{} << false;
    QTest::newRow("interpolation is text, plain")
        << "#{$search_canary = 1}" << false << false << QStringList{} << false;
    QTest::newRow("interpolation is text, regexp")
        << "#{$search_canary = 1}" << true << false << QStringList{} << false;
    QTest::newRow("invalid regexp") << "(" << true << false << QStringList{} << true;
    QTest::newRow("backslash at the end of a regexp") << "a\\" << true << false << QStringList{} << true;
  }
  void searchCases() {
    QFETCH(QString, text);
    QFETCH(bool, regex);
    QFETCH(bool, caseSensitive);
    QFETCH(QStringList, rows);
    QFETCH(bool, failed);
    search("end");  // rows of an earlier search go
    QVERIFY(find()->Results->rowCount() > 0);
    answers.clear();
    search(text, regex, caseSensitive);
    const TFindResultsModel* m = find()->Results;
    QStringList got;
    for (int i = 0; i < m->rowCount(); ++i) got << rowText(m, i);
    QCOMPARE(got, rows);
    QCOMPARE(find()->ResultList->model()->rowCount(), rows.size());
    QCOMPARE(find()->FindCountLbl->text(), QString::number(rows.size()) + " finds");
    QCOMPARE(answers.texts(), failed ? QStringList{QString::fromUtf8(Msg::SearchFailed)} : QStringList{});
    QVERIFY(ruby.EvalString("$results.nil? && $search_canary.nil?").toBool());
    QVERIFY(!QApplication::overrideCursor());
  }

  void emptyExpressionListsEveryLine() {
    search("");
    int lines = 0;
    for (const TScript& s : kScripts) lines += int(s.text.count('\n')) + (s.text.endsWith('\n') ? 0 : 1);
    QCOMPARE(find()->Results->rowCount(), lines);
    QCOMPARE(find()->FindCountLbl->text(), QString::number(lines) + " finds");
    QCOMPARE(rowText(find()->Results, 6), QStringLiteral("One|1|><p 1|1003|0|0"));
  }

  // A script whose text is damaged is passed over, and the user is told which.
  void damagedScriptIsNamed() {
    QByteArray error;
    StoreTesting::Eval(*form->Store, "@records[1][2] = 'no zlib stream'.b", &error);
    QVERIFY2(error.isEmpty(), error.constData());
    search("e");
    QCOMPARE(answers.texts(), QStringList{FormatMessage(Msg::SearchPassedOver, QString::fromUtf8("Grüße (id 1002)"))});
    QStringList names;
    for (int i = 0; i < find()->Results->rowCount(); ++i) names << find()->Results->Text(i, 0);
    names.removeDuplicates();
    QCOMPARE(names, (QStringList{"Alpha", "Main"}));
    QVERIFY(ruby.EvalString("$damaged_scripts.nil?").toBool());
  }

  // A search that would run for ever stops: at its time limit, with a message that
  // names it, or when the user presses Esc or Stop. Meanwhile the windows paint but
  // no command starts: not a Delete in the list, not a second search, not closing;
  // the list no longer holds the last search's rows (they are not the new one's).
  void longSearchStops_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("time limit") << "time limit";
    QTest::newRow("Esc") << "esc";
    QTest::newRow("Stop button") << "stop";
    QTest::newRow("Space on the Stop button") << "space";
  }
  void longSearchStops() {
    QFETCH(QString, how);
    // Backtracks for hours on this line: 2^30 ways to split the a's.
    QByteArray error;
    StoreTesting::Eval(*form->Store, "insert(0, 'a' * 30 + \"!\\n\", 'Slow')", &error);
    QVERIFY2(error.isEmpty(), error.constData());
    list()->ReloadScriptList(0);
    find()->SearchTimeLimitMs = how == "time limit" ? 400 : 60000;
    search("a.b");
    QVERIFY(find()->Results->rowCount() > 0);
    struct {
      bool stopShown = false, findShown = true, busyCursor = false;
      QString count;
      int rows = -1;
    } during;
    QTimer::singleShot(200, this, [&] {
      during.stopShown = find()->StopBtn->isVisible();
      during.findShown = find()->FindBtn->isVisible();
      during.busyCursor = QApplication::overrideCursor() != nullptr;
      during.count = find()->FindCountLbl->text();
      during.rows = find()->Results->rowCount();
      KeyTo(list()->ScriptList, Qt::Key_Delete);
      QTest::keyClick(find()->ExprEdit, Qt::Key_Return);
      form->close();
      find()->close();
      if (how == "esc") QTest::keyClick(find()->ExprEdit, Qt::Key_Escape);
      if (how == "stop") QTest::mouseClick(find()->StopBtn, Qt::LeftButton);
      if (how == "space") QTest::keyClick(find()->StopBtn, Qt::Key_Space);
    });
    QElapsedTimer took;
    took.start();
    search("^(a+)+$", true, true);
    QVERIFY(took.elapsed() < 20000);
    QVERIFY(during.stopShown);
    QVERIFY(!during.findShown);
    QVERIFY(during.busyCursor);
    QCOMPARE(during.count, QStringLiteral("Searching..."));
    QCOMPARE(during.rows, 0);
    QVERIFY(!find()->Searching());
    QCOMPARE(find()->FindCountLbl->text(), QStringLiteral("Search stopped"));
    QCOMPARE(find()->Results->rowCount(), 0);
    QVERIFY(find()->FindBtn->isVisible() && !find()->StopBtn->isVisible());
    QVERIFY(!QApplication::overrideCursor());
    QCOMPARE(answers.texts(), how == "time limit"
                                  ? QStringList{FormatMessage(Msg::SearchTimedOut, QStringLiteral("0.4"))}
                                  : QStringList{});
    // Nothing ran meanwhile, and the window did not go.
    QCOMPARE(Entries(form).size(), kScripts.size() + 1);
    QVERIFY(form->isVisible() && form->Project->IsOpen());
    QVERIFY(find()->isVisible());
    // The interpreter goes on as before.
    search("a.b");
    QCOMPARE(find()->FindCountLbl->text(), QStringLiteral("2 finds"));
  }

  // The list holds at most 100,000 rows; the count says there were more.
  void rowsAreCapped() {
    QByteArray error;
    StoreTesting::Eval(*form->Store, "insert(0, \"zq\\n\" * 100_010, 'Many')", &error);
    QVERIFY2(error.isEmpty(), error.constData());
    search("zq");
    QCOMPARE(find()->Results->rowCount(), TGlobalFindForm::MaxRows);
    QCOMPARE(find()->FindCountLbl->text(), QStringLiteral("More than 100,000 finds, the first 100,000 shown"));
    QCOMPARE(find()->Results->Text(99999, 1), QStringLiteral("100000"));
  }

  // Long names are read whole, the marked line gets the rest of the width, and the
  // count is shown whole however narrow the window is.
  void resultsReadWhole() {
    const QString longName = QString::fromUtf8("PokeBattle_Battle_Überarbeitet (2)");
    QByteArray error;
    StoreTesting::Eval(*form->Store, "insert(0, \"zq zq\\n\" * 100_010, " + QuoteRubyString(longName.toUtf8()) + ")",
                       &error);
    QVERIFY2(error.isEmpty(), error.constData());
    search("zq");
    QVERIFY(QTest::qWaitForWindowExposed(find()));
    QTreeView* view = find()->ResultList;
    const QFontMetrics fm(view->font());
    QVERIFY2(view->header()->sectionSize(0) >= fm.horizontalAdvance(longName),
             qPrintable(QString::number(view->header()->sectionSize(0))));
    QVERIFY(view->header()->sectionSize(2) >= view->viewport()->width() / 3);
    QLabel* count = find()->FindCountLbl;
    QCOMPARE(count->text(), QStringLiteral("More than 100,000 finds, the first 100,000 shown"));
    for (const int width : {600, find()->minimumWidth()}) {
      find()->resize(width, find()->height());
      QTRY_COMPARE(find()->width(), width);
      QApplication::processEvents();
      const QRect need = count->fontMetrics().boundingRect(QRect(0, 0, count->contentsRect().width(), 10000),
                                                           Qt::TextWordWrap, count->text());
      QVERIFY2(count->contentsRect().height() >= need.height() && count->contentsRect().width() >= need.width(),
               qPrintable(QStringLiteral("%1 wide: needs %2x%3, has %4x%5")
                              .arg(width)
                              .arg(need.width())
                              .arg(need.height())
                              .arg(count->contentsRect().width())
                              .arg(count->contentsRect().height())));
    }
    // A screen reader reads the rows as the list shows them.
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(view);
    QVERIFY(table && table->tableInterface());
    QCOMPARE(table->tableInterface()->rowCount(), TGlobalFindForm::MaxRows);
    QCOMPARE(table->tableInterface()->cellAt(99999, 0)->text(QAccessible::Name), longName);
    QCOMPARE(table->tableInterface()->cellAt(99999, 1)->text(QAccessible::Name), QStringLiteral("100000"));
  }

  // A click on a header sorts by that column, a second click the other way round; the
  // selected row stays selected and opens as before.
  void headerClickSorts_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QStringList>("ascending");   // the rows' "name|line" in that order
    QTest::addColumn<QStringList>("descending");  // alike keys keep the search's order
    QTest::newRow("Script") << 0 << QStringList{"Alpha|1", "Alpha|2", "Alpha|3", "Main|2"}
                            << QStringList{"Main|2", "Alpha|1", "Alpha|2", "Alpha|3"};
    QTest::newRow("Line") << 1 << QStringList{"Alpha|1", "Alpha|2", "Main|2", "Alpha|3"}
                          << QStringList{"Alpha|3", "Alpha|2", "Main|2", "Alpha|1"};
    QTest::newRow("Context") << 2 << QStringList{"Main|2", "Alpha|3", "Alpha|1", "Alpha|2"}
                             << QStringList{"Alpha|2", "Alpha|1", "Alpha|3", "Main|2"};
  }
  void headerClickSorts() {
    QFETCH(int, column);
    QFETCH(QStringList, ascending);
    QFETCH(QStringList, descending);
    search("a.b|axb|Alpha", true, true);  // Alpha's three lines, Main's "Alpha.new"
    const TFindResultsModel* m = find()->Results;
    auto order = [m] {
      QStringList t;
      for (int i = 0; i < m->rowCount(); ++i) t << m->Text(i, 0) + "|" + m->Text(i, 1);
      return t;
    };
    const QStringList searched = order();
    QCOMPARE(searched, (QStringList{"Alpha|1", "Alpha|2", "Alpha|3", "Main|2"}));
    QVERIFY(QTest::qWaitForWindowExposed(find()));
    QHeaderView* header = find()->ResultList->header();
    selectRow(3);  // Main's line 2
    auto clickHeader = [header, column] {
      const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    };
    clickHeader();
    QCOMPARE(order(), ascending);
    QCOMPARE(header->sortIndicatorSection(), column);
    clickHeader();
    QCOMPARE(order(), descending);
    find()->GotoBtnClick();
    QCOMPARE(form->Tabs->CurrentScript(), std::optional<ScriptId>(ScriptId(1004)));
    QCOMPARE(send(B::SCI_LINEFROMPOSITION, send(B::SCI_GETCURRENTPOS)), 1L);
    search("a.b|axb|Alpha", true, true);  // a new search shows its own order again
    QCOMPARE(order(), searched);
    QCOMPARE(header->sortIndicatorSection(), -1);
  }

  // The window as a user meets it: its key, Enter in the field, closing keeps it all.
  void windowShowsHidesAndKeeps() {
    KeyTo(list()->ScriptList, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    TGlobalFindForm* w = find();
    QVERIFY(w->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("Global Find"));
    QVERIFY(w->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QCOMPARE((w->windowFlags() & Qt::WindowType_Mask), Qt::Tool);
    QVERIFY(!w->isModal());
    QCOMPARE(qRound(w->windowOpacity() * 255), 192);
    QCOMPARE(w->size(), QSize(600, 440));
    // Centred before the frame was known: a frame's width off at most.
    QVERIFY((w->frameGeometry().center() - form->frameGeometry().center()).manhattanLength() <= 8);
    QTRY_COMPARE(QApplication::focusWidget(), w->ExprEdit);
    QCOMPARE(w->FindCountLbl->text(), QString());
    QHeaderView* header = w->ResultList->header();
    QCOMPARE(header->count(), 3);
    QCOMPARE(w->Results->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Context"));
    QCOMPARE(header->sectionSize(0), 150);
    QCOMPARE(header->sectionSize(1), 50);
    QVERIFY(!header->sectionsMovable());

    QTest::keyClicks(w->ExprEdit, "a.b");
    QTest::keyClick(w->ExprEdit, Qt::Key_Return);  // the default button
    QCOMPARE(w->FindCountLbl->text(), QStringLiteral("2 finds"));

    w->move(w->pos() + QPoint(40, 30));
    const QPoint placed = w->pos();
    QTest::mouseClick(w->CloseBtn, Qt::LeftButton);
    QVERIFY(!w->isVisible());
    QApplication::setActiveWindow(form);  // as the window manager does when a window goes
    form->Action(Cmd::GlobalFind)->trigger();
    QVERIFY(w->isVisible());
    QCOMPARE(w->pos(), placed);
    QCOMPARE(w->ExprEdit->text(), QStringLiteral("a.b"));
    QCOMPARE(w->Results->rowCount(), 2);
    QTRY_COMPARE(QApplication::focusWidget(), w->ExprEdit);
    QTest::keyClick(w->ExprEdit, Qt::Key_Escape);  // Esc closes it too
    QVERIFY(!w->isVisible());
    QCOMPARE(w->Results->rowCount(), 2);
  }

  // Opening a hit: the match selected, the caret at its end, the main window in
  // front with the keyboard in the editor, so typing replaces the match.
  void openingAHit_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Open script") << "button";
    QTest::newRow("double click") << "double click";
    QTest::newRow("Enter in the list") << "enter";
  }
  void openingAHit() {
    QFETCH(QString, how);
    search(QString::fromUtf8("grüße"));
    QVERIFY(QTest::qWaitForWindowExposed(find()));
    QTreeView* view = find()->ResultList;
    selectRow(1);
    if (how == "button") {
      QTest::mouseClick(find()->GotoBtn, Qt::LeftButton);
    } else if (how == "double click") {
      const QPoint at = view->visualRect(find()->Results->index(1, 2)).center();
      QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
      QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    } else {
      KeyTo(view, Qt::Key_Return);
    }
    QCOMPARE(form->Tabs->CurrentScript(), std::optional<ScriptId>(ScriptId(1002)));
    QCOMPARE(send(B::SCI_GETANCHOR), lineStart(1) + 6);
    QCOMPARE(send(B::SCI_GETCURRENTPOS), lineStart(1) + 13);
    QVERIFY(find()->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(form));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed()));
    QTest::keyClicks(QApplication::focusWidget(), "X");
    QCOMPARE(ed()->Lines(), QByteArray("# Grüße aus Köln\nputs \"X\" if $x\n"));
  }

  void hitInAnOpenTabUsesIt() {
    openAt(0);
    openAt(3);
    QCOMPARE(form->Scripts->DocumentCount(), 2);
    search("a.b");
    selectRow(1);
    find()->GotoBtnClick();
    QCOMPARE(form->Scripts->DocumentCount(), 2);
    QCOMPARE(form->Scripts->ActiveIndex(), 0);
    QCOMPARE(send(B::SCI_GETANCHOR), lineStart(1) + 12);
    QCOMPARE(send(B::SCI_GETCURRENTPOS), lineStart(1) + 15);
    QVERIFY(answers.shown.isEmpty());
  }

  void hitOfADeletedScript() {
    search("a.b");
    list()->Select(0);
    form->Action(Cmd::Delete)->trigger();
    selectRow(0);
    find()->GotoBtnClick();
    QCOMPARE(answers.texts(), QStringList{QString::fromUtf8(Msg::SelectedMissing)});
    QCOMPARE(int(answers.shown[0].kind), int(Messages::Kind::Error));
    QVERIFY(!form->Tabs->CurrentScript());
    QVERIFY(!ed()->isEnabled());
  }

  void noRowSelectedOpensNothing() {
    search("a.b");
    find()->GotoBtnClick();
    QVERIFY(!form->Tabs->CurrentScript());
    QVERIFY(answers.shown.isEmpty());
  }
};

SCRIVEL_GUI_TEST_MAIN(TestSearchWindows)
#include "test_searchwindows.moc"
