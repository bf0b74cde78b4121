#include "store/ScriptIndexer.h"

#include "store/ScriptCheck.h"

TScriptIndexer::TScriptIndexer() {
  m_ruby.setExpressionFromFile(QStringLiteral(":/store/script_index.rb"));
  if (m_ruby.Expression.isEmpty()) {
    m_startError = "script_index.rb: not found";
    return;
  }
  m_ruby.Evaluate();
  m_ready = m_ruby.Succeeded();
  if (!m_ready) m_startError = m_ruby.ErrorMessage();
}

TScriptIndexer::TTexts TScriptIndexer::Index(const QByteArray& text) {
  if (!m_ready) return {{}, {}, "the indexer could not start: " + m_startError};
  RubyWrapper::AssignGlobal("scrivel_index_text", RubyWrapper::NewString(TScriptCheck::Prepared(text)));
  const EvalValue result = m_ruby.EvalString("ScrivelIndex.index($scrivel_index_text)");
  RubyWrapper::AssignGlobal("scrivel_index_text", RubyWrapper::Nil());
  if (!m_ruby.Succeeded()) return {{}, {}, m_ruby.ErrorMessage()};
  const QList<EvalValue> parts = result.toArray();
  if (parts.size() != 3) return {{}, {}, "the indexer gave no index"};
  return {parts[0].toBytes(), parts[1].toBytes(), parts[2].toBytes()};
}
