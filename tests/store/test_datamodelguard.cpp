// Hiding the collection from a script run and putting it back.
#include <QFile>
#include <QRegularExpression>
#include <stdexcept>

#include "TestMain.h"
#include "store/DataModelGuard.h"
#include "store/Expressions.h"
#include "store/RubyEval.h"

class TestDataModelGuard : public QObject {
  Q_OBJECT
  TRubyEval m_model;  // holds the data-model script, as the main window's does
  TRubyEval m_run;    // runs the user's code

  EvalValue run(const QByteArray& src) { return m_run.EvalString(src); }
  QByteArray names() {
    QByteArray out;
    for (const EvalValue& v : m_model.EvalString(Expr::GetScriptNames()).toArray()) out += v.toBytes() + ",";
    return out;
  }

 private slots:
  void initTestCase() {
    m_model.setExpressionFromFile(":/store/data_model.rb");
    m_model.Evaluate();
    QVERIFY2(m_model.Succeeded(), m_model.ErrorMessage().constData());
  }
  void init() {
    m_model.EvalString("$scripts = []; insert(0, 'p 1', 'a', 7); insert(1, 'p 2', 'b', 8); get_script(7)");
    QVERIFY(m_model.Succeeded());
  }

  void hidesWhileItLives() {
    {
      TDataModelGuard guard(m_model);
      for (const char* fn : TDataModelGuard::HiddenFunctions()) {
        run(QByteArray(fn) + "(0)");
        QVERIFY2(!m_run.Succeeded(), fn);
        QVERIFY2(m_run.ErrorMessage().contains("undefined method"), m_run.ErrorMessage().constData());
      }
      for (const char* g : TDataModelGuard::KeptGlobals())
        QVERIFY2(run("$" + QByteArray(g) + ".nil?").toBool(), g);
      QVERIFY(run("get_script_names rescue :gone").isEmpty());  // still there, on nothing: fails
      run("$kept_by_run = 42; $0 = 'changed'");
    }
    QCOMPARE(names(), QByteArray("a,b,"));
    QCOMPARE(m_model.EvalString(Expr::GetScript(ScriptId(8))).toBytes(), QByteArray("p 2"));
    QCOMPARE(run("$kept_by_run").toInteger(), 42);  // what a run defines stays
    QCOMPARE(run("$0").toBytes(), QByteArray("ruby"));
    QVERIFY(run("$script_texts.size").toInteger() >= 1);  // the caches come back too
  }

  void restoresWhenTheWindowSideThrows() {
    bool thrown = false;
    try {
      TDataModelGuard guard(m_model);
      throw std::runtime_error("window side");
    } catch (const std::runtime_error&) {
      thrown = true;
    }
    QVERIFY(thrown);
    QCOMPARE(names(), QByteArray("a,b,"));
    m_model.EvalString(Expr::Insert(-1));
    QVERIFY(m_model.Succeeded());
  }

  void survivesTheCollector() {
    {
      TDataModelGuard guard(m_model);
      run("GC.start; 20000.times { 'garbage' * 10 }; GC.start");
    }
    QCOMPARE(names(), QByteArray("a,b,"));
  }

  // A script still finds the collection's objects through ObjectSpace. What it does
  // to them does not last: the records come back as they were, and Restore says so.
  void changesThroughObjectSpaceAreUndone_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<bool>("intact");
    const QByteArray records = "ObjectSpace.each_object(Array).select { |a| a.size == 3 && a[0] == 7 }";
    QTest::newRow("emptied") << QByteArray("ObjectSpace.each_object(Array) { |a| a.clear if a.size == 2 && "
                                           "a.all? { |r| r.is_a?(Array) && r.size == 3 } }")
                             << false;
    QTest::newRow("name changed in place") << records + ".each { |r| r[1] << 'x' }" << false;
    QTest::newRow("record replaced") << records + ".each { |r| r[1] = 'other'; r[2] = 'junk' }" << false;
    QTest::newRow("marks") << records + ".each { |r| r.instance_variable_set(:@marks, [Encoding::UTF_16LE]) }"
                           << false;
    QTest::newRow("untouched") << QByteArray("ObjectSpace.each_object(Array).count") << true;
  }
  void changesThroughObjectSpaceAreUndone() {
    QFETCH(QByteArray, script);
    QFETCH(bool, intact);
    const QByteArray before = m_model.EvalString(Expr::DumpCollection()).toBytes();
    bool restored = true;
    {
      TDataModelGuard guard(m_model);
      run(script);
      QVERIFY2(m_run.Succeeded(), m_run.ErrorMessage().constData());
      restored = guard.Restore();
    }
    QCOMPARE(restored, intact);
    QCOMPARE(names(), QByteArray("a,b,"));
    QCOMPARE(m_model.EvalString(Expr::DumpCollection()).toBytes(), before);
    QCOMPARE(m_model.EvalString(Expr::GetScript(ScriptId(7))).toBytes(), QByteArray("p 1"));
    m_model.EvalString(Expr::SetScriptContents(ScriptId(8), "p 3"));  // it works on as before
    QVERIFY2(m_model.Succeeded(), m_model.ErrorMessage().constData());
    QCOMPARE(m_model.EvalString(Expr::GetScript(ScriptId(8))).toBytes(), QByteArray("p 3"));
  }

  // The caches cannot be changed during the run, and take new texts afterwards.
  void cachesAreFrozenForTheRun() {
    m_model.EvalString(Expr::GlobalSearch(QuoteRubyString("p")));
    {
      TDataModelGuard guard(m_model);
      run("ObjectSpace.each_object(Hash) { |h| h.transform_values! { 'p :evil' } rescue nil }\n"
          "ObjectSpace.each_object(Array) { |a| a.map! { |x| x.is_a?(Integer) ? 99 : x } if a.frozen? == false && "
          "a.first == 0 && a.size < 10 } rescue nil");
    }
    QCOMPARE(m_model.EvalString(Expr::GetScript(ScriptId(7))).toBytes(), QByteArray("p 1"));
    QVERIFY(!m_model.EvalString("$script_texts.frozen? || $search_blocks.frozen?").toBool());
    QVERIFY(m_model.EvalString("$script_texts.compare_by_identity?").toBool());
    m_model.EvalString(Expr::SetScriptContents(ScriptId(7), "p 4"));
    QCOMPARE(m_model.EvalString(Expr::GetScript(ScriptId(7))).toBytes(), QByteArray("p 4"));
    m_model.EvalString(Expr::GlobalSearch(QuoteRubyString("p")));
    QVERIFY2(m_model.Succeeded(), m_model.ErrorMessage().constData());
    QCOMPARE(m_model.EvalString("$results.map { |r| r[1] }").toArray().size(), 2);
    m_model.EvalString("$results = nil");
  }

  // The lists name what the data-model script defines.
  void listsMatchTheDataModelScript() {
    QFile f(":/store/data_model.rb");
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    QStringList defs, globals;
    for (const auto& m : QRegularExpression("^def ([a-z_?!]+)", QRegularExpression::MultilineOption).globalMatch(text))
      defs << m.captured(1);
    for (const auto& m : QRegularExpression("^\\$([a-z_]+) =", QRegularExpression::MultilineOption).globalMatch(text))
      if (!globals.contains(m.captured(1))) globals << m.captured(1);
    for (const char* fn : TDataModelGuard::HiddenFunctions()) QVERIFY2(defs.contains(fn), fn);
    QVERIFY(defs.contains("load_scripts") && defs.contains("get_script_names"));
    QStringList kept;
    for (const char* g : TDataModelGuard::KeptGlobals()) kept << g;
    globals.sort();
    kept.sort();
    QCOMPARE(kept, globals);
  }
};

SCRIVEL_TEST_MAIN(TestDataModelGuard)
#include "test_datamodelguard.moc"
