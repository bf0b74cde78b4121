#pragma once
// A script id as the window side carries it: an integer, never text from a file.
// It is formatted in one place (Text) and read back strictly (Parse, FromValue).
#include <QByteArray>
#include <QtGlobal>
#include <optional>

class EvalValue;

class ScriptId {
 public:
  explicit constexpr ScriptId(qint64 value) : m_value(value) {}
  constexpr qint64 Value() const { return m_value; }

  // Decimal, as expressions and the tabs' file names hold it.
  QByteArray Text() const { return QByteArray::number(m_value); }

  // Only an optional minus sign and decimal digits that fit in 64 bits; no blanks,
  // no plus sign, no leading zeros beyond "0".
  static std::optional<ScriptId> Parse(const QByteArray& text);
  // An Integer result of the interpreter.
  static std::optional<ScriptId> FromValue(const EvalValue& value);

  friend constexpr bool operator==(ScriptId a, ScriptId b) { return a.m_value == b.m_value; }
  friend constexpr bool operator!=(ScriptId a, ScriptId b) { return a.m_value != b.m_value; }

 private:
  qint64 m_value;
};
