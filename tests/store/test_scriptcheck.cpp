// The syntax check that the editor, the script list, the Problems view and
// scrivel-cli check share: what it reports of the constructs Ruby 1.8 accepts and
// the embedded 3.1 refuses, of genuine errors, and that it never runs a script.
#include <QTemporaryDir>

#include "RubyLiterals.h"
#include "TestMain.h"
#include "store/RubyEval.h"
#include "store/ScriptCheck.h"

Q_DECLARE_METATYPE(QList<int>)

namespace {

using Kind = TSyntaxProblem::EKind;

QByteArray describe(const QList<TSyntaxProblem>& problems) {
  QByteArray out;
  for (const TSyntaxProblem& p : problems)
    out += QByteArray::number(p.Line) + ":" + QByteArray::number(p.Start) + "-" + QByteArray::number(p.End) + " " +
           QByteArray::number(int(p.Kind)) + " " + p.Message + " | " + p.Note.toUtf8() + "\n";
  return out;
}

QList<int> linesOf(const QList<TSyntaxProblem>& problems) {
  QList<int> lines;
  for (const TSyntaxProblem& p : problems) lines << p.Line;
  return lines;
}

}  // namespace

class TestScriptCheck : public QObject {
  Q_OBJECT
  TScriptCheck check;

 private slots:
  void initTestCase() { QVERIFY2(check.Ready(), check.StartError().constData()); }

  // Each kind of construct: whether the check reports anything, the note it gives
  // (a piece of it that names the construct; none for a genuine error) and the
  // lines it reports.
  void constructs_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("error");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QList<int>>("lines");
    auto row = [](const char* tag, const char* script, bool error, const char* note, QList<int> lines) {
      QTest::newRow(tag) << QByteArray(script) << error << QString::fromUtf8(note) << lines;
    };
    const char* when = "`when 1:`";
    const char* hash = "`{key, value}`";
    const char* spaced = "`foo (1, 2)`";
    const char* params = "block parameters that are not local variables";
    // A colon for `then` or `do`.
    row("when 1:", "case 1\nwhen 1: p 1\nend\n", true, when, {2});
    row("when list:", "case 1\nwhen 1, 2:\n  p 1\nend\n", true, when, {2});
    row("when string:", "case 'a'\nwhen 'a:b': p 1\nend\n", true, when, {2});
    row("when 1 : spaced", "case 1\nwhen 1 : p 1\nend\n", true, when, {2});
    row("every when of a case", "case x\nwhen 1: a\nwhen 2: b\nwhen 3: c\nend\n", true, when, {2, 3, 4});
    row("two whens on a line", "case x\nwhen 1: a; when 2: b\nend\n", true, when, {2, 2});
    row("one-line case", "x = 1\ncase x when 1: p 1 when 2: p 2 end\n", true, when, {2, 2});
    row("case without subject", "case\nwhen x: 1\nend\n", true, when, {2});
    row("if x:", "x = 1\nif x == 1: p 1 end\n", true, "`if x:`", {2});
    row("if as a value", "x = if y: 1 else 2 end\n", true, "`if x:`", {1});
    row("elsif x:", "x = 1\nif x == 2\nelsif x == 1: p 1\nend\n", true, "`elsif x:`", {3});
    row("unless x:", "x = 1\nunless x == 1:\n  p 1\nend\n", true, "`unless x:`", {2});
    row("while x:", "x = 0\nwhile x < 1: x += 1 end\n", true, "`while x:`", {2});
    row("until x:", "x = 0\nuntil x > 1: x += 1 end\n", true, "`until x:`", {2});
    row("for i in x:", "for i in 1..3: p i end\n", true, "`for i in x:`", {1});
    row("rescue X:", "begin\n  1\nrescue StandardError: p 1\nend\n", true, "`rescue Error:`", {3});
    // An `else` without `rescue`.
    row("begin else", "x = 0\r\nbegin\r\n  x = 1\r\nelse\r\n  x = 2\r\nend\r\n", true, "`else`", {4});
    row("def else", "def foo\n  1\nelse\n  2\nend\n", true, "`else`", {3});
    row("class else", "class ElseInClass\n  X = 1\nelse\n  Y = 2\nend\n", true, "`else`", {3});
    // A Hash from a list.
    row("hash list", "h = {1, 2, 3, 4}\n", true, hash, {1, 1});
    row("hash list without spaces", "h = {1,2}\n", true, hash, {1});
    row("hash list nested", "h = {'a', [1, 2], 'b', {3 => 4}}\n", true, hash, {1, 1});
    row("hash list over lines", "h = {\n  1, 2,\n  3, 4\n}\n", true, hash, {2, 3});
    row("hash list argument", "p({:a, 1})\n", true, hash, {1});
    // A space before a call's parenthesis: 1.8 read it as the argument list.
    row("space before arguments", "def foo(a, b); end\nfoo (1, 2)\n", true, spaced, {2});
    row("assigned", "def foo(a, b); end\nx = foo (1, 2)\n", true, spaced, {2});
    row("receiver chain", "self.contents.draw_text (0, 0, 100, 32, \"Hi\")\n", true, spaced, {1});
    row("global receiver", "$game_system.se_play ($data_system.cursor_se, 1)\n", true, spaced, {1});
    row("indexed receiver", "  @sprites[i].bitmap.blt (0, 0, b, r)\n", true, spaced, {1});
    row("in a block", "[1].each { |x| foo (x, 2) }\n", true, spaced, {1});
    row("yield", "def f\n  yield (1, 2)\nend\n", true, spaced, {2});
    row("super", "def f\n  super (1, 2)\nend\n", true, spaced, {2});
    row("argument of a command", "foo bar (1, 2)\n", true, spaced, {1});
    row("in an operand", "x = 1 + foo (1, 2)\n", true, spaced, {1});
    row("compared", "x == foo (1, 2)\n", true, spaced, {1});
    row("in an array", "x = [foo (1, 2)]\n", true, spaced, {1});
    row("two calls on a line", "foo (1, 2); bar (3, 4)\n", true, spaced, {1, 1});
    row("one argument after !", "x = !i.pbHasType? (:DOOM)\n", true, spaced, {1});
    row("one argument in &&", "if !i.pbHasType? (:DOOM) && !i.pbHasType? (:STEEL)\nend\n", true, spaced, {1});
    row("one argument in ||", "x = a.b? (:A) || c.d? (:E)\n", true, spaced, {1});
    // Block parameters that are no local variables.
    row("ivar block parameter", "[1].each { |@a| p @a }\n", true, params, {1});
    row("gvar block parameter", "[1].each do |i, $g|\nend\n", true, params, {1});
    row("cvar block parameter", "[1].each { |@@c| }\n", true, params, {1});
    row("attribute block parameter", "a = Struct.new(:x).new\n[1].each { |a.x| }\n", true, params, {2});
    row("element block parameter", "h = {}\n[1].each { |h[:k]| }\n", true, params, {2});
    row("constant block parameter", "[1].each { |C| p C }\n", true, params, {1});
    // Jumps that fail only where they run.
    row("retry in a block", "[1].each { |x| retry if x > 1 }\n", true, "`retry`", {1});
    row("retry in two methods", "def f\n  retry\nend\ndef g\n  retry\nend\n", true, "`retry`", {2, 5});
    row("break in a method", "def foo\n  break\nend\n", true, "`break`", {2});
    row("next in a method", "def foo\n  next if @x\nend\n", true, "`next`", {2});
    row("redo in a method", "def foo\n  redo\nend\n", true, "`redo`", {2});
    // Names that 3.1 keeps for numbered parameters.
    row("_1 as a name", "_1 = 3\n", true, "`_1`", {1});
    row("_2 in a block", "[1].each { |x| _2 = x }\n", true, "`_1`", {1});
    row("_1 assigned and read", "[1].each { |x| _1 = x; p _1 }\n", true, "`_1`", {1, 1});
    // Escapes and bytes.
    row("\\u alone", "x = \"\\u\"\n", true, "`\\u`", {1});
    row("Windows path", "x = \"C:\\users\\me\"\n", true, "`\\u`", {1});
    row("byte range in a regexp", "x = /[\\x80-\\xff]/u\n", true, "`\\x80`", {1});
    row("byte range without a flag", "x = /[\\x80-\\xff]/\n", true, "`\\x80`", {1});
    row("one byte in a regexp", "x = /\\xff/u\n", true, "`\\x80`", {1});
    row("no UTF-8 in a string", "x = \"caf\xe9\"\n", true, "no UTF-8", {1});
    row("no UTF-8 in a regexp", "x = /caf\xe9/\n", true, "no UTF-8", {1});
    // Read as UTF-8, as the game's editor stores the text, these are fine.
    row("UTF-8 regexp", "x = /\xc3\xa9/u\n", false, "", {});
    row("UTF-8 with an escape", "x = \"\xe3\x81\x82\\u3042\"\n", false, "", {});
    row("UTF-8 name", "\xc3\xa9 = 1\n", false, "", {});
    row("no UTF-8 in a comment", "x = 1 # caf\xe9\n", false, "", {});
    // Ruby 1.8 ignores `coding:` comments, and so does the check.
    row("coding: utf-16le", "# coding: utf-16le\nx = 1\n", false, "", {});
    row("coding: unknown", "# coding: klingon-8\nx = 1\n", false, "", {});
    row("coding after #!", "#!/usr/bin/ruby\n# -*- coding: euc-tw -*-\nx = 1\n", false, "", {});
    row("encoding: shift_jis", "# encoding: shift_jis\nx = \"\xe3\x81\x82\"\n", false, "", {});
    row("kcode flags", "x = /a/s\ny = /b/e\n", false, "", {});
    // Genuine errors, in 1.8 as well.
    row("missing end", "def foo\n  if x\n  1\nend\n", true, "", {4});
    row("missing end of class", "class A\n  def foo\n  end\n", true, "", {3});
    row("unbalanced parenthesis", "x = (1 + 2\n", true, "", {1});
    row("stray brace", "x = 1\n}\n", true, "", {2});
    row("stray end", "x = 1\nend\n", true, "", {2});
    row("lower-case class name", "class armL\nend\n", true, "", {});
    row("colon after a spaced symbol", "class A\n  attr_accessor:    head\nend\n", true, "", {});
    row("modifier with colon", "x = 1 if y:\n", true, "", {1});
    row("then and colon", "case 1\nwhen 1 then: 2\nend\n", true, "", {});
    row("odd hash list", "h = {1, 2, 3}\n", true, "", {1});
    row("else in a do block", "[1].each do |x|\n  1\nelse\n  2\nend\n", true, "", {3});
    row("ivar method parameter", "def foo(@a)\nend\n", true, "", {1});
    row("constant method parameter", "def foo(C)\nend\n", true, "", {1});
    row("tuple", "x = (1, 2)\n", true, "", {1});
    row("return of a tuple", "def f\n  return (1, 2)\nend\n", true, "", {});
    row("command then an operator", "foo (1, 2) + 3\n", true, "", {1});
    row("return in a class body", "class A\n  return\nend\n", true, "", {2});
    row("\\u in single quotes is text", "x = '\\u'\ny = (\n", true, "", {});
    row("escaped backslash before u", "x = \"\\\\u\"\ny = (\n", true, "", {});
    // Nothing wrong.
    row("clean", "def a\r\n  1\r\nend\r\n", false, "", {});
    row("runtime error", "x = 1\nraise 'else without rescue is useless'\n", false, "", {});
    row("spaced call of one", "foo (1)\n", false, "", {});
  }
  void constructs() {
    QFETCH(QByteArray, script);
    QFETCH(bool, error);
    QFETCH(QString, note);
    QFETCH(QList<int>, lines);
    const QList<TSyntaxProblem> problems = check.Check(script);
    const QByteArray all = describe(problems);
    QCOMPARE(!problems.isEmpty(), error);
    if (!lines.isEmpty()) QCOMPARE(linesOf(problems), lines);
    for (const TSyntaxProblem& p : problems) {
      if (note.isEmpty()) {
        // A genuine error gets no note.
        QVERIFY2(p.Kind != Kind::Ruby18 && p.Note.isEmpty() && p.Brief.isEmpty(), all.constData());
      } else {
        // Every problem is the construct, told with what to write for both.
        QVERIFY2(p.Kind == Kind::Ruby18, all.constData());
        QVERIFY2(p.Note.contains(note), all.constData());
        QVERIFY2(p.Note.contains(QLatin1String("For both, ")), all.constData());
        // Its short form, for the status bar, says as much.
        QVERIFY2(p.Brief.contains(note) && p.Brief.contains(QLatin1String("for both, ")), all.constData());
        QVERIFY2(p.Brief.size() < p.Note.size(), all.constData());
      }
    }
    if (error && note.isEmpty()) QVERIFY2(problems.first().Kind == Kind::Error, all.constData());
  }

  // Where each problem is: bytes of its line, as the editor marks them. A note marks
  // the construct; past a rewritten construct the places are still the text's own.
  void places_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QList<int>>("where");  // line, start, end per problem
    const QByteArray longLine = "x = " + QByteArray(300, 'y') + " + (1, 2)\n";
    QTest::newRow("the space of a spaced call") << QByteArray("foo (1, 2)\n") << QList<int>{1, 3, 5};
    QTest::newRow("after a rewrite on the line")
        << QByteArray("foo (1, 2); bar  (3, 4)\n") << QList<int>{1, 3, 5, 1, 15, 18};
    QTest::newRow("the colon") << QByteArray("case x\n when 1: y\nend\n") << QList<int>{2, 7, 8};
    QTest::newRow("the parameter") << QByteArray("[1].each { |a, @@b| }\n") << QList<int>{1, 15, 18};
    QTest::newRow("the keyword") << QByteArray("def f\n  x = 1; retry\nend\n") << QList<int>{2, 9, 14};
    QTest::newRow("the escape") << QByteArray("x = 'a' + \"C:\\\\d\\users\"\n") << QList<int>{1, 16, 18};
    QTest::newRow("bytes after a tab and a wide letter")
        << QByteArray("\t\xc3\xa9 = 1; x = (1, 2)\n") << QList<int>{1, 15, 16};
    QTest::newRow("a long line cut short") << longLine << QList<int>{1, 309, 310};
    QTest::newRow("CR LF line ends") << QByteArray("a = 1\r\nb = (1, 2)\r\n") << QList<int>{2, 6, 7};
    // The editor counts a lone carriage return as a line end.
    QTest::newRow("lone CR") << QByteArray("a = 1\rb = (1, 2)\r") << QList<int>{2, 6, 7};
    QTest::newRow("end of input: the whole line") << QByteArray("def a\n  b\n") << QList<int>{2, -1, -1};
  }
  void places() {
    QFETCH(QByteArray, script);
    QFETCH(QList<int>, where);
    QList<int> got;
    for (const TSyntaxProblem& p : check.Check(script)) got << p.Line << p.Start << p.End;
    QCOMPARE(got, where);
  }

  // Past each construct 1.8 takes the check goes on: a genuine error behind it is
  // still an error, and nothing the construct made the parser say is left.
  void readsPastWhat18Takes() {
    const QByteArray script = "case x\nwhen 1: a\nwhen 2: b\nend\nh = {1, 2}\n[1].each { |@x| }\ndef f\n  (1\nend\n";
    const QList<TSyntaxProblem> problems = check.Check(script);
    const QByteArray all = describe(problems);
    QCOMPARE(linesOf(problems), (QList<int>{2, 3, 5, 6, 9}));
    for (int i : {0, 1, 2, 3}) QVERIFY2(problems[i].Kind == Kind::Ruby18, all.constData());
    QVERIFY2(problems[4].Kind == Kind::Error && problems[4].Note.isEmpty(), all.constData());
    // The embedded Ruby alone says more, and less: the later constructs hide behind
    // the first one's follow-on complaints.
    TRubyEval ruby;
    ruby.EvalString("RubyVM::InstructionSequence.compile(" + QuoteRubyString(script) + ")");
    QVERIFY(!ruby.Succeeded());
    QVERIFY2(!ruby.ErrorMessage().contains(":5:"), ruby.ErrorMessage().constData());
  }

  // The messages are the parser's, without the label the text was compiled under.
  void messagesHaveNoLabel() {
    for (const QByteArray& script : {QByteArray("x = (\n"), QByteArray("def a\n  retry\nend\n"),
                                     QByteArray("x = \"\\u\"\n"), QByteArray("\xff\xfe = 1\n")}) {
      const QList<TSyntaxProblem> problems = check.Check(script);
      QVERIFY(!problems.isEmpty());
      for (const TSyntaxProblem& p : problems) {
        QVERIFY2(!p.Message.contains("check-") && !p.Message.contains(':' + QByteArray::number(p.Line) + ':'),
                 p.Message.constData());
        QVERIFY(!p.Message.isEmpty());
      }
    }
  }

  // Compiling runs nothing of the script, and nothing in it makes the check load a
  // library: not BEGIN, not a `coding:` comment, not a regular expression's kcode.
  void runsAndLoadsNothing() {
    QTemporaryDir tmp;
    const QByteArray marker = QuoteRubyPath(tmp.filePath("ran"));
    TRubyEval ruby;
    const int features = ruby.EvalString("$LOADED_FEATURES.size").toInteger();
    for (const QByteArray& script :
         {"BEGIN { File.write(" + marker + ", 'begin') }\nEND { File.write(" + marker + ", 'end') }\n$ran = 1\n",
          "BEGIN { File.write(" + marker + ", 'begin') }\nx = (\n", QByteArray("# coding: euc-tw\nx = 1\n"),
          QByteArray("# -*- coding: big5 -*-\nx = (\n"), QByteArray("# vim: set fileencoding=gb18030 :\nx = 1\n"),
          QByteArray("#!/usr/bin/ruby\n# encoding: cp949\nx = 1\n"), QByteArray("x = /a/e\ny = /b/s\nz = /c/u\n"),
          "require " + marker + "\nload " + marker + "\n"})
      check.Check(script);
    QVERIFY(!QFile::exists(tmp.filePath("ran")));
    QVERIFY(ruby.EvalString("$ran").isEmpty());
    QCOMPARE(ruby.EvalString("$LOADED_FEATURES.size").toInteger(), features);
  }

  // What is compiled keeps every byte in its place: only a lone CR (a line end for
  // the editor) and the `coding` of a comment at the top change.
  void prepared_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("compiled");
    QTest::newRow("coding comment") << QByteArray("# coding: utf-16le\nx\n") << QByteArray("# c0ding: utf-16le\nx\n");
    QTest::newRow("any case") << QByteArray("  # -*- CODING: x -*-\r\n") << QByteArray("  # -*- C0DING: x -*-\r\n");
    QTest::newRow("encoding, second line")
        << QByteArray("#!ruby\n#encoding:x\n") << QByteArray("#!ruby\n#enc0ding:x\n");
    QTest::newRow("third line untouched") << QByteArray("a\nb\n# coding: x\n") << QByteArray("a\nb\n# coding: x\n");
    QTest::newRow("code is not a comment")
        << QByteArray("coding = '# coding: x'\n") << QByteArray("coding = '# coding: x'\n");
    QTest::newRow("lone CR") << QByteArray("a\rb\r\nc\r") << QByteArray("a\nb\r\nc\n");
  }
  void prepared() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, compiled);
    QCOMPARE(TScriptCheck::Prepared(text), compiled);
  }

  // One script's check leaves nothing that the next one sees.
  void scriptsAreCheckedAlone() {
    QCOMPARE(check.Check("class Foo < Array\nend\n").size(), 0);
    QCOMPARE(check.Check("class Foo < Hash\nend\n").size(), 0);
    QCOMPARE(check.Check("x = (\n").size(), 1);
    QCOMPARE(check.Check("x = 1\n").size(), 0);
  }
};

SCRIVEL_TEST_MAIN(TestScriptCheck)
#include "test_scriptcheck.moc"
