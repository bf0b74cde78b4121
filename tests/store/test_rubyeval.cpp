// The bridge to the embedded interpreter: evaluation, results, errors, output.
#include <dlfcn.h>
#include <pthread.h>

#include <QElapsedTimer>
#include <csignal>
#include <cstring>
#include <thread>

#include "TestMain.h"
#include "store/RubyEval.h"
#include "store/RubyWrapper.h"

class TestRubyEval : public QObject {
  Q_OBJECT
 private slots:
  void hostKeepsItsSignals() {
    // The interpreter started with the first instance: none of these signals may
    // be handled by it now (only by this program, or as by default), nor blocked.
    TRubyEval ruby;
    QVERIFY(RubyWrapper::Started());
    sigset_t blocked;
    QCOMPARE(pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
    for (int sig : {SIGINT, SIGHUP, SIGQUIT, SIGTERM, SIGALRM, SIGUSR1, SIGUSR2}) {
      struct sigaction now {};
      QCOMPARE(sigaction(sig, nullptr, &now), 0);
      Dl_info where{};
      const void* handler = reinterpret_cast<const void*>(now.sa_handler);
      const bool hosts = now.sa_handler == SIG_DFL || now.sa_handler == SIG_IGN ||
                         (dladdr(handler, &where) != 0 && !QByteArray(where.dli_fname).contains("libruby"));
      QVERIFY2(hosts, (QByteArray(strsignal(sig)) + " is handled in " + where.dli_fname).constData());
      QVERIFY2(!sigismember(&blocked, sig), strsignal(sig));
    }
    ruby.EvalString("1 + 1");
    QVERIFY(ruby.Succeeded());
  }

  void instancesShareOneInterpreter() {
    TRubyEval a, b, c, d;
    a.EvalString("$shared_value = 41 + 1");
    QVERIFY(a.Succeeded());
    EvalValue v = d.EvalString("$shared_value");
    QVERIFY(d.Succeeded());
    QCOMPARE(v.toInteger(), 42);
    b.EvalString("def helper_from_b; :ok; end");
    c.EvalString("helper_from_b");
    QVERIFY(c.Succeeded());
  }

  void scalarResults_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QVariant>("expected");
    using K = EvalValue::Kind;
    QTest::newRow("empty text") << QByteArray("") << int(K::Empty) << QVariant();
    QTest::newRow("1+1") << QByteArray("1 + 1") << int(K::Integer) << QVariant(2);
    QTest::newRow("2**31-1") << QByteArray("2**31 - 1") << int(K::Integer) << QVariant(2147483647);
    QTest::newRow("bignum") << QByteArray("2**40") << int(K::Integer) << QVariant(qint64(1) << 40);
    QTest::newRow("negative") << QByteArray("-300") << int(K::Integer) << QVariant(-300);
    QTest::newRow("too big") << QByteArray("2**70") << int(K::Empty) << QVariant();
    QTest::newRow("float") << QByteArray("1.5") << int(K::Float) << QVariant(1.5);
    QTest::newRow("true") << QByteArray("true") << int(K::Boolean) << QVariant(true);
    QTest::newRow("false") << QByteArray("false") << int(K::Boolean) << QVariant(false);
    QTest::newRow("nil") << QByteArray("nil") << int(K::Empty) << QVariant();
    QTest::newRow("symbol") << QByteArray(":sym") << int(K::Empty) << QVariant();
    QTest::newRow("hash") << QByteArray("{}") << int(K::Empty) << QVariant();
    QTest::newRow("time") << QByteArray("Time.now") << int(K::Empty) << QVariant();
  }
  void scalarResults() {
    QFETCH(QByteArray, source);
    QFETCH(int, kind);
    QFETCH(QVariant, expected);
    TRubyEval r;
    EvalValue v = r.EvalString(source);
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    QCOMPARE(int(v.kind()), kind);
    if (v.isInteger()) QCOMPARE(v.toInteger(), expected.toLongLong());
    if (v.isFloat()) QCOMPARE(v.toFloat(), expected.toDouble());
    if (v.isBool()) QCOMPARE(v.toBool(), expected.toBool());
  }

  void arrayResult() {
    TRubyEval r;
    EvalValue v = r.EvalString("[1, 'a', nil, [2], 2.5]");
    QVERIFY(r.Succeeded());
    QVERIFY(v.isArray());
    const auto& a = v.toArray();
    QCOMPARE(a.size(), 5);
    QCOMPARE(a[0].toInteger(), 1);
    QCOMPARE(a[1].toBytes(), QByteArray("a"));
    QVERIFY(a[2].isEmpty());
    QVERIFY(a[3].isEmpty());
    QCOMPARE(a[4].toFloat(), 2.5);
    QCOMPARE(r.EvalString("[]").toArray().size(), 0);
    QVERIFY(r.EvalString("[]").isArray());
  }

  void stringsAreBytes() {
    TRubyEval r;
    QCOMPARE(r.EvalString("\"a\\0b\\0\"").toBytes(), QByteArray("a\0b\0", 4));
    // Literal bytes in the source come back unchanged: invalid UTF-8, Latin-1, NUL.
    QByteArray raw("\xff\xfe Pok\xe9mon \x00 end", 16);
    QByteArray src = "\"" + raw + "\"";
    EvalValue v = r.EvalString(src);
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    QCOMPARE(v.toBytes(), raw);
    QCOMPARE(r.EvalString("\"\xc3\xa9\".bytesize").toInteger(), 2);
  }

  void syntaxErrorThenRecovery() {
    TRubyEval r;
    EvalValue v = r.EvalString("def (");
    QVERIFY(!r.Succeeded());
    QVERIFY(v.isEmpty());
    QVERIFY2(r.ErrorMessage().contains("syntax error"), r.ErrorMessage().constData());
    QVERIFY(r.ErrorMessage().startsWith("(eval):1:"));
    QCOMPARE(r.EvalString("3").toInteger(), 3);
    QVERIFY(r.Succeeded());
    QVERIFY(r.ErrorMessage().isEmpty());
  }

  void runtimeErrorCarriesLocation() {
    TRubyEval r;
    r.EvalString("x = 1\nraise 'boom'\n");
    QVERIFY(!r.Succeeded());
    QByteArray m = r.ErrorMessage();
    QVERIFY2(m.startsWith("(eval):2:"), m.constData());
    QVERIFY(m.endsWith(": boom"));
    QVERIFY(!m.contains("RuntimeError"));
  }

  // A label names the text in errors, backtraces and __FILE__, watched or not; an
  // instance without one keeps "(eval)".
  void labelNamesTheText_data() {
    QTest::addColumn<bool>("watched");
    QTest::newRow("plain") << false;
    QTest::newRow("watched") << true;
  }
  void labelNamesTheText() {
    QFETCH(bool, watched);
    TRubyEval r;
    r.SetLabel("Section007");
    TEvalWatch watch;
    watch.timeLimitMs = watched ? 10000 : 0;
    QCOMPARE(r.EvalString("__FILE__", watch).toBytes(), QByteArray("Section007"));
    r.EvalString("def labelled_boom\n  raise 'boom'\nend\nlabelled_boom\n", watch);
    QVERIFY2(r.ErrorMessage().startsWith("Section007:2:in `labelled_boom': boom"), r.ErrorMessage().constData());
    r.EvalString("x = (\n", watch);
    QVERIFY2(r.ErrorMessage().startsWith("Section007:1: "), r.ErrorMessage().constData());
    TRubyEval plain;
    QCOMPARE(plain.EvalString("__FILE__", watch).toBytes(), QByteArray("(eval)"));
  }

  void exitAndThrowAreFailures() {
    TRubyEval r;
    r.EvalString("exit");
    QVERIFY(!r.Succeeded());
    r.EvalString("throw :nowhere");
    QVERIFY(!r.Succeeded());
    QCOMPARE(r.EvalString("1").toInteger(), 1);
  }

  void exceptionsFlagRaisesOnWindowSide() {
    TRubyEval r;
    r.Exceptions = true;
    QVERIFY_THROWS_EXCEPTION(ERubyEval, r.EvalString("raise 'no'"));
    QVERIFY(!r.Succeeded());
  }

  void outputIsCaptured() {
    TRubyEval r;
    RubyWrapper::ClearOutput();
    EvalValue v = r.EvalString("print 'a'; puts 'b'; p 3");
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    QVERIFY(v.isEmpty() || v.isInteger());  // p returns its argument in this Ruby
    QCOMPARE(RubyWrapper::Output(), QByteArray("ab\n3\n"));
    r.EvalString("$stderr.print 'e'; warn 'w'; $stdout << 'x'; $stdout.flush; $stdout.sync = true");
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    QCOMPARE(RubyWrapper::Output(), QByteArray("ab\n3\new\nx"));
    r.EvalString("$stdout.write 'no'");
    QVERIFY(!r.Succeeded());
    QVERIFY(r.ErrorMessage().contains("private method"));
    // IO methods the stream does not answer fail instead of crashing.
    r.EvalString("$stdout.fileno; $stdout.readline");
    QVERIFY(!r.Succeeded());
    RubyWrapper::ClearOutput();
    QVERIFY(RubyWrapper::Output().isEmpty());
  }

  void listenerSeesWholeBuffer() {
    TRubyEval r;
    RubyWrapper::ClearOutput();
    QByteArray seen;
    RubyWrapper::SetOutputListener([&](const QByteArray& all) { seen = all; });
    r.EvalString("print 'one'; print 'two'");
    QCOMPARE(seen, QByteArray("onetwo"));
    RubyWrapper::ClearOutput();
    QCOMPARE(seen, QByteArray());
    RubyWrapper::SetOutputListener({});
  }

  void listenerFailureStaysOutside() {
    // The listener runs inside Ruby's printing; whatever it throws stays there.
    TRubyEval r;
    RubyWrapper::ClearOutput();
    int calls = 0;
    RubyWrapper::SetOutputListener([&](const QByteArray& all) {
      ++calls;
      if (all == "one") throw std::runtime_error("listener broke");
      if (all == "onetwo") throw 42;
    });
    EvalValue v = r.EvalString("print 'one'; print 'two'; $after = 1 + 1");
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    QCOMPARE(v.toInteger(), 2);
    QCOMPARE(calls, 2);
    QCOMPARE(RubyWrapper::Output(), QByteArray("onetwo"));
    RubyWrapper::SetOutputListener({});
    RubyWrapper::ClearOutput();
    QCOMPARE(r.EvalString("$after").toInteger(), 2);
  }

  void carriedProgramIsBytes() {
    // Bytes that are no UTF-8 go through the carried program unchanged.
    TRubyEval r;
    r.Expression = QByteArrayList{"x = \"Pok\xe9mon \xff\"", "x + \"\xc3\xa9\""};
    EvalValue v = r.Evaluate();
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    QCOMPARE(v.toBytes(), QByteArray("Pok\xe9mon \xff\xc3\xa9"));
  }

  void watchStopsTheEvaluation_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<int>("limitMs");
    QTest::addColumn<int>("keepGoingCalls");  // keepGoing says stop at this call; 0: no keepGoing
    QTest::addColumn<int>("reason");
    const QByteArray backtracking = "(\"a\" * 30 + \"b\") =~ /(a+)+$/";
    using S = TEvalStop;
    QTest::newRow("regexp, time limit") << backtracking << 300 << 0 << int(S::TimedOut);
    QTest::newRow("regexp, keepGoing") << backtracking << 0 << 3 << int(S::Stopped);
    QTest::newRow("loop {}") << QByteArray("loop {}") << 300 << 0 << int(S::TimedOut);
    QTest::newRow("rescue Exception in a loop")
        << QByteArray("loop { begin; loop {}; rescue Exception; end }") << 0 << 2 << int(S::Stopped);
    QTest::newRow("sleep") << QByteArray("sleep 60") << 300 << 0 << int(S::TimedOut);
    QTest::newRow("ensure runs") << QByteArray("begin; loop {}; ensure; $ensure_ran = 1; end") << 300 << 0
                                 << int(S::TimedOut);
  }
  void watchStopsTheEvaluation() {
    QFETCH(QByteArray, source);
    QFETCH(int, limitMs);
    QFETCH(int, keepGoingCalls);
    QFETCH(int, reason);
    TRubyEval r, other;
    r.EvalString("$defined_before = 41; $ensure_ran = nil");
    RubyWrapper::ClearOutput();
    QList<QByteArray> heard;
    bool onCallingThread = true;
    const auto caller = std::this_thread::get_id();
    RubyWrapper::SetOutputListener([&](const QByteArray& all) {
      heard << all;
      onCallingThread = onCallingThread && std::this_thread::get_id() == caller;
    });
    TEvalWatch watch;
    watch.timeLimitMs = limitMs;
    int calls = 0;
    if (keepGoingCalls > 0)
      watch.keepGoing = [&] {
        onCallingThread = onCallingThread && std::this_thread::get_id() == caller;
        return ++calls < keepGoingCalls;
      };
    QElapsedTimer clock;
    clock.start();
    EvalValue v = r.EvalString("print 'before'; $defined_inside = 1\n" + source, watch);
    const qint64 took = clock.elapsed();
    RubyWrapper::SetOutputListener({});
    QVERIFY(!r.Succeeded());
    QVERIFY(v.isEmpty());
    QCOMPARE(int(r.StopReason()), reason);
    QVERIFY2(r.ErrorMessage().startsWith("The evaluation was stopped"), r.ErrorMessage().constData());
    QVERIFY(!r.ErrorMessage().contains("background"));
    if (reason == int(TEvalStop::TimedOut)) {
      QVERIFY2(r.ErrorMessage().contains("after 300 ms"), r.ErrorMessage().constData());
      QVERIFY(took >= limitMs);
    } else {
      QCOMPARE(calls, keepGoingCalls);
    }
    // The output written before the stop is kept, and the window's listener heard it
    // on its own thread.
    QCOMPARE(RubyWrapper::Output(), QByteArray("before"));
    QCOMPARE(heard.value(0), QByteArray("before"));
    QVERIFY(onCallingThread);
    RubyWrapper::ClearOutput();
    // The interpreter goes on as before.
    QCOMPARE(other.StopReason(), TEvalStop::None);
    QCOMPARE(r.EvalString("$defined_before + $defined_inside").toInteger(), 42);
    QVERIFY(r.Succeeded());
    QCOMPARE(r.StopReason(), TEvalStop::None);
    if (source.contains("ensure")) QCOMPARE(r.EvalString("$ensure_ran").toInteger(), 1);
    QCOMPARE(r.EvalString("$defined_before + 1", watch).toInteger(), 42);
    QCOMPARE(r.StopReason(), TEvalStop::None);
  }

  void evaluationThatWillNotEndIsLeftRunning() {
    // Interrupts held off for 3 s: the stop cannot end it within its grace time.
    TRubyEval r;
    TEvalWatch watch;
    watch.timeLimitMs = 200;
    r.EvalString("Thread.handle_interrupt(Object => :never) { sleep 3 }", watch);
    QVERIFY(!r.Succeeded());
    QCOMPARE(r.StopReason(), TEvalStop::TimedOut);
    QVERIFY2(r.ErrorMessage().endsWith("It could not be ended and goes on in the background."),
             r.ErrorMessage().constData());
    QCOMPARE(r.EvalString("6 * 7", watch).toInteger(), 42);
    QCOMPARE(r.EvalString("6 * 7").toInteger(), 42);
  }

  void watchedEvaluationIsAPlainOne_data() {
    QTest::addColumn<QByteArray>("source");
    QTest::newRow("value") << QByteArray("[1 + 1, 'a', nil, 2.5]");
    QTest::newRow("runtime error") << QByteArray("x = 1\nraise 'boom'");
    QTest::newRow("syntax error") << QByteArray("def (");
    QTest::newRow("exit") << QByteArray("exit");
    QTest::newRow("throw") << QByteArray("throw :nowhere");
    QTest::newRow("self") << QByteArray("self.to_s");
    QTest::newRow("a local of an earlier evaluation") << QByteArray("defined?(local_here) ? 1 : 0");
    QTest::newRow("a method of an earlier evaluation") << QByteArray("watched_helper");
    QTest::newRow("a thread that ends itself") << QByteArray("Thread.current.kill; 1");
  }
  void watchedEvaluationIsAPlainOne() {
    QFETCH(QByteArray, source);
    TRubyEval plain, watched;
    TEvalWatch watch;
    watch.timeLimitMs = 60000;
    watch.keepGoing = [] { return true; };
    watched.EvalString("local_here = 1; def watched_helper; 5; end", watch);
    QVERIFY2(watched.Succeeded(), watched.ErrorMessage().constData());
    const EvalValue w = watched.EvalString(source, watch);
    QCOMPARE(watched.StopReason(), TEvalStop::None);
    if (source.startsWith("Thread.current.kill")) {
      // Only the watched one runs in a thread of its own.
      QVERIFY(!watched.Succeeded());
      QCOMPARE(watched.ErrorMessage(), QByteArray("The evaluation ended its own thread."));
      return;
    }
    const EvalValue p = plain.EvalString(source);
    QCOMPARE(watched.Succeeded(), plain.Succeeded());
    QCOMPARE(watched.ErrorMessage(), plain.ErrorMessage());
    QCOMPARE(int(w.kind()), int(p.kind()));
    QCOMPARE(w.toInteger(), p.toInteger());
    QCOMPARE(w.toBytes(), p.toBytes());
    QCOMPARE(w.toArray().size(), p.toArray().size());
  }

  void coreIsComplete() {
    TRubyEval r;
    // Parts of the core that only full start-up defines.
    QCOMPARE(r.EvalString("[65].pack('C').unpack('C')[0]").toInteger(), 65);
    r.EvalString("require 'zlib'; Zlib::Inflate.inflate(Zlib::Deflate.deflate('x'))");
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    QCOMPARE(r.EvalString("$0").toBytes(), QByteArray("ruby"));
  }

  void globalsAndRawValues() {
    TRubyEval r;
    RubyValue s = RubyWrapper::NewString(QByteArray("\x00\x01\x02", 3));
    RubyWrapper::AssignGlobal("raw_bytes", s);
    QCOMPARE(r.EvalString("$raw_bytes.bytesize").toInteger(), 3);
    r.EvalString("$rows = [['a', 'b'], ['c']]");
    RubyValue rows = RubyWrapper::ReadGlobal("rows");
    QCOMPARE(RubyWrapper::ArrayLength(rows), 2);
    QCOMPARE(RubyWrapper::StringBytes(RubyWrapper::ArrayElement(RubyWrapper::ArrayElement(rows, 1), 0)),
             QByteArray("c"));
    RubyWrapper::AssignGlobal("rows", RubyWrapper::Nil());
    QVERIFY(r.EvalString("$rows").isEmpty());
    r.EvalString("def to_be_removed; 1; end");
    RubyWrapper::RemoveMethod("to_be_removed");
    r.EvalString("to_be_removed");
    QVERIFY(!r.Succeeded());
  }

  void scriptsCannotCutOffEvaluation() {
    // Game scripts run in this interpreter; one that defines or removes eval must
    // not take every later evaluation with it.
    TRubyEval r;
    QCOMPARE(r.EvalString("self.to_s").toBytes(), QByteArray("main"));
    r.EvalString("def eval(*a); raise 'hijacked'; end");
    QVERIFY(r.Succeeded());
    QCOMPARE(r.EvalString("1 + 1").toInteger(), 2);
    r.EvalString("class Object; undef_method :eval; end; module Kernel; undef_method :eval; end");
    QVERIFY2(r.Succeeded(), r.ErrorMessage().constData());
    QCOMPARE(r.EvalString("self.to_s").toBytes(), QByteArray("main"));
    // Locals stay within their evaluation.
    r.EvalString("local_here = 1");
    QCOMPARE(r.EvalString("defined?(local_here) ? 1 : 0").toInteger(), 0);
  }

  void rawValueIsProtectedAndKept() {
    // The raw evaluation hands back the Ruby value itself, under protection.
    TRubyEval r;
    RubyValue failed = r.EvalRaw("x = 1\nraise 'boom'");
    QVERIFY(!r.Succeeded());
    QCOMPARE(failed, RubyWrapper::Nil());
    QVERIFY2(r.ErrorMessage().startsWith("(eval):2:") && r.ErrorMessage().endsWith("boom"),
             r.ErrorMessage().constData());
    r.EvalRaw("def (");
    QVERIFY(r.ErrorMessage().contains("syntax error"));
    RubyValue kept = r.EvalRaw("['kept ' * 1000, 'second']");
    QVERIFY(r.Succeeded());
    QVERIFY(r.ErrorMessage().isEmpty());
    RubyWrapper::Protect(&kept);
    r.EvalString("200.times { 'garbage' * 1000 }; GC.start; GC.compact rescue nil");
    QCOMPARE(RubyWrapper::ArrayLength(kept), 2);
    QCOMPARE(RubyWrapper::StringBytes(RubyWrapper::ArrayElement(kept, 0)).left(5), QByteArray("kept "));
    RubyWrapper::Unprotect(&kept);
  }
};

SCRIVEL_TEST_MAIN(TestRubyEval)
#include "test_rubyeval.moc"
