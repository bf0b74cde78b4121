// Export scripts and Import scripts in the real main window: the Project menu's
// entries, the folder they write and read, the questions about unsaved changes,
// and the list and tabs after an import.
#include <QDir>
#include <QFile>

#include "GuiFixture.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "store/Backups.h"
#include "store/RubyEval.h"
#include "store/ScriptStore.h"
#include "store/StoreTesting.h"
#include "workspace/ScriptFiles.h"
#include "workspace/ScriptTabs.h"

namespace {
bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}
}  // namespace

class TestWindowScriptFiles : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;
  TRubyEval ruby;  // the same interpreter as the window's
  QStringList folderTitles;
  QString folder;  // the folder dialog's choice; empty cancels

  QString openCopy(const QString& fixture) { return OpenFixtureCopy(form, answers, *tmp, fixture); }
  QAction* cmd(Cmd c) { return form->Action(c); }
  TSciDocumentTabControl* tabs() { return form->Scripts; }
  TScintilla* ed() { return form->Script; }
  ScriptId idAt(int pos) { return form->Store->IdAt(pos).value_or(ScriptId(-1)); }
  ScriptId openAt(int pos) {
    form->ListPanel->Select(pos);
    KeyTo(form->ListPanel->ScriptList, Qt::Key_Return);
    return idAt(pos);
  }
  void type(const QString& text) {
    ed()->setFocus();
    QTest::keyClicks(ed(), text);
  }
  // Each open tab's script and text, in tab order; the shown tab stays shown.
  QList<QPair<QByteArray, QByteArray>> tabTexts() {
    QList<QPair<QByteArray, QByteArray>> out;
    const int shown = tabs()->ActiveIndex();
    for (int i = 0; i < tabs()->DocumentCount(); ++i) {
      tabs()->ActivateDocument(i);
      out << qMakePair(tabs()->Document(i)->FileName().toLatin1(), ed()->Lines());
    }
    tabs()->ActivateDocument(shown);
    return out;
  }
  QByteArray inFile(const QString& file, const QByteArray& expr) {
    TRubyEval r;
    const EvalValue v = r.EvalString("r = Marshal.load(File.binread(" + QuoteRubyPath(file) + ")); " + expr);
    return r.Succeeded() ? v.toBytes() : "<ruby error: " + r.ErrorMessage() + ">";
  }
  QByteArray names(const QString& file) { return inFile(file, "r.map { |s| s[1] }.join('|')"); }

 private slots:
  void init() {
    tmp = new QTemporaryDir;
    answers = TAnswers();
    answers.Install();
    folderTitles.clear();
    folder.clear();
    TScriptFiles::SetChooser([this](const QString& title) {
      folderTitles << title;
      return folder;
    });
    form = ShowMainWindow();
  }
  void cleanup() {
    CloseMainWindow(form);
    TScriptFiles::SetChooser({});
    delete tmp;
  }

  void commandsInTheProjectMenu() {
    QStringList entries;
    for (QAction* a : form->MMProject->actions())
      if (!a->isSeparator()) entries << a->text();
    QVERIFY(entries.contains("Expor&t scripts..."));
    QVERIFY(entries.contains("&Import scripts..."));
    QVERIFY(!cmd(Cmd::ExportScripts)->isEnabled() && !cmd(Cmd::ImportScripts)->isEnabled());
    QVERIFY(!cmd(Cmd::ExportScripts)->icon().isNull() && !cmd(Cmd::ImportScripts)->icon().isNull());
    QVERIFY(!cmd(Cmd::ExportScripts)->statusTip().isEmpty());
    openCopy("rmxp105-default");
    QVERIFY(cmd(Cmd::ExportScripts)->isEnabled() && cmd(Cmd::ImportScripts)->isEnabled());
    form->Project->CloseProjectExecute();
    QVERIFY(!cmd(Cmd::ExportScripts)->isEnabled() && !cmd(Cmd::ImportScripts)->isEnabled());
    // Run from code while disabled: no dialog.
    form->ScriptFiles->ExportScriptsExecute();
    form->ScriptFiles->ImportScriptsExecute();
    QVERIFY(folderTitles.isEmpty());
  }

  void exportThenImportEditedFolder() {
    const QString file = openCopy("rmxp105-default");
    const QByteArray original = ReadAll(file);
    folder = tmp->filePath("scripts");
    cmd(Cmd::ExportScripts)->trigger();
    QCOMPARE(folderTitles, QStringList{"Choose the folder to export the scripts to"});
    QCOMPARE(answers.texts().size(), 1);
    QVERIFY2(answers.texts()[0].startsWith("Exported 90 scripts to\n" + QDir::toNativeSeparators(folder) +
                                           "\n\n90 files written, 0 removed."),
             qPrintable(answers.texts()[0]));
    QVERIFY(QFile::exists(folder + "/001-Game_System.rb"));

    // Three tabs: a script edited in the folder, one left alone, one removed there.
    const ScriptId edited = openAt(1), kept = openAt(3), gone = openAt(5);
    const QByteArray editedBefore = form->Store->Text(edited).Value;
    openAt(3);  // shown
    QVERIFY(writeFile(folder + "/001-Game_System.rb", "# edited outside\r\n"));
    QVERIFY(QFile::remove(folder + "/005-Game_Screen.rb"));
    QByteArray manifest = ReadAll(folder + "/manifest.txt");
    const qsizetype at = manifest.indexOf("\n5\t");
    manifest.remove(at + 1, manifest.indexOf('\n', at + 1) - at);
    QVERIFY(writeFile(folder + "/manifest.txt", manifest));
    QVERIFY(writeFile(folder + "/Extra.rb", "# new\r\n"));

    answers.clear();
    answers.boxAnswers = {Messages::Yes};  // add the file the manifest does not list
    cmd(Cmd::ImportScripts)->trigger();
    QCOMPARE(answers.texts().size(), 2);
    QVERIFY2(answers.texts()[0].contains("does not list:\n\nExtra.rb\n\nAdd them"), qPrintable(answers.texts()[0]));
    QVERIFY2(answers.texts()[1].startsWith("Imported 90 scripts from"), qPrintable(answers.texts()[1]));
    QVERIFY(answers.questions.isEmpty());

    // The file: one record gone, one edited, one added above Main; the rest as they were.
    QCOMPARE(inFile(file, "r.size.to_s"), QByteArray("90"));
    QCOMPARE(inFile(file, "Zlib::Inflate.inflate(r[1][2])"), QByteArray("# edited outside\r\n"));
    QCOMPARE(inFile(file, "r[-2][1] + '|' + r[-1][1]"), QByteArray("Extra|Main"));
    QCOMPARE(inFile(file, "r.any? { |s| s[0] == " + gone.Text() + " }.to_s"), QByteArray("false"));
    QVERIFY(ReadAll(file) != original);
    // The list and the tabs follow it.
    QCOMPARE(Entries(form).size(), 90);
    QCOMPARE(Entries(form)[88], QStringLiteral("88: Extra"));
    QVERIFY(!form->ListPanel->ListModified);
    const auto open = tabTexts();
    QCOMPARE(open.size(), 2);
    QCOMPARE(open[0].first, edited.Text());
    QCOMPARE(open[0].second, QByteArray("# edited outside\r\n"));
    QCOMPARE(open[1].first, kept.Text());
    QCOMPARE(open[1].second, inFile(file, "Zlib::Inflate.inflate(r[3][2])"));
    QCOMPARE(form->Tabs->CurrentScript(), std::optional<ScriptId>(kept));
    QVERIFY(!form->Tabs->AnyModified());
    // The new text came as an edit: undo brings the earlier one back, unsaved.
    tabs()->ActivateDocument(0);
    cmd(Cmd::Undo)->trigger();
    QCOMPARE(ed()->Lines(), editedBefore);
    QVERIFY(form->Tabs->AnyModified());
  }

  void importAsksAboutUnsavedChanges_data() {
    QTest::addColumn<int>("answer");
    QTest::newRow("no: nothing imported") << int(Messages::No);
    QTest::newRow("yes: kept as a backup, then replaced") << int(Messages::Yes);
  }
  void importAsksAboutUnsavedChanges() {
    QFETCH(int, answer);
    const QString file = openCopy("rmxp105-default");
    folder = tmp->filePath("scripts");
    cmd(Cmd::ExportScripts)->trigger();
    const QByteArray exported = ReadAll(file);
    const ScriptId id = openAt(2);
    type("# typed ");
    const QByteArray typed = ed()->Lines();
    form->ListPanel->Select(10);
    cmd(Cmd::Insert)->trigger();
    QVERIFY(form->Tabs->AnyModified());

    answers.clear();
    answers.boxAnswers = {answer};
    cmd(Cmd::ImportScripts)->trigger();
    // It says plainly that the import replaces the unsaved changes; Enter imports nothing.
    const QString question = QString::fromUtf8(Msg::ImportUnsaved).replace("%1", QDir::toNativeSeparators(file));
    QCOMPARE(answers.texts().value(0), question);
    QCOMPARE(answers.shown.value(0).defaultButton, Messages::No);
    if (answer == Messages::No) {
      QCOMPARE(answers.texts().size(), 1);
      QVERIFY(form->Tabs->AnyModified());
      QVERIFY(form->ListPanel->ListModified);
      QCOMPARE(ed()->Lines(), typed);
      QVERIFY(ReadAll(file) == exported);
      QVERIFY(TBackups(file).List().isEmpty());
      return;
    }
    // The folder's text is what the script now has; the unsaved changes are in the
    // backup the message names, the list's insert and the typed text both.
    QVERIFY2(answers.texts().last().startsWith("Imported 90 scripts"), qPrintable(answers.texts().join('|')));
    QVERIFY(!form->Tabs->AnyModified());
    QVERIFY(!form->ListPanel->ListModified);
    QCOMPARE(tabTexts().value(0).second, inFile(file, "Zlib::Inflate.inflate(r[2][2])"));
    QVERIFY(ReadAll(file) == exported);  // the folder holds the file as exported
    QCOMPARE(form->Tabs->OpenScriptIds(), QList<ScriptId>{id});
    // Kept: the window's version with its changes, then the file the import replaced.
    const QList<TBackups::Version> kept = TBackups(file).List();
    QCOMPARE(kept.size(), 2);
    auto sentence = [&](const char* text, int number) {
      return QString::fromUtf8(text).arg(number).arg(QDir::toNativeSeparators(TBackups(file).Folder()),
                                                     QDir::toNativeSeparators(file));
    };
    QVERIFY2(answers.texts().last().endsWith(sentence(Msg::ImportKeptFile, kept[1].Number) +
                                             sentence(Msg::ImportKeptChanges, kept[0].Number)),
             qPrintable(answers.texts().last()));
    QCOMPARE(inFile(kept[0].Path, "r.size.to_s"), QByteArray("91"));
    QCOMPARE(inFile(kept[0].Path, "Zlib::Inflate.inflate(r.find { |s| s[0] == " + id.Text() + " }[2])"), typed);
    QVERIFY(ReadAll(kept[1].Path) == exported);
  }

  void exportOffersToSaveTabEdits_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("exported");
    QTest::addColumn<bool>("withEdit");
    QTest::newRow("cancel") << int(Messages::Cancel) << false << false;
    QTest::newRow("without them") << int(Messages::No) << true << false;
    QTest::newRow("save first") << int(Messages::Yes) << true << true;
  }
  void exportOffersToSaveTabEdits() {
    QFETCH(int, answer);
    QFETCH(bool, exported);
    QFETCH(bool, withEdit);
    const QString file = openCopy("rmxp105-default");
    form->ListPanel->Select(10);
    form->Action(Cmd::Insert)->trigger();  // an unsaved list change, which the export holds
    openAt(2);
    type("# typed");
    folder = tmp->filePath("scripts");
    answers.clear();
    answers.boxAnswers = {answer};
    cmd(Cmd::ExportScripts)->trigger();
    QCOMPARE(answers.texts().value(0), QString::fromUtf8(Msg::ExportUnsavedTabs));
    QCOMPARE(QFile::exists(folder + "/manifest.txt"), exported);
    if (!exported) return;
    // Saving first saves the list too (the file holds both); without, the message
    // says that the export has list changes the file has not.
    QVERIFY2(answers.texts().last().startsWith("Exported 91 scripts"), qPrintable(answers.texts().last()));
    QCOMPARE(answers.texts().last().endsWith(QString::fromUtf8(Msg::ExportHoldsUnsavedList)), !withEdit);
    QCOMPARE(ReadAll(folder + "/002-Game_Switches.rb").startsWith("# typed"), withEdit);
    QCOMPARE(form->Tabs->AnyModified(), !withEdit);
    QCOMPARE(form->ListPanel->ListModified, !withEdit);
    QCOMPARE(inFile(file, "r.size.to_s"), QByteArray(withEdit ? "91" : "90"));
  }

  void failedImportChangesNothing() {
    const QString file = openCopy("rmxp105-default");
    folder = tmp->filePath("scripts");
    cmd(Cmd::ExportScripts)->trigger();
    const QByteArray before = ReadAll(file);
    QByteArray manifest = ReadAll(folder + "/manifest.txt");
    manifest.replace("\n1\t61166382\t", "\n1\t6116638x\t");
    QVERIFY(writeFile(folder + "/manifest.txt", manifest));
    openAt(4);
    type("# unsaved");
    answers.clear();
    cmd(Cmd::ImportScripts)->trigger();
    // Said before any question, and nothing saved or dropped.
    QCOMPARE(answers.texts().size(), 1);
    QVERIFY2(answers.texts()[0].startsWith("The scripts could not be imported. Nothing was changed.\n\n") &&
                 answers.texts()[0].contains("manifest.txt:4: the id \"6116638x\" is not an integer"),
             qPrintable(answers.texts()[0]));
    QVERIFY(ReadAll(file) == before);
    QVERIFY(form->Tabs->AnyModified());
    QCOMPARE(Entries(form).size(), 90);
  }

  void unwrittenImportPutsTheCollectionBack_data() {
    // The import is read, but the script file is not written: it became a folder, or
    // another program changed it and the user keeps that, or it is read-only.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("overwrite");      // the answer to the question about the other program's change
    QTest::addColumn<QStringList>("boxes");  // how the boxes shown begin
    QTest::newRow("a folder in its place") << "folder" << int(Messages::Yes) << QStringList{"%file cannot be saved"};
    QTest::newRow("changed, not overwritten")
        << "changed" << int(Messages::No) << QStringList{"Scripts.rxdata was changed by another program"};
    QTest::newRow("changed and read-only: the write fails")
        << "read-only" << int(Messages::Yes)
        << QStringList{"Scripts.rxdata was changed by another program", "Strange save error occurred."};
  }
  void unwrittenImportPutsTheCollectionBack() {
    QFETCH(QString, how);
    QFETCH(int, overwrite);
    QFETCH(QStringList, boxes);
    const QString file = openCopy("rmxp105-default");
    folder = tmp->filePath("scripts");
    cmd(Cmd::ExportScripts)->trigger();
    QVERIFY(writeFile(folder + "/000-Game_Temp.rb", "# changed\r\n"));
    if (how == "folder") {
      QVERIFY(QFile::rename(file, file + ".away"));
      QVERIFY(QDir().mkpath(file));
      QVERIFY(writeFile(file + "/keep", "x"));
    } else {
      QVERIFY(QFile::copy(FixturePath("rpganimation/Data/Scripts.rxdata"), file + ".other"));
      QVERIFY(QFile::remove(file));
      QVERIFY(QFile::rename(file + ".other", file));
      QVERIFY(QFile::setPermissions(file, how == "read-only" ? QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther
                                                             : QFile::ReadOwner | QFile::WriteOwner));
    }
    const QByteArray onDisk = how == "folder" ? QByteArray() : ReadAll(file);
    const QList<QByteArray> namesBefore = form->Store->Names().Value;
    const QByteArray textBefore = form->Store->Text(idAt(0)).Value;
    answers.clear();
    answers.boxAnswers = {overwrite};
    cmd(Cmd::ImportScripts)->trigger();
    QCOMPARE(answers.texts().size(), boxes.size());
    for (int i = 0; i < boxes.size(); ++i)
      QVERIFY2(answers.texts()[i].startsWith(QString(boxes[i]).replace("%file", QDir::toNativeSeparators(file))),
               qPrintable(answers.texts()[i]));
    QCOMPARE(form->Store->Names().Value, namesBefore);
    QCOMPARE(form->Store->Text(idAt(0)).Value, textBefore);
    QVERIFY(StoreTesting::Eval(*form->Store, "@replaced.nil?").toBool());
    if (how == "folder")
      QCOMPARE(ReadAll(file + "/keep"), QByteArray("x"));
    else
      QVERIFY(ReadAll(file) == onDisk);
  }
};

SCRIVEL_GUI_TEST_MAIN(TestWindowScriptFiles)
#include "test_windowscriptfiles.moc"
