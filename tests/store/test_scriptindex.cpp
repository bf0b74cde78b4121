// The index of one script: what it defines (classes and modules with their
// nesting, methods with their parameters, attributes, aliases, constants, globals)
// and where it uses each name, read by Ripper without running anything; held
// against another reading of the real fixtures' scripts with Ripper's whole tree.
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>

#include "RubyLiterals.h"
#include "TestMain.h"
#include "store/RubyEval.h"
#include "store/RubyWrapper.h"
#include "store/ScriptCheck.h"
#include "store/ScriptIndex.h"
#include "store/ScriptIndexer.h"
#include "store/ScriptStore.h"

namespace {

QString fixture(const char* rel) { return QStringLiteral(SCRIVEL_FIXTURES "/") + QLatin1String(rel); }

// "kind name owner line:column-endline detail", one a line, as the test rows write them.
QByteArray describe(const QList<TCodeSymbol>& symbols) {
  QByteArray out;
  for (const TCodeSymbol& s : symbols) {
    out += char(s.Kind) + QByteArray(" ") + s.Name + " " + (s.Owner.isEmpty() ? "-" : s.Owner) + " " +
           QByteArray::number(s.Line) + ":" + QByteArray::number(s.Column) + "-" + QByteArray::number(s.EndLine);
    if (!s.Detail.isEmpty()) out += " " + s.Detail;
    out += "\n";
  }
  return out;
}

// The uses' text as the indexer writes it: names, a NUL, line and column a use.
QByteArray usesText(const QByteArrayList& names, const QList<quint32>& places) {
  QByteArray out = names.join(' ') + '\0';
  for (quint32 n : places)
    for (int i = 0; i < 4; ++i) out += char((n >> (8 * i)) & 0xFF);
  return out;
}

// "name line column" per use, in the order of the text.
QByteArrayList usesOf(const TScriptIndex& index) {
  QList<std::tuple<int, int, QByteArray>> all;
  for (auto it = index.Uses.cbegin(); it != index.Uses.cend(); ++it)
    for (const TCodeUse& u : it.value()) all.append({u.Line, u.Column, it.key()});
  std::sort(all.begin(), all.end());
  QByteArrayList out;
  for (const auto& [line, column, name] : all)
    out << name + " " + QByteArray::number(line) + " " + QByteArray::number(column);
  return out;
}

}  // namespace

class TestScriptIndex : public QObject {
  Q_OBJECT
  TScriptIndexer indexer;

  TScriptIndex index(const QByteArray& text) {
    const TScriptIndexer::TTexts t = indexer.Index(text);
    if (!t.Problem.isEmpty()) qWarning("the indexer stopped: %s", t.Problem.constData());
    const std::optional<TScriptIndex> read = TScriptIndex::Read(t.Symbols, t.Uses);
    if (!read) qWarning("the index could not be read back");
    return read.value_or(TScriptIndex());
  }

 private slots:
  void initTestCase() { QVERIFY2(indexer.Ready(), indexer.StartError().constData()); }

  // What each construct defines, with owner, place, end and detail.
  void definitions_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QByteArray>("expected");
    auto row = [](const char* tag, const char* script, const char* expected) {
      QTest::newRow(tag) << QByteArray(script) << QByteArray(expected);
    };
    row("nesting", "module Outer\n  class Inner < Base\n    def go(a, b = 1)\n    end\n  end\nend\ndef top; end\n",
        "m Outer - 1:7-6\nc Inner Outer 2:8-5 Base\nd go Outer::Inner 3:8-4 (a, b = 1)\nd top - 7:4-7\n");
    row("paths", "class A::B < ::C::D\n  X = 1\nend\nclass ::Top; def t; end; end\nmodule A; class ::Z; end; end\n",
        "c A::B - 1:9-3 C::D\nk X A::B 2:2-2\nc Top - 4:8-4\nd t Top 4:17-4\nm A - 5:7-5\nc Z A 5:18-5\n");
    row("singletons",
        "class K\n  def self.a(x) end\n  def K.b; end\n  def K::c(y); end\n  class << self\n    def d; end\n    "
        "attr_accessor :e\n  end\n  def f; end\nend\n",
        "c K - 1:6-10\ns a K 2:11-2 (x)\ns b K 3:8-3\ns c K 4:9-4 (y)\ns d K 6:8-6\na e K 7:19-7 a\nd f K 9:6-9\n");
    row("method names",
        "class V\n  def x=(v) end\n  def ==(o) end\n  def [](i) end\n  def <=>(o) end\n  def empty?; end\n  def save!; "
        "end\n"
        "  def -@; end\n  def `(c) end\n  def class; end\n  def end; end\nend\n",
        "c V - 1:6-12\nd x= V 2:6-2 (v)\nd == V 3:6-3 (o)\nd [] V 4:6-4 (i)\nd <=> V 5:6-5 (o)\nd empty? V 6:6-6\n"
        "d save! V 7:6-7\nd -@ V 8:6-8\nd ` V 9:6-9 (c)\nd class V 10:6-10\nd end V 11:6-11\n");
    row("parameters as written",
        "def bare a, b\nend\ndef spread(a,\n           b = [1, (2)],  # note\n           *c, &d)\nend\ndef none # "
        "c\nend\n"
        "def defaults(a = \"x\\ty\", h = {})\nend\n",
        "d bare - 1:4-2 a, b\nd spread - 3:4-6 (a, b = [1, (2)], # note *c, &d)\nd none - 7:4-8\n"
        "d defaults - 9:4-10 (a = \"x\\ty\", h = {})\n");
    row("attributes and aliases",
        "class W\n  attr_reader :a, :b\n  attr_writer(:c)\n  attr :d\n  x.attr_reader :no\n  attr_reader *LIST\n"
        "  alias new_m old_m\n  alias :n2 :o2\n  alias_method :n3, :o3\n  alias $g2 $g1\nend\n",
        "c W - 1:6-11\na a W 2:15-2 r\na b W 2:19-2 r\na c W 3:15-3 w\na d W 4:8-4 r\nl new_m W 7:8-7 old_m\n"
        "l n2 W 8:9-8 o2\nl n3 W 9:16-9 o3\nl $g2 W 10:8-10 $g1\n");
    // What a class includes, where its body says so; not in a method, not at the top.
    row("includes",
        "include Top\nclass I\n  include A, B::C\n  include(::D)\n  def m\n    include E\n  end\n  x.include F\nend\n",
        "c I - 2:6-9\ni A I 3:10-3\ni B::C I 3:13-3\ni D I 4:12-4\nd m I 5:6-7\n");
    row("constants and globals",
        "module C\n  ONE = 1\n  TWO ||= 2\n  A, B = 3, 4\n  C::D = 5\n  $glob = 6\n  $other += 1\n  x = ONE\n"
        "  ONE == 1\n  Foo.bar = 2\n  Foo[1] = 2\nend\n",
        "m C - 1:7-12\nk ONE C 2:2-2\nk TWO C 3:2-3\nk A C 4:2-4\nk B C 4:5-4\nk D C 5:5-5\ng $glob C 6:2-6\n"
        "g $other C 7:2-7\n");
    // Only a block's own keyword opens something that end closes: modifiers, the do
    // of a loop, symbols and calls named like keywords do not.
    row("blocks and modifiers",
        "class L\n  def a\n    x = 1 if y\n    return unless z\n    begin; end while w\n    while v do u end\n"
        "    until t\n    end\n    for i in 1..2 do end\n    loop do |q| end\n    r = case s when 1 then 2 end\n"
        "    y = :end; self.class; o.end; p(if: 1)\n    [1].each { |e| e }\n    foo rescue nil\n  end\n"
        "  def b; end\nend\ndef after; end\n",
        "c L - 1:6-17\nd a L 2:6-15\nd b L 16:6-16\nd after - 18:4-18\n");
    row("strings, comments and heredocs",
        "s = \"def in_string; end\"\n# def in_comment\n=begin\nclass InDoc\n=end\nt = <<EOS\nclass InHeredoc\nEOS\n"
        "u = \"#{def_in_interpolation = 1}\"\ndef real; end\n",
        "d real - 10:4-10\n");
    row("endless method", "class E\n  def twice(a) = a * 2\n  def one = 1\n  def later; end\nend\n",
        "c E - 1:6-5\nd twice E 2:6-2 (a)\nd one E 3:6-3\nd later E 4:6-4\n");
    // What the game's Ruby 1.8 takes and 3.1 refuses: the parser complains, and
    // what follows is still indexed where it stands.
    row("Ruby 1.8 case",
        "class Old\n  def a(x)\n    case x\n    when 1: :one\n    end\n  end\n  def b; end\nend\nclass Next; end\n",
        "c Old - 1:6-8\nd a Old 2:6-6 (x)\nd b Old 7:6-7\nc Next - 9:6-9\n");
    // What never closes reaches to the end of the text.
    row("unclosed method", "class U\n  def open(a\n  def after\n  end\nend\n",
        "c U - 1:6-5\nd open U 2:6-5 (a\nd after U 3:6-4\n");
    row("unclosed class at the end", "class Open\n  def a; end\n  def b\n",
        "c Open - 1:6-3\nd a Open 2:6-2\nd b Open 3:6-3\n");
    row("a stray end", "end\nclass S\n  def a; end\nend\nend\ndef t; end\n", "c S - 2:6-4\nd a S 3:6-3\nd t - 6:4-6\n");
    // Lines end where the editor ends them: a lone CR too.
    row("line ends", "class R\r\n  def a\rend\r\n  def b(x)\r  end\nend",
        "c R - 1:6-6\nd a R 2:6-3\nd b R 4:6-5 (x)\n");
    // A magic comment names no encoding to read the text in, or to load.
    row("coding comment", "# -*- coding: Shift_JIS -*-\ndef caf\xc3\xa9(a) end\n", "d caf\xc3\xa9 - 2:4-2 (a)\n");
    row("bytes that are no UTF-8", "def a\xff(x); end\nclass B\xfe; def b; end; end\ndef c; end\n", "d c - 3:4-3\n");
    row("empty", "", "");
  }
  void definitions() {
    QFETCH(QByteArray, script);
    QFETCH(QByteArray, expected);
    const TScriptIndexer::TTexts t = indexer.Index(script);
    QVERIFY2(t.Problem.isEmpty(), t.Problem.constData());
    const std::optional<TScriptIndex> read = TScriptIndex::Read(t.Symbols, t.Uses);
    QVERIFY(read);
    const QByteArray found = describe(read->Symbols);
    QVERIFY2(found == expected, ("found:\n" + found + "expected:\n" + expected).constData());
  }

  // Uses are identifiers in the code, interpolations included; strings, comments,
  // symbols' quotes and labels are no uses.
  void uses() {
    const TScriptIndex i = index(
        "def go(a)  # go go\n  @x = a + $y + @@z + Kon::ST\n  \"go #{go(a)}\" ; 'go'\n  h = {go: 1}; m(:go)\nend\n");
    const QByteArrayList expected{"go 1 4",  "a 1 7",  "@x 2 2", "a 2 7", "$y 2 11", "@@z 2 16", "Kon 2 22",
                                  "ST 2 27", "go 3 8", "a 3 11", "h 4 2", "m 4 15",  "go 4 18"};
    QCOMPARE(usesOf(i), expected);
    QCOMPARE(i.Uses.value("go").size(), 3);
  }

  // Reading an index never runs the script: BEGIN blocks, calls at the top and
  // backticks stay text.
  void runsNothing() {
    QTemporaryDir dir;
    const QByteArray marker = QFile::encodeName(dir.filePath(QStringLiteral("ran")));
    const QByteArray path = QuoteRubyString(marker);
    RubyWrapper::ClearOutput();
    const TScriptIndex i = index("BEGIN { File.write(" + path + ", 'x') }\nFile.write(" + path + ", 'y')\n`touch " +
                                 marker + "`\nputs 'out'\nexit!\ndef still; end\n");
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("ran"))));
    QVERIFY(RubyWrapper::Output().isEmpty());
    QCOMPARE(describe(i.Symbols), QByteArray("d still - 6:4-6\n"));
  }

  // Texts not in the indexer's form are refused whole.
  void readRefusesOtherTexts_data() {
    QTest::addColumn<QByteArray>("symbols");
    QTest::addColumn<QByteArray>("uses");
    QTest::newRow("fields missing") << QByteArray("d go - 1 0 1") << QByteArray();
    QTest::newRow("unknown kind") << QByteArray("x go \t1\t0\t1\t") << QByteArray();
    QTest::newRow("line 0") << QByteArray("d\tgo\t\t0\t0\t0\t") << QByteArray();
    QTest::newRow("end before start") << QByteArray("d\tgo\t\t5\t0\t4\t") << QByteArray();
    QTest::newRow("not a number") << QByteArray("d\tgo\t\t1\tx\t1\t") << QByteArray();
    QTest::newRow("too large") << QByteArray("d\tgo\t\t99999999999\t0\t99999999999\t") << QByteArray();
    QTest::newRow("uses with no places") << QByteArray() << QByteArray("go 1 4");
    QTest::newRow("place cut short") << QByteArray() << usesText({"go"}, {1, 4}).chopped(1);
    QTest::newRow("more names than places") << QByteArray() << usesText({"go", "to"}, {1, 4});
    QTest::newRow("more places than names") << QByteArray() << usesText({"go"}, {1, 4, 2, 0});
    QTest::newRow("use of no name") << QByteArray() << usesText({"", "go"}, {1, 2, 1, 4});
    QTest::newRow("use at line 0") << QByteArray() << usesText({"go"}, {0, 2});
    QTest::newRow("use too far") << QByteArray() << usesText({"go"}, {1, 0xFFFFFFFFu});
  }
  void readRefusesOtherTexts() {
    QFETCH(QByteArray, symbols);
    QFETCH(QByteArray, uses);
    QVERIFY(!TScriptIndex::Read(symbols, uses));
    const std::optional<TScriptIndex> good =
        TScriptIndex::Read("d\tgo\t\t1\t4\t2\t(a)", usesText({"go", "go"}, {1, 4, 3, 0}));
    QVERIFY(good);
    QCOMPARE(good->Uses.value("go"), (QList<TCodeUse>{{1, 4}, {3, 0}}));
  }

  // Every script of every fixture: what the index finds is what Ripper's whole tree
  // holds (for the scripts it parses), its uses are Ripper's identifier tokens, and
  // the indexer never stops partway, also on scripts cut at random places.
  void fixturesAsRipperReadsThem_data() {
    QTest::addColumn<QString>("file");
    for (const char* f : {"essentials-gen5-v17.2/Data/Scripts.rxdata", "nf-testbed/Data/Scripts.rxdata",
                          "reverseworld/Data/Scripts.rxdata", "rmxp105-default/Data/Scripts.rxdata"})
      QTest::newRow(f) << fixture(f);
  }
  void fixturesAsRipperReadsThem() {
    QFETCH(QString, file);
    TScriptStore store;
    const auto loaded = store.Load(QFile::encodeName(file), TScriptStore::Ids::AsInFile);
    QVERIFY2(loaded, loaded.Message.constData());
    const auto scripts = store.Scripts();
    QVERIFY2(scripts, scripts.Message.constData());
    TRubyEval reference;
    reference.setExpressionFromFile(QStringLiteral(":/tests/ripper_reference.rb"));
    reference.Evaluate();
    QVERIFY2(reference.Succeeded(), reference.ErrorMessage().constData());
    const int count = int(scripts.Value.size());
    QVERIFY(count > 50);
    int compared = 0;
    QRandomGenerator cuts(23);
    for (int i = 0; i < count; ++i) {
      const QByteArray& text = scripts.Value[i].Text;
      const QByteArray& name = scripts.Value[i].Name;
      const TScriptIndexer::TTexts t = indexer.Index(text);
      QVERIFY2(t.Problem.isEmpty(), (name + ": " + t.Problem).constData());
      const std::optional<TScriptIndex> mine = TScriptIndex::Read(t.Symbols, t.Uses);
      QVERIFY2(mine, name.constData());
      RubyWrapper::AssignGlobal("reference_text", RubyWrapper::NewString(TScriptCheck::Prepared(text)));
      const EvalValue defs =
          reference.EvalString("RipperReference.definitions($reference_text.force_encoding('UTF-8'))");
      QVERIFY2(reference.Succeeded(), reference.ErrorMessage().constData());
      const QList<EvalValue> uses =
          reference.EvalString("RipperReference.uses($reference_text.force_encoding('UTF-8'))").toArray();
      QByteArrayList expectedUses;
      for (const EvalValue& u : uses) expectedUses << u.toBytes();
      QVERIFY2(usesOf(*mine) == expectedUses, name.constData());
      if (defs.isArray()) {  // the tree of a script the parser refuses is none
        QByteArrayList expected, found;
        for (const EvalValue& d : defs.toArray()) expected << d.toBytes();
        for (const TCodeSymbol& s : mine->Symbols)
          found << char(s.Kind) + QByteArray(" ") + s.Name + " " + s.Owner + " " + QByteArray::number(s.Line) + " " +
                       QByteArray::number(s.Column);
        std::sort(expected.begin(), expected.end());
        std::sort(found.begin(), found.end());
        QVERIFY2(found == expected, name.constData());
        ++compared;
      }
      // The same script with a piece cut out of it: whatever it has become, the
      // indexer reads it to its end.
      const qsizetype a = cuts.bounded(text.size() + 1), b = cuts.bounded(text.size() + 1);
      const QByteArray cut = text.left(qMin(a, b)) + text.mid(qMax(a, b));
      const TScriptIndexer::TTexts c = indexer.Index(cut);
      QVERIFY2(c.Problem.isEmpty(), (name + " cut: " + c.Problem).constData());
      QVERIFY(TScriptIndex::Read(c.Symbols, c.Uses));
    }
    RubyWrapper::AssignGlobal("reference_text", RubyWrapper::Nil());
    QVERIFY(compared > count * 9 / 10);
  }
};

SCRIVEL_TEST_MAIN(TestScriptIndex)
#include "test_scriptindex.moc"
