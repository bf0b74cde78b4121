#include "store/ScriptIndexer.h"

#include "store/RubyProgram.h"
#include "store/ScriptCheck.h"

TScriptIndexer::TScriptIndexer() {
  m_ready = RubyProgram::Evaluate(QStringLiteral(":/store/script_index.rb"), "script_index.rb", &m_startError);
}

TScriptIndexer::TTexts TScriptIndexer::Index(const QByteArray& text) {
  if (!m_ready) return {{}, {}, "the indexer could not start: " + m_startError};
  QByteArray error;
  const std::optional<EvalValue> result =
      RubyProgram::Call("ScrivelIndex", "index", {TScriptCheck::Prepared(text)}, &error);
  if (!result) return {{}, {}, error};
  const QList<EvalValue> parts = result->toArray();
  if (parts.size() != 3) return {{}, {}, "the indexer gave no index"};
  return {parts[0].toBytes(), parts[1].toBytes(), parts[2].toBytes()};
}
