// Real projects' scripts, all but the last, through the runner as Execute all runs
// them: where each run stops, and why (the game's own Ruby would stop there too,
// or the construct is one Ruby 1.8 accepts and the note says so).
#include <QDir>
#include <QDirIterator>
#include <QTemporaryDir>

#include "RunFixture.h"
#include "TestMain.h"
#include "run/RunTexts.h"
#include "store/ScriptStore.h"

namespace {
// A writable copy of a fixture project: the scripts run in its folder.
QString copyProject(const QTemporaryDir& tmp, const QString& fixture) {
  const QString src = QStringLiteral(SCRIVEL_FIXTURES "/") + fixture;
  QDirIterator it(src, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString target = tmp.path() + path.mid(src.size());
    if (it.fileInfo().isDir())
      QDir().mkpath(target);
    else
      QFile::copy(path, target);
  }
  return tmp.path();
}
}  // namespace

class TestFixtureRuns : public QObject {
  Q_OBJECT
  TScriptStore store;

 private slots:
  void initTestCase() { QVERIFY2(store.Ready(), store.StartError().constData()); }

  void runAllButLast_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QByteArray>("stopsIn");  // script name; empty: runs to the end
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("message");  // the start of the error's message
    QTest::addColumn<bool>("noted");          // the note on Ruby 1.8
    QTest::addColumn<bool>("win32api");       // the stand-in Win32API is noted
    QTest::newRow("rmxp105-default") << "rmxp105-default" << QByteArray() << -1 << QByteArray() << false << false;
    QTest::newRow("reverseworld") << "reverseworld" << QByteArray() << -1 << QByteArray() << false << false;
    // Runs in the game; the embedded Ruby refuses its `else` without `rescue`.
    QTest::newRow("nf-testbed") << "nf-testbed" << QByteArray("SBABS 1") << 738
                                << QByteArray("else without rescue is useless") << true << false;
    // A script the game could not load either (an unnamed one, named by its position).
    QTest::newRow("rpganimation") << "rpganimation" << QByteArray("#77") << 2
                                  << QByteArray("syntax error, unexpected ':'") << false << false;
    // Past Win32API; two scripts define AnimatedSpriteWrapper with different
    // superclasses, which the game's Ruby refuses as well.
    QTest::newRow("essentials") << "essentials-gen5-v17.2" << QByteArray("AnimatedBitmapWrapper") << 196
                                << QByteArray("superclass mismatch for class AnimatedSpriteWrapper") << false << true;
  }
  void runAllButLast() {
    QFETCH(QString, fixture);
    QFETCH(QByteArray, stopsIn);
    QFETCH(int, line);
    QFETCH(QByteArray, message);
    QFETCH(bool, noted);
    QFETCH(bool, win32api);

    QTemporaryDir tmp;
    const QString project = copyProject(tmp, fixture);
    const auto loaded =
        store.Load(QFile::encodeName(project + "/Data/Scripts.rxdata"), TScriptStore::Ids::FreshForDuplicates);
    QVERIFY2(loaded, loaded.Message.constData());
    const auto all = store.Scripts();
    QVERIFY2(all, all.Message.constData());
    QList<TRunScript> scripts;
    for (qsizetype i = 0; i + 1 < all.Value.size(); ++i) scripts.append({i, all.Value[i].Name, all.Value[i].Text});

    const TRunRecord r = RunAndWait(project, scripts);
    const TRunError& e = r.outcome.Error;
    const QByteArray name = e.Position < 0                             ? QByteArray()
                            : scripts.value(e.Position).Name.isEmpty() ? "#" + QByteArray::number(e.Position)
                                                                       : scripts.value(e.Position).Name;
    qInfo("%s: %s %s:%d: %s%s%s (%lld ms, runner ready after %lld ms)", qPrintable(fixture), EndName(r.outcome.End),
          name.constData(), e.Line, e.Message.split('\n').first().constData(), e.Note.isEmpty() ? "" : "\n  ",
          e.Note.constData(), r.ms, r.outcome.StartupMs);
    QCOMPARE(r.notices.contains(QString::fromUtf8(RunText::Win32ApiStandIn)), win32api);
    if (stopsIn.isNull()) {
      QCOMPARE(EndName(r.outcome.End), "Completed");
      QCOMPARE(r.began.size(), scripts.size());
      return;
    }
    QCOMPARE(EndName(r.outcome.End), "Failed");
    QCOMPARE(name, stopsIn);
    QCOMPARE(e.Line, line);
    QVERIFY2(e.Message.startsWith(message), e.Message.constData());
    QCOMPARE(!e.Note.isEmpty(), noted);
  }
};

SCRIVEL_TEST_MAIN(TestFixtureRuns)
#include "test_fixtureruns.moc"
