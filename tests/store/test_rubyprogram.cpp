// The Ruby programs Scrivel carries: their instructions compiled by the build are
// taken only when this Ruby made them from the very source beside them; calls into
// their modules take values, never source.
#include <zlib.h>

#include <QFile>
#include <QTemporaryDir>

#include "RubyLiterals.h"
#include "TestMain.h"
#include "store/RubyEval.h"
#include "store/RubyProgram.h"
#include "store/StoreProgram.h"

namespace {
QByteArray crcOf(const QByteArray& text) {
  return QByteArray::number(quint32(crc32(0, reinterpret_cast<const Bytef*>(text.constData()), uInt(text.size()))));
}
}  // namespace

class TestRubyProgram : public QObject {
  Q_OBJECT
  QTemporaryDir m_tmp;
  TRubyEval m_ruby;

  // A program's source at path, and beside it instructions compiled from `compiled`
  // carrying `crcOfSource`'s CRC (empty: no instructions; "junk": bytes that are none).
  void write(const QString& path, const QByteArray& source, const QByteArray& compiled, const QByteArray& crcText) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(source);
    f.close();
    QFile::remove(path + ".iseq");
    if (compiled.isEmpty()) return;
    if (compiled == "junk") {
      QFile j(path + ".iseq");
      QVERIFY(j.open(QIODevice::WriteOnly));
      j.write("YARB but not really");
      return;
    }
    m_ruby.EvalString("File.binwrite(" + QuoteRubyPath(path + ".iseq") + ", RubyVM::InstructionSequence.compile(" +
                      QuoteRubyString(compiled) + ", 'probe.rb', 'probe.rb', 1).to_binary(" +
                      QuoteRubyString(crcOf(crcText)) + "))");
    QVERIFY2(m_ruby.Succeeded(), m_ruby.ErrorMessage().constData());
  }

 private slots:
  void instructionsOnlyForTheirOwnSource_data() {
    QTest::addColumn<QByteArray>("compiled");  // what the instructions were made from
    QTest::addColumn<QByteArray>("crcOf");     // the source their CRC is of
    QTest::addColumn<QByteArray>("ran");
    const QByteArray source = "$probe = :source";
    QTest::newRow("made from this source")
        << QByteArray("$probe = :instructions") << source << QByteArray("instructions");
    QTest::newRow("made from another source")
        << QByteArray("$probe = :instructions") << QByteArray("$probe = 1") << QByteArray("source");
    QTest::newRow("no instructions") << QByteArray("junk") << source << QByteArray("source");
    QTest::newRow("none beside it") << QByteArray() << source << QByteArray("source");
  }
  void instructionsOnlyForTheirOwnSource() {
    QFETCH(QByteArray, compiled);
    QFETCH(QByteArray, crcOf);
    QFETCH(QByteArray, ran);
    const QString path = m_tmp.filePath("probe.rb");
    write(path, "$probe = :source", compiled, crcOf);
    m_ruby.EvalString("$probe = nil");
    QByteArray error;
    QVERIFY2(RubyProgram::Evaluate(path, "probe.rb", &error), error.constData());
    QCOMPARE(m_ruby.EvalString("$probe.to_s").toBytes(), ran);
  }

  // A failure of the program itself is its own, not a reason to compile the source.
  void failureOfTheInstructionsIsSaid() {
    const QString path = m_tmp.filePath("probe.rb");
    write(path, "$probe = :source", "$probe = :began\nraise 'boom'", "$probe = :source");
    m_ruby.EvalString("$probe = nil");
    QByteArray error;
    QVERIFY(!RubyProgram::Evaluate(path, "probe.rb", &error));
    QVERIFY2(error.startsWith("probe.rb:2:") && error.endsWith("boom"), error.constData());
    QCOMPARE(m_ruby.EvalString("$probe.to_s").toBytes(), QByteArray("began"));
  }

  // The store's program goes in from the instructions the build made, where it made them.
  void theStoresProgramIsCompiledByTheBuild() {
    QVERIFY(StoreProgram::Ensure());
    for (const QString& file : StoreProgram::Files()) {
      const QString resource = ":/store/ruby/" + file;
      QVERIFY2(QFile::exists(resource), qPrintable(resource));
#ifdef SCRIVEL_RUBY_BINARIES
      QVERIFY2(QFile::exists(resource + ".iseq"), qPrintable(resource));
#endif
    }
  }

  void callsTakeValues() {
    QVERIFY(RubyProgram::Evaluate(":/tests/probe_module.rb", "probe_module.rb"));
    QByteArray error;
    const auto joined =
        RubyProgram::Call("ProbeModule", "join", {QByteArray("a\"#{1}\\"), qint64(42), nullptr}, &error);
    QVERIFY2(joined, error.constData());
    QCOMPARE(joined->toBytes(), QByteArray("a\"#{1}\\|42|nil"));
    QVERIFY(!RubyProgram::Call("ProbeModule", "fail", {}, &error));
    QVERIFY2(error.endsWith("failed on purpose"), error.constData());
    QVERIFY(!RubyProgram::Call("ProbeModule::Missing", "join", {}, &error));
    QVERIFY(RubyProgram::Call("ProbeModule::TABLE", "[]=", {qint64(3), QByteArray("three")}, &error));
    QCOMPARE(RubyProgram::Call("ProbeModule::TABLE", "[]", {qint64(3)})->toBytes(), QByteArray("three"));
  }
};

SCRIVEL_TEST_MAIN(TestRubyProgram)
#include "test_rubyprogram.moc"
