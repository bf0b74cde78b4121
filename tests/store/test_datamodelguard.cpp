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
