#include "workspace/ScriptReplace.h"

#include "workspace/TabHooks.h"

namespace {
// The edits that turn After back into Before.
QList<TReplaceRows::TEdit> reversed(const TScriptChange& c) {
  QList<TReplaceRows::TEdit> out;
  out.reserve(c.Edits.size());
  qsizetype shift = 0;
  for (const TReplaceRows::TEdit& e : c.Edits) {
    const qsizetype start = e.Start + shift;
    out.append({start, start + e.With.size(), c.Before.mid(e.Start, e.End - e.Start)});
    shift += e.With.size() - (e.End - e.Start);
  }
  return out;
}
}  // namespace

bool TScriptReplace::Apply(TScriptStore* store, TTabHooks* tabs, QStringList* skipped, QString* why) {
  m_where = QList<Where>(Scripts.size(), Where::Nowhere);
  m_tabWasSaved = QList<bool>(Scripts.size(), false);
  m_replacements = m_changed = 0;
  // The collection's part first: all of it or nothing.
  QList<std::pair<ScriptId, QByteArray>> stored;
  QList<qsizetype> inTabs;
  for (qsizetype i = 0; i < Scripts.size(); ++i) {
    const TScriptChange& c = Scripts[i];
    if (tabs->TabText(c.Id)) {
      inTabs << i;
      continue;
    }
    const auto text = store->Text(c.Id);
    if (!text || text.Value != c.Before) {
      *skipped << c.Name;
      continue;
    }
    stored.append({c.Id, c.After});
    m_where[i] = Where::Collection;
  }
  if (!stored.isEmpty()) {
    const auto set = store->SetTexts(stored);
    if (!set) {
      *why = QString::fromUtf8(set.Message);
      m_where.fill(Where::Nowhere);
      return false;
    }
    m_stored = set.Value;
  } else {
    m_stored = {};
  }
  for (const qsizetype i : inTabs) {
    const TScriptChange& c = Scripts[i];
    m_tabWasSaved[i] = !tabs->UnsavedText(c.Id);
    if (tabs->EditTab(c.Id, c.Before, c.Edits))
      m_where[i] = Where::Tab;
    else
      *skipped << c.Name;
  }
  for (qsizetype i = 0; i < Scripts.size(); ++i) {
    if (m_where[i] == Where::Nowhere) continue;
    ++m_changed;
    m_replacements += Scripts[i].Replacements;
  }
  return true;
}

bool TScriptReplace::Undo(TScriptStore* store, TTabHooks* tabs, QStringList* skipped, QString* why) {
  const auto left = store->PutBack(m_stored);
  if (!left) {
    *why = QString::fromUtf8(left.Message);
    return false;
  }
  m_stored = {};
  for (qsizetype i = 0; i < Scripts.size(); ++i) {
    const TScriptChange& c = Scripts[i];
    if (m_where[i] == Where::Collection) {
      if (left.Value.contains(c.Id)) *skipped << c.Name;
      continue;
    }
    if (m_where[i] != Where::Tab) continue;
    if (tabs->TabText(c.Id)) {
      // A tab that had no unsaved edits has none again once its text is the stored one.
      const bool saved = m_tabWasSaved[i] && store->Text(c.Id).Value == c.Before;
      if (!tabs->EditTab(c.Id, c.After, reversed(c), saved)) *skipped << c.Name;
      continue;
    }
    // The tab was closed since: its text went to the collection if it was saved.
    const auto text = store->Text(c.Id);
    if (text && text.Value == c.After) {
      if (!store->SetText(c.Id, c.Before)) *skipped << c.Name;
    } else if (!text || text.Value != c.Before) {
      *skipped << c.Name;
    }
  }
  m_where.fill(Where::Nowhere);
  // Tabs opened since on scripts the collection took back show them as they are now.
  tabs->ReloadScriptTexts(false);
  return true;
}
