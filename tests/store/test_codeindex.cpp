// The index of a whole collection: where a name is defined with the receiver's
// class first, its uses across scripts, the outline, the class a line is in, and
// the lines the rows show; scripts that go are dropped.
#include "TestMain.h"
#include "store/CodeIndex.h"
#include "store/ScriptIndexer.h"

namespace {
// "script:line:column kind owner" per definition.
QByteArrayList places(const QList<TCodeIndex::TDefinition>& defs) {
  QByteArrayList out;
  for (const TCodeIndex::TDefinition& d : defs)
    out << d.ScriptName + ":" + QByteArray::number(d.Symbol.Line) + ":" + QByteArray::number(d.Symbol.Column) + " " +
               char(d.Symbol.Kind) + " " + (d.Symbol.Owner.isEmpty() ? "-" : d.Symbol.Owner);
  return out;
}
}  // namespace

class TestCodeIndex : public QObject {
  Q_OBJECT
  TScriptIndexer indexer;
  TCodeIndex index;

  void add(qint64 id, const QByteArray& text) {
    const TScriptIndexer::TTexts t = indexer.Index(text);
    index.Set(ScriptId(id), TScriptIndex::Read(t.Symbols, t.Uses).value(), text);
  }

 private slots:
  void init() {
    index.Clear();
    add(1, "class Base\n  def update; end\n  def self.make(a) end\nend\n");
    add(2,
        "class Sprite_X < Base\n  def update\n    super\n    self.draw\n  end\n  def draw; end\nend\n"
        "def update(x)\nend\n");
    add(3,
        "module Outer\n  class Inner < Base\n    attr_accessor :hp\n    def self.update; end\n  end\nend\n"
        "Sprite_X.new.update\r# update\rupdate(1)\n");
    add(4,
        "module Common\n  def store; end\nend\nclass Battle < Base\n  include Common\n  def go\n    store\n  end\nend\n"
        "def store; end\nmodule Outer\n  module Mix; def store; end; end\n  class Inner\n    include Mix\n  "
        "end\nend\n");
    index.SetScripts({{ScriptId(1), "Base"}, {ScriptId(2), "Sprite"}, {ScriptId(3), "Outer"}, {ScriptId(4), "Mixins"}});
  }

  void definitionsByReceiver_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("receiver");
    QTest::addColumn<bool>("classItself");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::addColumn<int>("nearest");
    const QByteArrayList list{"Base:2:6 d Base", "Sprite:2:6 d Sprite_X", "Sprite:8:4 d -",
                              "Outer:4:13 s Outer::Inner"};
    QTest::newRow("no receiver: list order") << QByteArray("update") << QByteArray() << false << list << 0;
    QTest::newRow("an object of the class")
        << QByteArray("update") << QByteArray("Sprite_X") << false
        << QByteArrayList{"Sprite:2:6 d Sprite_X", "Base:2:6 d Base", "Sprite:8:4 d -", "Outer:4:13 s Outer::Inner"}
        << 1;
    QTest::newRow("the class itself") << QByteArray("update") << QByteArray("Outer::Inner") << true
                                      << QByteArrayList{"Outer:4:13 s Outer::Inner", "Base:2:6 d Base",
                                                        "Sprite:8:4 d -", "Sprite:2:6 d Sprite_X"}
                                      << 1;
    // Object's method for self at the top level; no class of the receiver's has the
    // kind called: all are listed, none is nearest.
    QTest::newRow("the top level's self")
        << QByteArray("update") << QByteArray("Object") << false
        << QByteArrayList{"Sprite:8:4 d -", "Base:2:6 d Base", "Sprite:2:6 d Sprite_X", "Outer:4:13 s Outer::Inner"}
        << 1;
    QTest::newRow("only the other kind") << QByteArray("draw") << QByteArray("Sprite_X") << true
                                         << QByteArrayList{"Sprite:6:6 d Sprite_X"} << 0;
    QTest::newRow("inherited, found in the superclass")
        << QByteArray("make") << QByteArray("Sprite_X") << true << QByteArrayList{"Base:3:11 s Base"} << 1;
    QTest::newRow("a class by its last name") << QByteArray("Inner") << QByteArray() << false
                                              << QByteArrayList{"Outer:2:8 c Outer", "Mixins:13:8 c Outer"} << 0;
    QTest::newRow("a writer finds its attribute")
        << QByteArray("hp=") << QByteArray() << false << QByteArrayList{"Outer:3:19 a Outer::Inner"} << 0;
    // A module a class includes comes before its superclass, as Ruby looks.
    QTest::newRow("an included module") << QByteArray("store") << QByteArray("Battle") << false
                                        << QByteArrayList{"Mixins:2:6 d Common", "Mixins:10:4 d -",
                                                          "Mixins:12:18 d Outer::Mix"}
                                        << 1;
    QTest::newRow("a module included by its short name")
        << QByteArray("store") << QByteArray("Outer::Inner") << false
        << QByteArrayList{"Mixins:12:18 d Outer::Mix", "Mixins:10:4 d -", "Mixins:2:6 d Common"} << 1;
    QTest::newRow("nothing") << QByteArray("nowhere") << QByteArray("Base") << false << QByteArrayList{} << 0;
  }
  void definitionsByReceiver() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, receiver);
    QFETCH(bool, classItself);
    QFETCH(QByteArrayList, expected);
    QFETCH(int, nearest);
    int found = -1;
    QCOMPARE(places(index.Definitions(name, {receiver, classItself}, &found)), expected);
    QCOMPARE(found, nearest);
  }

  void selfAt() {
    const QList<std::tuple<qint64, int, QByteArray, bool>> cases{
        {2, 3, "Sprite_X", false},    {2, 6, "Sprite_X", false},    {2, 1, "Sprite_X", true}, {2, 9, "Object", false},
        {3, 3, "Outer::Inner", true}, {3, 4, "Outer::Inner", true}, {3, 7, "", false},        {1, 3, "Base", true}};
    for (const auto& [id, line, cls, itself] : cases) {
      const TReceiverHint h = index.SelfAt(ScriptId(id), line);
      QVERIFY2(h.Class == cls && h.ClassItself == itself, (QByteArray::number(id) + ":" + QByteArray::number(line) +
                                                           " gave " + h.Class + (h.ClassItself ? " itself" : ""))
                                                              .constData());
    }
  }

  // Uses, definitions' names included, come with their lines as the editor counts them (a lone CR ends one too).
  void usesAndLines() {
    QByteArrayList found;
    for (const TCodeIndex::TUse& u : index.Uses("update"))
      found << u.ScriptName + ":" + QByteArray::number(u.Line) + ":" + QByteArray::number(u.Column) + " " +
                   index.LineOf(u.Script, u.Line);
    QCOMPARE(found, (QByteArrayList{"Base:2:6   def update; end", "Sprite:2:6   def update", "Sprite:8:4 def update(x)",
                                    "Outer:4:13     def self.update; end", "Outer:7:13 Sprite_X.new.update",
                                    "Outer:9:0 update(1)"}));
    QCOMPARE(index.LineOf(ScriptId(3), 8), QByteArray("# update"));
    QCOMPARE(index.LineOf(ScriptId(3), 99), QByteArray());
  }

  void outlineAndScriptsThatGo() {
    QCOMPARE(places(index.Outline(ScriptId(3))),
             (QByteArrayList{"Outer:1:7 m -", "Outer:2:8 c Outer", "Outer:3:19 a Outer::Inner",
                             "Outer:4:13 s Outer::Inner"}));
    QCOMPARE(index.Outline(ScriptId(4)).size(), 9);  // the includes are no entries
    QCOMPARE(index.Ancestors("Battle"), (QByteArrayList{"Common", "Base"}));
    const quint64 before = index.Version();
    QCOMPARE(index.Outline().size(), 20);
    index.SetScripts({{ScriptId(3), "Renamed"}, {ScriptId(1), "Base"}});
    QVERIFY(index.Version() != before);
    QVERIFY(!index.Has(ScriptId(2)));
    QCOMPARE(places(index.Definitions("update")), (QByteArrayList{"Renamed:4:13 s Outer::Inner", "Base:2:6 d Base"}));
    QCOMPARE(index.Ancestors("Sprite_X"), QByteArrayList());
    QCOMPARE(index.Ancestors("Outer::Inner"), QByteArrayList{"Base"});
  }
};

SCRIVEL_TEST_MAIN(TestCodeIndex)
#include "test_codeindex.moc"
