// The name at the caret and what the text says of its receiver, as go to
// definition and find uses read them.
#include "TestMain.h"
#include "editor/CodeAtCaret.h"

using R = TCodeAtCaret::EReceiver;
Q_DECLARE_METATYPE(TCodeAtCaret::EReceiver)

class TestCodeAtCaret : public QObject {
  Q_OBJECT
 private slots:
  void names_data() {
    QTest::addColumn<QByteArray>("line");  // | marks the caret
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<R>("receiver");
    QTest::addColumn<QByteArray>("cls");
    auto row = [](const char* line, const char* name, R r, const char* cls = "") {
      QTest::newRow(line) << QByteArray(line) << QByteArray(name) << r << QByteArray(cls);
    };
    row("  pbStore|Pokemon(pkmn)", "pbStorePokemon", R::None);
    row("  pbStorePokemon|(pkmn)", "pbStorePokemon", R::None);
    row("|pbStorePokemon", "pbStorePokemon", R::None);
    row("x = @peer.pbStore|Pokemon(a)", "pbStorePokemon", R::Unknown);
    row("self.dr|aw", "draw", R::Self);
    row("myself.dr|aw", "draw", R::Unknown);
    row("Sprite_X.new.upd|ate", "update", R::Object, "Sprite_X");
    row("A::B.new(1, f(2)).up|date", "update", R::Object, "A::B");
    row("PBSpecies.get|Name(1)", "getName", R::ClassItself, "PBSpecies");
    row("RPG::Cache.pic|ture('x')", "picture", R::ClassItself, "RPG::Cache");
    row("Foo::ba|r", "bar", R::ClassItself, "Foo");
    row("\"a\".spl|it", "split", R::Object, "String");
    row("x.empty?|", "empty?", R::Unknown);
    row("if vis|ible? then", "visible?", R::None);
    row("a != b|", "b", R::None);
    row("@sp|rite.x", "@sprite", R::None);
    row("@@cou|nt += 1", "@@count", R::None);
    row("$game_|map.update", "$game_map", R::None);
    row("Poke|Battle_Battle.new", "PokeBattle_Battle", R::None);
    row("x = 1|2", "", R::None);
    row("  |  ", "", R::None);
    row("caf\xc3\xa9|(1)", "caf\xc3\xa9", R::None);
  }
  void names() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    QFETCH(R, receiver);
    QFETCH(QByteArray, cls);
    const int caret = int(line.indexOf('|'));
    line.remove(caret, 1);
    const TCodeAtCaret at = TCodeAtCaret::At(line, caret);
    QCOMPARE(at.Name, name);
    if (name.isEmpty()) return;
    QCOMPARE(line.mid(at.Start, at.End - at.Start), name);
    QCOMPARE(at.Receiver, receiver);
    QCOMPARE(at.Class, cls);
  }
};

SCRIVEL_TEST_MAIN(TestCodeAtCaret)
#include "test_codeatcaret.moc"
