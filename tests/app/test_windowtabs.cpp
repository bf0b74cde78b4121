// Script tabs inside the real main window: opening from the list, keys by focus,
// saving into the project's file, and the questions when the project or the
// window closes.
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTimer>

#include "GuiFixture.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "app/Shortcuts.h"
#include "editor/SciCallTips.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "store/RubyEval.h"
#include "store/ScriptStore.h"
#include "store/StoreTesting.h"
#include "workspace/ScriptTabs.h"

using B = QsciScintillaBase;

namespace {
const QString listQuestion = QStringLiteral("There are unsaved changes in the script list.\nWhat do you want to do?");
const QString tabsQuestion =
    QStringLiteral("There are unsaved changes in one of the open scripts.\nWhat do you want to do?");
}  // namespace

class TestWindowTabs : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;
  TRubyEval ruby;  // the same interpreter as the window's, apart from its store

  TScriptListPanel* list() { return form->ListPanel; }
  TScintilla* ed() { return form->Script; }
  TSciDocumentTabControl* tabs() { return form->Scripts; }
  QAction* cmd(Cmd c) { return form->Action(c); }
  QString caption(int i) { return tabs()->TabBar()->tabText(i); }
  int writes() { return int(StoreTesting::Eval(*form->Store, "@test_writes").toInteger()); }

  QString openCopy(const QString& fixture) { return OpenFixtureCopy(form, answers, *tmp, fixture); }
  ScriptId idAt(int pos) { return form->Store->IdAt(pos).value_or(ScriptId(-1)); }
  int positionOf(const QByteArray& name) { return int(form->Store->Names().Value.indexOf(name)); }
  QByteArray storedText(ScriptId id) { return form->Store->Text(id).Value; }
  // The script text as the file holds it.
  QByteArray textInFile(const QString& file, ScriptId id) {
    TRubyEval r;
    return r
        .EvalString("Zlib::Inflate.inflate(Marshal.load(File.binread(" + QuoteRubyPath(file) +
                    ")).find { |s| s[0] == " + id.Text() + " }[2])")
        .toBytes();
  }
  int recordsInFile(const QString& file) {
    TRubyEval r;
    return int(r.EvalString("Marshal.load(File.binread(" + QuoteRubyPath(file) + ")).size").toInteger());
  }
  void type(const QString& text) {
    ed()->setFocus();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(ed(), Qt::Key_Return);
      QTest::keyClicks(ed(), lines[i]);
    }
  }
  // Opens the script at a list position as a user does: select it, press Enter.
  ScriptId openAt(int pos) {
    list()->Select(pos);
    KeyTo(list()->ScriptList, Qt::Key_Return);
    return idAt(pos);
  }
  bool tabModified(int i) { return form->Tabs->TabModified(i); }

 private slots:
  void init() {
    tmp = new QTemporaryDir;
    answers = TAnswers();
    answers.Install();
    form = new TMainForm;
    // Counts the file writes of the window's collection.
    QByteArray error;
    StoreTesting::Eval(*form->Store, "@test_writes = 0\ndef self.save(f); @test_writes += 1; super; end", &error);
    QVERIFY2(error.isEmpty(), error.constData());
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QApplication::setActiveWindow(form);
  }
  void cleanup() { EndWindowTest(tmp, form); }

  void startsWithThePlaceholder() {
    QCOMPARE(tabs()->DocumentCount(), 1);
    QVERIFY(TSciDocumentTabControl::IsUntitled(tabs()->Document(0)));
    QCOMPARE(tabs()->objectName(), QStringLiteral("Scripts"));
    QVERIFY(!ed()->isEnabled());
    QVERIFY(!MenuVisible(form->MMScript));
    for (Cmd c : {Cmd::NextScript, Cmd::PreviousScript, Cmd::SaveScript, Cmd::CloseScript, Cmd::SaveAll, Cmd::CloseAll})
      QVERIFY(!cmd(c)->isEnabled());
    // Nothing to edit: the Script commands leave the placeholder alone.
    QApplication::clipboard()->setText("pasted");
    cmd(Cmd::ScriptPaste)->trigger();
    QCOMPARE(ed()->Lines(), QByteArray());
  }

  void openByDoubleClick() {
    openCopy("rmxp105-default");
    QListWidget* lw = list()->ScriptList;
    const QPoint at = lw->visualItemRect(lw->item(2)).center();
    QTest::mouseClick(lw->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(lw->viewport(), Qt::LeftButton, {}, at);
    const ScriptId id = idAt(2);
    const QString name = Entries(form)[2].mid(3);
    QCOMPARE(tabs()->DocumentCount(), 1);  // the placeholder made way
    QCOMPARE(caption(0), "&1 " + name);
    QCOMPARE(tabs()->Document(0)->FileName(), QString::fromLatin1(id.Text()));
    QCOMPARE(ed()->Lines(), storedText(id));
    QVERIFY(!ed()->Modified());
    QVERIFY(ed()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed()));
    QVERIFY(MenuVisible(form->MMScript));
    QVERIFY(cmd(Cmd::CloseScript)->isEnabled() && cmd(Cmd::CloseAll)->isEnabled());
    QVERIFY(!cmd(Cmd::NextScript)->isEnabled() && !cmd(Cmd::SaveScript)->isEnabled());
    QStringList titles;
    for (QAction* a : form->menuBar()->actions())
      if (a->isVisible()) titles << a->text();
    QCOMPARE(titles, (QStringList{"&Project", "Script &list", "Script &tabs", "&Script", "&About"}));

    openAt(5);  // Enter in the list
    QCOMPARE(tabs()->DocumentCount(), 2);
    QCOMPARE(caption(1), "&2 " + Entries(form)[5].mid(3));
    QVERIFY(cmd(Cmd::NextScript)->isEnabled());
    KeyTo(ed(), Qt::Key_Tab, Qt::ControlModifier);  // NextScript from the tab menu's keys
    QCOMPARE(tabs()->ActiveIndex(), 0);
    QCOMPARE(ed()->Lines(), storedText(id));
    KeyTo(ed(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);  // PreviousScript
    QCOMPARE(tabs()->ActiveIndex(), 1);
    KeyTo(ed(), Qt::Key_Tab, Qt::ControlModifier);
    openAt(5);  // already open: its tab is shown, none added
    QCOMPARE(tabs()->DocumentCount(), 2);
    QCOMPARE(tabs()->ActiveIndex(), 1);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed()));
    KeyTo(ed(), Qt::Key_F4, Qt::ControlModifier);  // CloseScript
    QCOMPARE(tabs()->DocumentCount(), 1);
    QCOMPARE(caption(0), "&1 " + name);
    QVERIFY(answers.shown.isEmpty() && answers.questions.isEmpty());
  }

  void typingMarksAndCtrlSSavesTheScript() {
    const QString file = openCopy("rmxp105-default");
    const QByteArray original = ReadAll(file);
    const ScriptId id = openAt(3);
    const QByteArray text = ed()->Lines();
    const QString name = Entries(form)[3].mid(3);
    type("x");
    QCOMPARE(caption(0), "&1 " + name + " *");
    QVERIFY(cmd(Cmd::SaveScript)->isEnabled());
    QVERIFY(cmd(Cmd::SaveAll)->isEnabled());
    QVERIFY(cmd(Cmd::SaveProject)->isEnabled());
    QVERIFY(ReadAll(file) == original);  // nothing written yet

    KeyTo(ed(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(writes(), 1);
    QCOMPARE(textInFile(file, id), "x" + text);
    QCOMPARE(recordsInFile(file), 90);
    QCOMPARE(caption(0), "&1 " + name);
    QVERIFY(!cmd(Cmd::SaveScript)->isEnabled());
    QVERIFY(!cmd(Cmd::SaveProject)->isEnabled());
    // On the tab strip the same key means the same.
    QCOMPARE(form->Router->Resolve(tabs()->TabBar(), QKeySequence("Ctrl+S")), static_cast<QAction*>(nullptr));
    type("y");
    QCOMPARE(form->Router->Resolve(tabs()->TabBar(), QKeySequence("Ctrl+S")), cmd(Cmd::SaveScript));
    QVERIFY(answers.shown.isEmpty());
  }

  // Both call-tip lists on the window's editor: a game-library name shows its tip,
  // and where both lists know a name the core list's tip wins, as it acts last.
  void callTipsWhileTypingAScript() {
    openCopy("rmxp105-default");
    openAt(3);
    type("Audio.bgm_play(");
    QVERIFY(form->CallTipsRGSS->ShowsTip());
    QCOMPARE(form->CallTipsRGSS->LastSent().text,
             QByteArray("bgm_play(filename[, volume[, pitch]])\t\n Audio.bgm_play"));
    type(")\nFont.exist?(");
    QVERIFY(form->CallTipsRGSS->ShowsTip());
    QVERIFY(!form->CallTipsCoreLib->ShowsTip());
    QVERIFY(form->CallTipsRGSS->LastSent().text.contains(" Font.exist?"));
    type(")");
    QVERIFY(!ed()->SendScintilla(B::SCI_CALLTIPACTIVE));
  }

  // The receiver before the dot picks the forms: a game class's from the game list, a
  // core class's or a literal's from the core list, the calls games use most included;
  // where the receiver is not known, the game list's forms come first.
  void callTipOfEachReceiver_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("owner");  // in every form shown
    QTest::addColumn<int>("forms");
    QTest::newRow("Bitmap.new") << "Bitmap.new("
                                << " Bitmap.new" << 2;
    QTest::newRow("Array.new") << "Array.new("
                               << " Array#new" << 3;
    QTest::newRow("Struct.new") << "Struct.new("
                                << " Struct#new" << 2;
    QTest::newRow("Rect.new") << "Rect.new("
                              << " Rect.new" << 1;
    QTest::newRow("File.open") << "File.open("
                               << " File#open" << 2;
    QTest::newRow("File.foreach, from IO") << "File.foreach("
                                           << " IO#foreach" << 1;
    QTest::newRow("Marshal.load") << "Marshal.load("
                                  << " Marshal#load" << 1;
    QTest::newRow("Marshal.dump") << "Marshal.dump("
                                  << " Marshal#dump" << 1;
    QTest::newRow("rand") << "x = rand("
                          << " Kernel#rand" << 1;
    QTest::newRow("sprintf") << "sprintf("
                             << " Kernel#sprintf" << 1;
    QTest::newRow("format") << "s = format("
                            << " Kernel#format" << 1;
    QTest::newRow("load_data") << "$data = load_data("
                               << " Kernel.load_data" << 1;
    QTest::newRow("save_data") << "save_data("
                               << " Kernel.save_data" << 1;
    QTest::newRow("Zlib::Deflate.deflate") << "Zlib::Deflate.deflate("
                                           << " Zlib::Deflate#deflate" << 1;
    QTest::newRow("Zlib::Inflate.inflate") << "Zlib::Inflate.inflate("
                                           << " Zlib::Inflate#inflate" << 1;
    QTest::newRow("Plane.new") << "@plane = Plane.new("
                               << " Plane.new" << 1;
    QTest::newRow("RPG::MoveCommand.new") << "RPG::MoveCommand.new("
                                          << " RPG::MoveCommand.new" << 1;
    QTest::newRow("RPG::Cache.picture") << "RPG::Cache.picture("
                                        << " RPG::Cache.picture" << 1;
    QTest::newRow("a String literal") << "\"ab\".center("
                                      << " String#center" << 1;
    QTest::newRow("an Array literal") << "[1, 2].at("
                                      << " Array#at" << 1;
    QTest::newRow("a Hash literal") << "x = {}.fetch("
                                    << " Hash#fetch" << 2;
    QTest::newRow("an Integer") << "10.upto("
                                << " Integer#upto" << 1;
    QTest::newRow("a Float") << "1.5.divmod("
                             << " Float#divmod" << 1;
    QTest::newRow("a class of the game, unknown") << "Game_Player.new("
                                                  << " Class#new" << 2;
    QTest::newRow("unknown receiver: the game's first") << "@sprite.flash("
                                                        << " Sprite#flash" << 2;
  }
  void callTipOfEachReceiver() {
    QFETCH(QString, typed);
    QFETCH(QString, owner);
    QFETCH(int, forms);
    openCopy("rmxp105-default");
    openAt(3);
    KeyTo(ed(), Qt::Key_Home, Qt::ControlModifier);
    type(typed);
    QVERIFY(ed()->SendScintilla(B::SCI_CALLTIPACTIVE));
    TSciCallTips* shown = form->CallTipsRGSS->ShowsTip() ? form->CallTipsRGSS : form->CallTipsCoreLib;
    QVERIFY(shown->ShowsTip());
    QCOMPARE(shown->OverloadCount(), forms);
    QStringList seen;
    for (int i = 0; i < forms; ++i) {
      const QByteArray text = shown->LastSent().text;
      // "Sprite#flash" and "Viewport#flash": the unknown receiver's forms, in list order.
      if (QByteArray(QTest::currentDataTag()).startsWith("unknown"))
        QVERIFY2(text.contains(" Sprite#flash") || text.contains(" Viewport#flash"), text.constData());
      else
        QVERIFY2(text.contains(owner.toUtf8()), text.constData());
      seen << QString::fromUtf8(text);
      QTest::keyClick(ed(), Qt::Key_Down);  // the next form
    }
    seen.removeDuplicates();
    QCOMPARE(int(seen.size()), forms);
  }

  // Up and Down step through the forms of a tip with several, round the ends, and
  // leave the text and the caret alone; with one form they move the caret.
  void upAndDownCycleTheForms() {
    openCopy("rmxp105-default");
    openAt(3);
    KeyTo(ed(), Qt::Key_Home, Qt::ControlModifier);
    type("Bitmap.new(");
    const QByteArray text = ed()->Lines();
    const long caret = ed()->SendScintilla(B::SCI_GETCURRENTPOS);
    TSciCallTips* tips = form->CallTipsRGSS;
    QCOMPARE(tips->OverloadIndex(), 0);
    QTest::keyClick(ed(), Qt::Key_Down);
    QCOMPARE(tips->OverloadIndex(), 1);
    QVERIFY(tips->LastSent().text.contains("new(width, height)"));
    QCOMPARE(tips->TipText().mid(tips->LastSent().highlightStart,
                                 tips->LastSent().highlightEnd - tips->LastSent().highlightStart),
             QByteArray("width"));
    QTest::keyClick(ed(), Qt::Key_Down);
    QCOMPARE(tips->OverloadIndex(), 0);  // round to the first
    QTest::keyClick(ed(), Qt::Key_Up);
    QCOMPARE(tips->OverloadIndex(), 1);  // and back round to the last
    QVERIFY(ed()->SendScintilla(B::SCI_CALLTIPACTIVE));
    QCOMPARE(ed()->Lines(), text);
    QCOMPARE(ed()->SendScintilla(B::SCI_GETCURRENTPOS), caret);
    type("w)\nPlane.new(");
    const long line = ed()->SendScintilla(B::SCI_LINEFROMPOSITION, ed()->SendScintilla(B::SCI_GETCURRENTPOS));
    QTest::keyClick(ed(), Qt::Key_Down);
    QCOMPARE(ed()->SendScintilla(B::SCI_LINEFROMPOSITION, ed()->SendScintilla(B::SCI_GETCURRENTPOS)), line + 1);
  }

  void ctrlSInTheListSavesTheList() {
    const QString file = openCopy("rmxp105-default");
    const ScriptId id = openAt(3);
    const QByteArray text = ed()->Lines();
    type("x");
    list()->Select(0);
    cmd(Cmd::Insert)->trigger();
    KeyTo(list()->ScriptList, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!list()->ListModified);
    QCOMPARE(recordsInFile(file), 91);
    QCOMPARE(textInFile(file, id), text);  // the tab's edit is not in the file
    QVERIFY(tabModified(0));
    QVERIFY(caption(0).endsWith(" *"));
    QVERIFY(cmd(Cmd::SaveProject)->isEnabled());  // the tab still has changes
  }

  void ctrlCInTheEditorCopiesText() {
    openCopy("rmxp105-default");
    openAt(3);
    const QByteArray text = ed()->Lines();
    QSignalSpy listCopy(cmd(Cmd::ListCopy), &QAction::triggered);
    ed()->SendScintilla(B::SCI_SETSEL, 0UL, 12L);
    KeyTo(ed(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(listCopy.count(), 0);
    QCOMPARE(QApplication::clipboard()->text().toUtf8(), text.left(12));
    KeyTo(ed(), Qt::Key_X, Qt::ControlModifier);  // cuts text, not the record
    QCOMPARE(ed()->Lines(), text.mid(12));
    QCOMPARE(Entries(form).size(), 90);
    KeyTo(ed(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ed()->Lines(), text);
  }

  // Each entry of the Script menu, as a user picks it.
  void scriptMenuEditsTheCurrentScript() {
    openCopy("rmxp105-default");
    openAt(3);
    const QByteArray text = ed()->Lines();
    // By the caption the user reads: without its mnemonic and key.
    auto pick = [this](const QString& caption) {
      for (QAction* a : form->MMScript->actions())
        if (a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&')) == caption) {
          a->trigger();
          return true;
        }
      return false;
    };
    ed()->SendScintilla(B::SCI_SETSEL, 0UL, 6L);
    QVERIFY(pick("Copy"));
    QCOMPARE(QApplication::clipboard()->text().toUtf8(), text.left(6));
    ed()->SendScintilla(B::SCI_GOTOPOS, 0UL);
    QVERIFY(pick("Paste"));
    QCOMPARE(ed()->Lines(), text.left(6) + text);
    QVERIFY(caption(0).endsWith(" *"));
    QVERIFY(pick("Undo"));
    QCOMPARE(ed()->Lines(), text);
    QVERIFY(!caption(0).endsWith(" *"));
    QVERIFY(pick("Redo"));
    QCOMPARE(ed()->Lines(), text.left(6) + text);
    ed()->SendScintilla(B::SCI_SETSEL, 0UL, 6L);
    QApplication::clipboard()->clear();
    QVERIFY(pick("Cut"));
    QCOMPARE(ed()->Lines(), text);
    QCOMPARE(QApplication::clipboard()->text().toUtf8(), text.left(6));
  }

  void contextMenusOfEditorAndTabStrip() {
    openCopy("rmxp105-default");
    openAt(3);
    QContextMenuEvent inText(QContextMenuEvent::Mouse, QPoint(40, 40), ed()->viewport()->mapToGlobal(QPoint(40, 40)));
    QApplication::sendEvent(ed()->viewport(), &inText);
    QTRY_VERIFY(form->DocumentPopup->isVisible());
    form->DocumentPopup->close();
    QWidget* seen = nullptr;
    QTimer::singleShot(50, [&seen] {
      seen = QApplication::activePopupWidget();
      if (seen) seen->close();
    });
    QTabBar* bar = tabs()->TabBar();
    emit bar->customContextMenuRequested(bar->tabRect(0).center());
    QCOMPARE(seen, static_cast<QWidget*>(form->TabPopup));
  }

  void saveAllWritesOnceAndReturns() {
    const QString file = openCopy("rmxp105-default");
    QList<ScriptId> ids;
    for (int pos : {2, 4, 6}) {
      ids << openAt(pos);
      type(QString("# edit %1\n").arg(pos));
    }
    tabs()->TabBar()->setCurrentIndex(1);  // as a click on the tab does
    KeyTo(ed(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(writes(), 1);
    QCOMPARE(tabs()->ActiveIndex(), 1);
    QVERIFY(ed()->Lines().startsWith("# edit 4\n"));
    for (int i = 0; i < 3; ++i) {
      QVERIFY(!caption(i).endsWith(" *"));
      QVERIFY(textInFile(file, ids[i]).startsWith(QString("# edit %1\n").arg(2 + 2 * i).toLatin1()));
    }
    QVERIFY(!cmd(Cmd::SaveAll)->isEnabled() && !cmd(Cmd::SaveProject)->isEnabled());
  }

  void saveProjectWritesListAndTabs() {
    const QString file = openCopy("rmxp105-default");
    const ScriptId id = openAt(3);
    type("x");
    list()->Select(0);
    cmd(Cmd::Insert)->trigger();
    KeyTo(list()->NameEdit, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(!list()->ListModified);
    QVERIFY(!tabModified(0));
    QCOMPARE(recordsInFile(file), 91);
    QVERIFY(textInFile(file, id).startsWith("x"));
    QCOMPARE(writes(), 2);  // the list, then the tabs
  }

  void closeProjectWithModifiedTab_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("saveFails");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");
    QTest::newRow("save") << int(TCloseTabForm::SaveResult) << false << true << true;
    QTest::newRow("discard") << int(TCloseTabForm::DiscardResult) << false << true << false;
    QTest::newRow("cancel") << int(TCloseTabForm::CancelResult) << false << false << false;
    QTest::newRow("save fails: nothing closes") << int(TCloseTabForm::SaveResult) << true << false << false;
  }
  void closeProjectWithModifiedTab() {
    QFETCH(int, answer);
    QFETCH(bool, saveFails);
    QFETCH(bool, closed);
    QFETCH(bool, written);
    const QString file = openCopy("rmxp105-default");
    const QByteArray original = ReadAll(file);
    openAt(2);
    const ScriptId id = openAt(3);
    type("x");
    // Made read-only on purpose: no save replaces it.
    if (saveFails) QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    answers.closeAnswers = {answer};
    form->Action(Cmd::CloseProject)->trigger();
    QCOMPARE(answers.questions, QStringList{tabsQuestion});
    if (saveFails) {
      QCOMPARE(answers.shown.size(), 1);
      QVERIFY(answers.shown[0].text.startsWith("Strange save error occurred.\n"));
      QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    } else {
      QVERIFY(answers.shown.isEmpty());
    }
    QCOMPARE(form->Project->ScriptsPath.isEmpty(), closed);
    if (closed) {
      QVERIFY(form->Tabs->TabsHoldOnlyPlaceholder());
      QVERIFY(!ed()->isEnabled());
      QVERIFY(!MenuVisible(form->MMScript));
      QVERIFY(!form->ControlsPanel->isVisible());
    } else {
      QCOMPARE(tabs()->DocumentCount(), 2);
      QVERIFY(tabModified(1));
      QVERIFY(caption(1).endsWith(" *"));
      QVERIFY(form->ControlsPanel->isVisible());
      QCOMPARE(Entries(form).size(), 90);
    }
    if (written)
      QVERIFY(textInFile(file, id).startsWith("x"));
    else
      QVERIFY(ReadAll(file) == original);
  }

  void closeWindowAsksListThenTabs_data() {
    QTest::addColumn<QList<int>>("replies");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("recordsWritten");  // records in the file afterwards
    QTest::addColumn<bool>("editWritten");
    using R = TCloseTabForm;
    QTest::newRow("save both") << QList<int>{R::SaveResult, R::SaveResult} << 2 << true << 91 << true;
    QTest::newRow("discard both") << QList<int>{R::DiscardResult, R::DiscardResult} << 2 << true << 90 << false;
    QTest::newRow("list saved, tabs cancelled")
        << QList<int>{R::SaveResult, R::CancelResult} << 2 << false << 91 << false;
    QTest::newRow("list cancelled") << QList<int>{R::CancelResult} << 1 << false << 90 << false;
  }
  void closeWindowAsksListThenTabs() {
    QFETCH(QList<int>, replies);
    QFETCH(int, questions);
    QFETCH(bool, closed);
    QFETCH(int, recordsWritten);
    QFETCH(bool, editWritten);
    const QString file = openCopy("rmxp105-default");
    const ScriptId id = openAt(3);
    type("x");
    list()->Select(0);
    cmd(Cmd::Insert)->trigger();
    answers.closeAnswers = replies;
    QCOMPARE(form->close(), closed);
    QCOMPARE(answers.questions, (QStringList{listQuestion, tabsQuestion}.mid(0, questions)));
    QCOMPARE(form->isVisible(), !closed);
    QCOMPARE(form->Project->ScriptsPath.isEmpty(), closed);
    QCOMPARE(recordsInFile(file), recordsWritten);
    QCOMPARE(textInFile(file, id).startsWith("x"), editWritten);
    if (!closed) QVERIFY(tabModified(0));
  }

  void renameChangesTheTabCaption() {
    openCopy("rmxp105-default");
    openAt(2);
    const ScriptId id = openAt(3);
    type("x");  // modified: the marker stays with the new name
    list()->Select(3);
    list()->NameEdit->setText(QString::fromUtf8("Größe"));
    KeyTo(list()->NameEdit, Qt::Key_Return);
    QCOMPARE(caption(1), QString::fromUtf8("&2 Größe *"));
    list()->Select(2);
    list()->NameEdit->setText("Second & third");
    KeyTo(list()->NameEdit, Qt::Key_Return);
    QCOMPARE(caption(0), QStringLiteral("&1 Second && third"));  // the name's "&" is no accelerator
    tabs()->TabBar()->setCurrentIndex(1);
    KeyTo(ed(), Qt::Key_S, Qt::ControlModifier);  // the name is read back from the collection
    QCOMPARE(caption(1), QString::fromUtf8("&2 Größe"));
    QCOMPARE(form->Store->Name(id).value_or(QByteArray()), QString::fromUtf8("Größe").toUtf8());
  }

  // A script without a name is named in its tab as the list shows it, by its place,
  // which the tab follows as the list changes.
  void unnamedScriptNamedByItsPlace() {
    openCopy("rpganimation");  // two scripts without a name, at 77 and 90
    QCOMPARE(Entries(form)[77], QStringLiteral("77: "));
    openAt(2);
    openAt(77);
    QCOMPARE(caption(1), QStringLiteral("&2 77:"));
    list()->Select(5);
    cmd(Cmd::Insert)->trigger();
    QCOMPARE(caption(1), QStringLiteral("&2 78:"));
    type("x");
    QCOMPARE(caption(1), QStringLiteral("&2 78: *"));
    list()->Select(78);
    list()->NameEdit->setText("Named");
    KeyTo(list()->NameEdit, Qt::Key_Return);
    QCOMPARE(caption(1), QStringLiteral("&2 Named *"));
    list()->NameEdit->setText("");
    KeyTo(list()->NameEdit, Qt::Key_Return);
    QCOMPARE(caption(1), QStringLiteral("&2 78: *"));
  }

  void reloadRenamesTabsBack() {
    openCopy("rmxp105-default");
    const QString old = Entries(form)[3].mid(3);
    openAt(3);
    type("x");
    openAt(4);
    list()->Select(3);
    list()->NameEdit->setText("Renamed");
    KeyTo(list()->NameEdit, Qt::Key_Return);
    QCOMPARE(caption(0), QStringLiteral("&1 Renamed *"));
    answers.boxAnswers = {Messages::Yes};
    cmd(Cmd::ReloadList)->trigger();
    QCOMPARE(Entries(form)[3], "3: " + old);
    QCOMPARE(caption(0), "&1 " + old + " *");  // the edit in the tab is still unsaved
    QVERIFY(tabModified(0));
  }

  void deleteClosesTheTabWithoutAQuestion() {
    const QString file = openCopy("rmxp105-default");
    const QByteArray original = ReadAll(file);
    openAt(2);
    type("a");
    const ScriptId b = openAt(5);
    const ScriptId c = openAt(7);
    type("c");  // c shown and edited since it opened; a modified too
    list()->Select(2);
    KeyTo(list()->ScriptList, Qt::Key_Delete);  // a, a tab not shown
    QVERIFY(answers.questions.isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list()->ScriptList));  // for the next Del
    QCOMPARE(tabs()->DocumentCount(), 2);
    QCOMPARE(tabs()->Document(0)->FileName(), QString::fromLatin1(b.Text()));
    QCOMPARE(tabs()->ActiveIndex(), 1);  // c stays shown, with its edit
    QVERIFY(ed()->Lines().startsWith("c"));
    QVERIFY(ed()->Modified());
    QVERIFY(cmd(Cmd::SaveScript)->isEnabled());
    QVERIFY(cmd(Cmd::NextScript)->isEnabled());  // two tabs are left
    QCOMPARE(caption(1), "&2 " + Entries(form)[6].mid(3) + " *");
    QCOMPARE(caption(0), "&1 " + Entries(form)[4].mid(3));

    list()->Select(6);  // c, the tab shown
    QTest::keyClick(list()->ScriptList, Qt::Key_Delete);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(list()->ScriptList));
    QCOMPARE(tabs()->DocumentCount(), 1);
    QCOMPARE(tabs()->Document(0)->FileName(), QString::fromLatin1(b.Text()));
    QVERIFY(!tabModified(0));
    QVERIFY(!cmd(Cmd::NextScript)->isEnabled());
    QVERIFY(!cmd(Cmd::SaveScript)->isEnabled() && !cmd(Cmd::SaveAll)->isEnabled());
    list()->Select(4);  // b, the last open script
    KeyTo(list()->ScriptList, Qt::Key_Delete);
    QVERIFY(answers.questions.isEmpty());
    QVERIFY(form->Tabs->TabsHoldOnlyPlaceholder());
    QVERIFY(!ed()->isEnabled());
    QVERIFY(!MenuVisible(form->MMScript));
    QVERIFY(!cmd(Cmd::CloseScript)->isEnabled() && !cmd(Cmd::CloseAll)->isEnabled());
    QVERIFY(cmd(Cmd::SaveProject)->isEnabled());  // the list has its deletions
    QVERIFY(ReadAll(file) == original);
    Q_UNUSED(c)
  }

  void reloadClosesTabsOfUnsavedInsertions() {
    const QString file = openCopy("rmxp105-default");
    const ScriptId kept = openAt(3);
    list()->Select(1);
    cmd(Cmd::Insert)->trigger();
    const ScriptId fresh = openAt(1);
    QCOMPARE(caption(1), QStringLiteral("&2 1:"));
    type("new text");
    answers.boxAnswers = {Messages::Yes};
    cmd(Cmd::ReloadList)->trigger();
    QVERIFY(answers.questions.isEmpty());
    QCOMPARE(form->Tabs->OpenScriptIds(), QList<ScriptId>{kept});
    QCOMPARE(Entries(form).size(), 90);
    QCOMPARE(recordsInFile(file), 90);
    Q_UNUSED(fresh)
  }

  // A script may be named like the placeholder's caption; it is still a script.
  void scriptNamedLikeThePlaceholder() {
    const QString file = openCopy("rmxp105-default");
    list()->Select(3);
    list()->NameEdit->setText("<Untitled.rb>");
    KeyTo(list()->NameEdit, Qt::Key_Return);
    const ScriptId id = openAt(3);
    QCOMPARE(caption(0), QStringLiteral("&1 <Untitled.rb>"));
    QCOMPARE(form->Tabs->OpenScriptIds(), QList<ScriptId>{id});
    type("x");
    answers.closeAnswers = {TCloseTabForm::DiscardResult, TCloseTabForm::CancelResult};
    form->Action(Cmd::CloseProject)->trigger();  // cancelled at the question for the tab
    QCOMPARE(answers.questions, (QStringList{listQuestion, tabsQuestion}));
    QCOMPARE(form->Project->ScriptsPath, file);
    QVERIFY(tabModified(0));
    openAt(5);  // the first tab is no placeholder to make way
    QCOMPARE(tabs()->DocumentCount(), 2);
    QVERIFY(answers.shown.isEmpty());
    answers.closeAnswers = {TCloseTabForm::DiscardResult};
    cmd(Cmd::CloseScript)->trigger();
    tabs()->TabBar()->setCurrentIndex(0);
    answers.closeAnswers = {TCloseTabForm::DiscardResult};
    cmd(Cmd::CloseScript)->trigger();  // the last script: the editor goes off
    QVERIFY(form->Tabs->TabsHoldOnlyPlaceholder());
    QVERIFY(!ed()->isEnabled());
    QVERIFY(!MenuVisible(form->MMScript));
  }

  // The one script of the Essentials kit with a Latin-1 byte, saved through the window.
  void latin1ScriptSavedByteForByte() {
    const QString file = openCopy("essentials-gen5-v17.2");
    const QByteArray originalFile = ReadAll(file);
    const int pos = positionOf("Battle_OrgBattleRules");
    QVERIFY(pos >= 0);
    const ScriptId id = openAt(pos);
    const QByteArray original = ed()->Lines();
    QVERIFY(original.contains("Pok\xE9mon"));
    QCOMPARE(original, storedText(id));
    const long at = original.indexOf("\r\n", original.size() / 2) + 2;  // a line away from the byte
    ed()->SendScintilla(B::SCI_GOTOPOS, static_cast<unsigned long>(at));
    type("ab");
    KeyTo(ed(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(answers.shown.isEmpty());

    TRubyEval r;
    const QByteArray load = "Marshal.load(File.binread(";
    const EvalValue differ =
        r.EvalString("$fa = " + load + QuoteRubyPath(FixturePath("essentials-gen5-v17.2/Data/Scripts.rxdata")) +
                     ")); $fb = " + load + QuoteRubyPath(file) +
                     ")); (0...[$fa.size, $fb.size].max).select { |i| $fa[i] != $fb[i] }");
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    QCOMPARE(differ.toArray().size(), 1);
    QCOMPARE(int(differ.toArray()[0].toInteger()), pos);
    const QByteArray idAndName = "[" + QByteArray::number(pos) + "][0, 2]";
    QVERIFY(r.EvalString("$fa" + idAndName + " == $fb" + idAndName).toBool());  // same id and name
    QByteArray expected = original;
    expected.insert(at, "ab");
    QCOMPARE(textInFile(file, id), expected);

    KeyTo(ed(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ed()->Lines(), original);
    KeyTo(ed(), Qt::Key_S, Qt::ControlModifier);
    const QByteArray saved = ReadAll(file);
    QCOMPARE(saved.size(), originalFile.size());
    QVERIFY(saved == originalFile);
  }
};

SCRIVEL_GUI_TEST_MAIN(TestWindowTabs)
#include "test_windowtabs.moc"
