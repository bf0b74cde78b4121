// Running scripts from the real main window: the current script (F5) and all but
// the last (Shift+F5), the results window with the first error, its script and
// line, the jump there, and what a run may not do to the program or the user's work.
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "GuiFixture.h"
#include "TestMain.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "exec/EvalResultsForm.h"
#include "store/Expressions.h"
#include "store/RubyEval.h"
#include "workspace/ScriptTabs.h"

using B = QsciScintillaBase;

namespace {
struct Script {
  qint64 id;
  QByteArray name;
  QByteArray text;
};

// What the results window showed when it would have been shown.
struct Shown {
  int times = 0;
  QString caption;
  QStringList output;
  QStringList errors;
  int height = 0;
  bool errorPanel = false;
  bool closeFocused = false;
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
  Shown shown;
  int answer = TEvalResultsForm::CancelResult;  // how the results window is closed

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

 private slots:
  void init() {
    tmp = new QTemporaryDir;
    answers = TAnswers();
    answers.Install();
    shown = Shown();
    answer = TEvalResultsForm::CancelResult;
    form = ShowMainWindow();
    TEvalResultsForm::SetResponder([this](TEvalResultsForm& f) {
      ++shown.times;
      shown.caption = f.ErrorAnnounceLbl->text();
      shown.output = items(f.OutputBox);
      shown.errors = items(f.ErrorBox);
      shown.height = f.height();
      shown.errorPanel = !f.ErrorPanel->isHidden();
      shown.closeFocused = f.focusWidget() == f.CloseBtn || f.CloseBtn->isDefault();
      return answer;
    });
    eval("$first_ran = $third_ran = $last_ran = nil");
  }
  void cleanup() {
    TEvalResultsForm::SetResponder({});
    EndWindowTest(tmp, form);
  }

  void theWindowAtStart() {
    TEvalResultsForm* w = results();
    QCOMPARE(w->windowTitle(), QStringLiteral("Results of Code Execution"));
    QVERIFY(w->isModal());
    QCOMPARE(w->width(), 417);
    QCOMPARE(w->height(), TEvalResultsForm::HeightWithoutError);
    QVERIFY(w->ErrorPanel->isHidden());
    QCOMPARE(w->CloseBtn->text(), QStringLiteral("&Close"));
    QCOMPARE(w->ErrorJumpBtn->text(), QStringLiteral("&Jump to error"));
    QCOMPARE(w->OutputLbl->text(), QStringLiteral("Ruby Output:"));
    QCOMPARE(w->ErrorLbl->text(), QStringLiteral("Ruby Error Info:"));
    QCOMPARE(w->TimeLimitMs(), 30000);
    // The stand-in game library was loaded when the window was made.
    QVERIFY2(w->RGSS->Succeeded() && w->RPG->Succeeded(), (w->RGSS->ErrorMessage() + w->RPG->ErrorMessage()).constData());
  }

  // F5 runs the text in the editor, unsaved changes included; the error's line is
  // counted in that text, and the jump puts the caret on it.
  void executeCurrentScript_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("firstError");  // how the first line of the message ends
    QTest::newRow("raise") << QByteArray("a = 1\nb = 2\nraise 'boom'\nc = 3\n")
                           << "Error occurred in line 3 of current script." << "boom";
    QTest::newRow("syntax error") << QByteArray("a = 1\r\nb = 2\r\nc = )\r\nd = 4\r\n")
                                  << "Error occurred in line 3 of current script." << "";
    QTest::newRow("CR line ends") << QByteArray("a = 1\rb = 2\rno_such_method_here\r")
                                  << "Error occurred in line 3 of current script." << "";
    QTest::newRow("in a method") << QByteArray("def f\n  1\n  raise 'deep'\nend\nf\n")
                                 << "Error occurred in line 3 of current script." << "deep";
  }
  void executeCurrentScript() {
    QFETCH(QByteArray, text);
    QFETCH(QString, caption);
    QFETCH(QString, firstError);
    openProject({{11, "First", "x = 1\n"}, {12, "Main", "main\n"}});
    // Earlier evaluations of any length do not shift the line.
    eval("1\n2\n3\n4\n5\n6\n7\n");
    editScript(11, text);
    answer = TEvalResultsForm::OkResult;
    KeyTo(ed(), Qt::Key_F5);
    QCOMPARE(shown.times, 1);
    QCOMPARE(shown.caption, caption);
    QVERIFY(shown.errorPanel);
    QCOMPARE(shown.height, TEvalResultsForm::HeightWithError);
    QVERIFY(!shown.errors.isEmpty());
    QVERIFY2(shown.errors.first().endsWith(firstError), qPrintable(shown.errors.first()));
    QCOMPARE(results()->ErrorLine, 3);
    QVERIFY(results()->ErrorScriptId.isEmpty());
    // The jump: the same tab, caret at the start of line 3, its edits still there.
    QCOMPARE(form->Tabs->CurrentScript(), std::optional<ScriptId>(ScriptId(11)));
    QCOMPARE(caretLine(), 3);
    QCOMPARE(ed()->Lines(), text);
    QVERIFY(ed()->Modified());
  }

  // p, print and puts show in the output list, one item per line, in order; without
  // an error the window is the small one; the output goes after the run.
  void outputWithoutError() {
    openProject({{11, "First", "x = 1\n"}, {12, "Main", "main\n"}});
    editScript(11, "print 'a'\nputs 'b'\np 3\nputs \"two\\nlines\"\n$stderr.puts 'warned'\nputs 'é'\n");
    form->Action(Cmd::Execute)->trigger();
    QCOMPARE(shown.times, 1);
    QCOMPARE(shown.output, (QStringList{"ab", "3", "two", "lines", "warned", "é"}));
    QVERIFY(!shown.errorPanel);
    QCOMPARE(shown.height, TEvalResultsForm::HeightWithoutError);
    QCOMPARE(shown.caption, QString());
    QVERIFY(shown.closeFocused);
    QCOMPARE(results()->ErrorLine, -1);
    QCOMPARE(RubyWrapper::Output(), QByteArray());
  }

  void mainIsNotExecuted() {
    openProject({{11, "First", "x = 1\n"}, {12, "Last", "$last_ran = true\n"}});
    editScript(12, "$last_ran = true\n");
    answers.clear();
    form->Action(Cmd::Execute)->trigger();
    QCOMPARE(shown.times, 0);
    QCOMPARE(answers.texts(), QStringList{"Main cannot be executed. Try testplaying the game."});
    QVERIFY(eval("$last_ran").isEmpty());
  }

  // Shift+F5: every script but the last, in order, up to the first error; the jump
  // opens the script of the error at its line.
  void executeAllStopsAtTheFirstError() {
    openProject({{21, "First", "$first_ran = true\n"},
                 {22, "Second", "def second_helper; end\n\n\nsecond_helper\nraise ArgumentError, 'five'\n"},
                 {23, "Third", "$third_ran = true\n"},
                 {24, "Main", "$last_ran = true\n"}});
    editScript(21, "# not run: the collection runs as it is\n");
    answers.boxAnswers = {Messages::No};  // the save question
    answer = TEvalResultsForm::OkResult;
    KeyTo(ed(), Qt::Key_F5, Qt::ShiftModifier);
    QCOMPARE(shown.times, 1);
    QCOMPARE(shown.caption, QStringLiteral("Error occurred in line 5 of Second."));
    QVERIFY(shown.errors.first().endsWith("five"));
    QVERIFY(eval("$first_ran").toBool());
    QVERIFY(eval("$third_ran").isEmpty());
    QCOMPARE(results()->ErrorScriptId, QByteArray("22"));
    QCOMPARE(results()->ErrorLine, 5);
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
    if (count == 2) scripts << Script{31, "First", "$first_ran = true\n"};
    scripts << Script{32, "Last", "$last_ran = true\nraise 'never'\n"};
    openProject(scripts);
    form->Action(Cmd::ExecuteAll)->trigger();
    QCOMPARE(shown.times, 1);
    QVERIFY(!shown.errorPanel);
    QCOMPARE(shown.height, TEvalResultsForm::HeightWithoutError);
    QVERIFY(eval("$last_ran").isEmpty());
    QCOMPARE(eval("$first_ran").toBool(), count == 2);
    QVERIFY(answers.shown.isEmpty());
  }

  // The scripts cannot reach the data model while they run; afterwards it works as
  // before, and what the scripts defined stays.
  void dataModelHiddenDuringTheRunOnly() {
    openProject({{41, "First", "$defined_by_run = 42\nget_script(41)\n"}, {42, "Main", "main\n"}});
    form->Action(Cmd::ExecuteAll)->trigger();
    QCOMPARE(shown.times, 1);
    QVERIFY2(shown.errors.first().contains("undefined method `get_script'"), qPrintable(shown.errors.first()));
    QCOMPARE(shown.caption, QStringLiteral("Error occurred in line 2 of First."));
    QCOMPARE(eval("$defined_by_run").toInteger(), 42);
    QCOMPARE(eval("get_script_names.size").toInteger(), 2);
    QCOMPARE(eval(Expr::GetScript(ScriptId(41))).toBytes(), QByteArray("$defined_by_run = 42\nget_script(41)\n"));
    QCOMPARE(eval("$scripts.size").toInteger(), 2);
  }

  // With unsaved changes the save question comes first: Cancel runs nothing, No runs
  // the collection without the edits, Yes saves them and runs them.
  void saveQuestion_data() {
    QTest::addColumn<int>("reply");
    QTest::addColumn<int>("runs");
    QTest::addColumn<bool>("editRan");
    QTest::newRow("cancel") << int(Messages::Cancel) << 0 << false;
    QTest::newRow("no") << int(Messages::No) << 1 << false;
    QTest::newRow("yes") << int(Messages::Yes) << 1 << true;
  }
  void saveQuestion() {
    QFETCH(int, reply);
    QFETCH(int, runs);
    QFETCH(bool, editRan);
    const QString dir = openProject({{51, "First", "$first_ran = :stored\n"}, {52, "Main", "main\n"}});
    editScript(51, "$first_ran = :edited\n");
    answers.clear();
    answers.boxAnswers = {reply};
    form->Action(Cmd::ExecuteAll)->trigger();
    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].kind, Messages::Kind::Confirmation);
    QCOMPARE(answers.shown[0].buttons, Messages::Buttons::YesNoCancel);
    QCOMPARE(answers.shown[0].text,
             QStringLiteral("In order for this to work as expected, you need to save your work first.\nDo you want "
                            "to save all changes before executing?"));
    QCOMPARE(shown.times, runs);
    const QByteArray ran = eval("$first_ran.inspect").toBytes();
    QCOMPARE(ran, runs == 0 ? QByteArray("nil") : editRan ? QByteArray(":edited") : QByteArray(":stored"));
    QCOMPARE(ed()->Modified(), !editRan);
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
               "p Font.new.color.equal?(Font.new.color)\n");
    form->Action(Cmd::Execute)->trigger();
    QVERIFY2(!shown.errorPanel, qPrintable(shown.errors.join('\n')));
    QCOMPARE(shown.output, (QStringList{"13", "40", "\"Arial\"", "22", "0", "true", "1", "255", "0",
                                        "[\"\", 100, 100]", "[RPG::Troop::Page]", "99", "true"}));
  }

  // Calls that would end, replace or copy the program, or take it over later, end
  // the run with an error at their line; Scrivel goes on with its tabs and the
  // user's unsaved text.
  void scriptsCannotEndTheProgram_data() {
    QTest::addColumn<QByteArray>("call");
    QTest::addColumn<QString>("refused");
    QTest::newRow("exit!") << QByteArray("exit!") << "exit!";
    QTest::newRow("Kernel.exit!") << QByteArray("Kernel.exit!(3)") << "exit!";
    QTest::newRow("Process.exit!") << QByteArray("Process.exit!(true)") << "Process.exit!";
    QTest::newRow("exit") << QByteArray("exit") << "exit";
    QTest::newRow("abort") << QByteArray("abort 'bye'") << "abort";
    QTest::newRow("kill by pid") << QByteArray("Process.kill(:KILL, Process.pid)") << "Process.kill";
    QTest::newRow("kill group") << QByteArray("Process.kill('TERM', 0)") << "Process.kill";
    QTest::newRow("kill negative group") << QByteArray("Process.kill(9, -Process.getpgrp)") << "Process.kill";
    QTest::newRow("exec") << QByteArray("exec 'true'") << "exec";
    QTest::newRow("Process.exec") << QByteArray("Process.exec('true')") << "Process.exec";
    QTest::newRow("fork") << QByteArray("fork { }") << "fork";
    QTest::newRow("Process.fork") << QByteArray("Process.fork") << "Process.fork";
    QTest::newRow("popen of -") << QByteArray("IO.popen('-') { |io| }") << "Process._fork";
    QTest::newRow("open of |-") << QByteArray("open('|-')") << "Process._fork";
    QTest::newRow("daemon") << QByteArray("Process.daemon") << "Process.daemon";
    QTest::newRow("trap") << QByteArray("trap('TERM') { }") << "trap";
    QTest::newRow("Signal.trap") << QByteArray("Signal.trap('INT', 'EXIT')") << "Signal.trap";
    QTest::newRow("at_exit") << QByteArray("at_exit { }") << "at_exit";
    QTest::newRow("syscall") << QByteArray("syscall 60, 0") << "syscall";
    QTest::newRow("rescued") << QByteArray("begin; exit!; rescue; end") << "exit!";
  }
  void scriptsCannotEndTheProgram() {
    QFETCH(QByteArray, call);
    QFETCH(QString, refused);
    openProject({{71, "First", "x = 1\n"}, {72, "Second", "y = 2\n"}, {73, "Main", "main\n"}});
    editScript(72, "# my unsaved work\n");
    const QByteArray script = "x = 1\n\n" + call + "\n$after_call = true\n";
    editScript(71, script);
    eval("$after_call = nil");
    form->Action(Cmd::Execute)->trigger();
    QCOMPARE(shown.times, 1);
    QCOMPARE(shown.caption, QStringLiteral("Error occurred in line 3 of current script."));
    QVERIFY2(shown.errors.first().contains(refused + " is not available here"), qPrintable(shown.errors.first()));
    QVERIFY(eval("$after_call").isEmpty());
    // Still here, with both tabs and their unsaved text.
    QVERIFY(form->isVisible());
    QCOMPARE(tabs()->DocumentCount(), 2);
    QCOMPARE(tabText(0), QByteArray("# my unsaved work\n"));
    QVERIFY(form->Tabs->TabModified(0));
    QCOMPARE(tabText(1), script);
    QVERIFY(form->Tabs->TabModified(1));
  }

  // A script that does not end is stopped after the time limit (made short here);
  // the program, its tabs and the interpreter go on.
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
    answer = TEvalResultsForm::OkResult;
    form->Action(Cmd::Execute)->trigger();
    QCOMPARE(shown.times, 1);
    QCOMPARE(shown.caption, QStringLiteral("Error occurred in current script."));
    QCOMPARE(shown.errors.first(), QStringLiteral("The script did not finish within 0.3 seconds and was stopped."));
    QCOMPARE(results()->ErrorLine, -1);
    QCOMPARE(caretLine(), 1);  // the jump without a line goes to the first
    QCOMPARE(tabs()->DocumentCount(), 2);
    QCOMPARE(tabText(0), QByteArray("# my unsaved work\n"));
    QVERIFY(form->Tabs->TabModified(0));
    QCOMPARE(tabText(1), script);
    QCOMPARE(eval("Thread.list.size").toInteger(), 1);
    // The interpreter goes on, for the data model and for the next run.
    QCOMPARE(eval("get_script_names.size").toInteger(), 3);
    editScript(75, "p :next\n");
    form->Action(Cmd::Execute)->trigger();
    QCOMPARE(shown.output, QStringList{":next"});
    QVERIFY(!shown.errorPanel);
  }

  void endlessScriptInExecuteAll() {
    openProject({{78, "First", "$first_ran = true\n"}, {79, "Spinner", "\nloop { }\n"}, {80, "Main", "main\n"}});
    results()->SetTimeLimitMs(200);
    form->Action(Cmd::ExecuteAll)->trigger();
    QCOMPARE(shown.caption, QStringLiteral("Error occurred in Spinner."));
    QCOMPARE(results()->ErrorScriptId, QByteArray("79"));
    QVERIFY(eval("$first_ran").toBool());
  }

  // A script that reaches the collection through ObjectSpace changes nothing of it:
  // it is put back, the user is told, and the file is written as before.
  void collectionReachedThroughObjectSpace() {
    const QString dir = openProject({{85, "First", "x = 1\n"}, {86, "Second", "y = 2\n"}, {87, "Main", "main\n"}});
    const QByteArray file = ReadAll(dir + "/Data/Scripts.rxdata");
    const QStringList entries = Entries(form);
    editScript(85,
               "ObjectSpace.each_object(Array) do |a|\n"
               "  next unless a.size == 3 && a.all? { |r| r.is_a?(Array) && r.size == 3 && r[0].is_a?(Integer) }\n"
               "  a.each { |r| r[1] = 'taken' }\n"
               "  a.clear\n"
               "end\n");
    answers.clear();
    form->Action(Cmd::Execute)->trigger();
    QVERIFY2(!shown.errorPanel, qPrintable(shown.errors.join('\n')));
    QCOMPARE(answers.texts(), QStringList{QString::fromUtf8(Msg::CollectionRestored)});
    QCOMPARE(eval("get_script_names").toArray().size(), 3);
    QCOMPARE(eval(Expr::GetScriptName(ScriptId(86))).toBytes(), QByteArray("Second"));
    QCOMPARE(Entries(form), entries);
    // Saving the other tab writes the file as it was, with that one change.
    editScript(86, "y = 3\n");
    form->Action(Cmd::SaveScript)->trigger();
    QCOMPARE(eval("Marshal.load(File.binread(" + QuoteRubyPath(dir + "/Data/Scripts.rxdata") + ")).map { |r| r[1] }")
                 .toArray()
                 .size(),
             3);
    QVERIFY(ReadAll(dir + "/Data/Scripts.rxdata") != file);
    QCOMPARE(eval(Expr::GetScript(ScriptId(86))).toBytes(), QByteArray("y = 3\n"));
  }

  // A script text that is no zlib stream: Execute all says which, and runs nothing.
  void damagedTextIsNamed() {
    const QString dir = openProject({{95, "First", "$first_ran = true\n"}, {96, "Broken", "x\n"}, {97, "Main", "m\n"}});
    form->Project->CloseProjectExecute();
    eval("d = Marshal.load(File.binread(" + QuoteRubyPath(dir + "/Data/Scripts.rxdata") + ")); d[1][2] = 'not zlib'; " +
         "File.binwrite(" + QuoteRubyPath(dir + "/Data/Scripts.rxdata") + ", Marshal.dump(d))");
    form->Project->OpenProjectExecute();
    QVERIFY(form->Project->IsOpen());
    answers.clear();
    form->Action(Cmd::ExecuteAll)->trigger();
    QCOMPARE(shown.times, 0);
    QCOMPARE(answers.shown.size(), 1);
    QCOMPARE(answers.shown[0].kind, Messages::Kind::Error);
    QVERIFY2(answers.shown[0].text.contains("Script 'Broken' (id 96): its text is damaged"),
             qPrintable(answers.shown[0].text));
    QVERIFY(eval("$first_ran").isEmpty());
    QCOMPARE(eval("get_script_names.size").toInteger(), 3);  // the data model was not hidden
  }

  // Reopening or closing the standard streams (a debug console in the game does)
  // leaves them as they are: the output still shows, no file is made.
  void standardStreamsStay() {
    openProject({{83, "First", "x = 1\n"}, {84, "Main", "main\n"}});
    const QString file = tmp->filePath("CONOUT$");
    editScript(83, "STDOUT.reopen(" + QuoteRubyPath(file) + ", 'w')\n$stdout.reopen(" + QuoteRubyPath(file) +
                       ")\nSTDERR.close\n$stderr.close\nSTDIN.reopen(" + QuoteRubyPath(file) +
                       ")\np :still_shown\n");
    form->Action(Cmd::Execute)->trigger();
    QVERIFY2(!shown.errorPanel, qPrintable(shown.errors.join('\n')));
    QCOMPARE(shown.output, QStringList{":still_shown"});
    QVERIFY(!QFile::exists(file));
    QVERIFY(!eval("STDERR.closed? || STDOUT.closed?").toBool());
  }

  // Copying the process is refused whichever way a script asks for it; other
  // programs still start.
  void otherProgramsStillStart() {
    openProject({{81, "First", "x = 1\n"}, {82, "Main", "main\n"}});
    editScript(81, "p system('true')\np `echo out`\n");
    form->Action(Cmd::Execute)->trigger();
    QVERIFY2(!shown.errorPanel, qPrintable(shown.errors.join('\n')));
    QCOMPARE(shown.output, (QStringList{"true", "\"out\\n\""}));
  }

  // What a run switches off or takes over does not outlast it: its threads stop,
  // the collector is on, the output is the program's own again, and guards that a
  // script removed are back for the next run.
  void aRunLeavesNothingRunning() {
    openProject({{91, "First", "x = 1\n"}, {92, "Main", "main\n"}});
    editScript(91,
               "$ticks = 0\nThread.new { loop { $ticks += 1; sleep 0.001 } }\n"
               "GC.disable\n"
               "$traced = 0\nTracePoint.new(:line, :call) { $traced += 1 }.enable\n"
               "set_trace_func proc { $traced += 1 }\n"
               "$stdout = $stderr = Object.new.tap { |o| def o.write(*a) 0 end }\n"
               "module Kernel; remove_method :exit!; end\n"
               "sleep 0.05\n");
    form->Action(Cmd::Execute)->trigger();
    QVERIFY2(!shown.errorPanel, qPrintable(shown.errors.join('\n')));
    QCOMPARE(eval("Thread.list.size").toInteger(), 1);
    const qint64 ticks = eval("$ticks").toInteger();
    QVERIFY(ticks > 0);
    eval("sleep 0.05");
    QCOMPARE(eval("$ticks").toInteger(), ticks);
    QVERIFY(!eval("GC.enable").toBool());  // it was on already
    const qint64 traced = eval("$traced").toInteger();
    QCOMPARE(eval("get_script_names.size; $traced").toInteger(), traced);

    editScript(91, "p :seen\nexit!\n");
    form->Action(Cmd::Execute)->trigger();
    QCOMPARE(shown.times, 2);
    QCOMPARE(shown.output, QStringList{":seen"});
    QVERIFY2(shown.errors.first().contains("exit! is not available here"), qPrintable(shown.errors.first()));
  }
};

SCRIVEL_GUI_TEST_MAIN(TestExecution)
#include "test_execution.moc"
