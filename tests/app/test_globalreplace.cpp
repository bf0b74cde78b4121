// Replace in all scripts from Global Find, on the real main window driven by keys
// and clicks as a user would: the preview, unchecking, the result in tabs and list,
// one undo taking it all back, and the saved file against Ruby's gsub.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>

#include "GuiFixture.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "search/GlobalFindForm.h"
#include "search/ReplacePreview.h"
#include "store/RubyEval.h"
#include "store/ScriptStore.h"
#include "workspace/ScriptTabs.h"

using B = QsciScintillaBase;

namespace {
struct TScript {
  qint64 id;
  QByteArray name, text;
};
const QList<TScript> kScripts = {
    {2001, "Battle", "def pbGetA\n  pbGetB(1); pbGetC\nend\n"},
    {2002, "Scène", "x = pbGetD\ny = pbGetE\n"},
    {2003, "Items", "pbGetF\n"},
    {2004, "Untouched", "nothing here\n"},
    {2005, "Main", "main\n"},
};
const QString kPattern = QStringLiteral("pbget(\\w)");  // case-blind: the replacement keeps its case
const QString kWith = QStringLiteral("pbFetch_\\1");
}  // namespace

class TestGlobalReplace : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;
  TRubyEval ruby;
  QString file;

  TScriptListPanel* list() { return form->ListPanel; }
  TScintilla* ed() { return form->Script; }
  TGlobalFindForm* find() { return form->GlobalFindForm; }
  TReplacePreviewModel* preview() { return find()->Preview; }
  QByteArray stored(qint64 id) { return form->Store->Text(ScriptId(id)).Value; }

  void openScripts() {
    QByteArray records;
    for (const TScript& s : kScripts)
      records += "[" + QByteArray::number(s.id) + ", " + QuoteRubyString(s.name) + ".b, Zlib::Deflate.deflate(" +
                 QuoteRubyString(s.text) + ")],";
    file = tmp->filePath("Scripts.rxdata");
    ruby.EvalString("require 'zlib'; File.binwrite(" + QuoteRubyPath(file) + ", Marshal.dump([" + records + "]))");
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
    answers.chosenFile = file;
    form->Project->OpenProjectExecute();
    QCOMPARE(Entries(form).size(), kScripts.size());
  }
  // Opens the script at a place of the list and types a line at its start.
  void editInTab(int pos, const QString& line) {
    list()->Select(pos);
    KeyTo(list()->ScriptList, Qt::Key_Return);
    ed()->setFocus();
    QTest::keyClicks(ed(), line);
    QTest::keyClick(ed(), Qt::Key_Return);
  }
  // The preview, typed into the window as a user does.
  void previewReplace(const QString& pattern, const QString& with) {
    form->Action(Cmd::GlobalFind)->trigger();
    QTRY_VERIFY(find()->isVisible());
    if (!find()->RegexChBx->isChecked()) QTest::mouseClick(find()->RegexChBx, Qt::LeftButton);
    find()->ExprEdit->setFocus();
    find()->ExprEdit->clear();
    QTest::keyClicks(find()->ExprEdit, pattern);
    if (!find()->ReplaceChBx->isChecked()) QTest::mouseClick(find()->ReplaceChBx, Qt::LeftButton);
    QApplication::setActiveWindow(find());
    QVERIFY(find()->ReplaceEdit->isEnabled());
    find()->ReplaceEdit->clear();
    QTest::keyClicks(find()->ReplaceEdit, with);
    QTest::keyClick(find()->ReplaceEdit, Qt::Key_Return);  // Find is the default button
  }
  // A row of the tree: a script by its place, or one of its lines.
  QModelIndex at(int script, int line = -1) {
    const QModelIndex s = preview()->index(script, 0);
    return line < 0 ? s : preview()->index(line, 0, s);
  }
  // Space on a row, whichever of its cells is current.
  void toggle(const QModelIndex& index) {
    find()->ResultList->setFocus();
    find()->ResultList->setCurrentIndex(index.siblingAtColumn(TReplacePreviewModel::AfterColumn));
    QTest::keyClick(find()->ResultList, Qt::Key_Space);
  }
  QString cell(const QModelIndex& index, int column) { return index.siblingAtColumn(column).data().toString(); }
  // The text a tab shows, by its script.
  QByteArray tabText(qint64 id) { return form->Tabs->TabText(ScriptId(id)).value_or("(no tab)"); }

 private slots:
  void init() {
    StartWindowTest(tmp, answers, form);
    openScripts();
  }
  void cleanup() { EndWindowTest(tmp, form); }

  // The whole way: a group replaced across three scripts, one open in a tab
  // with unsaved edits; a line and a script unchecked; the result in tab and list;
  // one undo takes all back; done again and saved, the file is what gsub gives.
  void replaceAcrossScriptsAndUndo() {
    const QByteArray onDisk = ReadAll(file);
    editInTab(1, QStringLiteral("# edited, pbGetZ"));
    const QByteArray edited = "# edited, pbGetZ\nx = pbGetD\ny = pbGetE\n";
    QCOMPARE(tabText(2002), edited);
    previewReplace(kPattern, kWith);

    // The preview: the tab's text is what is replaced in, unsaved line included.
    QCOMPARE(preview()->rowCount(), 3);
    QCOMPARE(cell(at(0), 0), QStringLiteral("Battle (3)"));
    QCOMPARE(cell(at(1), 0), QStringLiteral("Scène (3)"));
    QCOMPARE(cell(at(2), 0), QStringLiteral("Items (1)"));
    QCOMPARE(preview()->rowCount(at(0)), 2);
    QCOMPARE(cell(at(0, 1), 0), QStringLiteral("2"));
    QCOMPARE(cell(at(0, 1), 1), QStringLiteral("pbGetB(1); pbGetC"));
    QCOMPARE(cell(at(0, 1), 2), QStringLiteral("pbFetch_B(1); pbFetch_C"));
    QCOMPARE(cell(at(1, 0), 2), QStringLiteral("# edited, pbFetch_Z"));
    const auto marks =
        at(0, 1).siblingAtColumn(2).data(TReplacePreviewModel::PiecesRole).value<QList<TReplaceRows::TPiece>>();
    QCOMPARE(marks.size(), 3);
    QVERIFY(marks[0].Marked && !marks[1].Marked && marks[2].Marked);
    QCOMPARE(at(0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QCOMPARE(find()->FindCountLbl->text(), QStringLiteral("7 replacements in 3 scripts"));

    // Battle's first line and all of Items unchecked.
    toggle(at(0, 0));
    QCOMPARE(at(0).data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
    toggle(at(2));
    QCOMPARE(at(2, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    QCOMPARE(find()->FindCountLbl->text(), QStringLiteral("5 replacements in 2 scripts"));

    QVERIFY(find()->ReplaceBtn->isEnabled());
    QTest::mouseClick(find()->ReplaceBtn, Qt::LeftButton);
    QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.texts().join('\n')));
    const QByteArray battle = "def pbGetA\n  pbFetch_B(1); pbFetch_C\nend\n";
    const QByteArray scene = "# edited, pbFetch_Z\nx = pbFetch_D\ny = pbFetch_E\n";
    QCOMPARE(tabText(2002), scene);            // in its tab,
    QCOMPARE(stored(2002), kScripts[1].text);  // not in the collection
    QCOMPARE(stored(2001), battle);            // the others in the collection
    QCOMPARE(stored(2003), kScripts[2].text);
    QVERIFY(form->Tabs->AnyModified());
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script *"));
    QCOMPARE(ReadAll(file), onDisk);  // nothing is written until the user saves
    QCOMPARE(find()->FindCountLbl->text(), QStringLiteral("5 replacements made in 2 scripts; not saved yet"));
    QVERIFY(!find()->ReplaceBtn->isEnabled());
    // One undo step in the tab.
    ed()->setFocus();
    form->Tabs->OpenScript(ScriptId(2002));
    ed()->SendScintilla(B::SCI_UNDO);
    QCOMPARE(ed()->Lines(), edited);
    ed()->SendScintilla(B::SCI_REDO);
    QCOMPARE(ed()->Lines(), scene);

    // One undo takes all back, the tab's unsaved edit kept; the list is as saved.
    QVERIFY(form->Action(Cmd::UndoReplace)->isEnabled());
    QVERIFY(find()->UndoReplaceBtn->isEnabled());
    QTest::mouseClick(find()->UndoReplaceBtn, Qt::LeftButton);
    QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.texts().join('\n')));
    QCOMPARE(tabText(2002), edited);
    QCOMPARE(stored(2001), kScripts[0].text);
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script"));
    QVERIFY(!form->Action(Cmd::UndoReplace)->isEnabled());
    QVERIFY(!find()->UndoReplaceBtn->isEnabled());

    // Carried out again and saved: the file is what gsub makes of the same texts.
    QVERIFY(find()->ReplaceBtn->isEnabled());
    QTest::mouseClick(find()->ReplaceBtn, Qt::LeftButton);
    form->Action(Cmd::SaveProject)->trigger();
    QVERIFY(!form->Tabs->AnyModified());
    const QByteArray check =
        "re = Regexp.new(" + QuoteRubyString(kPattern.toUtf8()) +
        ", Regexp::IGNORECASE)\n"
        "with = " +
        QuoteRubyString(kWith.toUtf8()) +
        "\n"
        "texts = {2001 => " +
        QuoteRubyString(kScripts[0].text) + ", 2002 => " + QuoteRubyString(edited) +
        "}\n"
        "want = {2001 => texts[2001].lines.each_with_index.map { |l, i| i == 0 ? l : l.gsub(re, with) }.join,\n"
        "        2002 => texts[2002].gsub(re, with)}\n"
        "orig = Marshal.load(" +
        QuoteRubyString(QByteArray()) + " + File.binread(" + QuoteRubyPath(file) +
        "))\n"
        "orig.map do |id, name, code|\n"
        "  t = Zlib::Inflate.inflate(code)\n"
        "  want.key?(id) ? (t == want[id] ? 'ok' : t) : 'kept'\n"
        "end.join(',')";
    QCOMPARE(ruby.EvalString(check).toBytes(), QByteArray("ok,ok,kept,kept,kept"));
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
  }

  // Scripts without a checked row keep their compressed bytes through the save.
  // A line as it is and as it will be need room: a narrow window grows, and stays
  // on its screen.
  void theReplaceModeWidensANarrowWindow() {
    form->Action(Cmd::GlobalFind)->trigger();
    QTRY_VERIFY(find()->isVisible());
    const QRect room = find()->screen()->availableGeometry();
    find()->resize(500, 400);
    find()->move(room.right() - 520, room.top());
    QTest::mouseClick(find()->ReplaceChBx, Qt::LeftButton);
    const int frame = find()->frameGeometry().width() - find()->width();
    QTRY_COMPARE(find()->width(), qMin(960, room.width() - frame));
    QTRY_VERIFY2(find()->frameGeometry().right() <= room.right(),
                 qPrintable(QStringLiteral("%1 in %2").arg(find()->frameGeometry().right()).arg(room.right())));
    // Back to finding only, it keeps the size it has.
    const int wide = find()->width();
    QTest::mouseClick(find()->ReplaceChBx, Qt::LeftButton);
    QCOMPARE(find()->width(), wide);
  }

  void untouchedScriptsKeepTheirBytes() {
    const QByteArray before =
        ruby.EvalString("Marshal.load(File.binread(" + QuoteRubyPath(file) + ")).map { |r| r[2] }.join('|')").toBytes();
    previewReplace(QStringLiteral("pbGetF"), QStringLiteral("pbGetG"));
    QTest::mouseClick(find()->ReplaceBtn, Qt::LeftButton);
    form->Action(Cmd::SaveProject)->trigger();
    const QList<EvalValue> codes =
        ruby.EvalString("Marshal.load(File.binread(" + QuoteRubyPath(file) + ")).map { |r| r[2] }").toArray();
    const QList<QByteArray> old = before.split('|');
    QCOMPARE(codes.size(), kScripts.size());
    for (int i = 0; i < codes.size(); ++i)
      if (i != 2) QCOMPARE(codes[i].toBytes(), old.value(i));
    QCOMPARE(stored(2003), QByteArray("pbGetG\n"));
  }

  // A tab without unsaved edits is changed in the tab and marked unsaved; taken back,
  // it holds the stored text again and counts as saved.
  void aSavedTabIsSavedAgainAfterTheUndo() {
    list()->Select(2);
    KeyTo(list()->ScriptList, Qt::Key_Return);
    QVERIFY(!form->Tabs->AnyModified());
    previewReplace(kPattern, kWith);
    QTest::mouseClick(find()->ReplaceBtn, Qt::LeftButton);
    QCOMPARE(tabText(2003), QByteArray("pbFetch_F\n"));
    QCOMPARE(stored(2003), kScripts[2].text);
    QVERIFY(form->Tabs->ShownTabModified());
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script *"));  // Battle and Scène changed in the collection
    QVERIFY(form->Scripts->ActiveDocument()->TabName().endsWith(QStringLiteral(" *")));
    QTest::mouseClick(find()->UndoReplaceBtn, Qt::LeftButton);
    QCOMPARE(tabText(2003), kScripts[2].text);
    QVERIFY(!form->Tabs->AnyModified());
    QCOMPARE(form->Scripts->ActiveDocument()->TabName(), QStringLiteral("Items"));
    // The list's own Redo carries it out again, and its Undo takes it back.
    form->Action(Cmd::ListRedo)->trigger();
    QCOMPARE(tabText(2003), QByteArray("pbFetch_F\n"));
    QCOMPARE(stored(2001), QByteArray("def pbFetch_A\n  pbFetch_B(1); pbFetch_C\nend\n"));
    form->Action(Cmd::ListUndo)->trigger();
    QCOMPARE(stored(2001), kScripts[0].text);
    QVERIFY(answers.shown.isEmpty());
  }

  // A replace in tabs alone leaves the list as saved: the collection did not change.
  void aReplaceInTabsAloneLeavesTheListSaved() {
    list()->Select(2);
    KeyTo(list()->ScriptList, Qt::Key_Return);
    previewReplace(QStringLiteral("pbGetF"), QStringLiteral("x"));
    QTest::mouseClick(find()->ReplaceBtn, Qt::LeftButton);
    QCOMPARE(tabText(2003), QByteArray("x\n"));
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script"));
    QVERIFY(!form->Action(Cmd::SaveList)->isEnabled());
    QVERIFY(form->Action(Cmd::UndoReplace)->isEnabled());
    QTest::mouseClick(find()->UndoReplaceBtn, Qt::LeftButton);
    QCOMPARE(tabText(2003), kScripts[2].text);
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script"));
    form->Action(Cmd::ListRedo)->trigger();
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script"));
    QCOMPARE(tabText(2003), QByteArray("x\n"));
  }

  // Past the cap the preview says so and nothing can be replaced.
  void aReplacePastTheCapReplacesNothing() {
    QVERIFY(form->Store->SetText(ScriptId(2004), QByteArray("x\n").repeated(TReplaceRows::Cap + 1)).Ok());
    previewReplace(QStringLiteral("x"), QStringLiteral("y"));
    QVERIFY(find()->FindCountLbl->text().startsWith(QStringLiteral("More than 100,000 lines or 1,000,000 matches")));
    QVERIFY(!find()->ReplaceBtn->isEnabled());
    find()->ReplaceBtnClick();
    QCOMPARE(stored(2004).left(4), QByteArray("x\nx\n"));
    QVERIFY(!form->Action(Cmd::UndoReplace)->isEnabled());
  }

  // A line edited since the preview is left as it is and named; the others go ahead,
  // also below lines that moved (same line number, same text) and in a text changed elsewhere.
  void linesEditedSinceThePreviewAreSkippedAndNamed() {
    editInTab(0, QStringLiteral("# top"));
    previewReplace(kPattern, kWith);
    QCOMPARE(find()->FindCountLbl->text(), QStringLiteral("6 replacements in 3 scripts"));
    // After the preview: Battle's second line edited in its tab, Items changed in the collection.
    form->Tabs->OpenScript(ScriptId(2001));
    ed()->SendScintilla(B::SCI_GOTOLINE, 2);
    ed()->setFocus();
    QTest::keyClicks(ed(), QStringLiteral("  "));
    QVERIFY(form->Store->SetText(ScriptId(2003), "pbGetF\n# more\n").Ok());
    QTest::mouseClick(find()->ReplaceBtn, Qt::LeftButton);
    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].text, QStringLiteral("These lines were changed since the search and were not replaced:\n"
                                                   "Battle: line 3"));
    QCOMPARE(tabText(2001), QByteArray("# top\ndef pbFetch_A\n    pbGetB(1); pbGetC\nend\n"));
    QCOMPARE(stored(2003), QByteArray("pbFetch_F\n# more\n"));
    QCOMPARE(stored(2002), QByteArray("x = pbFetch_D\ny = pbFetch_E\n"));
    // Undo: a script changed since the replace is named and keeps its change.
    answers.clear();
    QVERIFY(form->Store->SetText(ScriptId(2003), "other\n").Ok());
    form->Action(Cmd::UndoReplace)->trigger();
    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].text, QStringLiteral("These scripts were changed since the replace and were not taken "
                                                   "back:\nItems"));
    QCOMPARE(stored(2003), QByteArray("other\n"));
    QCOMPARE(stored(2002), kScripts[1].text);
    QCOMPARE(tabText(2001), QByteArray("# top\ndef pbGetA\n    pbGetB(1); pbGetC\nend\n"));
  }
};

SCRIVEL_GUI_TEST_MAIN(TestGlobalReplace)
#include "test_globalreplace.moc"
