// The script file changed by another program while the project is open: the bar
// above the tabs, its answers, the question before a save, and the backups the
// window's saves keep. The other program is a real second process.
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>

#include "GuiFixture.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "store/Backups.h"
#include "store/RubyEval.h"
#include "store/ScriptStore.h"
#include "store/StoreTesting.h"
#include "workspace/FileChangeBar.h"
#include "workspace/ScriptFileGuard.h"
#include "workspace/ScriptTabs.h"

namespace {
constexpr int kNoticeWithin = 1000;  // ms from the other program's exit to the bar

bool run(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
// The other program writes the file in place, or saves by writing a new file and
// renaming it over the old one.
enum class Writer { InPlace, ByRename };
bool writeOutside(Writer how, const QString& from, const QString& file) {
  if (how == Writer::InPlace) return run(QStringLiteral("cp"), {from, file});
  return run(QStringLiteral(SCRIVEL_CLI), {QStringLiteral("resave"), from, file});
}
}  // namespace

Q_DECLARE_METATYPE(Writer)

class TestFileChanges : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;
  TRubyEval ruby;  // the window's interpreter; the tests read files with it, never $scripts

  TScriptListPanel* list() { return form->ListPanel; }
  TScintilla* ed() { return form->Script; }
  TSciDocumentTabControl* tabs() { return form->Scripts; }
  TFileChangeBar* bar() { return form->ChangeBar; }
  QAction* cmd(Cmd c) { return form->Action(c); }
  QString openCopy(const QString& fixture = QStringLiteral("rmxp105-default")) {
    return OpenFixtureCopy(form, answers, *tmp, fixture);
  }
  ScriptId idAt(int pos) { return form->Store->IdAt(pos).value_or(ScriptId(-1)); }
  ScriptId openAt(int pos) {
    list()->Select(pos);
    KeyTo(list()->ScriptList, Qt::Key_Return);
    return idAt(pos);
  }
  void type(const QString& text) {
    ed()->setFocus();
    QTest::keyClicks(ed(), text);
  }
  QByteArray inFile(const QString& file, const QByteArray& expr) {
    TRubyEval r;
    const EvalValue v = r.EvalString("s = Marshal.load(File.binread(" + QuoteRubyPath(file) + "))\n" + expr);
    return r.Succeeded() ? v.toBytes() : "<" + r.ErrorMessage() + ">";
  }
  QByteArray textInFile(const QString& file, ScriptId id) {
    return inFile(file, "Zlib::Inflate.inflate(s.find { |r| r[0] == " + id.Text() + " }[2])");
  }
  // The other program's version of a file: script 3 with another text, script 5
  // gone, script 1 renamed.
  QString otherVersion(const QString& file) {
    const QString other = tmp->filePath("other.rxdata");
    inFile(file,
           "s[3][2] = Zlib::Deflate.deflate(\"changed outside\\n\")\ns.delete_at(5)\ns[1][1] = 'Outside'\n"
           "File.binwrite(" +
               QuoteRubyPath(other) + ", Marshal.dump(s))");
    return other;
  }
  bool barSays(const QString& text) { return bar()->isVisible() && bar()->Text->text() == text; }
  // The question before a reload that drops what only the window has, naming the
  // backup that keeps it (the newest version).
  QString reloadQuestion(const char* text, const QString& file) {
    const QList<TBackups::Version> kept = TBackups(file).List();
    const QString where = kept.isEmpty() ? QString("<no backup>") : form->Project->KeptSentence(kept.last().Number, {});
    return QString::fromUtf8(text).arg(QFileInfo(file).fileName(), where);
  }
  QByteArray newestVersion(const QString& file) {
    const QList<TBackups::Version> kept = TBackups(file).List();
    return kept.isEmpty() ? QByteArray() : ReadAll(kept.last().Path);
  }
  QString changedText(const QString& name = QStringLiteral("Scripts.rxdata")) {
    return FormatMessage(Msg::ChangedOutside, name);
  }
  QString overwriteQuestion(const QString& name = QStringLiteral("Scripts.rxdata")) {
    return FormatMessage(Msg::OverwriteQuestion, name);
  }

 private slots:
  void init() { StartWindowTest(tmp, answers, form); }
  void cleanup() { EndWindowTest(tmp, form); }

  void noticeShowsWhileTypingGoesOn_data() {
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<QString>("scriptsAt");  // where Game.ini puts the script file
    QTest::newRow("written in place") << Writer::InPlace << "";
    QTest::newRow("replaced by rename") << Writer::ByRename << "";
    QTest::newRow("Game.ini names another file, in place") << Writer::InPlace << "Code/Game Scripts.rxdata";
    QTest::newRow("Game.ini names another file, by rename") << Writer::ByRename << "Code/Game Scripts.rxdata";
  }
  void noticeShowsWhileTypingGoesOn() {
    QFETCH(Writer, writer);
    QFETCH(QString, scriptsAt);
    const QString dir = CopyFixture(*tmp, "rmxp105-default");
    QString file = dir + "/Data/Scripts.rxdata";
    if (!scriptsAt.isEmpty()) {
      QFile ini(dir + "/Game.ini");
      QVERIFY(ini.open(QIODevice::WriteOnly));
      ini.write("[Game]\r\nScripts=" + scriptsAt.toUtf8().replace('/', '\\') + "\r\n");
      ini.close();
      QVERIFY(QDir().mkpath(QFileInfo(dir + "/" + scriptsAt).path()));
      QVERIFY(QFile::rename(file, dir + "/" + scriptsAt));
      file = dir + "/" + scriptsAt;
    }
    answers.chosenFile = dir + "/Game.rxproj";
    form->Project->OpenProjectExecute();
    QCOMPARE(form->Project->ScriptsPath, file);
    openAt(2);
    type("a");
    QVERIFY(!bar()->isVisible());

    QVERIFY(writeOutside(writer, otherVersion(file), file));
    QTRY_VERIFY_WITH_TIMEOUT(barSays(changedText(QFileInfo(file).fileName())), kNoticeWithin);
    QVERIFY(bar()->ReloadBtn->isVisible() && bar()->KeepMineBtn->isVisible());
    QVERIFY(!bar()->SaveAgainBtn->isVisible() && !bar()->ReloadFileBtn->isVisible());
    QVERIFY(bar()->geometry().bottom() < tabs()->geometry().top());  // above the tabs
    // Nothing asked, the keyboard still in the editor.
    QVERIFY(answers.shown.isEmpty());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed()));
    type("b");
    QVERIFY(ed()->Lines().startsWith("ab"));
    // A click on the bar leaves the keyboard there too.
    QTest::mouseClick(bar()->KeepMineBtn, Qt::LeftButton);
    QVERIFY(!bar()->isVisible());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed()));
  }

  void reloadBringsTheTabsAlong() {
    const QString file = openCopy();
    const ScriptId changed = openAt(3);
    const ScriptId gone = openAt(5);
    const ScriptId same = openAt(7);
    const QByteArray sameText = ed()->Lines();
    QVERIFY(writeOutside(Writer::InPlace, otherVersion(file), file));
    QTRY_VERIFY_WITH_TIMEOUT(bar()->isVisible(), kNoticeWithin);
    QTest::mouseClick(bar()->ReloadBtn, Qt::LeftButton);
    QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.texts().join('|')));  // nothing unsaved: no question
    QVERIFY(!bar()->isVisible());
    QCOMPARE(Entries(form)[1], QStringLiteral("1: Outside"));
    QCOMPARE(Entries(form).size(), 89);
    // The tab of the script that is gone closed; the others stayed, with the file's text.
    QCOMPARE(form->Tabs->OpenScriptIds(), (QList<ScriptId>{changed, same}));
    QCOMPARE(form->Tabs->CurrentScript(), std::optional<ScriptId>(same));
    QCOMPARE(ed()->Lines(), sameText);
    QVERIFY(form->Tabs->OpenScript(changed));
    QCOMPARE(ed()->Lines(), QByteArray("changed outside\n"));
    QVERIFY(!form->Tabs->AnyModified());
    QVERIFY(!list()->ListModified);
    QVERIFY(!form->Tabs->OpenScriptIds().contains(gone));
    // What was read is what Scrivel knows now: a save asks nothing.
    type("x");
    cmd(Cmd::SaveScript)->trigger();
    QVERIFY(answers.shown.isEmpty());
    QCOMPARE(textInFile(file, changed), QByteArray("xchanged outside\n"));
  }

  // The list's own reload reads the file too: unchanged tabs follow it, edited ones
  // keep their edits, as that reload always did.
  void reloadListBringsUnchangedTabsAlong() {
    const QString file = openCopy();
    const ScriptId changed = openAt(3);
    const ScriptId edited = openAt(7);
    type("mine ");
    const QByteArray mine = ed()->Lines();
    list()->Select(20);
    cmd(Cmd::Insert)->trigger();  // the list reload is there for list changes
    QVERIFY(writeOutside(Writer::InPlace, otherVersion(file), file));
    QTRY_VERIFY_WITH_TIMEOUT(bar()->isVisible(), kNoticeWithin);
    answers.boxAnswers = {int(Messages::Yes)};
    cmd(Cmd::ReloadList)->trigger();
    QCOMPARE(answers.texts(), QStringList{QString::fromUtf8(Msg::ReloadQuestion)});
    QVERIFY(!bar()->isVisible());
    QCOMPARE(Entries(form).size(), 89);
    QCOMPARE(form->Tabs->CurrentScript(), std::optional<ScriptId>(edited));
    QCOMPARE(ed()->Lines(), mine);
    QVERIFY(form->Tabs->ShownTabModified());
    QVERIFY(form->Tabs->OpenScript(changed));
    QCOMPARE(ed()->Lines(), QByteArray("changed outside\n"));
    QVERIFY(!form->Tabs->ShownTabModified());
  }

  void reloadWithUnsavedChangesAsksFirst_data() {
    QTest::addColumn<bool>("inList");  // the unsaved change: in the list, or in a tab
    QTest::addColumn<int>("answer");
    QTest::newRow("tab, yes") << false << int(Messages::Yes);
    QTest::newRow("tab, no") << false << int(Messages::No);
    QTest::newRow("list, yes") << true << int(Messages::Yes);
    QTest::newRow("list, no") << true << int(Messages::No);
  }
  void reloadWithUnsavedChangesAsksFirst() {
    QFETCH(bool, inList);
    QFETCH(int, answer);
    const QString file = openCopy();
    const ScriptId changed = openAt(3);
    const QByteArray before = ed()->Lines();
    if (inList) {
      list()->Select(10);
      cmd(Cmd::Insert)->trigger();
    } else {
      type("edit ");
    }
    QVERIFY(writeOutside(Writer::ByRename, otherVersion(file), file));
    QTRY_VERIFY_WITH_TIMEOUT(bar()->isVisible(), kNoticeWithin);
    answers.boxAnswers = {answer};
    QTest::mouseClick(bar()->ReloadBtn, Qt::LeftButton);
    // Before it asks, what the window holds, unsaved changes included, is kept.
    QCOMPARE(answers.texts(), QStringList{reloadQuestion(Msg::ReloadDropsChanges, file)});
    QCOMPARE(answers.shown[0].defaultButton, Messages::No);
    QCOMPARE(inFile(TBackups(file).List().last().Path, "s.size.to_s"), QByteArray(inList ? "91" : "90"));
    if (!inList) QVERIFY(textInFile(TBackups(file).List().last().Path, changed).startsWith("edit "));
    QCOMPARE(form->Tabs->CurrentScript(), std::optional<ScriptId>(changed));
    if (answer == Messages::Yes) {
      QVERIFY(!bar()->isVisible());
      QCOMPARE(Entries(form).size(), 89);
      QVERIFY(!list()->ListModified);
      QCOMPARE(ed()->Lines(), QByteArray("changed outside\n"));  // the edit dropped
      QVERIFY(!form->Tabs->AnyModified());
      QCOMPARE(tabs()->TabBar()->tabText(0), "&1 " + Entries(form)[3].mid(3));
    } else {
      QVERIFY(bar()->isVisible());
      QCOMPARE(Entries(form).size(), inList ? 91 : 90);
      QCOMPARE(list()->ListModified, inList);
      QCOMPARE(ed()->Lines(), inList ? before : "edit " + before);
      QCOMPARE(form->Tabs->AnyModified(), !inList);
    }
  }

  void keepMineThenSaveWritesWithoutAQuestion() {
    const QString file = openCopy();
    QVERIFY(writeOutside(Writer::InPlace, FixturePath("rpganimation/Data/Scripts.rxdata"), file));
    QTRY_VERIFY_WITH_TIMEOUT(bar()->isVisible(), kNoticeWithin);
    QTest::mouseClick(bar()->KeepMineBtn, Qt::LeftButton);
    QVERIFY(!bar()->isVisible());
    // Kept over that version only: the next change outside shows again.
    QVERIFY(writeOutside(Writer::InPlace, otherVersion(file), file));
    QTRY_VERIFY_WITH_TIMEOUT(barSays(changedText()), kNoticeWithin);
    QTest::mouseClick(bar()->KeepMineBtn, Qt::LeftButton);
    QCOMPARE(Entries(form).size(), 90);  // everything as it was
    QVERIFY(!Entries(form).contains("1: Outside"));
    list()->Select(10);
    cmd(Cmd::Insert)->trigger();
    cmd(Cmd::SaveList)->trigger();
    QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.texts().join('|')));
    QVERIFY(!list()->ListModified);
    QCOMPARE(inFile(file, "s.size.to_s"), QByteArray("91"));
    QCOMPARE(inFile(file, "s[1][1]"), inFile(FixturePath("rmxp105-default/Data/Scripts.rxdata"), "s[1][1]"));
  }

  void saveAfterAChangeOutsideAsks_data() {
    QTest::addColumn<int>("command");
    QTest::newRow("save list") << int(Cmd::SaveList);
    QTest::newRow("save script") << int(Cmd::SaveScript);
    QTest::newRow("save all") << int(Cmd::SaveAll);
    QTest::newRow("save project") << int(Cmd::SaveProject);
  }
  void saveAfterAChangeOutsideAsks() {
    QFETCH(int, command);
    const QString file = openCopy();
    const ScriptId id = openAt(3);
    type("mine ");
    list()->Select(10);
    cmd(Cmd::Insert)->trigger();
    // Saved right after the other program wrote: the question does not wait for the bar.
    QVERIFY(writeOutside(Writer::InPlace, otherVersion(file), file));
    const QByteArray theirs = ReadAll(file);
    answers.boxAnswers = {int(Messages::No)};
    cmd(Cmd(command))->trigger();
    QCOMPARE(answers.texts(), QStringList{overwriteQuestion()});
    QCOMPARE(answers.shown[0].kind, Messages::Kind::Warning);
    QVERIFY(ReadAll(file) == theirs);  // nothing written
    QVERIFY(list()->ListModified);
    QVERIFY(form->Tabs->AnyModified());
    QVERIFY(TBackups(file).List().isEmpty());  // not even a backup taken

    // Asked again, and this time overwritten.
    answers.clear();
    answers.boxAnswers = {int(Messages::Yes)};
    cmd(Cmd(command))->trigger();
    QCOMPARE(answers.texts(), QStringList{overwriteQuestion()});
    QCOMPARE(textInFile(file, id).startsWith("mine "), command != int(Cmd::SaveList));
    QCOMPARE(inFile(file, "s.size.to_s"), QByteArray("91"));
    QTRY_VERIFY_WITH_TIMEOUT(!bar()->isVisible(), kNoticeWithin);
    // Their version is not lost: it is kept as a backup (a project save writes twice).
    const QList<TBackups::Version> kept = TBackups(file).List();
    QVERIFY(
        std::any_of(kept.begin(), kept.end(), [&](const TBackups::Version& v) { return ReadAll(v.Path) == theirs; }));
  }

  void overwrittenAfterOurSave_data() {
    QTest::addColumn<bool>("saveAgain");  // or reload the file
    QTest::newRow("save it again") << true;
    QTest::newRow("reload the file") << false;
  }
  void overwrittenAfterOurSave() {
    QFETCH(bool, saveAgain);
    const QString file = openCopy();
    const QByteArray stale = ReadAll(file);  // the other program's copy from before our save
    const ScriptId id = openAt(3);
    type("saved ");
    cmd(Cmd::SaveScript)->trigger();
    list()->Select(10);
    cmd(Cmd::Insert)->trigger();  // unsaved in the list
    type("unsaved ");             // and in the tab
    QVERIFY(writeOutside(Writer::InPlace, FixturePath("rmxp105-default/Data/Scripts.rxdata"), file));
    QTRY_VERIFY_WITH_TIMEOUT(barSays(QString::fromUtf8(Msg::OverwrittenOutside)), kNoticeWithin);
    QVERIFY(bar()->SaveAgainBtn->isVisible() && bar()->ReloadFileBtn->isVisible());
    QVERIFY(!bar()->ReloadBtn->isVisible() && !bar()->KeepMineBtn->isVisible());

    if (saveAgain) {
      QTest::mouseClick(bar()->SaveAgainBtn, Qt::LeftButton);
      QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.texts().join('|')));  // the button was the answer
      QVERIFY(!bar()->isVisible());
      // Scrivel's version: the saved script and the list as the window holds it; the
      // tab's unsaved edit stays unsaved.
      QVERIFY(textInFile(file, id).startsWith("saved "));
      QVERIFY(!textInFile(file, id).contains("unsaved"));
      QCOMPARE(inFile(file, "s.size.to_s"), QByteArray("91"));
      QVERIFY(!list()->ListModified);
      QVERIFY(form->Tabs->AnyModified());
      QVERIFY(ed()->Lines().startsWith("saved unsaved "));
      QVERIFY(ReadAll(TBackups(file).List().last().Path) == stale);
    } else {
      answers.boxAnswers = {int(Messages::Yes)};
      QTest::mouseClick(bar()->ReloadFileBtn, Qt::LeftButton);
      QCOMPARE(answers.texts(), QStringList{reloadQuestion(Msg::ReloadDropsChanges, file)});
      QVERIFY(!bar()->isVisible());
      QVERIFY(ReadAll(file) == stale);
      QCOMPARE(Entries(form).size(), 90);
      QCOMPARE(ed()->Lines(), textInFile(file, id));
      QVERIFY(!ed()->Lines().contains("saved "));
      QVERIFY(!form->Tabs->AnyModified());
    }
  }

  void ourOverwrittenSaveIsKeptBeforeTheBarShows() {
    // Saved in Scrivel, then the other program writes its older copy over it: the
    // saved version is nowhere but in the window, until the guard keeps it.
    const QString file = openCopy();
    const ScriptId id = openAt(3);
    type("saved ");
    cmd(Cmd::SaveScript)->trigger();
    const QByteArray ours = ReadAll(file);
    QVERIFY(writeOutside(Writer::InPlace, FixturePath("rmxp105-default/Data/Scripts.rxdata"), file));
    QTRY_VERIFY_WITH_TIMEOUT(barSays(QString::fromUtf8(Msg::OverwrittenOutside)), kNoticeWithin);
    QVERIFY(newestVersion(file) == ours);
    const QByteArray theirs = ReadAll(file);

    // Reload the file asks first, says where Scrivel's version is, and Enter keeps it.
    answers.boxAnswers = {int(Messages::No)};
    QTest::mouseClick(bar()->ReloadFileBtn, Qt::LeftButton);
    QCOMPARE(answers.texts(), QStringList{reloadQuestion(Msg::ReloadDropsOurSave, file)});
    QVERIFY(answers.texts()[0].contains("backup " + QString::number(TBackups(file).List().last().Number) + " in"));
    QCOMPARE(answers.shown[0].defaultButton, Messages::No);
    QVERIFY(bar()->isVisible());
    QVERIFY(ed()->Lines().startsWith("saved "));
    answers.clear();
    answers.boxAnswers = {int(Messages::Yes)};
    QTest::mouseClick(bar()->ReloadFileBtn, Qt::LeftButton);
    QCOMPARE(answers.texts(), QStringList{reloadQuestion(Msg::ReloadDropsOurSave, file)});
    QVERIFY(!bar()->isVisible());
    QVERIFY(!ed()->Lines().startsWith("saved "));
    QVERIFY(ReadAll(file) == theirs);
    // And the kept version is the saved one, whole: restore puts it back.
    QVERIFY(newestVersion(file) == ours);
    QVERIFY(textInFile(TBackups(file).List().last().Path, id).startsWith("saved "));
  }

  void anOutsideChangeKeepsWhatScrivelRead() {
    // Read, never saved from Scrivel: what the window shows is the file as read, and
    // the other program's write leaves it nowhere else; it is kept too.
    const QString file = openCopy();
    const QByteArray read = ReadAll(file);
    QVERIFY(TBackups(file).List().isEmpty());
    QVERIFY(writeOutside(Writer::InPlace, otherVersion(file), file));
    QTRY_VERIFY_WITH_TIMEOUT(barSays(changedText()), kNoticeWithin);
    QCOMPARE(TBackups(file).List().size(), 1);
    QVERIFY(newestVersion(file) == read);
  }

  void keepMineLeavesTheProjectUnsaved_data() {
    // What the other program leaves at the path, how the bar says it, and whether a
    // save can write there.
    QTest::addColumn<QString>("outside");
    QTest::addColumn<QString>("says");
    QTest::addColumn<bool>("inEditor");  // Ctrl+S pressed in the clean tab, else in the list
    QTest::newRow("deleted") << "rm" << QString::fromUtf8(Msg::DeletedOutside) << false;
    QTest::newRow("deleted, Ctrl+S in the tab") << "rm" << QString::fromUtf8(Msg::DeletedOutside) << true;
    QTest::newRow("replaced by a folder") << "folder" << QString::fromUtf8(Msg::ReplacedByFolderOutside) << false;
    QTest::newRow("replaced by a named pipe") << "fifo" << QString::fromUtf8(Msg::ReplacedOutside) << false;
    QTest::newRow("changed, nothing unsaved") << "cp" << QString::fromUtf8(Msg::ChangedOutside) << false;
    QTest::newRow("changed, Ctrl+S in the tab") << "cp" << QString::fromUtf8(Msg::ChangedOutside) << true;
  }
  void keepMineLeavesTheProjectUnsaved() {
    QFETCH(QString, outside);
    QFETCH(QString, says);
    const QString file = openCopy();
    const QByteArray mine = ReadAll(file);
    openAt(3);
    QVERIFY(!list()->ListModified && !cmd(Cmd::SaveProject)->isEnabled());
    if (outside == "cp") {
      QVERIFY(writeOutside(Writer::InPlace, FixturePath("rpganimation/Data/Scripts.rxdata"), file));
    } else {
      QVERIFY(run(QStringLiteral("rm"), {file}));
      if (outside == "folder") QVERIFY(run(QStringLiteral("mkdir"), {file}));
      if (outside == "fifo") QVERIFY(run(QStringLiteral("mkfifo"), {file}));
    }
    QTRY_VERIFY_WITH_TIMEOUT(barSays(FormatMessage(says.toUtf8().constData(), QStringLiteral("Scripts.rxdata"))),
                             kNoticeWithin);
    QTest::mouseClick(bar()->KeepMineBtn, Qt::LeftButton);
    QVERIFY(!bar()->isVisible());
    // Unsaved now: the marker, Save enabled, and closing asks.
    QVERIFY(list()->ListModified);
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script *"));
    QVERIFY(cmd(Cmd::SaveList)->isEnabled() && cmd(Cmd::SaveProject)->isEnabled());
    answers.closeAnswers = {int(TCloseTabForm::CancelResult)};
    cmd(Cmd::CloseProject)->trigger();
    QCOMPARE(answers.questions, QStringList{"There are unsaved changes in the script list.\nWhat do you want to do?"});
    QVERIFY(form->Project->IsOpen());

    // Ctrl+S writes Scrivel's version back, asking nothing: in the list, and in a tab
    // with no edits of its own.
    QFETCH(bool, inEditor);
    QVERIFY(!form->Tabs->AnyModified() && !cmd(Cmd::SaveScript)->isEnabled());
    if (inEditor)
      KeyTo(ed(), Qt::Key_S, Qt::ControlModifier);
    else
      KeyTo(list()->ScriptList, Qt::Key_S, Qt::ControlModifier);
    if (outside == "folder" || outside == "fifo") {
      // Nothing is written over what stands there; it says so and what to do.
      QCOMPARE(answers.texts(), QStringList{FormatMessage(Msg::SaveOverNonFile, file)});
      QVERIFY(list()->ListModified);
      QVERIFY(!QFileInfo(file).isFile());
      QVERIFY(run(QStringLiteral("rm"), {"-r", file}));
      answers.clear();
      KeyTo(list()->ScriptList, Qt::Key_S, Qt::ControlModifier);
    }
    QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.texts().join('|')));
    QVERIFY(!list()->ListModified);
    QVERIFY(ReadAll(file) == mine);
  }

  void reloadingAMissingFileSaysItIsMissing_data() {
    QTest::addColumn<bool>("fromTheBar");  // or the list's own reload
    QTest::addColumn<bool>("folder");      // a folder stands there, or nothing
    QTest::newRow("bar, deleted") << true << false;
    QTest::newRow("bar, a folder") << true << true;
    QTest::newRow("list reload, deleted") << false << false;
    QTest::newRow("list reload, a folder") << false << true;
  }
  void reloadingAMissingFileSaysItIsMissing() {
    QFETCH(bool, fromTheBar);
    QFETCH(bool, folder);
    const QString file = openCopy();
    openAt(3);
    type("mine ");
    if (!fromTheBar) {
      list()->Select(10);
      cmd(Cmd::Insert)->trigger();  // the list's reload is there for its changes
    }
    QVERIFY(run(QStringLiteral("rm"), {file}));
    if (folder) QVERIFY(run(QStringLiteral("mkdir"), {file}));
    QTRY_VERIFY_WITH_TIMEOUT(bar()->isVisible(), kNoticeWithin);
    answers.boxAnswers = {int(Messages::Yes)};
    if (fromTheBar)
      QTest::mouseClick(bar()->ReloadBtn, Qt::LeftButton);
    else
      cmd(Cmd::ReloadList)->trigger();
    const QString said = FormatMessage(folder ? Msg::ReloadNotAFile : Msg::ReloadMissing, file);
    const QStringList expected =
        fromTheBar ? QStringList{said} : QStringList{QString::fromUtf8(Msg::ReloadQuestion), said};
    QCOMPARE(answers.texts(), expected);
    // Nothing dropped.
    QVERIFY(form->Project->IsOpen());
    QCOMPARE(Entries(form).size(), fromTheBar ? 90 : 91);
    QVERIFY(ed()->Lines().startsWith("mine "));
    QVERIFY(form->Tabs->AnyModified());
  }

  void questionsThatDropWorkDefaultToKeepingIt_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("reload with an unsaved tab") << "bar reload";
    QTest::newRow("reload over our save") << "bar reload the file";
    QTest::newRow("the list's reload") << "list reload";
    QTest::newRow("save over the other program's version") << "save";
  }
  void questionsThatDropWorkDefaultToKeepingIt() {
    QFETCH(QString, action);
    const QString file = openCopy();
    openAt(3);
    type("mine ");
    if (action == "bar reload the file") cmd(Cmd::SaveScript)->trigger();
    if (action == "list reload") {
      list()->Select(10);
      cmd(Cmd::Insert)->trigger();
    }
    QVERIFY(writeOutside(Writer::InPlace, otherVersion(file), file));
    QTRY_VERIFY_WITH_TIMEOUT(bar()->isVisible(), kNoticeWithin);
    if (action == "bar reload") QTest::mouseClick(bar()->ReloadBtn, Qt::LeftButton);
    if (action == "bar reload the file") QTest::mouseClick(bar()->ReloadFileBtn, Qt::LeftButton);
    if (action == "list reload") cmd(Cmd::ReloadList)->trigger();
    if (action == "save") cmd(Cmd::SaveScript)->trigger();
    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].defaultButton, Messages::No);
  }

  void copiesOfACutShortSaveAreNamedAtOpen() {
    // A save killed between removing its copies left the one of what it was writing;
    // the file holds the version before (its write was put back).
    const QString dir = CopyFixture(*tmp, "rmxp105-default");
    const QString file = dir + "/Data/Scripts.rxdata";
    const qint64 gone = ReadAll("/proc/sys/kernel/pid_max").trimmed().toLongLong() + 1;
    const QString copy = dir + "/Data/.Scripts.rxdata.scrivel-" + QSysInfo::machineHostName() + "-" +
                         QString::number(gone) + "-00c0ffee.new";
    QVERIFY(QFile::copy(FixturePath("rpganimation/Data/Scripts.rxdata"), copy));
    answers.chosenFile = dir + "/Game.rxproj";
    form->Project->OpenProjectExecute();
    QVERIFY(form->Project->IsOpen());
    QCOMPARE(answers.texts().size(), 1);
    QVERIFY2(answers.texts()[0].startsWith(QString::fromUtf8(Msg::LeftBehindCopies).section("%s", 0, 0)) &&
                 answers.texts()[0].contains("what was being saved in " + copy),
             qPrintable(answers.texts()[0]));
    QVERIFY(QFile::exists(copy));
  }

  void sameBytesAgainAreNoChange_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("copy");  // the same bytes copied over, or only touched
    QTest::newRow("touch") << "touch" << false;
    QTest::newRow("same bytes by rename") << QString() << true;
  }
  void sameBytesAgainAreNoChange() {
    QFETCH(QString, program);
    QFETCH(bool, copy);
    const QString file = openCopy();
    const ScriptId id = openAt(3);
    QTest::qWait(20);  // a new time stamp, whatever the clock's step
    if (copy) {
      QVERIFY(QFile::copy(file, tmp->filePath("same.rxdata")));
      QVERIFY(writeOutside(Writer::ByRename, tmp->filePath("same.rxdata"), file));
    } else {
      QVERIFY(run(program, {file}));
    }
    QTest::qWait(300);  // several times what the watch waits for events to settle
    QVERIFY(!bar()->isVisible());
    type("x");
    cmd(Cmd::SaveScript)->trigger();
    QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.texts().join('|')));
    QVERIFY(textInFile(file, id).startsWith("x"));
  }

  void aRemovedFileThatComesBackIsSeen() {
    const QString file = openCopy();
    QVERIFY(QFile::copy(file, tmp->filePath("same.rxdata")));
    QVERIFY(run(QStringLiteral("rm"), {file}));
    QTRY_VERIFY_WITH_TIMEOUT(barSays(FormatMessage(Msg::DeletedOutside, QStringLiteral("Scripts.rxdata"))),
                             kNoticeWithin);
    // Only the folder's watch sees the file come back; with the same bytes it is no change.
    QVERIFY(run(QStringLiteral("cp"), {tmp->filePath("same.rxdata"), file}));
    QTRY_VERIFY_WITH_TIMEOUT(!bar()->isVisible(), kNoticeWithin);
    // And a change after that is seen on the new file.
    QVERIFY(writeOutside(Writer::InPlace, otherVersion(file), file));
    QTRY_VERIFY_WITH_TIMEOUT(barSays(changedText()), kNoticeWithin);
  }

  void windowSavesKeepBackups() {
    const QString file = openCopy();
    const QByteArray original = ReadAll(file);
    openAt(3);
    type("1");
    cmd(Cmd::SaveScript)->trigger();
    const QByteArray first = ReadAll(file);
    type("2");
    cmd(Cmd::SaveScript)->trigger();
    const QList<TBackups::Version> versions = TBackups(file).List();
    QCOMPARE(versions.size(), 2);
    QVERIFY(ReadAll(versions[0].Path) == original);
    QVERIFY(ReadAll(versions[1].Path) == first);
    QVERIFY(!versions[0].Path.startsWith(tmp->path()));  // never inside the project
  }

  void aCacheThatTakesNoBackupsIsSaidOnce() {
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    QFile plain(tmp->filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    qputenv("XDG_CACHE_HOME", QFile::encodeName(tmp->filePath("plain/cache")));
    const QString file = openCopy();
    const ScriptId id = openAt(3);
    type("1");
    cmd(Cmd::SaveScript)->trigger();
    type("2");
    cmd(Cmd::SaveScript)->trigger();
    qputenv("XDG_CACHE_HOME", cache);
    QCOMPARE(answers.shown.size(), 1);
    QVERIFY(answers.shown[0].text.startsWith(QString::fromUtf8(Msg::BackupFailed).section("%s", 0, 0)));
    QVERIFY(answers.shown[0].text.contains(tmp->filePath("plain/cache")));
    QVERIFY(textInFile(file, id).startsWith("12"));  // both saves written
    QVERIFY(!form->Tabs->AnyModified());
  }
};

SCRIVEL_GUI_TEST_MAIN(TestFileChanges)
#include "test_filechanges.moc"
