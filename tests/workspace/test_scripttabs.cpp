// Script tabs on the real data model: open, mark, save one or all, switch, close, fail.
#include <QTabBar>

#include "RubyLiterals.h"
#include "TestMain.h"
#include "editor/FixtureScripts.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/SciLanguage.h"
#include "store/RubyEval.h"
#include "ui/Commands.h"
#include "ui/Messages.h"
#include "workspace/CommandStates.h"
#include "workspace/ScriptTabs.h"

using B = QsciScintillaBase;

class TestScriptTabs : public QObject {
  Q_OBJECT

  TSciLanguageManager langMgr;
  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<TSciDocumentTabControl> tabs;
  TScintilla* ed = nullptr;
  std::unique_ptr<QObject> owner;
  std::unique_ptr<TActions> actions;
  QAction *next, *prev, *save, *close, *saveAll, *closeAll, *saveProject;
  std::unique_ptr<TScriptTabs> st;
  QString path;
  bool listModified = false;
  bool menuVisible = false;
  QStringList asked;
  QList<int> answers;  // answers of the unsaved-changes dialog, in order
  QStringList shown;   // message texts shown

  TScriptStore& store() { return fixtureStore(); }
  int saves = 0;  // writes of the file
  int saveCount() const { return saves; }
  QString caption(int i) { return tabs->TabBar()->tabText(i); }
  QByteArray storedText(ScriptId id) { return store().Text(id).Value; }
  QByteArray fileText(const QString& file, const QByteArray& name) {
    TRubyEval r;
    return r
        .EvalString("Zlib::Inflate.inflate(Marshal.load(File.binread(" + QuoteRubyPath(file) +
                    ")).find { |s| s[1] == " + QuoteRubyString(name) + " }[2])")
        .toBytes();
  }
  ScriptId open(const QByteArray& name) {
    const ScriptId id = scriptId(name);
    st->OpenScript(id);
    return id;
  }
  void type(const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(ed, Qt::Key_Return);
      QTest::keyClicks(ed, lines[i]);
    }
  }
  void updateStates() {
    TWorkspaceParts parts;
    parts.tabs = st.get();
    TWorkspaceFacts f = GatherFacts(parts);
    f.projectOpen = true;  // no project here: the test holds the list's one fact
    f.listModified = listModified;
    UpdateCommandStates(*actions, f);
  }
  QList<bool> enabledStates() {
    return {next->isEnabled(),    prev->isEnabled(),     save->isEnabled(),       close->isEnabled(),
            saveAll->isEnabled(), closeAll->isEnabled(), saveProject->isEnabled()};
  }

  void setUpWith(const QString& fixture) {
    dir = std::make_unique<QTemporaryDir>();
    path = copyFixture(*dir, fixture);
    QVERIFY(loadFixture(path));
    tabs = std::make_unique<TSciDocumentTabControl>();
    tabs->SetDefaultExt(".rb");
    ed = new TScintilla;
    ed->SetLanguageManager(&langMgr);
    tabs->SetEditor(ed);
    ed->setEnabled(false);  // as the main window starts
    tabs->resize(800, 500);
    tabs->show();
    QVERIFY(QTest::qWaitForWindowExposed(tabs.get()));
    ScriptTabsContext ctx;
    ctx.tabs = tabs.get();
    ctx.editor = ed;
    ctx.store = &store();
    owner = std::make_unique<QObject>();
    actions = std::make_unique<TActions>(owner.get());
    next = (*actions)[Cmd::NextScript];
    prev = (*actions)[Cmd::PreviousScript];
    save = (*actions)[Cmd::SaveScript];
    close = (*actions)[Cmd::CloseScript];
    saveAll = (*actions)[Cmd::SaveAll];
    closeAll = (*actions)[Cmd::CloseAll];
    saveProject = (*actions)[Cmd::SaveProject];
    ctx.actions = actions.get();
    ctx.writeFile = [this] {
      ++saves;
      const auto saved = store().Save(QFile::encodeName(path));
      if (!saved) Messages::Show(FormatMessage(Msg::SaveFailed, saved.Message));
      return bool(saved);
    };
    ctx.askUnsaved = [this](const QString& subject) {
      asked << subject;
      return answers.isEmpty() ? int(Messages::Cancel) : answers.takeFirst();
    };
    ctx.setScriptMenuVisible = [this](bool on) { menuVisible = on; };
    st = std::make_unique<TScriptTabs>(ctx);
    // The states as the main window derives them, with an open project whose list
    // changes only when a test says so.
    connect(st.get(), &TScriptTabs::StateChanged, this, &TestScriptTabs::updateStates);
    updateStates();
  }

 private slots:
  void initTestCase() {
    langMgr.LanguageList.append(RubyLangItem());
    Messages::SetResponder([this](const Messages::Request& r) {
      shown << r.text;
      return int(Messages::Ok);
    });
  }
  void init() {
    setUpWith("rmxp105-default");
    listModified = false;
    asked.clear();
    answers.clear();
    shown.clear();
  }
  void cleanup() {
    st.reset();
    tabs.reset();
    actions.reset();
    owner.reset();
  }

  void startsDisabled() {
    QCOMPARE(enabledStates(), QList<bool>({false, false, false, false, false, false, false}));
    QCOMPARE(tabs->DocumentCount(), 1);
  }

  void openFirstReplacesPlaceholder() {
    const ScriptId id = open("Game_Temp");
    QCOMPARE(tabs->DocumentCount(), 1);
    QCOMPARE(caption(0), QString("&1 Game_Temp"));
    QCOMPARE(tabs->Document(0)->FileName(), QString::fromLatin1(id.Text()));
    QVERIFY(!ed->Modified());
    QCOMPARE(ed->Lines(), storedText(id));
    QCOMPARE(send(B::SCI_CANUNDO), 0L);
    QVERIFY(ed->isEnabled());
    QVERIFY(menuVisible);
    QCOMPARE(enabledStates(), QList<bool>({false, false, false, true, false, true, false}));
    QCOMPARE(ed->SelectedLanguage(), QString("Ruby"));
    QCOMPARE(ed->TabWidth(), 2);
    QVERIFY(!ed->UseTabs());
    QVERIFY(ed->Indentation().testFlag(TScintilla::KeepIndent));
    QVERIFY(shown.isEmpty());
  }

  void openingOpenScriptShowsItsTab() {
    open("Game_Temp");
    open("Game_Map");
    QCOMPARE(tabs->DocumentCount(), 2);
    QVERIFY(next->isEnabled() && prev->isEnabled());
    open("Game_Temp");
    QCOMPARE(tabs->DocumentCount(), 2);
    QCOMPARE(tabs->ActiveIndex(), 0);
    QCOMPARE(ed->Lines(), scriptText("Game_Temp"));
  }

  void nextAndPrevious() {
    open("Game_Temp");
    open("Game_Map");
    type("x");  // Game_Map modified
    QVERIFY(save->isEnabled());
    next->trigger();
    QCOMPARE(tabs->ActiveIndex(), 0);
    QVERIFY(!save->isEnabled());  // follows the tab now shown
    QVERIFY(saveAll->isEnabled());
    prev->trigger();
    QCOMPARE(tabs->ActiveIndex(), 1);
    QVERIFY(save->isEnabled());
    QCOMPARE(caption(1), QString("&2 Game_Map *"));
    open("Game_Party");
    next->trigger();
    QCOMPARE(tabs->ActiveIndex(), 0);
    prev->trigger();
    QCOMPARE(tabs->ActiveIndex(), 2);
  }

  void typingMarksAndUndoClears() {
    open("Game_Temp");
    type("x");
    QCOMPARE(caption(0), QString("&1 Game_Temp *"));
    QVERIFY(save->isEnabled() && saveAll->isEnabled() && saveProject->isEnabled());
    send(B::SCI_UNDO);
    QCOMPARE(caption(0), QString("&1 Game_Temp"));
    QVERIFY(!save->isEnabled() && !saveAll->isEnabled() && !saveProject->isEnabled());
    listModified = true;
    type("y");
    send(B::SCI_UNDO);
    QVERIFY(saveProject->isEnabled());  // the list still has changes
  }

  void saveOneWritesFile() {
    const ScriptId id = open("Game_Temp");
    const QByteArray original = ed->Lines();
    const int before = saveCount();
    listModified = true;
    const qint64 records = store().Count();
    QVERIFY(store().Insert(0));  // an unsaved insertion in the list
    type("# \"q\" \\ #{x}\n");
    save->trigger();
    QCOMPARE(saveCount(), before + 1);
    TRubyEval check;
    QCOMPARE(check.EvalString("Marshal.load(File.binread(" + QuoteRubyPath(path) + ")).size").toInteger(), records + 1);
    QCOMPARE(caption(0), QString("&1 Game_Temp"));
    QVERIFY(!save->isEnabled());
    QVERIFY(saveProject->isEnabled());  // the list keeps its own unsaved state
    QCOMPARE(fileText(path, "Game_Temp"), ed->Lines());
    QVERIFY(ed->Lines().startsWith("# \"q\" \\ #{x}\n"));
    QCOMPARE(ed->Lines().mid(13), original);
    close->trigger();
    open("Game_Temp");
    QCOMPARE(ed->Lines().left(13), QByteArray("# \"q\" \\ #{x}\n"));
    QCOMPARE(storedText(id), ed->Lines());
  }

  void disabledCommandDoesNothing() {
    open("Game_Temp");
    const int before = saveCount();
    st->SaveTabExecute();
    st->SaveAllExecute();
    st->NextTabExecute();
    QCOMPARE(saveCount(), before);
  }

  void saveAllThreeTabs() {
    const ScriptId a = open("Game_Temp"), b = open("Game_Map"), c = open("Game_Party");
    for (int i = 0; i < 3; ++i) {
      tabs->ActivateDocument(i);
      type(QString("# edit %1\n").arg(i));
    }
    tabs->ActivateDocument(1);
    const int before = saveCount();
    saveAll->trigger();
    QCOMPARE(saveCount(), before + 1);
    QCOMPARE(tabs->ActiveIndex(), 1);
    QCOMPARE(ed->Lines().left(9), QByteArray("# edit 1\n"));
    for (int i = 0; i < 3; ++i) {
      QVERIFY(!caption(i).endsWith(" *"));
      QVERIFY(!st->TabModified(i));
    }
    QVERIFY(!save->isEnabled() && !saveAll->isEnabled());
    QVERIFY(fileText(path, "Game_Temp").startsWith("# edit 0\n"));
    QVERIFY(fileText(path, "Game_Map").startsWith("# edit 1\n"));
    QVERIFY(fileText(path, "Game_Party").startsWith("# edit 2\n"));
    Q_UNUSED(a)
    Q_UNUSED(b)
    Q_UNUSED(c)
  }

  void closeModified_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("stays");
    QTest::addColumn<bool>("stored");
    QTest::newRow("cancel") << int(Messages::Cancel) << true << false;
    QTest::newRow("discard") << int(Messages::No) << false << false;
    QTest::newRow("save") << int(Messages::Yes) << false << true;
  }
  void closeModified() {
    QFETCH(int, answer);
    QFETCH(bool, stays);
    QFETCH(bool, stored);
    const ScriptId id = open("Game_Temp");
    open("Game_Map");
    const QByteArray original = storedText(id);
    tabs->ActivateDocument(0);
    type("zz");
    answers << answer;
    close->trigger();
    QCOMPARE(asked, QStringList{"this script"});
    QCOMPARE(tabs->DocumentCount(), stays ? 2 : 1);
    if (stays) {
      QVERIFY(ed->Modified());
      QCOMPARE(caption(0), QString("&1 Game_Temp *"));
    } else {
      QVERIFY(!next->isEnabled() && !prev->isEnabled());
      QCOMPARE(caption(0), QString("&1 Game_Map"));
    }
    QCOMPARE(storedText(id), stored ? "zz" + original : original);
    QCOMPARE(fileText(path, "Game_Temp"), stored ? "zz" + original : original);
  }

  void closingLastScript() {
    open("Game_Temp");
    close->trigger();
    QCOMPARE(tabs->DocumentCount(), 1);
    QVERIFY(TSciDocumentTabControl::IsUntitled(tabs->Document(0)));
    QVERIFY(!ed->isEnabled());
    QVERIFY(!menuVisible);
    QCOMPARE(enabledStates(), QList<bool>({false, false, false, false, false, false, false}));
    open("Game_Map");  // and back again
    QCOMPARE(caption(0), QString("&1 Game_Map"));
    QVERIFY(close->isEnabled() && ed->isEnabled());
  }

  void closeAllAsksOnce() {
    open("Game_Temp");
    type("a");
    open("Game_Map");
    type("b");
    open("Game_Party");
    answers << int(Messages::No);
    closeAll->trigger();
    QCOMPARE(asked, QStringList{"one of the open scripts"});
    QCOMPARE(tabs->DocumentCount(), 1);
    QVERIFY(TSciDocumentTabControl::IsUntitled(tabs->Document(0)));
    QVERIFY(!ed->isEnabled() && !menuVisible);
    QCOMPARE(enabledStates(), QList<bool>({false, false, false, false, false, false, false}));
    QCOMPARE(storedText(scriptId("Game_Temp")), scriptText("Game_Temp"));
    QVERIFY(!fileText(path, "Game_Temp").startsWith("a"));
  }

  void closeAllCancelled() {
    open("Game_Temp");
    type("a");
    open("Game_Map");
    answers << int(Messages::Cancel);
    closeAll->trigger();
    QCOMPARE(tabs->DocumentCount(), 2);
    QVERIFY(st->TabModified(0));
  }

  void closeAllSaving() {
    open("Game_Temp");
    type("a");
    open("Game_Map");
    type("b");
    answers << int(Messages::Yes);
    const int before = saveCount();
    closeAll->trigger();
    QCOMPARE(saveCount(), before + 1);
    QCOMPARE(asked.size(), 1);
    QCOMPARE(tabs->DocumentCount(), 1);
    QVERIFY(fileText(path, "Game_Temp").startsWith("a"));
    QVERIFY(fileText(path, "Game_Map").startsWith("b"));
  }

  void openFails() {
    st->OpenScript(ScriptId(424242));
    QCOMPARE(shown, QStringList{QString::fromUtf8(Msg::OpenScriptFailed)});
    QCOMPARE(tabs->DocumentCount(), 1);
    QVERIFY(TSciDocumentTabControl::IsUntitled(tabs->Document(0)));
    QVERIFY(!ed->isEnabled());
  }

  void storingFails() {
    const ScriptId id = open("Game_Temp");
    type("x");
    QVERIFY(store().Delete(store().PositionOf(id)));
    save->trigger();
    QCOMPARE(shown, QStringList{QString::fromUtf8(Msg::ScriptSaveFailed)});
    QVERIFY(ed->Modified());
    QVERIFY(save->isEnabled());
    QCOMPARE(caption(0), QString("&1 Game_Temp *"));
    send(B::SCI_UNDO);  // the name can no longer be read
    QCOMPARE(caption(0), QString("&1 <error>"));
  }

  void writingFails() {
    const ScriptId id = open("Game_Temp");
    type("x");
    path = dir->filePath("missing/Scripts.rxdata");
    save->trigger();
    QCOMPARE(shown.size(), 1);
    QVERIFY(shown[0].startsWith("Strange save error occurred.\n"));
    QVERIFY(shown[0].contains("Ruby Error: "));
    QVERIFY(shown[0].contains("missing"));
    QVERIFY(ed->Modified());
    QCOMPARE(caption(0), QString("&1 Game_Temp *"));
    QVERIFY(storedText(id).startsWith("x"));  // the collection has it, the file does not
  }

  void writingFailsOnClose() {
    open("Game_Temp");
    type("x");
    path = dir->filePath("missing/Scripts.rxdata");
    answers << int(Messages::Yes);
    close->trigger();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(tabs->DocumentCount(), 1);
    QCOMPARE(caption(0), QString("&1 Game_Temp *"));  // kept open and modified
    QVERIFY(ed->isEnabled());
    QVERIFY(ed->Lines().startsWith("x"));
  }

  void writingFailsOnSaveAll() {
    open("Game_Temp");
    type("x");
    open("Game_Map");
    type("y");
    path = dir->filePath("missing/Scripts.rxdata");
    saveAll->trigger();
    QCOMPARE(shown.size(), 1);
    QVERIFY(st->TabModified(0) && st->TabModified(1));
    QVERIFY(saveAll->isEnabled());
    answers << int(Messages::Yes);
    closeAll->trigger();  // saving fails again: nothing is closed
    QCOMPARE(tabs->DocumentCount(), 2);
  }

  void latin1ScriptSavedByteForByte() {
    cleanup();
    setUpWith("essentials-gen5-v17.2");
    QFile f(fixturePath("essentials-gen5-v17.2"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray originalFile = f.readAll();
    const QByteArray original = scriptText("Battle_OrgBattleRules");
    QVERIFY(original.contains("Pok\xE9mon"));
    open("Battle_OrgBattleRules");
    QCOMPARE(ed->Lines(), original);
    send(B::SCI_SETEMPTYSELECTION, 0);
    type("x");
    save->trigger();
    QCOMPARE(fileText(path, "Battle_OrgBattleRules"), "x" + original);
    QTest::keyClick(ed, Qt::Key_Backspace);
    QVERIFY(save->isEnabled());
    save->trigger();
    QVERIFY(shown.isEmpty());
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.size(), originalFile.size());
    QVERIFY(saved.readAll() == originalFile);
  }

 private:
  long send(unsigned int msg, unsigned long w = 0, long l = 0) { return ed->SendScintilla(msg, w, l); }
};

SCRIVEL_GUI_TEST_MAIN(TestScriptTabs)
#include "test_scripttabs.moc"
