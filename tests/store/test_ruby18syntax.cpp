// The note that tells a syntax error of the embedded Ruby from a script that the
// game's Ruby 1.8 runs. Every message here is the interpreter's own, for the
// script in the row.
#include "RubyLiterals.h"
#include "TestMain.h"
#include "store/Ruby18Syntax.h"
#include "store/RubyEval.h"

namespace {

QString accepts(const char* form) {
  return QStringLiteral("Ruby 1.8 (used by RPG Maker XP) accepts %1; the embedded Ruby 3.1 does not.")
      .arg(QLatin1String(form));
}

const char* kElse = "`else` without `rescue` in a method or `begin` block";
const char* kHash = "a Hash listed as `{key, value}`";
const char* kSpaced = "`foo (1, 2)` with a space before the argument list";
const char* kBlockParams = "`{ |@x| }`, `{ |C| }` and other block parameters that are not local variables";

// The note's first sentence, which names the construct; what to write instead follows.
QString accepted(const QString& note) {
  const qsizetype instead = note.indexOf(QLatin1String(" For both, "));
  return instead < 0 ? note : note.left(instead);
}

}  // namespace

class TestRuby18Syntax : public QObject {
  Q_OBJECT
  TRubyEval ruby;

  // The note for the error the interpreter gives for this script.
  QString noteFor(const QByteArray& script) {
    ruby.EvalString(script);
    if (ruby.Succeeded()) return QStringLiteral("(no error)");
    return Ruby18Syntax::Note(ruby.ErrorMessage(), script);
  }

 private slots:
  void constructs_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("note");
    auto row = [](const char* tag, const char* script, const QString& note) {
      QTest::newRow(tag) << QByteArray(script) << note;
    };
    // Ruby 1.8 reads all of these.
    row("begin else", "x = 0\r\nbegin\r\n  x = 1\r\nelse\r\n  x = 2\r\nend\r\n", accepts(kElse));
    row("def else", "def foo\n  1\nelse\n  2\nend\n", accepts(kElse));
    row("class else", "class ElseInClass\n  X = 1\nelse\n  Y = 2\nend\n", accepts(kElse));
    row("when 1:", "case 1\nwhen 1: p 1\nend\n", accepts("`when 1:` (a colon for `then`)"));
    row("when list:", "case 1\nwhen 1, 2:\n  p 1\nend\n", accepts("`when 1:` (a colon for `then`)"));
    row("when string:", "case 'a'\nwhen 'a:b': p 1\nend\n", accepts("`when 1:` (a colon for `then`)"));
    row("one-line case", "x = 1\ncase x when 1: p 1 end\n", accepts("`when 1:` (a colon for `then`)"));
    row("if x:", "x = 1\nif x == 1: p 1 end\n", accepts("`if x:` (a colon for `then`)"));
    row("elsif x:", "x = 1\nif x == 2\nelsif x == 1: p 1\nend\n", accepts("`elsif x:` (a colon for `then`)"));
    row("unless x:", "x = 1\nunless x == 1:\n  p 1\nend\n", accepts("`unless x:` (a colon for `then`)"));
    row("while x:", "x = 0\nwhile x < 1: x += 1 end\n", accepts("`while x:` (a colon for `do`)"));
    row("until x:", "x = 0\nuntil x > 1: x += 1 end\n", accepts("`until x:` (a colon for `do`)"));
    row("for in x:", "for i in 1..3: p i end\n", accepts("`for i in x:` (a colon for `do`)"));
    row("rescue X:", "begin\n  1\nrescue StandardError: p 1\nend\n", accepts("`rescue Error:` (a colon for `then`)"));
    row("hash list", "h = {1, 2, 3, 4}\n", accepts(kHash));
    row("hash list nested", "h = {'a', [1, 2], 'b', {3 => 4}}\n", accepts(kHash));
    row("hash list over lines", "h = {\n  1, 2,\n  3, 4\n}\n", accepts(kHash));
    row("hash list argument", "p({:a, 1})\n", accepts(kHash));
    row("space before arguments", "def foo(a, b); end\nfoo (1, 2)\n", accepts(kSpaced));
    row("assigned", "def foo(a, b); end\nx = foo (1, 2)\n", accepts(kSpaced));
    row("receiver chain", "self.contents.draw_text (0, 0, 100, 32, \"Hi\")\n", accepts(kSpaced));
    row("global receiver", "$game_system.se_play ($data_system.cursor_se, 1)\n", accepts(kSpaced));
    row("indexed receiver", "  @sprites[i].bitmap.blt (0, 0, b, r)\n", accepts(kSpaced));
    row("in a block", "[1].each { |x| foo (x, 2) }\n", accepts(kSpaced));
    row("ivar block parameter", "[1].each { |@a| p @a }\n", accepts(kBlockParams));
    row("gvar block parameter", "[1].each do |i, $g|\nend\n", accepts(kBlockParams));
    row("cvar block parameter", "[1].each { |@@c| }\n", accepts(kBlockParams));
    row("attribute block parameter", "a = Struct.new(:x).new\n[1].each { |a.x| }\n", accepts(kBlockParams));
    row("element block parameter", "h = {}\n[1].each { |h[:k]| }\n", accepts(kBlockParams));
    row("retry in a block", "[1].each { |x| retry if x > 1 }\n", accepts("`retry` outside `rescue`"));
    row("break in a method", "def foo\n  break\nend\n",
        accepts("`break` outside a loop, failing only if the line runs"));
    row("next in a method", "def foo\n  next if @x\nend\n",
        accepts("`next` outside a block, failing only if the line runs"));
    row("redo in a method", "def foo\n  redo\nend\n", accepts("`redo` outside a loop, failing only if the line runs"));
    row("_1 as a name", "_1 = 3\n", accepts("`_1` to `_9` as variable names"));
    row("_2 in a block", "[1].each { |x| _2 = x }\n", accepts("`_1` to `_9` as variable names"));

    // Genuine errors, in 1.8 as well.
    row("missing end", "def foo\n  if x\n  1\nend\n", QString());
    row("missing end of class", "class A\n  def foo\n  end\n", QString());
    row("unbalanced parenthesis", "x = (1 + 2\n", QString());
    row("stray brace", "x = 1\n}\n", QString());
    row("stray end", "x = 1\nend\n", QString());
    row("lower-case class name", "class armL\nend\n", QString());
    row("colon after a spaced symbol", "class A\n  attr_accessor:    head\nend\n", QString());
    row("modifier with colon", "x = 1 if y:\n", QString());
    row("then and colon", "case 1\nwhen 1 then: 2\nend\n", QString());
    row("odd hash list", "h = {1, 2, 3}\n", QString());
    row("else in a do block", "[1].each do |x|\n  1\nelse\n  2\nend\n", QString());
    row("ivar method parameter", "def foo(@a)\nend\n", QString());
    row("tuple", "x = (1, 2)\n", QString());
    // The parenthesis after a name in an operand was its argument list in 1.8.
    row("spaced call in an operand", "x = 1 + foo (1, 2)\n", accepts(kSpaced));
    row("spaced call compared", "x == foo (1, 2)\n", accepts(kSpaced));
    row("spaced call of one after !", "x = !i.pbHasType? (:DOOM) && y\n", accepts(kSpaced));
    row("constant block parameter", "[1].each { |C| p C }\n", accepts(kBlockParams));
    row("return of a tuple", "def f\n  return (1, 2)\nend\n", QString());
    row("command then an operator", "foo (1, 2) + 3\n", QString());
    row("constant method parameter", "def foo(C)\nend\n", QString());
    row("return in a class body", "class A\n  return\nend\n", QString());
    row("runtime error", "x = 1\nraise 'else without rescue is useless'\n", QString());
    row("undefined method", "foo (1)\n", QString());
  }
  void constructs() {
    QFETCH(QByteArray, script);
    QFETCH(QString, note);
    const QString got = noteFor(script);
    QCOMPARE(accepted(got), note);
    // Each note says what to write for both.
    QCOMPARE(got.contains(QLatin1String(" For both, ")), !note.isEmpty());
  }

  void messagesWithoutAScript() {
    // The note needs the interpreter's located message; anything else gets none.
    QCOMPARE(Ruby18Syntax::Note("", ""), QString());
    QCOMPARE(Ruby18Syntax::Note("Invalid script ID", "x"), QString());
    QCOMPARE(Ruby18Syntax::Note("(eval):3:in `foo': Invalid retry", "a\nb\nretry\n"), QString());
    // Out of the script's range the message alone decides where it can.
    QCOMPARE(accepted(Ruby18Syntax::Note("(eval):9: else without rescue is useless", "x")), accepts(kElse));
    QCOMPARE(Ruby18Syntax::Note("(eval):9: syntax error, unexpected ',', expecting ')'", "x"), QString());
  }

  // The real scripts: one that runs in the game stops the embedded Ruby on its
  // `else` without `rescue`; one that is broken in every Ruby gets no note.
  void fixtureScripts_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("index");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("note");
    QTest::newRow("nf-testbed SBABS 1") << "nf-testbed" << 92 << QByteArray("SBABS 1") << 738 << accepts(kElse);
    QTest::newRow("rpganimation 77") << "rpganimation" << 77 << QByteArray("") << 2 << QString();
  }
  void fixtureScripts() {
    QFETCH(QString, fixture);
    QFETCH(int, index);
    QFETCH(QByteArray, name);
    QFETCH(int, line);
    QFETCH(QString, note);
    const QByteArray record = "Marshal.load(File.binread(" +
                              QuoteRubyPath(QStringLiteral(SCRIVEL_FIXTURES "/%1/Data/Scripts.rxdata").arg(fixture)) +
                              "))[" + QByteArray::number(index) + "]";
    ruby.EvalString("require 'zlib'");
    QCOMPARE(ruby.EvalString(record + "[1]").toBytes(), name);
    const QByteArray text = ruby.EvalString("Zlib::Inflate.inflate(" + record + "[2])").toBytes();
    QVERIFY2(ruby.Succeeded(), ruby.ErrorMessage().constData());
    ruby.EvalString(text);
    QVERIFY(!ruby.Succeeded());
    QVERIFY2(ruby.ErrorMessage().startsWith("(eval):" + QByteArray::number(line) + ": "),
             ruby.ErrorMessage().constData());
    QCOMPARE(accepted(Ruby18Syntax::Note(ruby.ErrorMessage(), text)), note);
  }
};

SCRIVEL_TEST_MAIN(TestRuby18Syntax)
#include "test_ruby18syntax.moc"
