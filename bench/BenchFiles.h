#pragma once
// Script files the benchmarks make from the fixtures, with the interpreter's plain
// Marshal and Zlib (not the store's code).
#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdio>

#include "store/RubyEval.h"

namespace BenchFiles {

inline QByteArray quoted(const QString& path) {
  QByteArray out = "\"";
  for (const char c : QFile::encodeName(path)) {
    if (c == '"' || c == '\\' || c == '#') out += '\\';
    out += c;
  }
  return out + "\"";
}

inline bool run(const QByteArray& source) {
  TRubyEval ruby;
  ruby.EvalString(source);
  if (!ruby.Succeeded()) std::fprintf(stderr, "making a file failed: %s\n", ruby.ErrorMessage().constData());
  return ruby.Succeeded();
}

inline QByteArray freshIds() {
  return "ids = {}; out.each { |r| r[0] = rand(100000000) while r[0].nil? || ids.key?(r[0]); ids[r[0]] = true };";
}

// times copies of every record of from, under fresh ids.
inline bool Repeat(const QString& from, const QString& to, int times) {
  return run("srand(1); s = Marshal.load(File.binread(" + quoted(from) + ")); out = [];" + QByteArray::number(times) +
             ".times { s.each { |r| out << [nil, r[1].dup, r[2].dup] } };" + freshIds() + "File.binwrite(" +
             quoted(to) + ", Marshal.dump(out))");
}

// A collection of at least `megabytes` MB of text: the records of the files in turn
// (the last of each left out), then Main of the first, under fresh ids.
inline bool OfSize(const QStringList& from, const QString& to, int megabytes) {
  QByteArray files = "[";
  for (const QString& f : from) files += quoted(f) + ",";
  files += "]";
  return run("require 'zlib'; srand(2); sets = " + files + ".map { |f| Marshal.load(File.binread(f)) };" +
             "main = sets[0][-1]; records = sets.flat_map { |s| s[0...-1] }; out = []; bytes = 0;" +
             "records.cycle { |r| break if bytes >= " + QByteArray::number(megabytes) +
             " << 20; out << [nil, r[1].dup, r[2].dup]; bytes += (Zlib::Inflate.inflate(r[2]).bytesize rescue 0) };" +
             "out << [nil, main[1], main[2]];" + freshIds() + "File.binwrite(" + quoted(to) + ", Marshal.dump(out))");
}

}  // namespace BenchFiles
