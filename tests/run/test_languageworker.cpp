// The language worker as the window keeps it: the real scrivel-cli worker answers
// check requests, only the newest request of a kind and key is answered, and a
// worker that dies, hangs or cannot start is dealt with without anyone waiting.
#include <unistd.h>

#include <QSignalSpy>
#include <csignal>

#include "TestMain.h"
#include "run/LanguageWorker.h"
#include "run/WorkerFrames.h"
#include "store/ScriptIndex.h"

namespace {
bool alive(qint64 pid) { return pid > 0 && ::kill(pid_t(pid), 0) == 0; }

// A stand-in worker: the preamble and ready, then what `then` does.
QStringList fake(const QString& then) {
  return {QStringLiteral("-c"), QStringLiteral("printf 'scrivel-worker 1\\nready 0\\n'; ") + then};
}

QList<TSyntaxProblem> problems(const QList<QVariant>& answered) {
  return WorkerFrames::ReadCheckAnswer(answered.at(3).value<QByteArrayList>()).value();
}
}  // namespace

class TestLanguageWorker : public QObject {
  Q_OBJECT

 private slots:
  void init() { TLanguageWorker::SetProgram({}, {}); }
  void cleanupTestCase() { TLanguageWorker::SetProgram({}, {}); }

  void checksAScript() {
    TLanguageWorker worker;
    QSignalSpy answered(&worker, &TLanguageWorker::Answered);
    const quint64 broken = worker.Request(WorkerFrames::Check, "a", {"case x\nwhen 1: y\nend\ndef f\n  (1\nend\n"});
    const quint64 clean = worker.Request(WorkerFrames::Check, "b", {"x = 1\n"});
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, 30000);
    QCOMPARE(answered[0][0].toULongLong(), broken);
    QCOMPARE(answered[0][2].toByteArray(), QByteArray("a"));
    const QList<TSyntaxProblem> found = problems(answered[0]);
    QCOMPARE(found.size(), 2);
    QCOMPARE(found[0].Kind, TSyntaxProblem::EKind::Ruby18);
    QCOMPARE(found[0].Line, 2);
    QCOMPARE(found[0].Start, 6);
    QVERIFY(found[0].Note.contains("`when 1 then`"));
    QCOMPARE(found[1].Kind, TSyntaxProblem::EKind::Error);
    QCOMPARE(answered[1][0].toULongLong(), clean);
    QVERIFY(problems(answered[1]).isEmpty());
    QCOMPARE(worker.Open(), 0);
    QCOMPARE(worker.Starts(), 1);
  }

  // The same worker indexes a script, broken or not, beside checking it; what an
  // index answer holds reads back as the script's index.
  void indexesAScript() {
    TLanguageWorker worker;
    QSignalSpy answered(&worker, &TLanguageWorker::Answered);
    const quint64 check = worker.Request(WorkerFrames::Check, "a", {"class A\n  def f(x)\n"});
    const quint64 index = worker.Request(WorkerFrames::Index, "a", {"class A\n  def f(x)\n    g(x)\n"});
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2, 30000);
    QCOMPARE(answered[0][0].toULongLong(), check);
    QCOMPARE(answered[1][0].toULongLong(), index);
    QCOMPARE(answered[1][1].toByteArray(), QByteArray(WorkerFrames::Index));
    const QByteArrayList fields = answered[1][3].value<QByteArrayList>();
    QCOMPARE(fields.size(), 3);
    QCOMPARE(fields[2], QByteArray());
    const std::optional<TScriptIndex> read = TScriptIndex::Read(fields[0], fields[1]);
    QVERIFY(read);
    QCOMPARE(read->Symbols.size(), 2);
    QCOMPARE(read->Symbols[1].Name, QByteArray("f"));
    QCOMPARE(read->Symbols[1].Owner, QByteArray("A"));
    QCOMPARE(read->Symbols[1].Detail, QByteArray("(x)"));
    QCOMPARE(read->Uses.value("g").size(), 1);
  }

  // Requests of one kind and key that come one after the other: only the last is
  // answered; the worker passes over those it has not begun.
  void onlyTheNewestIsAnswered() {
    TLanguageWorker worker;
    QSignalSpy answered(&worker, &TLanguageWorker::Answered);
    QSignalSpy failed(&worker, &TLanguageWorker::Failed);
    quint64 last = 0;
    for (int i = 1; i <= 20; ++i)
      last = worker.Request(WorkerFrames::Check, "doc", {"x = " + QByteArray(i, '(') + "\n"});
    const quint64 other = worker.Request(WorkerFrames::Check, "other", {"y = 1\n"});
    QTRY_COMPARE_WITH_TIMEOUT(worker.Open(), 0, 30000);
    QCOMPARE(answered.size(), 2);
    QCOMPARE(answered[0][0].toULongLong(), last);
    QCOMPARE(answered[1][0].toULongLong(), other);
    QCOMPARE(failed.size(), 0);
  }

  // A worker that dies is started again, and what it had goes to the new one.
  void goesOnAfterTheWorkerDies() {
    TLanguageWorker worker;
    QSignalSpy answered(&worker, &TLanguageWorker::Answered);
    worker.Request(WorkerFrames::Check, "a", {"x = 1\n"});
    QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 1, 30000);
    const qint64 first = worker.ProcessId();
    QVERIFY(alive(first));
    for (int round = 0; round < 3; ++round) {
      const quint64 id = worker.Request(WorkerFrames::Check, "a", {"x = (\n"});
      ::kill(pid_t(worker.ProcessId()), SIGKILL);
      QTRY_COMPARE_WITH_TIMEOUT(answered.size(), 2 + round, 30000);
      QCOMPARE(answered.last()[0].toULongLong(), id);
      QCOMPARE(problems(answered.last()).size(), 1);
    }
    QVERIFY(worker.Starts() >= 2);
    QVERIFY(!alive(first));
  }

  // A request the worker hangs on fails after the time it may take; the worker is
  // ended, not waited for.
  void aHangIsEnded() {
    TLanguageWorker::SetProgram("/bin/sh", fake("printf 'begin 1\\n1\\n1\\n'; exec sleep 60"));
    TLanguageWorker worker;
    worker.HangMs = 300;
    QSignalSpy failed(&worker, &TLanguageWorker::Failed);
    const quint64 id = worker.Request(WorkerFrames::Check, "a", {"x = 1\n"});
    QVERIFY(worker.ProcessId() > 0);
    const qint64 pid = worker.ProcessId();
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
    QCOMPARE(failed[0][0].toULongLong(), id);
    QVERIFY2(failed[0][3].toString().contains("longer than"), qPrintable(failed[0][3].toString()));
    QTRY_VERIFY_WITH_TIMEOUT(!alive(pid), 10000);
    QCOMPARE(worker.Starts(), 1);  // nothing was left for a new one
  }

  // A request that takes the worker down again and again is failed, not sent on for ever.
  void aRequestThatKillsEveryWorkerFails() {
    TLanguageWorker::SetProgram("/bin/sh", fake("printf 'begin 1\\n1\\n1\\n'; kill -KILL $$"));
    TLanguageWorker worker;
    QSignalSpy failed(&worker, &TLanguageWorker::Failed);
    worker.Request(WorkerFrames::Check, "a", {"x = 1\n"});
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);
    QVERIFY2(failed[0][3].toString().contains("stopped twice"), qPrintable(failed[0][3].toString()));
    QTRY_COMPARE_WITH_TIMEOUT(worker.Starts(), 2, 5000);
    QCOMPARE(worker.Open(), 0);
  }

  // No worker to start: the request fails with the reason, at once.
  void noWorkerToStart() {
    TLanguageWorker::SetProgram("/nonexistent/scrivel-cli", {"worker"});
    TLanguageWorker worker;
    QSignalSpy failed(&worker, &TLanguageWorker::Failed);
    worker.Request(WorkerFrames::Check, "a", {"x = 1\n"});
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
    QVERIFY2(failed[0][3].toString().contains("could not be started"), qPrintable(failed[0][3].toString()));
    worker.Request(WorkerFrames::Check, "a", {"x = 2\n"});
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 2, 10000);
    QCOMPARE(worker.Starts(), 1);  // tried again only after a while
  }

  // A worker that says what no worker says is ended, and another one does the work.
  void aGarbledAnswerEndsTheWorker() {
    TLanguageWorker::SetProgram("/bin/sh", fake("printf 'nonsense 1\\nx\\n'; exec sleep 60"));
    TLanguageWorker worker;
    QSignalSpy failed(&worker, &TLanguageWorker::Failed);
    worker.Request(WorkerFrames::Check, "a", {"x = 1\n"});
    QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 20000);  // it never gets to work: three quick ends
    QCOMPARE(worker.Starts(), 3);
    QTRY_COMPARE_WITH_TIMEOUT(worker.ProcessId(), qint64(0), 5000);
  }

  // The answer of a check read back: what does not parse is refused.
  void checkAnswersRoundTrip() {
    const QList<TSyntaxProblem> sent = {
        {TSyntaxProblem::EKind::Error, 3, -1, -1, "syntax error, \n\"odd\" bytes \xff", {}, {}, 0},
        {TSyntaxProblem::EKind::Ruby18, 1, 4, 9, "x", QStringLiteral("é 😀"), QStringLiteral("b"), 0},
        {TSyntaxProblem::EKind::FollowOn, 7, 0, 1, "", {}, {}, 1}};
    QCOMPARE(WorkerFrames::ReadCheckAnswer(WorkerFrames::CheckAnswer(sent)), std::optional(sent));
    QByteArrayList bad = WorkerFrames::CheckAnswer(sent);
    QVERIFY(!WorkerFrames::ReadCheckAnswer(bad.mid(1)));
    bad[1] = "0";  // no line 0
    QVERIFY(!WorkerFrames::ReadCheckAnswer(bad));
    bad = WorkerFrames::CheckAnswer(sent);
    bad[0] = "warning";
    QVERIFY(!WorkerFrames::ReadCheckAnswer(bad));
  }
};

SCRIVEL_TEST_MAIN(TestLanguageWorker)
#include "test_languageworker.moc"
