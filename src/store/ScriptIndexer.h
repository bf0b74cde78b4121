#pragma once
// Indexes one script (ScriptIndex) with the embedded Ruby's own parser, Ripper,
// which reads on past what it cannot parse: nothing of the script runs. The text is
// read as the syntax check reads it (TScriptCheck::Prepared), so lines and columns
// are the editor's.
#include <QByteArray>

class TScriptIndexer {
 public:
  TScriptIndexer();
  // The indexer's Ruby part is in place; Index gives nothing otherwise.
  bool Ready() const { return m_ready; }
  QByteArray StartError() const { return m_startError; }

  struct TTexts {
    QByteArray Symbols, Uses;  // in the form TScriptIndex::Read takes
    // Empty, unless the indexer itself stopped partway (what it found until then is
    // there); a script the parser cannot read is no problem of the indexer's.
    QByteArray Problem;
  };
  TTexts Index(const QByteArray& text);

 private:
  bool m_ready = false;
  QByteArray m_startError;
};
