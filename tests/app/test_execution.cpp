// Running scripts from the real main window: the current script (F5) and all but
// the last (Shift+F5), in a runner process of their own. The results window shows
// the output while the run goes on and the first error with its script and line;
// its jump goes there. The editor stays usable during a run, Stop and Esc end it,
// and nothing a script does reaches the editor or its interpreter.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QWindow>

#include "GuiFixture.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "exec/EvalResultsForm.h"
#include "run/RunTexts.h"
#include "store/RubyEval.h"
#include "store/ScriptStore.h"
#include "store/StoreTesting.h"
#include "workspace/ScriptTabs.h"

using B = QsciScintillaBase;

namespace {
struct Script {
  qint64 id;
  QByteArray name;
  QByteArray text;
};

QStringList items(const QListWidget* list) {
  QStringList out;
  for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
  return out;
}
}  // namespace

class TestExecution : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;
  TRubyEval ruby;  // the same interpreter as the window's
  QString project;

  TScintilla* ed() { return form->Script; }
  TSciDocumentTabControl* tabs() { return form->Scripts; }
  TEvalResultsForm* results() { return form->EvalResultsForm; }
  int caretLine() {
    return int(ed()->SendScintilla(B::SCI_LINEFROMPOSITION, ed()->SendScintilla(B::SCI_GETCURRENTPOS))) + 1;
  }
  EvalValue eval(const QByteArray& src) {
    const EvalValue v = ruby.EvalString(src);
    if (!ruby.Succeeded()) qWarning("%s", ruby.ErrorMessage().constData());
    return v;
  }
  QString caption() { return results()->ErrorAnnounceLbl->text(); }
  QStringList output() { return items(results()->OutputBox); }
  QStringList errors() { return items(results()->ErrorBox); }
  bool errorPanel() { return !results()->ErrorPanel->isHidden(); }

  // A project of these scripts in a folder of its own, opened through its project file.
  QString openProject(const QList<Script>& scripts) {
    const QString dir = tmp->filePath(QStringLiteral("project"));
    QDir().mkpath(dir + "/Data");
    QFile(dir + "/Game.rxproj").open(QIODevice::WriteOnly);
    QByteArray records;
    for (const Script& s : scripts)
      records += "[" + QByteArray::number(s.id) + ", " + QuoteRubyString(s.name) + ", Zlib::Deflate.deflate(" +
                 QuoteRubyString(s.text) + ")],";
    eval("File.binwrite(" + QuoteRubyPath(dir + "/Data/Scripts.rxdata") + ", Marshal.dump([" + records + "]))");
    answers.chosenFile = dir + "/Game.rxproj";
    form->Project->OpenProjectExecute();
    project = dir;
    return dir;
  }
  // Opens a script and puts this text into its tab, unsaved.
  void editScript(qint64 id, const QByteArray& text) {
    QVERIFY(form->Tabs->OpenScript(ScriptId(id)));
    ed()->SetLines(text);
    QVERIFY(ed()->Modified());
  }
  QByteArray tabText(int index) {
    tabs()->ActivateDocument(index);
    return ed()->Lines();
  }
  // A run started by a command, to its end.
  void runEnds() { QTRY_VERIFY_WITH_TIMEOUT(!results()->Running(), 60000); }
  void jump() {
    QVERIFY(results()->ErrorJumpBtn->isEnabled());
    QTest::mouseClick(results()->ErrorJumpBtn, Qt::LeftButton);
    QVERIFY(results()->isHidden());
  }

 private slots:
  void initTestCase() { TScriptRun::SetRunnerProgram(QStringLiteral(SCRIVEL_CLI)); }
  void init() {
    StartWindowTest(tmp, answers, form);
    eval("$defined_by_run = nil");
  }
  void cleanup() { EndWindowTest(tmp, form); }

  void theWindowAtStart() {
    TEvalResultsForm* w = results();
    QCOMPARE(w->windowTitle(), QStringLiteral("Results of Code Execution"));
    QVERIFY(!w->isModal());
    QCOMPARE(w->width(), 417);
    QCOMPARE(w->height(), TEvalResultsForm::HeightWithoutError);
    QVERIFY(w->ErrorPanel->isHidden());
    QCOMPARE(w->CloseBtn->text(), QStringLiteral("&Close"));
    QCOMPARE(w->StopBtn->text(), QStringLiteral("&Stop"));
    QVERIFY(!w->StopBtn->isEnabled());
    QCOMPARE(w->ErrorJumpBtn->text(), QStringLiteral("&Jump to error"));
    QCOMPARE(w->OutputLbl->text(), QStringLiteral("Ruby Output:"));
    QCOMPARE(w->ErrorLbl->text(), QStringLiteral("Ruby Error Info:"));
    QCOMPARE(w->TimeLimitMs(), 30000);
  }

  // F5 runs the text in the editor, unsaved changes included; the error's line is
  // counted in that text, and the jump puts the caret on it.
  void executeCurrentScript_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("firstError");  // how the first line of the message ends
    QTest::newRow("raise") << QByteArray("a = 1\nb = 2\nraise 'boom'\nc = 3\n")
                           << "Error occurred in line 3 of current script."
                           << "boom";
    QTest::newRow("syntax error") << QByteArray("a = 1\r\nb = 2\r\nc = )\r\nd = 4\r\n")
                                  << "Error occurred in line 3 of current script."
                                  << "";
    QTest::newRow("CR line ends") << QByteArray("a = 1\rb = 2\rno_such_method_here\r")
                                  << "Error occurred in line 3 of current script."
                                  << "";
    QTest::newRow("in a method") << QByteArray("def f\n  1\n  raise 'deep'\nend\nf\n")
                                 << "Error occurred in line 3 of current script."
                                 << "deep";
  }
  void executeCurrentScript() {
    QFETCH(QByteArray, text);
    QFETCH(QString, caption);
    QFETCH(QString, firstError);
    openProject({{11, "First", "x = 1\n"}, {12, "Main", "main\n"}});
    editScript(11, text);
    KeyTo(ed(), Qt::Key_F5);
    QVERIFY(results()->isVisible());
    runEnds();
    QCOMPARE(this->caption(), caption);
    QVERIFY(errorPanel());
    QCOMPARE(results()->height(), TEvalResultsForm::HeightWithError);
    QVERIFY(!errors().isEmpty());
    QVERIFY2(errors().first().endsWith(firstError), qPrintable(errors().first()));
    QCOMPARE(results()->ErrorLine, 3);
    QCOMPARE(results()->ErrorScriptId, QByteArray("11"));
    // The jump: the same tab, caret at the start of line 3, its edits still there.
    jump();
    QCOMPARE(form->Tabs->CurrentScript(), std::optional<ScriptId>(ScriptId(11)));
    QCOMPARE(caretLine(), 3);
    QCOMPARE(ed()->Lines(), text);
    QVERIFY(ed()->Modified());
  }

  // Whatever writes it, output shows in the list, one item per line, in order;
  // without an error the window is the small one.
  void outputEveryWay() {
    openProject({{11, "First", "x = 1\n"}, {12, "Main", "main\n"}});
    editScript(11,
               "print 'a'\nputs 'b'\np 3\nputs \"two\\nlines\"\n$stderr.puts 'warned'\nputs 'é😀'\npp [1]\n"
               "$stdout.write(\"w\\n\")\nSTDOUT.puts 'S'\nSTDERR.puts 'E'\nwarn 'W'\np Dir.pwd\n");
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QCOMPARE(output(), (QStringList{"ab", "3", "two", "lines", "warned", "é😀", "[1]", "w", "S", "E", "W",
                                    "\"" + QDir(project).canonicalPath() + "\""}));
    QVERIFY(!errorPanel());
    QCOMPARE(results()->height(), TEvalResultsForm::HeightWithoutError);
    QCOMPARE(caption(), QString());
    QCOMPARE(results()->StatusLbl->text(), QStringLiteral("Done."));
    QVERIFY(results()->CloseBtn->hasFocus() || results()->CloseBtn->isDefault());
    QCOMPARE(results()->ErrorLine, -1);
  }

  // What the list keeps of a run is bounded, a line without an end too; the run
  // goes on meanwhile.
  void outputIsBounded_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("items");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::newRow("many lines") << QByteArray("20_000.times { |i| puts i }\n") << TEvalResultsForm::OutputLines + 1
                                << "0"
                                << "(more output, not shown)";
    QTest::newRow("a long line") << QByteArray("print 'x' * 3_000_000\nputs\np :after\n") << 2
                                 << QString(TEvalResultsForm::OutputLineChars, 'x') + " ..."
                                 << ":after";
    QTest::newRow("a long line in pieces") << QByteArray("3000.times { print 'y' * 1000 }\nputs 'z'\np :after\n") << 2
                                           << QString(TEvalResultsForm::OutputLineChars, 'y') + " ..."
                                           << ":after";
  }
  void outputIsBounded() {
    QFETCH(QByteArray, script);
    QFETCH(int, items);
    QFETCH(QString, first);
    QFETCH(QString, last);
    openProject({{11, "First", "x = 1\n"}, {12, "Main", "main\n"}});
    editScript(11, script);
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QVERIFY2(!errorPanel(), qPrintable(errors().join('\n')));
    QCOMPARE(results()->OutputBox->count(), items);
    QCOMPARE(output().first(), first);
    QCOMPARE(output().last(), last);
  }

  // A line that does not end shows as far as it is kept, while the run goes on;
  // the rest of it is not kept.
  void longLineShowsWhileRunning() {
    openProject({{11, "First", "x = 1\n"}, {12, "Main", "main\n"}});
    editScript(11, "print 'x' * 200_000\n$stdout.flush\nloop { print 'x' * 1000; sleep 0.001 }\n");
    form->Action(Cmd::Execute)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(results()->OutputBox->count(), 1, 30000);
    QVERIFY(results()->Running());
    QCOMPARE(output().first(), QString(TEvalResultsForm::OutputLineChars, 'x') + " ...");
    results()->Stop();
    QCOMPARE(results()->OutputBox->count(), 1);
  }

  // The output list follows the output, unless the user scrolled up to read.
  void outputListFollows_data() {
    QTest::addColumn<bool>("scrolledUp");
    QTest::newRow("left alone") << false;
    QTest::newRow("scrolled up") << true;
  }
  void outputListFollows() {
    QFETCH(bool, scrolledUp);
    openProject({{11, "First", "x = 1\n"}, {12, "Main", "main\n"}});
    // The rest comes once the test has done its part.
    editScript(11, "100.times { |i| puts i }\nsleep 0.01 until File.exist?('go')\n100.times { |i| puts i }\n");
    form->Action(Cmd::Execute)->trigger();
    QScrollBar* bar = results()->OutputBox->verticalScrollBar();
    QTRY_COMPARE_WITH_TIMEOUT(results()->OutputBox->count(), 100, 30000);
    QVERIFY(bar->maximum() > 0);
    if (scrolledUp) bar->setValue(0);
    QFile(project + "/go").open(QIODevice::WriteOnly);
    runEnds();
    QCOMPARE(results()->OutputBox->count(), 200);
    QCOMPARE(bar->value(), scrolledUp ? 0 : bar->maximum());
  }

  void mainIsNotExecuted() {
    openProject({{11, "First", "x = 1\n"}, {12, "Last", "p :last_ran\n"}});
    editScript(12, "p :last_ran\n");
    answers.clear();
    form->Action(Cmd::Execute)->trigger();
    QVERIFY(!results()->isVisible());
    QVERIFY(!results()->Running());
    QCOMPARE(answers.texts(), QStringList{"Main cannot be executed. Try testplaying the game."});
  }

  // Shift+F5: every script but the last, in order, up to the first error; the jump
  // opens the script of the error at its line.
  void executeAllStopsAtTheFirstError() {
    openProject({{21, "First", "p :first_ran\n"},
                 {22, "Second", "def second_helper; end\n\n\nsecond_helper\nraise ArgumentError, 'five'\n"},
                 {23, "Third", "p :third_ran\n"},
                 {24, "Main", "p :last_ran\n"}});
    editScript(21, "# not run: the collection runs as it is\n");
    answers.boxAnswers = {Messages::No};  // the save question
    KeyTo(ed(), Qt::Key_F5, Qt::ShiftModifier);
    runEnds();
    QCOMPARE(caption(), QStringLiteral("Error occurred in line 5 of Second."));
    QVERIFY(errors().first().endsWith("five"));
    QCOMPARE(output(), QStringList{":first_ran"});
    QCOMPARE(results()->ErrorScriptId, QByteArray("22"));
    QCOMPARE(results()->ErrorLine, 5);
    jump();
    QCOMPARE(form->Tabs->CurrentScript(), std::optional<ScriptId>(ScriptId(22)));
    QCOMPARE(caretLine(), 5);
    QCOMPARE(tabs()->DocumentCount(), 2);
    QCOMPARE(tabText(0), QByteArray("# not run: the collection runs as it is\n"));
  }

  void executeAllRunsAllButTheLast_data() {
    QTest::addColumn<int>("count");
    QTest::newRow("one script") << 1;
    QTest::newRow("two scripts, the last not named Main") << 2;
  }
  void executeAllRunsAllButTheLast() {
    QFETCH(int, count);
    QList<Script> scripts;
    if (count == 2) scripts << Script{31, "First", "p :first_ran\n"};
    scripts << Script{32, "Last", "p :last_ran\nraise 'never'\n"};
    openProject(scripts);
    form->Action(Cmd::ExecuteAll)->trigger();
    runEnds();
    QVERIFY(!errorPanel());
    QCOMPARE(results()->height(), TEvalResultsForm::HeightWithoutError);
    QCOMPARE(output(), count == 2 ? QStringList{":first_ran"} : QStringList{});
    QVERIFY(answers.shown.isEmpty());
  }

  // An error in a method that an earlier script defined is shown in that script,
  // with the backtrace through the later one; the jump goes to the method's line.
  void errorInAnEarlierScriptsMethod() {
    openProject({{41, "Defs", "class Thing\n  def go\n    raise 'deep'\n  end\nend\n"},
                 {42, "Caller", "\nThing.new.go\n"},
                 {43, "Main", "main\n"}});
    form->Action(Cmd::ExecuteAll)->trigger();
    runEnds();
    QCOMPARE(caption(), QStringLiteral("Error occurred in line 3 of Defs."));
    QCOMPARE(errors(), (QStringList{"Defs:3:in `go': deep", "from Caller:2:in `<main>'"}));
    jump();
    QCOMPARE(form->Tabs->CurrentScript(), std::optional<ScriptId>(ScriptId(41)));
    QCOMPARE(caretLine(), 3);
  }

  // The run has its own interpreter: the editor's defines nothing of the scripts',
  // and the scripts find no data model.
  void theEditorsInterpreterRunsNoScript() {
    openProject({{41, "First", "$defined_by_run = 42\np $scripts\nget_script(41)\n"}, {42, "Main", "main\n"}});
    form->Action(Cmd::ExecuteAll)->trigger();
    runEnds();
    QVERIFY2(errors().first().contains("undefined method `get_script'"), qPrintable(errors().first()));
    QCOMPARE(caption(), QStringLiteral("Error occurred in line 3 of First."));
    QCOMPARE(output(), QStringList{"nil"});
    QVERIFY(eval("$defined_by_run").isEmpty());
    QCOMPARE(form->Store->Count(), 2);
    QCOMPARE(form->Store->Text(ScriptId(41)).Value, QByteArray("$defined_by_run = 42\np $scripts\nget_script(41)\n"));
  }

  // Warnings name their script; an unnamed script is named by its position; a
  // long name wraps in the caption.
  void namesOfScripts() {
    const QByteArray longName(160, 'n');
    openProject({{51, "Warns", "x = 1\nif x = 2 then end\n"},
                 {52, "", "p :unnamed\n"},
                 {53, longName, "\nraise 'x'\n"},
                 {54, "Main", "main\n"}});
    form->Action(Cmd::ExecuteAll)->trigger();
    runEnds();
    QCOMPARE(output(), (QStringList{"Warns:2: warning: found `= literal' in conditional, should be ==", ":unnamed"}));
    QCOMPARE(caption(), "Error occurred in line 2 of " + QString::fromLatin1(longName) + ".");
    QLabel* label = results()->ErrorAnnounceLbl;
    QVERIFY(label->wordWrap());
    QVERIFY2(label->geometry().right() <= results()->ErrorPanel->width(), qPrintable(QString::number(label->width())));
    QVERIFY(label->height() >= 2 * label->fontMetrics().height());

    editScript(52, "\n\nraise 'here'\n");
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QCOMPARE(caption(), QStringLiteral("Error occurred in line 3 of current script."));
    QCOMPARE(errors().first(), QStringLiteral("#1:3:in `<main>': here"));
  }

  // The note on Ruby 1.8 comes right after the message, where it shows without
  // scrolling, also after a long message.
  void ruby18NoteShowsWithoutScrolling() {
    openProject({{55, "Old", "def f\n  x\nelse\n  y\nend\n" + QByteArray("x = 1\n").repeated(3)}, {56, "Main", "m\n"}});
    form->Action(Cmd::ExecuteAll)->trigger();
    runEnds();
    QCOMPARE(caption(), QStringLiteral("Error occurred in line 3 of Old."));
    QListWidget* box = results()->ErrorBox;
    QVERIFY(box->count() >= 2);
    QVERIFY2(errors()[1].startsWith("Ruby 1.8 (used by RPG Maker XP) accepts"), qPrintable(errors().join('\n')));
    const QRect note = box->visualItemRect(box->item(1));
    QVERIFY2(box->viewport()->rect().contains(note),
             qPrintable(QStringLiteral("%1 %2").arg(note.bottom()).arg(box->viewport()->height())));
  }

  // With unsaved changes the save question comes first: Cancel runs nothing, No runs
  // the collection without the edits, Yes saves them and runs them.
  void saveQuestion_data() {
    QTest::addColumn<int>("reply");
    QTest::addColumn<bool>("runs");
    QTest::addColumn<QString>("ran");
    QTest::newRow("cancel") << int(Messages::Cancel) << false << QString();
    QTest::newRow("no") << int(Messages::No) << true << ":stored";
    QTest::newRow("yes") << int(Messages::Yes) << true << ":edited";
  }
  void saveQuestion() {
    QFETCH(int, reply);
    QFETCH(bool, runs);
    QFETCH(QString, ran);
    openProject({{51, "First", "p :stored\n"}, {52, "Main", "main\n"}});
    editScript(51, "p :edited\n");
    answers.clear();
    answers.boxAnswers = {reply};
    form->Action(Cmd::ExecuteAll)->trigger();
    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].kind, Messages::Kind::Confirmation);
    QCOMPARE(answers.shown[0].buttons, Messages::Buttons::YesNoCancel);
    QCOMPARE(answers.shown[0].text,
             QStringLiteral("In order for this to work as expected, you need to save your work first.\nDo you want "
                            "to save all changes before executing?"));
    QCOMPARE(results()->isVisible(), runs);
    runEnds();
    if (runs) QCOMPARE(output(), QStringList{ran});
    QCOMPARE(ed()->Modified(), ran != ":edited");
  }

  // The stand-in game library as a script sees it.
  void gameLibraryInARun() {
    openProject({{61, "First", "x = 1\n"}, {62, "Main", "main\n"}});
    editScript(61,
               "p Input::C, Graphics.frame_rate, Font.default_name, Font.default_size\n"
               "p Bitmap.new(640, 480).width, Bitmap.new(1, 1).disposed?\n"
               "c = Color.new(1, 2, 3); c.set(9, 9, 9); p c.red, c.alpha\n"
               "t = Table.new(10); t[5] = 7; p t[5]\n"
               "Audio.se_play('Audio/SE/001-System01')\n"
               "a = RPG::AudioFile.new; p [a.name, a.volume, a.pitch]\n"
               "p RPG::Troop.new.pages.map(&:class), RPG::Actor.new.final_level\n"
               "p Font.new.color.equal?(Font.new.color)\n"
               "Sprite.new.color.set(0, 0, 0, 0)\np Win32API.new('user32', 'ShowCursor', 'L', 'L').call(0)\n");
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QVERIFY2(!errorPanel(), qPrintable(errors().join('\n')));
    QCOMPARE(output(),
             (QStringList{"13", "40", "\"Arial\"", "22", "0", "true", "1", "255", "0", "[\"\", 100, 100]",
                          "[RPG::Troop::Page]", "99", "true", "0", QString::fromUtf8(RunText::Win32ApiStandIn)}));
  }

  // A script that ends, replaces, copies or signals its process, or changes its
  // environment or folder, ends only the runner: the window says how, and Scrivel
  // goes on with its tabs and the user's unsaved text.
  void scriptsEndOnlyTheRunner_data() {
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("said");  // the first line of the error list; empty: no error panel
    QTest::newRow("kill -9") << QByteArray("Process.kill(:KILL, Process.pid)") << "Error occurred in current script."
                             << "The runner was ended by signal 9 (Killed).";
    QTest::newRow("kill by another program")
        << QByteArray("system('kill', '-9', Process.pid.to_s); sleep 5") << "Error occurred in current script."
        << "The runner was ended by signal 9 (Killed).";
    QTest::newRow("TERM to the group") << QByteArray("Process.kill('TERM', 0); sleep 5")
                                       << "Error occurred in current script."
                                       << "The runner was ended by signal 15 (Terminated).";
    QTest::newRow("exit!")
        << QByteArray("exit!") << "Error occurred in current script."
        << "The runner ended with exit status 1 before the run was over: a script ended its process.";
    QTest::newRow("exec") << QByteArray("exec 'true'") << "Error occurred in current script."
                          << "The runner ended with exit status 0 before the run was over: a script ended its process.";
    QTest::newRow("exit") << QByteArray("exit 2") << "Error occurred in line 3 of current script."
                          << "The script ended the run: exit with status 2.";
    QTest::newRow("fork") << QByteArray("Process.wait(fork { p :child })") << ""
                          << "";
    QTest::newRow("ENV and the folder") << QByteArray("ENV.clear; Dir.chdir('/')") << ""
                                        << "";
    QTest::newRow("trap") << QByteArray("trap('INT') { }; at_exit { p :late }") << ""
                          << "";
  }
  void scriptsEndOnlyTheRunner() {
    QFETCH(QByteArray, call);
    QFETCH(QString, caption);
    QFETCH(QString, said);
    const QString cwd = QDir::currentPath();
    const QByteArray home = qgetenv("HOME");
    openProject({{71, "First", "x = 1\n"}, {72, "Second", "y = 2\n"}, {73, "Main", "main\n"}});
    editScript(72, "# my unsaved work\n");
    const QByteArray script = "x = 1\n\n" + call + "\np :after_call\n";
    editScript(71, script);
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QCOMPARE(this->caption(), caption);
    QCOMPARE(errorPanel(), !said.isEmpty());
    if (!said.isEmpty()) QCOMPARE(errors().value(0), said);
    QCOMPARE(output().contains(":after_call"), said.isEmpty());
    // Still here, with both tabs and their unsaved text, in its own folder and
    // environment.
    QVERIFY(form->isVisible());
    QCOMPARE(tabs()->DocumentCount(), 2);
    QCOMPARE(tabText(0), QByteArray("# my unsaved work\n"));
    QVERIFY(form->Tabs->TabModified(0));
    QCOMPARE(tabText(1), script);
    QVERIFY(form->Tabs->TabModified(1));
    QCOMPARE(QDir::currentPath(), cwd);
    QCOMPARE(qgetenv("HOME"), home);
    // The next run starts afresh in the project folder.
    editScript(71, "p Dir.pwd\n");
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QCOMPARE(output(), QStringList{"\"" + QDir(project).canonicalPath() + "\""});
  }

  // A script that does not end is stopped after the time limit (made short here);
  // the program, its tabs and the next run go on.
  void endlessScriptIsStopped_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::newRow("loop") << QByteArray("x = 1\nloop {}\n");
    QTest::newRow("rescues everything") << QByteArray("loop do\n  begin\n    sleep\n  rescue Exception\n  end\nend\n");
    QTest::newRow("busy in a method") << QByteArray("def spin; i = 0; i += 1 while true; end\nspin\n");
  }
  void endlessScriptIsStopped() {
    QFETCH(QByteArray, script);
    openProject({{75, "First", "x = 1\n"}, {76, "Second", "y = 2\n"}, {77, "Main", "main\n"}});
    results()->SetTimeLimitMs(300);
    editScript(76, "# my unsaved work\n");
    editScript(75, script);
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QCOMPARE(caption(), QStringLiteral("Error occurred in current script."));
    QCOMPARE(errors().first(), QStringLiteral("The script did not finish within 0.3 seconds and was stopped."));
    QCOMPARE(results()->ErrorLine, -1);
    jump();
    QCOMPARE(caretLine(), 1);  // the jump without a line goes to the first
    QCOMPARE(tabs()->DocumentCount(), 2);
    QCOMPARE(tabText(0), QByteArray("# my unsaved work\n"));
    QVERIFY(form->Tabs->TabModified(0));
    QCOMPARE(tabText(1), script);
    editScript(75, "p :next\n");
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QCOMPARE(output(), QStringList{":next"});
    QVERIFY(!errorPanel());
  }

  void endlessScriptInExecuteAll() {
    openProject({{78, "First", "p :first_ran\n"}, {79, "Spinner", "\nloop { }\n"}, {80, "Main", "main\n"}});
    results()->SetTimeLimitMs(200);
    form->Action(Cmd::ExecuteAll)->trigger();
    runEnds();
    QCOMPARE(caption(), QStringLiteral("Error occurred in Spinner."));
    QCOMPARE(results()->ErrorScriptId, QByteArray("79"));
    QCOMPARE(output(), QStringList{":first_ran"});
  }

  // While a script loops the editor answers keys; Stop ends the run within two
  // seconds, Esc as well, and a second Esc closes the window.
  void stopAndEscDuringARun() {
    openProject({{81, "Looper", "p :started\nloop {}\n"}, {82, "Other", "x = 1\n"}, {83, "Main", "main\n"}});
    QVERIFY(form->Tabs->OpenScript(ScriptId(82)));
    form->Action(Cmd::ExecuteAll)->trigger();
    QVERIFY(results()->Running());
    QTRY_COMPARE_WITH_TIMEOUT(output(), QStringList{":started"}, 30000);
    QVERIFY(results()->StopBtn->isEnabled());
    QCOMPARE(results()->StatusLbl->text(), QStringLiteral("Running Looper ..."));
    // Typing into the editor through the main window, as the keyboard does.
    form->activateWindow();
    QApplication::setActiveWindow(form);
    ed()->setFocus();
    for (char c : QByteArray("typed ")) QTest::keyClick(form->windowHandle(), c);
    QTRY_VERIFY(ed()->Lines().startsWith("typed "));
    QVERIFY(results()->Running());

    QElapsedTimer t;
    t.start();
    QTest::mouseClick(results()->StopBtn, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!results()->Running(), 2000);
    QVERIFY2(t.elapsed() < 2000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(results()->StatusLbl->text(), QStringLiteral("Stopped while Looper ran."));
    QVERIFY(!errorPanel());
    QVERIFY(!results()->StopBtn->isEnabled());

    form->Action(Cmd::ExecuteAll)->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(output(), QStringList{":started"}, 30000);
    QTest::keyClick(results(), Qt::Key_Escape);
    QTRY_VERIFY_WITH_TIMEOUT(!results()->Running(), 2000);
    QVERIFY(results()->isVisible());
    QTest::keyClick(results(), Qt::Key_Escape);
    QVERIFY(results()->isHidden());
  }

  // Closing the project, or the window, ends its run; a new run ends the one going on.
  void runsEndWithTheirProject() {
    openProject({{84, "Looper", "loop {}\n"}, {85, "Main", "main\n"}});
    form->Action(Cmd::ExecuteAll)->trigger();
    QVERIFY(results()->Running());
    form->Action(Cmd::ExecuteAll)->trigger();  // again, at once
    QVERIFY(results()->Running());
    QTest::mouseClick(results()->CloseBtn, Qt::LeftButton);
    QVERIFY(!results()->Running());
    QVERIFY(results()->isHidden());
    form->Action(Cmd::ExecuteAll)->trigger();
    QVERIFY(results()->Running());
    answers.closeAnswers = {TCloseTabForm::DiscardResult};
    form->Project->CloseProjectExecute();
    QVERIFY(!form->Project->IsOpen());
    QVERIFY(!results()->Running());
  }

  // Until the user sizes the window it has the small height without an error and
  // the large one with it, also when it stays open from run to run; then it keeps
  // the size the user gave it, with and without an error.
  void windowKeepsItsSize() {
    openProject({{86, "First", "p 1\n"}, {87, "Broken", "raise 'x'\n"}, {88, "Main", "main\n"}});
    form->Action(Cmd::Execute)->trigger();  // the placeholder: nothing runs
    QVERIFY(results()->isHidden());
    QVERIFY(form->Tabs->OpenScript(ScriptId(87)));
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QCOMPARE(results()->height(), TEvalResultsForm::HeightWithError);
    QVERIFY(form->Tabs->OpenScript(ScriptId(86)));
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QVERIFY(results()->isVisible());
    QCOMPARE(results()->size(), QSize(TEvalResultsForm::DefaultWidth, TEvalResultsForm::HeightWithoutError));
    results()->resize(640, 420);
    QVERIFY(form->Tabs->OpenScript(ScriptId(87)));
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QVERIFY(errorPanel());
    QCOMPARE(results()->size(), QSize(640, 420));
    QTest::mouseClick(results()->CloseBtn, Qt::LeftButton);
    QVERIFY(form->Tabs->OpenScript(ScriptId(86)));
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QVERIFY(!errorPanel());
    QCOMPARE(results()->size(), QSize(640, 420));
  }

  // Whatever a script does to the objects it finds, the collection is the editor's:
  // untouched, and the file is written as before.
  void collectionOutOfReach() {
    const QString dir = openProject({{85, "First", "x = 1\n"}, {86, "Second", "y = 2\n"}, {87, "Main", "main\n"}});
    const QStringList entries = Entries(form);
    editScript(85,
               "n = 0\nObjectSpace.each_object(Array) { |a| next if a.frozen?; n += 1; a.clear rescue nil }\n"
               "p n > 0\n");
    answers.clear();
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QVERIFY2(!errorPanel(), qPrintable(errors().join('\n')));
    QCOMPARE(output(), QStringList{"true"});
    QVERIFY(answers.shown.isEmpty());
    QCOMPARE(form->Store->Count(), 3);
    QCOMPARE(form->Store->Name(ScriptId(86)).value_or(QByteArray()), QByteArray("Second"));
    QCOMPARE(Entries(form), entries);
    editScript(86, "y = 3\n");
    form->Action(Cmd::SaveScript)->trigger();
    QCOMPARE(eval("Marshal.load(File.binread(" + QuoteRubyPath(dir + "/Data/Scripts.rxdata") + ")).size").toInteger(),
             3);
    QCOMPARE(form->Store->Text(ScriptId(86)).Value, QByteArray("y = 3\n"));
  }

  // What a run starts or switches off ends with it: the editor's interpreter has
  // no thread of it, and the next run starts as the first.
  void aRunLeavesNothingBehind() {
    openProject({{91, "First", "x = 1\n"}, {92, "Main", "main\n"}});
    editScript(91,
               "$ticks = 0\nThread.new { loop { $ticks += 1; sleep 0.001 } }\nGC.disable\n"
               "TracePoint.new(:line) { }.enable\n$stdout = $stderr = Object.new.tap { |o| def o.write(*a) 0 end }\n"
               "p :hidden\nsleep 0.05\n");
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QVERIFY2(!errorPanel(), qPrintable(errors().join('\n')));
    QCOMPARE(output(), QStringList{});
    QCOMPARE(eval("Thread.list.size").toInteger(), 1);
    QVERIFY(eval("$ticks").isEmpty());
    editScript(91, "p $ticks, GC.enable, Thread.list.size\n");
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QCOMPARE(output(), (QStringList{"nil", "false", "1"}));
  }

  // Other programs start, and their output shows; a debug console's reopening of
  // the streams changes nothing, and makes no file.
  void otherProgramsAndStreams() {
    openProject({{81, "First", "x = 1\n"}, {82, "Main", "main\n"}});
    editScript(81,
               "p system('true')\np `echo out`\nsystem('echo', 'direct')\n"
               "STDOUT.reopen('CONOUT$', 'w')\n$stderr.reopen('CONOUT$')\nSTDERR.close\np :still_shown\n");
    form->Action(Cmd::Execute)->trigger();
    runEnds();
    QVERIFY2(!errorPanel(), qPrintable(errors().join('\n')));
    QCOMPARE(output(), (QStringList{"true", "\"out\\n\"", "direct", ":still_shown"}));
    QVERIFY(!QFile::exists(project + "/CONOUT$"));
  }

  // A script text that is no zlib stream: Execute all says which, and runs nothing.
  void damagedTextIsNamed() {
    const QString dir = openProject({{95, "First", "p 1\n"}, {96, "Broken", "x\n"}, {97, "Main", "m\n"}});
    form->Project->CloseProjectExecute();
    eval("d = Marshal.load(File.binread(" + QuoteRubyPath(dir + "/Data/Scripts.rxdata") + ")); d[1][2] = 'not zlib'; " +
         "File.binwrite(" + QuoteRubyPath(dir + "/Data/Scripts.rxdata") + ", Marshal.dump(d))");
    form->Project->OpenProjectExecute();
    QVERIFY(form->Project->IsOpen());
    answers.clear();
    form->Action(Cmd::ExecuteAll)->trigger();
    QVERIFY(!results()->isVisible());
    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].kind, Messages::Kind::Error);
    QVERIFY2(answers.shown[0].text.contains("Script 'Broken' (id 96): its text is damaged"),
             qPrintable(answers.shown[0].text));
    QCOMPARE(form->Store->Count(), 3);
  }
};

SCRIVEL_GUI_TEST_MAIN(TestExecution)
#include "test_execution.moc"
