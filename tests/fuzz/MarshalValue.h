#pragma once
// What Marshal.load makes of a stream, as a graph of values (object links and
// shared parts stay shared), and the comparison of two such graphs. Nothing is
// instantiated: classes, hooks and libraries stay names.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>
#include <vector>

#include "MarshalTree.h"

namespace fuzz {

struct MValue {
  enum Kind { Nil, True, False, Integer, Float, String, Symbol, Array, Other };
  Kind kind = Nil;
  // Integer: '+' or '-' then the magnitude, least significant byte first, no zero
  // bytes on top; String: the bytes; Symbol: the name; Other: type byte and payload.
  QByteArray bytes;
  QByteArray encoding;      // String: the encoding's own name; empty for binary
  double number = 0;        // Float
  bool plainNumber = true;  // Float: the text was a plain number, so its value is known
  std::vector<int> kids;
  std::vector<std::pair<QByteArray, int>> ivars;  // instance variables: name, value
};

struct MGraph {
  std::vector<MValue> values;
  int root = -1;
};

// The interpreter's encoding names (aliases included) and what each stands for.
class EncodingNames {
 public:
  void add(const QByteArray& name, const QByteArray& canonical) { m_names.insert(name.toUpper(), canonical); }
  std::optional<QByteArray> find(const QByteArray& name) const;
  bool isEmpty() const { return m_names.isEmpty(); }
  // Ruby's own table, read once from the embedded interpreter.
  static EncodingNames fromInterpreter();

 private:
  QHash<QByteArray, QByteArray> m_names;
};

std::optional<MGraph> loadValues(const MDoc& doc, const EncodingNames& encodings, QString* error = nullptr);

struct Difference {
  bool value = false;      // a value differs (bytes, number, kind, size)
  bool encoding = false;   // only the encoding of a String differs
  bool undecided = false;  // the comparison ran out of budget
  QString where;           // the first difference, as a path from the root
  bool any() const { return value || encoding; }
};

// Values compared as Ruby's == would, plus the encoding of every String; links
// and cycles are followed, each pair of values once.
Difference compareValues(const MGraph& a, const MGraph& b, std::int64_t budget = 20'000'000);
// The same from two values of the graphs (which may be one graph).
Difference compareValues(const MGraph& ga, int a, const MGraph& gb, int b, std::int64_t budget = 20'000'000);

}  // namespace fuzz
