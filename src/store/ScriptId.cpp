#include "store/ScriptId.h"

#include "store/EvalValue.h"

std::optional<ScriptId> ScriptId::Parse(const QByteArray& text) {
  const qsizetype digits = text.startsWith('-') ? 1 : 0;
  if (text.size() == digits) return std::nullopt;
  for (qsizetype i = digits; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  if (text.size() - digits > 1 && text[digits] == '0') return std::nullopt;
  bool ok = false;
  const qint64 v = text.toLongLong(&ok, 10);
  if (!ok || (v == 0 && digits)) return std::nullopt;  // "-0" is not how an id is written
  return ScriptId(v);
}

std::optional<ScriptId> ScriptId::FromValue(const EvalValue& value) {
  if (!value.isInteger()) return std::nullopt;
  return ScriptId(value.toInteger());
}
