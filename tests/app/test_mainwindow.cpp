// The main window with projects and the script list, driven as a user would.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>

#include "GuiFixture.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "app/Shortcuts.h"
#include "editor/SciDocumentTabControl.h"
#include "store/RubyEval.h"
#include "store/ScriptStore.h"
#include "store/StoreTesting.h"
#include "workspace/ScriptTabs.h"

// Records what the list asks of the script tabs.
class TSpyTabs : public TTabHooks {
 public:
  QList<ScriptId> opened, closed, ids;
  QList<QPair<ScriptId, QString>> renamed;
  int refreshed = 0;
  QList<bool> textsReloaded;  // dropEdits of each call
  bool OpenScript(ScriptId id) override {
    opened << id;
    return true;
  }
  void ScriptRenamed(ScriptId id, const QString& name) override { renamed.append({id, name}); }
  void CloseScriptDocument(ScriptId id) override {
    closed << id;
    ids.removeAll(id);
  }
  QList<ScriptId> OpenScriptIds() const override { return ids; }
  bool AnyTabModified() const override { return false; }
  QList<std::pair<ScriptId, QByteArray>> UnsavedTexts() override { return {}; }
  bool TabsHoldOnlyPlaceholder() const override { return true; }
  void RefreshTabNames() override { ++refreshed; }
  void ReloadScriptTexts(bool dropEdits) override { textsReloaded << dropEdits; }
  std::optional<QByteArray> UnsavedText(ScriptId) override { return std::nullopt; }
  bool ShowUnsavedText(ScriptId id, const QByteArray&) override { return OpenScript(id); }
  std::optional<QByteArray> TabText(ScriptId) override { return std::nullopt; }
  bool EditTab(ScriptId, const QByteArray&, const QList<TReplaceRows::TEdit>&, bool) override { return false; }
};

class TestMainWindow : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;

  TScriptListPanel* list() { return form->ListPanel; }
  void open(const QString& path) {
    answers.chosenFile = path;
    form->Project->OpenProjectExecute();
  }
  QString openCopy(const QString& fixture) { return OpenFixtureCopy(form, answers, *tmp, fixture); }
  void select(int row) { list()->Select(row); }
  // Names stored in a file, read by Ruby itself.
  static QList<QByteArray> namesInFile(const QString& path) {
    TRubyEval r;
    EvalValue v = r.EvalString("Marshal.load(File.binread(" + QuoteRubyPath(path) + ")).map { |s| s[1] }");
    QList<QByteArray> out;
    for (const EvalValue& e : v.toArray()) out << e.toBytes();
    return out;
  }

 private slots:
  void init() { StartWindowTest(tmp, answers, form); }
  void cleanup() { EndWindowTest(tmp, form); }

  // --- opening ---------------------------------------------------------------
  void openProjectFile_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("probe");  // an entry the list must show
    QTest::newRow("rmxp105-default") << "rmxp105-default" << 90 << "0: Game_Temp";
    QTest::newRow("rpganimation") << "rpganimation" << 92 << "77: ";
    QTest::newRow("nf-testbed") << "nf-testbed" << 110 << "0: Game_Temp";
    QTest::newRow("reverseworld (Korean names)") << "reverseworld" << 93 << QString::fromUtf8("스크립트1");
    QTest::newRow("essentials") << "essentials-gen5-v17.2" << 223 << "================";
  }
  void openProjectFile() {
    QFETCH(QString, fixture);
    QFETCH(int, count);
    QFETCH(QString, probe);
    const QString dir = FixturePath(fixture);
    open(dir + "/Game.rxproj");
    QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.texts().join('|')));
    const QStringList e = Entries(form);
    QCOMPARE(e.size(), count);
    QCOMPARE(e.last(), QString::number(count - 1) + ": Main");
    bool found = false;
    for (const QString& s : e) found = found || s.startsWith(probe) || s.contains(probe);
    QVERIFY2(found, qPrintable(probe));
    QCOMPARE(list()->Selected(), -1);
    QCOMPARE(form->Project->ScriptsPath, dir + "/Data/Scripts.rxdata");
    QCOMPARE(form->Project->ProjectDir, dir + "/");
    QVERIFY(form->ControlsPanel->isVisible());
    QVERIFY(form->Action(Cmd::OpenGame)->isVisible());
    QVERIFY(form->Action(Cmd::RunGame)->isVisible());
    QVERIFY(form->Action(Cmd::CloseProject)->isEnabled());
    QVERIFY(form->Action(Cmd::ExecuteAll)->isEnabled());
    QVERIFY(!form->Action(Cmd::SaveList)->isEnabled());
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script"));
  }

  void openScriptsFileDirectly() {
    const QString path = FixturePath("rmxp105-default/Data/Scripts.rxdata");
    open(path);
    QVERIFY(answers.shown.isEmpty());
    QCOMPARE(Entries(form).size(), 90);
    QCOMPARE(form->Project->ScriptsPath, path);
    QVERIFY(form->Project->ProjectDir.isEmpty());
    QVERIFY(!form->Action(Cmd::OpenGame)->isVisible());
    QVERIFY(!form->Action(Cmd::RunGame)->isVisible());
  }

  void notNamedQuestion_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("scriptData");  // a real script file, or the project file's text
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opened");
    QTest::newRow("lower-case name, yes") << "scripts.rxdata" << true << int(Messages::Yes) << true;
    QTest::newRow("lower-case name, no") << "scripts.rxdata" << true << int(Messages::No) << false;
    QTest::newRow("other name, yes") << "Backup.rxdata" << true << int(Messages::Yes) << true;
    QTest::newRow("capital extension is no project") << "Game.RXPROJ" << false << int(Messages::Yes) << false;
  }
  void notNamedQuestion() {
    QFETCH(QString, fileName);
    QFETCH(bool, scriptData);
    QFETCH(int, answer);
    QFETCH(bool, opened);
    const QString dir = CopyFixture(*tmp, "rmxp105-default");
    const QString path = dir + "/Data/" + fileName;
    QVERIFY(QFile::copy(dir + (scriptData ? "/Data/Scripts.rxdata" : "/Game.rxproj"), path));
    answers.boxAnswers = {answer};
    open(path);
    QVERIFY(answers.shown.size() >= 1);
    QCOMPARE(int(answers.shown[0].kind), int(Messages::Kind::Warning));
    QCOMPARE(int(answers.shown[0].buttons), int(Messages::Buttons::YesNo));
    QCOMPARE(answers.shown[0].text, QString::fromUtf8(Msg::NotNamedScripts));
    if (opened) {
      QCOMPARE(answers.shown.size(), 1);
      QCOMPARE(form->Project->ScriptsPath, path);
      QCOMPARE(Entries(form).size(), 90);
    } else {
      QCOMPARE(answers.shown.size(), 2);
      QCOMPARE(answers.shown[1].text, QString::fromUtf8(Msg::LoadFailed));
      QVERIFY(form->Project->ScriptsPath.isEmpty());
      QVERIFY(!form->ControlsPanel->isVisible());
    }
    QVERIFY(form->Project->ProjectDir.isEmpty());
  }

  void brokenProject() {
    const QString dir = CopyFixture(*tmp, "rmxp105-default");
    QVERIFY(QFile::remove(dir + "/Data/Scripts.rxdata"));
    open(dir + "/Game.rxproj");
    QCOMPARE(answers.shown.size(), 2);
    QCOMPARE(int(answers.shown[0].kind), int(Messages::Kind::Error));
    QCOMPARE(answers.shown[0].text, QString::fromUtf8(Msg::ScriptsFileMissing));
    QCOMPARE(answers.shown[1].text, QString::fromUtf8(Msg::LoadFailed));
    QVERIFY(form->Project->ScriptsPath.isEmpty());
    QVERIFY(form->Project->ProjectDir.isEmpty());
    QVERIFY(!MenuVisible(form->MMScriptList));
  }

  void gameIniNamesTheScriptFile_data() {
    QTest::addColumn<QByteArray>("ini");  // empty: no Game.ini at all
    QTest::addColumn<QString>("scriptsAt");
    QTest::newRow("no Scripts key") << QByteArray("[Game]\r\nTitle=\xB9\xDD\xC0\xFC\r\n") << "Data/Scripts.rxdata";
    QTest::newRow("no Game.ini") << QByteArray() << "Data/Scripts.rxdata";
    QTest::newRow("other place, CP949 title")
        << QByteArray("[game]\nTitle=\xB9\xDD\xC0\xFC\xBC\xBC\xB0\xE8\nSCRIPTS = Other\\Code.rxdata\n")
        << "Other/Code.rxdata";
    // Written on Windows, where letter case does not matter; the files keep theirs.
    QTest::newRow("other letter case") << QByteArray("[Game]\r\nScripts=data\\SCRIPTS.RXDATA\r\n")
                                       << "Data/Scripts.rxdata";
    QTest::newRow("other letter case, deeper")
        << QByteArray("[Game]\r\nScripts=OTHER\\sub\\code.RXDATA\r\n") << "Other/Sub/Code.rxdata";
  }
  void gameIniNamesTheScriptFile() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, scriptsAt);
    const QString dir = CopyFixture(*tmp, "rmxp105-default");
    QFile::remove(dir + "/Game.ini");
    if (!ini.isEmpty()) {
      QFile f(dir + "/Game.ini");
      QVERIFY(f.open(QIODevice::WriteOnly));
      f.write(ini);
    }
    if (scriptsAt != "Data/Scripts.rxdata") {
      QDir().mkpath(QFileInfo(dir + "/" + scriptsAt).path());
      QVERIFY(QFile::rename(dir + "/Data/Scripts.rxdata", dir + "/" + scriptsAt));
    }
    open(dir + "/Game.rxproj");
    QVERIFY2(answers.shown.isEmpty(), qPrintable(answers.texts().join('|')));
    QCOMPARE(form->Project->ScriptsPath, dir + "/" + scriptsAt);
    QCOMPARE(Entries(form).size(), 90);
  }

  void cancelledOpenDialogLeavesNoProject() {
    openCopy("rmxp105-default");
    answers.clear();
    answers.chosenFile.clear();
    form->Project->OpenProjectExecute();
    QCOMPARE(answers.dialogRuns, 1);
    QVERIFY(answers.shown.isEmpty());
    QVERIFY(form->Project->ScriptsPath.isEmpty());
    QVERIFY(Entries(form).isEmpty());
    QVERIFY(!form->ControlsPanel->isVisible());
  }

  void cancelledListQuestionKeepsProjectAndShowsNoDialog() {
    const QString file = openCopy("rmxp105-default");
    select(1);
    form->Action(Cmd::Insert)->trigger();
    answers.clear();
    answers.closeAnswers = {TCloseTabForm::CancelResult};
    answers.chosenFile = FixturePath("nf-testbed/Game.rxproj");
    form->Action(Cmd::OpenProject)->trigger();
    QCOMPARE(answers.questions, QStringList{"There are unsaved changes in the script list.\nWhat do you want to do?"});
    QCOMPARE(answers.dialogRuns, 0);
    QCOMPARE(form->Project->ScriptsPath, file);
    QCOMPARE(Entries(form).size(), 91);
  }

  // --- the list ---------------------------------------------------------------
  void renameWithNonAsciiTextAndReopen() {
    const QString file = openCopy("rmxp105-default");
    const QString name = QString::fromUtf8("Größe – 名前 ✓ \"#{x}\" \\");
    select(3);
    QVERIFY(!list()->NameEdit->isReadOnly());
    list()->NameEdit->setText(name);
    QVERIFY(list()->NameModified);
    KeyTo(list()->NameEdit, Qt::Key_Return);
    QVERIFY(!list()->NameModified);
    QCOMPARE(Entries(form)[3], "3: " + name);
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script *"));
    QVERIFY(form->Action(Cmd::SaveList)->isEnabled());
    QVERIFY(form->Action(Cmd::SaveProject)->isEnabled());
    form->Action(Cmd::SaveList)->trigger();
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script"));
    QCOMPARE(namesInFile(file)[3], name.toUtf8());

    form->Project->CloseProjectExecute();
    open(file);
    QCOMPARE(Entries(form)[3], "3: " + name);
    select(3);
    QCOMPARE(list()->NameEdit->text(), name);
  }

  void enterWithoutChangeAppliesNothing() {
    openCopy("rmxp105-default");
    select(2);
    KeyTo(list()->NameEdit, Qt::Key_Return);
    QVERIFY(!list()->ListModified);
    QVERIFY(answers.shown.isEmpty());
  }

  void nameFieldTakesNoEditsWithoutSelection() {
    openCopy("rmxp105-default");
    QCOMPARE(list()->Selected(), -1);
    KeyTo(list()->NameEdit, Qt::Key_A);
    QCOMPARE(list()->NameEdit->text(), QString());
    QVERIFY(!list()->NameModified);
  }

  void pendingNameIsOfferedWhenSelectionChanges_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("yes applies it") << int(Messages::Yes);
    QTest::newRow("no drops it") << int(Messages::No);
  }
  void pendingNameIsOfferedWhenSelectionChanges() {
    QFETCH(int, answer);
    openCopy("rmxp105-default");
    const QString old = Entries(form)[4];
    select(4);
    list()->NameEdit->setText("Renamed");
    answers.boxAnswers = {answer};
    select(5);
    QCOMPARE(answers.texts(), QStringList{QString::fromUtf8(Msg::NameAltered)});
    QCOMPARE(Entries(form)[4], answer == Messages::Yes ? QString("4: Renamed") : old);
    QCOMPARE(list()->ListModified, answer == Messages::Yes);
    QCOMPARE(list()->NameEdit->text(), Entries(form)[5].mid(3));
    QVERIFY(!list()->NameModified);
  }

  void pendingNameCountsWhenTheProjectCloses_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("nameInFile");
    QTest::newRow("save applies and writes it") << int(TCloseTabForm::SaveResult) << true << "Pending";
    QTest::newRow("discard drops it") << int(TCloseTabForm::DiscardResult) << true << "Scene_Title";
    QTest::newRow("cancel keeps it") << int(TCloseTabForm::CancelResult) << false << "Scene_Title";
  }
  void pendingNameCountsWhenTheProjectCloses() {
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(QString, nameInFile);
    const QString file = openCopy("rmxp105-default");
    const int pos = int(namesInFile(file).indexOf("Scene_Title"));
    select(pos);
    list()->NameEdit->setText("Pending");  // typed, Enter not pressed
    answers.clear();
    answers.closeAnswers = {answer};
    form->Action(Cmd::CloseProject)->trigger();
    QCOMPARE(answers.questions, QStringList{"There are unsaved changes in the script list.\nWhat do you want to do?"});
    QCOMPARE(form->Project->ScriptsPath.isEmpty(), closed);
    QCOMPARE(QString::fromUtf8(namesInFile(file)[pos]), nameInFile);
    if (!closed) QCOMPARE(list()->NameEdit->text(), QStringLiteral("Pending"));
  }

  void firstArrowSelectsTheFirstEntry_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("down") << int(Qt::Key_Down);
    QTest::newRow("up") << int(Qt::Key_Up);
  }
  void firstArrowSelectsTheFirstEntry() {
    QFETCH(int, key);
    openCopy("rmxp105-default");
    QCOMPARE(list()->Selected(), -1);
    KeyTo(list()->ScriptList, Qt::Key(key));
    QCOMPARE(list()->Selected(), 0);
    KeyTo(list()->ScriptList, Qt::Key_Down);
    QCOMPARE(list()->Selected(), 1);
  }

  void insertAtSelectedPosition() {
    openCopy("rmxp105-default");
    const QStringList before = Entries(form);
    select(1);
    form->Action(Cmd::Insert)->trigger();
    const QStringList after = Entries(form);
    QCOMPARE(after.size(), before.size() + 1);
    QCOMPARE(after[0], before[0]);
    QCOMPARE(after[1], QStringLiteral("1: "));
    QCOMPARE(after[2], "2: " + before[1].mid(3));
    QCOMPARE(after.last(), "90: Main");
    QCOMPARE(list()->Selected(), 1);
    QCOMPARE(list()->NameEdit->text(), QString());
    QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script *"));
  }

  void insertWithoutSelectionGoesAboveLast() {
    openCopy("rmxp105-default");
    form->Action(Cmd::Insert)->trigger();
    const QStringList after = Entries(form);
    QCOMPARE(after.size(), 91);
    QCOMPARE(after[89], QStringLiteral("89: "));
    QCOMPARE(after[90], QStringLiteral("90: Main"));
    QCOMPARE(list()->Selected(), -1);
  }

  void deleteKeepsPosition_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selectedAfter");
    QTest::newRow("middle") << 10 << 10;
    QTest::newRow("last") << 89 << 88;
    QTest::newRow("first") << 0 << 0;
  }
  void deleteKeepsPosition() {
    QFETCH(int, row);
    QFETCH(int, selectedAfter);
    openCopy("rmxp105-default");
    const QStringList before = Entries(form);
    select(row);
    form->Action(Cmd::Delete)->trigger();
    const QStringList after = Entries(form);
    QCOMPARE(after.size(), 89);
    QCOMPARE(list()->Selected(), selectedAfter);
    if (row < 89) QCOMPARE(after[row], QString::number(row) + ": " + before[row + 1].section(": ", 1));
    QCOMPARE(list()->NameEdit->text(), after[selectedAfter].section(": ", 1));
    QVERIFY(list()->ListModified);
  }

  void deleteOnlyEntryLeavesEmptyList() {
    const QString dir = CopyFixture(*tmp, "rmxp105-default");
    const QString file = dir + "/Data/Scripts.rxdata";
    TRubyEval r;
    r.EvalString("File.binwrite(" + QuoteRubyPath(file) +
                 ", Marshal.dump([[7, 'Only'.b, Zlib::Deflate.deflate('p 1')]]))");
    QVERIFY(r.Succeeded());
    open(file);
    QCOMPARE(Entries(form), QStringList{"0: Only"});
    select(0);
    form->Action(Cmd::Delete)->trigger();
    QVERIFY(Entries(form).isEmpty());
    QCOMPARE(list()->Selected(), -1);
    form->Action(Cmd::Delete)->trigger();  // nothing selected: nothing happens
    QVERIFY(answers.shown.isEmpty());
  }

  void saveWritesTheSameBytes() {
    const QString file = openCopy("nf-testbed");
    const QByteArray original = ReadAll(file);
    select(3);
    form->Action(Cmd::Insert)->trigger();
    select(3);
    form->Action(Cmd::Delete)->trigger();  // back to the loaded collection
    QVERIFY(list()->ListModified);
    form->Action(Cmd::SaveList)->trigger();
    QVERIFY(answers.shown.isEmpty());
    QVERIFY(ReadAll(file) == original);
    QVERIFY(!form->Action(Cmd::SaveList)->isEnabled());
    QVERIFY(!form->Action(Cmd::ReloadList)->isEnabled());
    QVERIFY(!form->Action(Cmd::SaveProject)->isEnabled());
  }

  void invalidUtf8NameSurvivesSave() {
    const QString dir = CopyFixture(*tmp, "rmxp105-default");
    const QString file = dir + "/Data/Scripts.rxdata";
    TRubyEval r;
    r.EvalString("d = Marshal.load(File.binread(" + QuoteRubyPath(file) +
                 ")); d[2][1] = \"Pok\\xE9mon\".b; "
                 "File.binwrite(" +
                 QuoteRubyPath(file) + ", Marshal.dump(d))");
    QVERIFY(r.Succeeded());
    open(file);
    QCOMPARE(Entries(form)[2], QString::fromUtf8("2: Pok\uFFFDmon"));
    select(2);
    QCOMPARE(list()->NameEdit->text(), QString::fromUtf8("Pok\uFFFDmon"));
    select(5);  // leaving it unchanged asks nothing
    QVERIFY(answers.shown.isEmpty());
    list()->NameEdit->setText("Five");
    KeyTo(list()->NameEdit, Qt::Key_Return);
    form->Action(Cmd::SaveList)->trigger();
    const QList<QByteArray> names = namesInFile(file);
    QCOMPARE(names[2], QByteArray("Pok\xE9mon"));
    QCOMPARE(names[5], QByteArray("Five"));
  }

  void reloadRestoresTheFile_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("yes") << int(Messages::Yes);
    QTest::newRow("no") << int(Messages::No);
  }
  void reloadRestoresTheFile() {
    QFETCH(int, answer);
    openCopy("rmxp105-default");
    select(88);
    form->Action(Cmd::Insert)->trigger();
    form->Action(Cmd::Insert)->trigger();
    answers.boxAnswers = {answer};
    form->Action(Cmd::ReloadList)->trigger();
    QCOMPARE(answers.texts(), QStringList{QString::fromUtf8(Msg::ReloadQuestion)});
    if (answer == Messages::Yes) {
      QCOMPARE(Entries(form).size(), 90);
      QCOMPARE(list()->Selected(), 88);
      QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script"));
      QVERIFY(!form->Action(Cmd::ReloadList)->isEnabled());
    } else {
      QCOMPARE(Entries(form).size(), 92);
      QVERIFY(list()->ListModified);
    }
  }

  void duplicateIdsMarkTheList() {
    // Records 3 and 4 carry the id of record 2: they get new ids, the list is
    // marked changed until it is saved, and the user is told how many.
    const QString dir = CopyFixture(*tmp, "rmxp105-default");
    const QString file = dir + "/Data/Scripts.rxdata";
    TRubyEval r;
    r.EvalString("a = Marshal.load(File.binread(" + QuoteRubyPath(file) +
                 ")); a[3][0] = a[4][0] = a[2][0];"
                 " File.binwrite(" +
                 QuoteRubyPath(file) + ", Marshal.dump(a))");
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    const QString told = FormatMessage(Msg::DuplicateIdsReplaced, QStringLiteral("2"));
    const QByteArray ids = "@records.map { |s| s[0] }.join(' ')";
    open(dir + "/Game.rxproj");
    QCOMPARE(answers.texts(), QStringList{told});
    QCOMPARE(Entries(form).size(), 90);
    QVERIFY(list()->ListModified);
    QVERIFY(form->Action(Cmd::SaveList)->isEnabled());
    // The new ids come from the file: the same at every reading of it.
    const QByteArray given = StoreTesting::Eval(*form->Store, ids).toBytes();
    answers.clear();
    answers.boxAnswers = {Messages::Yes};
    form->Action(Cmd::ReloadList)->trigger();
    QCOMPARE(answers.texts(), (QStringList{QString::fromUtf8(Msg::ReloadQuestion), told}));
    QCOMPARE(StoreTesting::Eval(*form->Store, ids).toBytes(), given);
    QVERIFY(list()->ListModified);
    form->Action(Cmd::SaveList)->trigger();
    QVERIFY(!list()->ListModified);
    QCOMPARE(
        r.EvalString("Marshal.load(File.binread(" + QuoteRubyPath(file) + ")).map { |s| s[0] }.uniq.size").toInteger(),
        90);
  }

  void failureMessages_data() {
    QTest::addColumn<QByteArray>("setup");  // Ruby that breaks the collection
    QTest::addColumn<QString>("command");   // what the user does
    QTest::addColumn<QString>("message");   // the start of the message shown
    QTest::newRow("list rebuild") << QByteArray("def self.names; raise 'gone'; end") << "reload"
                                  << QString::fromUtf8(Msg::ListReloadFailed);
    QTest::newRow("record id not an Integer")
        << QByteArray("@records[4][0] = 'x'") << "delete" << QString::fromUtf8(Msg::InvalidScriptId);
    QTest::newRow("open with bad id") << QByteArray("@records[4][0] = nil") << "open"
                                      << QString::fromUtf8(Msg::InvalidScriptId);
    QTest::newRow("rename refused") << QByteArray("@records[4].freeze") << "rename"
                                    << QString::fromUtf8(Msg::NameNotApplied).section("%s", 0, 0);
    QTest::newRow("insert refused") << QByteArray("@records.freeze") << "insert"
                                    << QString::fromUtf8(Msg::InsertFailed);
    QTest::newRow("delete refused") << QByteArray("@records.freeze") << "delete"
                                    << QString::fromUtf8(Msg::DeleteFailed);
    QTest::newRow("selected record gone")
        << QByteArray("@records.clear") << "select" << QString::fromUtf8(Msg::SelectedMissing);
    QTest::newRow("file not writable") << QByteArray() << "save"
                                       << QString::fromUtf8(Msg::SaveFailed).section("%s", 0, 0);
    QTest::newRow("a folder where the file was")
        << QByteArray() << "save over a folder" << QString::fromUtf8(Msg::SaveOverNonFile).section("%s", 1, 1);
  }
  void failureMessages() {
    QFETCH(QByteArray, setup);
    QFETCH(QString, command);
    QFETCH(QString, message);
    const QString file = openCopy("rmxp105-default");
    select(4);
    if (!setup.isEmpty()) {
      QByteArray error;
      StoreTesting::Eval(*form->Store, setup, &error);
      QVERIFY2(error.isEmpty(), error.constData());
    }
    answers.boxAnswers = {Messages::Yes};
    if (command == "insert") form->Action(Cmd::Insert)->trigger();
    if (command == "delete") form->Action(Cmd::Delete)->trigger();
    if (command == "open") list()->ScriptListDblClick();
    if (command == "select") select(6);
    if (command == "reload") {
      list()->ScriptListChanged(true);
      form->Action(Cmd::ReloadList)->trigger();
    }
    if (command == "rename") {
      list()->NameEdit->setText("New");
      KeyTo(list()->NameEdit, Qt::Key_Return);
    }
    if (command.startsWith("save")) {
      if (command == "save") {
        // Made read-only on purpose: no save replaces it, not even as root.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
      } else {
        QFile::remove(file);
        QDir().mkpath(file);
      }
      list()->ScriptListChanged(true);
      form->Action(Cmd::SaveList)->trigger();
      QVERIFY(list()->ListModified);
    }
    const QStringList t = answers.texts();
    bool found = false;
    for (const QString& s : t)
      found = found || (command == "save over a folder" ? s.contains(message) : s.startsWith(message));
    QVERIFY2(found, qPrintable(t.join(" | ")));
    // The Ruby message is shown: where it failed, or for a save the file and the reason.
    if (command == "rename") QVERIFY2(t.join(' ').contains("collection.rb:"), qPrintable(t.join(' ')));
    if (command == "save")
      QVERIFY2(t.join(' ').contains("Could not save " + file + ": Permission denied"), qPrintable(t.join(' ')));
    if (command == "save over a folder") QCOMPARE(t, QStringList{FormatMessage(Msg::SaveOverNonFile, file)});
  }

  // --- closing ----------------------------------------------------------------
  void closeWithUnsavedList_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("saveFails");
    QTest::newRow("save") << int(TCloseTabForm::SaveResult) << true << true << false;
    QTest::newRow("discard") << int(TCloseTabForm::DiscardResult) << true << false << false;
    QTest::newRow("cancel") << int(TCloseTabForm::CancelResult) << false << false << false;
    QTest::newRow("save fails: the project stays open") << int(TCloseTabForm::SaveResult) << false << false << true;
  }
  void closeWithUnsavedList() {
    QFETCH(int, answer);
    QFETCH(bool, closed);
    QFETCH(bool, written);
    QFETCH(bool, saveFails);
    const QString file = openCopy("rmxp105-default");
    select(0);
    form->Action(Cmd::Insert)->trigger();
    // Made read-only on purpose: no save replaces it.
    if (saveFails) QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    answers.clear();
    answers.closeAnswers = {answer};
    form->Action(Cmd::CloseProject)->trigger();
    QCOMPARE(answers.questions, QStringList{"There are unsaved changes in the script list.\nWhat do you want to do?"});
    QCOMPARE(form->Project->ScriptsPath.isEmpty(), closed);
    QCOMPARE(answers.shown.size(), saveFails ? 1 : 0);
    if (saveFails) {
      QVERIFY(answers.shown[0].text.startsWith(QString::fromUtf8(Msg::SaveFailed).section("%s", 0, 0)));
      QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner));
    }
    QCOMPARE(namesInFile(file).size(), written ? 91 : 90);
    if (closed) {
      QVERIFY(Entries(form).isEmpty());
      QCOMPARE(list()->ScriptLbl->text(), QStringLiteral("Script"));
      QVERIFY(!form->Action(Cmd::SaveList)->isEnabled());
      QVERIFY(!form->Action(Cmd::SaveProject)->isEnabled());
      QVERIFY(!form->Action(Cmd::CloseProject)->isEnabled());
    } else {
      QCOMPARE(Entries(form).size(), 91);
      QVERIFY(list()->ListModified);
    }
  }

  void mainWindowCloseRules() {
    QVERIFY(form->close());  // no project: at once
    form->show();
    openCopy("rmxp105-default");
    QVERIFY(form->close());  // nothing unsaved: closes the project, then the window
    QVERIFY(answers.questions.isEmpty());
    QVERIFY(form->Project->ScriptsPath.isEmpty());
    form->show();
    openCopy("rpganimation");
    form->Action(Cmd::Insert)->trigger();
    answers.closeAnswers = {TCloseTabForm::CancelResult};
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QVERIFY(!form->Project->ScriptsPath.isEmpty());
    answers.closeAnswers = {TCloseTabForm::DiscardResult};
    form->Action(Cmd::ExitScrivel)->trigger();
    QVERIFY(!form->isVisible());
  }

  void menusFollowTheProject() {
    auto visibleTitles = [this] {
      QStringList t;
      for (QAction* a : form->menuBar()->actions())
        if (a->isVisible()) t << a->text();
      return t;
    };
    const QStringList closed{"&Project", "&About"};
    QCOMPARE(visibleTitles(), closed);
    openCopy("rmxp105-default");
    QCOMPARE(visibleTitles(), (QStringList{"&Project", "Script &list", "Script &tabs", "&About"}));
    auto projectEntries = [this] {
      QStringList t;
      for (QAction* a : form->MMProject->actions())
        if (!a->isSeparator() && a->isVisible()) t << a->text();
      return t;
    };
    QVERIFY(projectEntries().contains("Open &RPGXP\tCtrl+Shift+O"));
    QVERIFY(projectEntries().contains("&Playtest\tCtrl+Shift+F5"));
    form->Project->CloseProjectExecute();
    QCOMPARE(visibleTitles(), closed);
    open(FixturePath("rmxp105-default/Data/Scripts.rxdata"));
    QVERIFY(!projectEntries().contains("Open &RPGXP\tCtrl+Shift+O"));
    QVERIFY(projectEntries().contains("E&xit Scrivel"));
  }

  // Every entry shows the key that runs it where it acts: a context menu's key in the
  // context menu and in the main menu that stands for it.
  void menuEntriesShowTheirKeys() {
    auto texts = [](QMenu* m) {
      QStringList t;
      for (QAction* a : m->actions())
        if (!a->isSeparator()) t << a->text();
      return t;
    };
    const QStringList listEntries{"&Undo\tCtrl+Z",        "R&edo\tCtrl+Y",          "U&ndo replace",
                                  "&Insert\tIns",         "Cu&t\tCtrl+X",           "&Copy\tCtrl+C",
                                  "&Paste\tCtrl+V",       "&Delete\tDel",           "M&ove up\tAlt+Up",
                                  "Move do&wn\tAlt+Down", "&Find...\tCtrl+Shift+F", "&Save list\tCtrl+S",
                                  "&Reload list\tCtrl+R"};
    QCOMPARE(texts(form->ScriptListPopup), listEntries);
    QCOMPARE(texts(form->MMScriptList), listEntries);
    const QStringList tabEntries{"&Next Script\tCtrl+Tab",  "&Previous Script\tCtrl+Shift+Tab",
                                 "&Save Script\tCtrl+S",    "&Close Script\tCtrl+F4",
                                 "Save &All\tCtrl+Shift+S", "Cl&ose All\tCtrl+Shift+F4"};
    QCOMPARE(texts(form->TabPopup), tabEntries);
    QCOMPARE(texts(form->MMScripttabs), tabEntries);
    const QStringList scriptEntries{"&Undo\tCtrl+Z",
                                    "&Redo\tCtrl+Y",
                                    "Cu&t\tCtrl+X",
                                    "&Copy\tCtrl+C",
                                    "P&aste\tCtrl+V",
                                    "&Find...\tCtrl+F",
                                    "Find &Next\tF3",
                                    "Find &Previous\tShift+F3",
                                    "R&eplace...\tCtrl+H",
                                    "&Jump...\tCtrl+G",
                                    "Go to &definition\tF12",
                                    "Find use&s\tShift+F12",
                                    "Go &back\tAlt+Left",
                                    "&Outline...\tCtrl+F12",
                                    "Go to s&ymbol...\tCtrl+T",
                                    "E&xecute\tF5"};
    QCOMPARE(texts(form->DocumentPopup), scriptEntries);
    QCOMPARE(texts(form->MMScript), scriptEntries);
    QCOMPARE(texts(form->MMProject).first(), QStringLiteral("&Open Project\tCtrl+O"));
  }

  void commandTableIsComplete() {
    QCOMPARE(int(Commands::Table().size()), 45);
    QSet<QString> names;
    for (const TCommandDef& d : Commands::Table()) {
      QAction* a = form->Action(d.id);
      QCOMPARE(a->objectName(), QString::fromLatin1(d.name));
      QCOMPARE(a->text(), QString::fromUtf8(d.caption));
      QVERIFY(a->shortcut().isEmpty());  // keys go through the router only
      names.insert(a->objectName());
    }
    QCOMPARE(names.size(), 45);
    QVERIFY(!form->Action(Cmd::NextScript)->isEnabled());
    QVERIFY(form->Action(Cmd::OpenProject)->isEnabled());
    QCOMPARE(form->Action(Cmd::Replace)->icon().isNull(), true);
    QCOMPARE(form->Action(Cmd::Insert)->icon().isNull(), false);
  }

  // --- keys by focus --------------------------------------------------------------
  void keysInTheList() {
    const QString file = openCopy("rmxp105-default");
    QListWidget* lw = list()->ScriptList;
    select(5);
    KeyTo(lw, Qt::Key_Insert);
    QCOMPARE(Entries(form).size(), 91);
    QCOMPARE(Entries(form)[5], QStringLiteral("5: "));
    KeyTo(lw, Qt::Key_S, Qt::ControlModifier);  // saves the list
    QVERIFY(!list()->ListModified);
    QCOMPARE(namesInFile(file).size(), 91);
    KeyTo(lw, Qt::Key_Delete);
    QCOMPARE(Entries(form).size(), 90);
    QSignalSpy copy(form->Action(Cmd::ListCopy), &QAction::triggered);
    KeyTo(lw, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copy.count(), 1);
    KeyTo(lw, Qt::Key_Down);  // no menu claims it: the list moves on
    QCOMPARE(list()->Selected(), 6);
    KeyTo(lw, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(!list()->ListModified);
    QCOMPARE(namesInFile(file).size(), 90);
    list()->ScriptListChanged(true);
    answers.chosenFile.clear();
    KeyTo(lw, Qt::Key_O, Qt::ControlModifier);  // the command's own key, past the list's menu
    QCOMPARE(answers.questions.size(), 1);      // closing asks about the list first
  }

  void keysInTheNameField() {
    openCopy("rmxp105-default");
    select(2);
    QLineEdit* edit = list()->NameEdit;
    QSignalSpy copy(form->Action(Cmd::ListCopy), &QAction::triggered);
    QSignalSpy del(form->Action(Cmd::Delete), &QAction::triggered);
    edit->selectAll();
    KeyTo(edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copy.count(), 0);
    QCOMPARE(QApplication::clipboard()->text(), Entries(form)[2].mid(3));
    edit->setCursorPosition(0);
    KeyTo(edit, Qt::Key_Delete);  // a character goes, not the script
    QCOMPARE(del.count(), 0);
    QCOMPARE(Entries(form).size(), 90);
    QCOMPARE(edit->text(), Entries(form)[2].mid(4));
  }

  void ownKeysRespectTheCommandState() {
    const QString file = openCopy("rmxp105-default");
    select(1);
    form->Action(Cmd::Insert)->trigger();
    QWidget* edit = list()->NameEdit;
    KeyTo(edit, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);  // SaveProject
    QVERIFY(!list()->ListModified);
    QCOMPARE(namesInFile(file).size(), 91);
    form->Action(Cmd::OpenProject)->setEnabled(false);
    answers.dialogRuns = 0;
    KeyTo(edit, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(answers.dialogRuns, 0);
  }

  void ownKeysNeedTheirMenu() {
    QSignalSpy find(form->Action(Cmd::GlobalFind), &QAction::triggered);
    form->menuBar()->setFocus();
    QTest::keyClick(form, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(find.count(), 0);  // its menu is hidden while no project is open
    openCopy("rmxp105-default");
    KeyTo(list()->NameEdit, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(find.count(), 1);
  }

  void splitterKeepsRoomForTheTabs() {
    openCopy("rmxp105-default");
    QSplitter* s = form->Splitter;
    QWidget* handle = s->handle(1);
    auto drag = [&](int toX) {
      const QPoint start(handle->width() / 2, handle->height() / 2);
      QTest::mousePress(handle, Qt::LeftButton, {}, start);
      QTest::mouseMove(handle, QPoint(toX - handle->x(), start.y()));
      QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(toX - handle->x(), start.y()));
    };
    drag(s->width() - 20);
    QCOMPARE(form->ClientPanel->width(), 200);
    QVERIFY(list()->width() > 100);
    drag(30);  // below the list's minimum: it hides
    QCOMPARE(s->sizes().first(), 0);
  }

  void listTalksToTheTabs() {
    TSpyTabs tabs;
    TSpyTabs* spy = &tabs;
    list()->SetTabs(spy);
    form->Project->SetTabs(spy);
    openCopy("rmxp105-default");
    auto idAt = [this](int pos) { return *form->Store->IdAt(pos); };
    QListWidget* lw = list()->ScriptList;

    // A double click opens the entry under the mouse; on empty space with nothing
    // selected it reads position -1, the last script.
    const QPoint at2 = lw->visualItemRect(lw->item(2)).center();
    QTest::mouseClick(lw->viewport(), Qt::LeftButton, {}, at2);  // a real double click presses first
    QTest::mouseDClick(lw->viewport(), Qt::LeftButton, {}, at2);
    QCOMPARE(spy->opened, QList<ScriptId>{idAt(2)});
    select(-1);
    spy->opened.clear();
    lw->scrollToBottom();
    QTest::mouseDClick(lw->viewport(), Qt::LeftButton, {}, QPoint(5, lw->viewport()->height() - 2));
    QCOMPARE(spy->opened, QList<ScriptId>{idAt(89)});
    select(7);
    spy->opened.clear();
    KeyTo(lw, Qt::Key_Return);
    QCOMPARE(spy->opened, QList<ScriptId>{idAt(7)});

    list()->NameEdit->setText("Tabbed");
    KeyTo(list()->NameEdit, Qt::Key_Return);
    QCOMPARE(spy->renamed.size(), 1);
    QCOMPARE(spy->renamed[0].first, idAt(7));
    QCOMPARE(spy->renamed[0].second, QStringLiteral("Tabbed"));

    const ScriptId deleted = idAt(8);
    select(8);
    form->Action(Cmd::Delete)->trigger();
    QCOMPARE(spy->closed, QList<ScriptId>{deleted});

    // Reloading closes the tabs of scripts that are not in the file.
    spy->closed.clear();
    select(0);
    form->Action(Cmd::Insert)->trigger();
    const ScriptId fresh = idAt(0);
    spy->ids = {idAt(3), fresh, idAt(5)};
    answers.boxAnswers = {Messages::Yes};
    spy->refreshed = 0;
    form->Action(Cmd::ReloadList)->trigger();
    QCOMPARE(spy->closed, QList<ScriptId>{fresh});
    QCOMPARE(spy->ids.size(), 2);
    QVERIFY(spy->refreshed > 0);  // the names of the open tabs come back from the file too
    list()->SetTabs(form->Tabs);
    form->Project->SetTabs(form->Tabs);
  }

  void hintsShowInTheStatusBar() {
    openCopy("rmxp105-default");
    auto hover = [this](QWidget* w) {
      QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)));
      QApplication::sendEvent(w, &enter);
      return form->StatusBar->currentMessage();
    };
    QCOMPARE(hover(list()->ScriptList), QStringLiteral("Double click a script to open it"));
    QCOMPARE(hover(list()->NameEdit),
             QStringLiteral("Change the currently selected script's name. Press Enter to apply"));
    QCOMPARE(hover(list()->ScriptLbl),
             QStringLiteral("An asterisk behind \"Script\" means that there are unsaved changes"));
    QCOMPARE(hover(form->Splitter->handle(1)),
             QStringLiteral("Drag to change size of script list. You can also make it hide"));
    QCOMPARE(hover(form->StatusBar), QStringLiteral("This is the status bar. It will show useful hints"));
    QCOMPARE(hover(form->Scripts->TabBar()),
             QStringLiteral("Currently opened scripts: choose a tab to edit script, right click for more options"));
    QMenu* menu = form->MMScriptList;
    menu->popup(form->mapToGlobal(QPoint(50, 30)));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    auto entry = [](QMenu* m, const QString& caption) {
      for (QAction* a : m->actions())
        if (a->text().startsWith(caption)) return a;
      return static_cast<QAction*>(nullptr);
    };
    menu->setActiveAction(entry(menu, "&Insert"));  // as hovering it does
    QTRY_COMPARE(form->StatusBar->currentMessage(), QStringLiteral("Insert a new, empty script into the list"));
    menu->close();
    TPopupMenu* popup = form->ScriptListPopup;
    popup->popup(form->mapToGlobal(QPoint(50, 30)));
    QVERIFY(QTest::qWaitForWindowExposed(popup));
    popup->setActiveAction(entry(popup, "&Delete"));
    QTRY_COMPARE(form->StatusBar->currentMessage(), QStringLiteral("Delete the currently selected script"));
    popup->close();
  }

  void aboutShowsRealVersions() {
    form->About1->trigger();
    QCOMPARE(answers.shown.size(), 1);
    const QString t = answers.shown[0].text;
    QCOMPARE(int(answers.shown[0].kind), int(Messages::Kind::Plain));
    QVERIFY(t.startsWith("Scrivel 0.9.2a\n"));
    TRubyEval r;
    QVERIFY(t.contains("Ruby Version " + QString::fromUtf8(r.EvalString("RUBY_VERSION").toBytes()) + "\n    "));
    QVERIFY(t.contains("Qt Version " + QString::fromLatin1(qVersion()) + "\n    "));
    QVERIFY(t.contains("QScintilla Version 2."));
  }
};

SCRIVEL_GUI_TEST_MAIN(TestMainWindow)
#include "test_mainwindow.moc"
