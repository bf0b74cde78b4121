#pragma once
// What the store's tests share: the fixtures, a collection of their own, Ruby on
// that collection (for what its interface does not offer: records of odd shapes,
// a collection broken on purpose), a plain interpreter that makes and reads files
// apart from the store, and the process's peak memory.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include "RubyLiterals.h"
#include "TestMain.h"
#include "store/RubyEval.h"
#include "store/ScriptStore.h"
#include "store/StoreTesting.h"

inline QString fixture(const char* rel) { return QStringLiteral(SCRIVEL_FIXTURES "/") + QLatin1String(rel); }
inline const char* kEssentials = "essentials-gen5-v17.2/Data/Scripts.rxdata";

inline QStringList allFixtureFiles() {
  QStringList files;
  QDirIterator it(QStringLiteral(SCRIVEL_FIXTURES), {"*.rxdata"}, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  files.sort();
  return files;
}

inline QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A Ruby literal for raw bytes, independent of the code under test.
inline QByteArray bytesLiteral(const QByteArray& bytes) {
  QByteArray out = "\"";
  for (unsigned char c : bytes) out += "\\x" + QByteArray::number(c, 16).rightJustified(2, '0');
  return out + "\"";
}

// Everything in a folder, hidden files too, sorted.
inline QStringList entriesOf(const QString& dir) {
  QStringList all = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  all.sort();
  return all;
}

// The peak of this process's resident memory is measured from here on.
inline bool resetPeakMemory() {
  QFile clear("/proc/self/clear_refs");
  return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

inline qint64 peakMemoryKb() {
  const QByteArray status = readFile("/proc/self/status");
  const qsizetype at = status.indexOf("VmHWM:");
  return status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').value(0).toLongLong();
}

inline QByteArray path(const QString& file) { return QFile::encodeName(file); }

// A collection as Ruby 1.9 and later write it: names marked UTF-8 (E true), US-ASCII
// (E false) and Shift_JIS (by name), one name unmarked, one code String marked.
inline const QByteArray kMarkedCollection =
    "Marshal.dump(["
    "[11, \"Pok\\xc3\\xa9mon\".force_encoding('UTF-8'), Zlib::Deflate.deflate('one')],"
    "[12, 'Plain'.force_encoding('UTF-8'), Zlib::Deflate.deflate('two').force_encoding('UTF-8')],"
    "[13, 'Ascii'.force_encoding('US-ASCII'), Zlib::Deflate.deflate('three')],"
    "[14, \"\\x83\\x7c\".force_encoding('Shift_JIS'), Zlib::Deflate.deflate('four')],"
    "[15, 'Bare'.b, Zlib::Deflate.deflate('five')],"
    "[16, 'Ascii2'.force_encoding('US-ASCII'), Zlib::Deflate.deflate('six')],"
    "[17, 'Main'.force_encoding('UTF-8'), Zlib::Deflate.deflate('main')]])";

// Ruby on the store's collection that must work.
#define RUBY_OK(src)                                                            \
  do {                                                                          \
    const QByteArray src_ = (src);                                              \
    QByteArray error_;                                                          \
    StoreTesting::Eval(m_store, src_, &error_);                                 \
    QVERIFY2(error_.isEmpty(), (src_.left(200) + " -> " + error_).constData()); \
  } while (0)

// A store operation that must succeed.
#define STORE_OK(op)                                                \
  do {                                                              \
    const auto done_ = (op);                                        \
    QVERIFY2(done_.Ok(), (#op " -> " + done_.Message).constData()); \
  } while (0)

class TStoreTest : public QObject {
 protected:
  TScriptStore m_store;
  TRubyEval m_ruby;  // apart from the store: makes files and reads them as plain Ruby does
  QTemporaryDir m_tmp;

  QString tmp(const QString& name) const { return m_tmp.filePath(name); }
  // Ruby on the collection (self; its records are @records).
  EvalValue eval(const QByteArray& src, QByteArray* error = nullptr) { return StoreTesting::Eval(m_store, src, error); }
  // Plain Ruby, apart from the store.
  EvalValue plain(const QByteArray& src) { return m_ruby.EvalString(src); }
  bool writeDump(const QString& file, const QByteArray& dumpExpr) {
    m_ruby.EvalString("require 'zlib'; File.binwrite(" + QuoteRubyPath(file) + ", (" + dumpExpr + "))");
    return m_ruby.Succeeded();
  }

  QList<QByteArray> names() { return m_store.Names().Value; }
  qint64 idAt(int pos) { return m_store.IdAt(pos).value_or(ScriptId(-1)).Value(); }
  ScriptId sid(int pos) { return ScriptId(idAt(pos)); }
  int count() { return m_store.Count(); }
  QByteArray text(ScriptId id) { return m_store.Text(id).Value; }
  TStoreResult<TScriptStore::TLoaded> load(const QString& file) {
    return m_store.Load(path(file), TScriptStore::Ids::FreshForDuplicates);
  }
  TStoreResult<QByteArray> save(const QString& file) { return m_store.Save(path(file)); }
  // A small collection: records named r0.. with texts "text i".
  void makeCollection(int n) {
    eval("@records = []; @texts = {}.compare_by_identity; @index = nil");
    for (int i = 0; i < n; ++i)
      eval("insert(" + QByteArray::number(i) + ", \"text " + QByteArray::number(i) + "\", \"r" + QByteArray::number(i) +
           "\")");
  }
};
