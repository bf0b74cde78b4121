// Undo and redo in the script list of the real window, by its keys: every change
// comes back exactly (ids, names, compressed texts), also past a save, with the
// tabs following; and a script that leaves the list with unsaved edits in its tab
// takes them along, to the clipboard and into the undo.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>

#include "GuiFixture.h"
#include "TestMain.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "store/RubyEval.h"
#include "store/RubyWrapper.h"
#include "store/ScriptStore.h"
#include "workspace/ScriptClipboard.h"
#include "workspace/ScriptTabs.h"

class TestListUndo : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;
  TRubyEval ruby;  // reads the clipboard's record, apart from the store

  TScriptListPanel* list() { return form->ListPanel; }
  QListWidget* lw() { return form->ListPanel->ScriptList; }
  TScintilla* ed() { return form->Script; }
  QAction* cmd(Cmd c) { return form->Action(c); }
  QString openCopy(const QString& fixture) { return OpenFixtureCopy(form, answers, *tmp, fixture); }
  // The whole collection as the store would write it: ids, names, compressed texts, marks.
  QByteArray collection() { return form->Store->DumpWithTexts({}).Value; }
  ScriptId idAt(int pos) { return form->Store->IdAt(pos).value_or(ScriptId(-1)); }
  QByteArray storedText(ScriptId id) { return form->Store->Text(id).Value; }
  void key(Qt::Key k, Qt::KeyboardModifiers m = {}) { KeyTo(lw(), k, m); }
  QString caption(int i) { return form->Scripts->TabBar()->tabText(i); }
  // Opens the script at a list position with Enter, and types into it.
  ScriptId openAndType(int pos, const QString& text) {
    list()->Select(pos);
    KeyTo(lw(), Qt::Key_Return);
    ed()->setFocus();
    QTest::keyClicks(ed(), text);
    return idAt(pos);
  }
  // The text of the record on the clipboard, read by Ruby.
  QByteArray clipboardText() {
    QByteArray data;
    if (!form->Clipboard->BinClipboard.GetBinData(data)) return {};
    RubyWrapper::AssignGlobal("test_clip", RubyWrapper::NewString(data));
    return ruby.EvalString("Zlib::Inflate.inflate(Marshal.load($test_clip)[2])").toBytes();
  }

 private slots:
  void init() {
    StartWindowTest(tmp, answers, form);
    QApplication::clipboard()->clear();
  }
  void cleanup() { EndWindowTest(tmp, form); }

  void undoAndRedoEachChange_data() {
    QTest::addColumn<QString>("change");
    QTest::newRow("insert") << "insert";
    QTest::newRow("delete") << "delete";
    QTest::newRow("delete the last") << "delete last";
    QTest::newRow("rename") << "rename";
    QTest::newRow("cut") << "cut";
    QTest::newRow("paste a copy") << "paste";
    QTest::newRow("move up") << "up";
    QTest::newRow("move down") << "down";
  }
  void undoAndRedoEachChange() {
    QFETCH(QString, change);
    openCopy("rpganimation");  // two scripts without a name among them
    const QByteArray before = collection();
    const QStringList entriesBefore = Entries(form);
    list()->Select(change == "delete last" ? int(entriesBefore.size()) - 1 : 77);
    if (change == "insert") {
      key(Qt::Key_Insert);
    } else if (change.startsWith("delete")) {
      key(Qt::Key_Delete);
    } else if (change == "rename") {
      list()->NameEdit->setText(QString::fromUtf8("Größe"));
      KeyTo(list()->NameEdit, Qt::Key_Return);
    } else if (change == "cut") {
      key(Qt::Key_X, Qt::ControlModifier);
    } else if (change == "paste") {
      key(Qt::Key_C, Qt::ControlModifier);
      list()->Select(3);
      key(Qt::Key_V, Qt::ControlModifier);
    } else {
      key(change == "up" ? Qt::Key_Up : Qt::Key_Down, Qt::AltModifier);
    }
    const QByteArray after = collection();
    const QStringList entriesAfter = Entries(form);
    QVERIFY(after != before);
    QVERIFY(list()->ListModified);
    QVERIFY(cmd(Cmd::ListUndo)->isEnabled());
    QVERIFY(!cmd(Cmd::ListRedo)->isEnabled());

    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(collection(), before);
    QCOMPARE(Entries(form), entriesBefore);
    QVERIFY(!list()->ListModified);  // back where the file is
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script"));
    QVERIFY(!cmd(Cmd::ListUndo)->isEnabled());
    QVERIFY(cmd(Cmd::ListRedo)->isEnabled());

    key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(collection(), after);
    QCOMPARE(Entries(form), entriesAfter);
    QVERIFY(list()->ListModified);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lw()));
    QVERIFY(answers.shown.isEmpty() && answers.questions.isEmpty());
  }

  // Several changes go back one by one, in the order they were made.
  void stepsGoBackInOrder() {
    openCopy("rmxp105-default");
    QList<QByteArray> states{collection()};
    list()->Select(4);
    key(Qt::Key_Insert);
    states << collection();
    list()->NameEdit->setText("New one");
    KeyTo(list()->NameEdit, Qt::Key_Return);
    states << collection();
    key(Qt::Key_Down, Qt::AltModifier);
    states << collection();
    QCOMPARE(list()->Selected(), 5);
    key(Qt::Key_Delete);
    states << collection();
    for (int i = int(states.size()) - 2; i >= 0; --i) {
      key(Qt::Key_Z, Qt::ControlModifier);
      QCOMPARE(collection(), states[i]);
    }
    QVERIFY(!cmd(Cmd::ListUndo)->isEnabled());
    for (int i = 1; i < states.size(); ++i) {
      key(Qt::Key_Y, Qt::ControlModifier);
      QCOMPARE(collection(), states[i]);
    }
    // A new change after an undo: what was undone is gone for good.
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Insert);
    QVERIFY(!cmd(Cmd::ListRedo)->isEnabled());
  }

  // Past the last save: an undo then makes the list differ from the file again, a redo
  // brings it back to what was saved.
  void undoGoesBackPastASave() {
    const QString file = openCopy("rmxp105-default");
    const QByteArray original = collection();
    list()->Select(4);
    key(Qt::Key_Insert);
    const QByteArray inserted = collection();
    key(Qt::Key_S, Qt::ControlModifier);  // Save list
    QVERIFY(!list()->ListModified);
    const QByteArray saved = ReadAll(file);
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(collection(), original);
    QVERIFY(list()->ListModified);
    QCOMPARE(ReadAll(file), saved);  // nothing written by an undo
    key(Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(collection(), inserted);
    QVERIFY(!list()->ListModified);
    QVERIFY(!cmd(Cmd::SaveList)->isEnabled());
  }

  // Reading the file anew starts a new history.
  void aReloadEndsTheHistory() {
    openCopy("rmxp105-default");
    list()->Select(4);
    key(Qt::Key_Insert);
    answers.boxAnswers = {Messages::Yes};
    key(Qt::Key_R, Qt::ControlModifier);  // Reload list
    QVERIFY(!list()->ListModified);
    QVERIFY(!cmd(Cmd::ListUndo)->isEnabled());
    form->Project->CloseProjectExecute();
    openCopy("rmxp105-default");
    QVERIFY(!cmd(Cmd::ListUndo)->isEnabled() && !cmd(Cmd::ListRedo)->isEnabled());
  }

  // A deleted script whose tab had unsaved edits comes back with its tab and the edits,
  // still unsaved; the keyboard stays in the list.
  void tabsFollowTheUndo() {
    openCopy("rmxp105-default");
    const ScriptId id = openAndType(3, "x");
    const QByteArray edited = ed()->Lines();
    const QByteArray stored = storedText(id);
    list()->Select(3);
    key(Qt::Key_Delete);
    QVERIFY(form->Tabs->TabsHoldOnlyPlaceholder());
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(form->Tabs->OpenScriptIds(), QList<ScriptId>{id});
    QCOMPARE(ed()->Lines(), edited);
    QVERIFY(form->Tabs->TabModified(0));
    QVERIFY(caption(0).endsWith(" *"));
    QCOMPARE(storedText(id), stored);  // the edits are the tab's, not yet the collection's
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(lw()));
    key(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(form->Tabs->TabsHoldOnlyPlaceholder());
    key(Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(ed()->Lines(), edited);

    // An inserted script that was opened and typed into: undone, its tab goes; redone,
    // it comes back with what was typed.
    list()->Select(6);
    key(Qt::Key_Insert);
    const ScriptId fresh = openAndType(6, "new text");
    list()->Select(6);
    key(Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!form->Tabs->OpenScriptIds().contains(fresh));
    QVERIFY(answers.questions.isEmpty());
    key(Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(form->Tabs->OpenScriptIds().contains(fresh));
    QCOMPARE(ed()->Lines(), QByteArray("new text"));
    QCOMPARE(idAt(6), fresh);
  }

  // Cut of a script with unsaved edits takes them to the clipboard, and a paste of it
  // holds them; nothing is asked and nothing is lost.
  void cutTakesTheTabsText() {
    openCopy("rmxp105-default");
    const ScriptId id = openAndType(3, "# edited ");
    const QByteArray edited = ed()->Lines();
    list()->Select(3);
    key(Qt::Key_X, Qt::ControlModifier);
    QVERIFY(answers.questions.isEmpty() && answers.shown.isEmpty());
    QCOMPARE(clipboardText(), edited);
    QVERIFY(form->Tabs->TabsHoldOnlyPlaceholder());
    list()->Select(10);
    key(Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(idAt(10), id);  // its id is free again
    QCOMPARE(storedText(id), edited);
  }

  // Copy takes what the tab shows too; the collection keeps the stored text and the
  // tab its unsaved edits.
  void copyTakesTheTabsText() {
    openCopy("rmxp105-default");
    const ScriptId id = openAndType(3, "y");
    const QByteArray edited = ed()->Lines();
    const QByteArray stored = storedText(id);
    list()->Select(3);
    key(Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(clipboardText(), edited);
    QCOMPARE(storedText(id), stored);
    QVERIFY(form->Tabs->TabModified(0));
    QVERIFY(!list()->ListModified);
  }

  void moveKeepsToTheList() {
    openCopy("rmxp105-default");
    list()->Select(0);
    QVERIFY(!cmd(Cmd::MoveUp)->isEnabled());
    QVERIFY(cmd(Cmd::MoveDown)->isEnabled());
    const QString first = Entries(form)[0].mid(3), second = Entries(form)[1].mid(3);
    key(Qt::Key_Down, Qt::AltModifier);
    QCOMPARE(Entries(form)[0], "0: " + second);
    QCOMPARE(Entries(form)[1], "1: " + first);
    QCOMPARE(list()->Selected(), 1);  // the moved script stays selected
    list()->Select(int(Entries(form).size()) - 1);
    QVERIFY(cmd(Cmd::MoveUp)->isEnabled());
    QVERIFY(!cmd(Cmd::MoveDown)->isEnabled());
    key(Qt::Key_Down, Qt::AltModifier);  // nothing below the last
    QCOMPARE(list()->Selected(), int(Entries(form).size()) - 1);
  }
};

SCRIVEL_GUI_TEST_MAIN(TestListUndo)
#include "test_listundo.moc"
