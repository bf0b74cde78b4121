#pragma once
#include <QByteArray>
#include <QList>
#include <variant>

// The window-side form of a Ruby result: empty, integer, double, Boolean,
// byte string, or a flat array of such values.
class EvalValue {
 public:
  enum class Kind { Empty, Integer, Float, Boolean, Bytes, Array };

  EvalValue() = default;
  static EvalValue fromInteger(qint64 v) {
    EvalValue e;
    e.m_v = v;
    return e;
  }
  static EvalValue fromFloat(double v) {
    EvalValue e;
    e.m_v = v;
    return e;
  }
  static EvalValue fromBool(bool v) {
    EvalValue e;
    e.m_v = v;
    return e;
  }
  static EvalValue fromBytes(QByteArray v) {
    EvalValue e;
    e.m_v = std::move(v);
    return e;
  }
  static EvalValue fromArray(QList<EvalValue> v) {
    EvalValue e;
    e.m_v = std::move(v);
    return e;
  }

  Kind kind() const { return static_cast<Kind>(m_v.index()); }
  bool isEmpty() const { return kind() == Kind::Empty; }
  bool isInteger() const { return kind() == Kind::Integer; }
  bool isFloat() const { return kind() == Kind::Float; }
  bool isBool() const { return kind() == Kind::Boolean; }
  bool isBytes() const { return kind() == Kind::Bytes; }
  bool isArray() const { return kind() == Kind::Array; }

  // Accessors return a neutral value for the wrong kind.
  qint64 toInteger() const { return isInteger() ? std::get<qint64>(m_v) : 0; }
  double toFloat() const { return isFloat() ? std::get<double>(m_v) : 0.0; }
  bool toBool() const { return isBool() && std::get<bool>(m_v); }
  QByteArray toBytes() const { return isBytes() ? std::get<QByteArray>(m_v) : QByteArray(); }
  // By value (the list is shared, not copied), so a temporary's elements stay valid.
  QList<EvalValue> toArray() const { return isArray() ? std::get<QList<EvalValue>>(m_v) : QList<EvalValue>(); }

 private:
  std::variant<std::monostate, qint64, double, bool, QByteArray, QList<EvalValue>> m_v;
};
