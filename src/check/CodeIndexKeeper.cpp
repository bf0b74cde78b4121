#include "check/CodeIndexKeeper.h"

#include <algorithm>

#include "check/ProblemsCheck.h"
#include "run/LanguageWorker.h"
#include "run/WorkerFrames.h"

namespace {
QByteArray scriptKey(qint64 id) { return "script:" + QByteArray::number(id); }
constexpr int kChangedMs = 30;
}  // namespace

TCodeIndexKeeper::TCodeIndexKeeper(TLanguageWorker& worker, TProblemsCheck& check, QObject* parent)
    : QObject(parent), Worker(worker), Check(check) {
  m_changed.setSingleShot(true);
  connect(&m_changed, &QTimer::timeout, this, &TCodeIndexKeeper::Changed);
  connect(&Check, &TProblemsCheck::TextSent, this, &TCodeIndexKeeper::textSent);
  connect(&Check, &TProblemsCheck::Changed, this, &TCodeIndexKeeper::scriptsChanged);
  connect(&Check, &TProblemsCheck::Cleared, this, [this] {
    ++m_generation;
    for (auto it = m_newest.cbegin(); it != m_newest.cend(); ++it)
      Worker.Forget(WorkerFrames::Index, scriptKey(it.key()));
    m_asked.clear();
    m_newest.clear();
    m_index.Clear();
    changed();
  });
  connect(&Worker, &TLanguageWorker::Answered, this,
          [this](quint64 id, const QByteArray& kind, const QByteArray&, const QByteArrayList& fields) {
            answered(id, kind, fields);
          });
  connect(&Worker, &TLanguageWorker::Failed, this,
          [this](quint64 id, const QByteArray&, const QByteArray&, const QString&) { failed(id); });
}

void TCodeIndexKeeper::changed() {
  if (!m_changed.isActive()) m_changed.start(kChangedMs);
}

void TCodeIndexKeeper::textSent(qint64 id, const QByteArray& text) {
  // The worker answers only the newest request of a script: an older one still open
  // gets no answer.
  if (const quint64 older = m_newest.value(id)) m_asked.remove(older);
  const quint64 request = Worker.Request(WorkerFrames::Index, scriptKey(id), {text});
  m_asked.insert(request, {id, text, m_generation});
  m_newest.insert(id, request);
}

void TCodeIndexKeeper::answered(quint64 request, const QByteArray& kind, const QByteArrayList& fields) {
  if (kind != WorkerFrames::Index) return;
  const auto it = m_asked.find(request);
  if (it == m_asked.end()) return;
  const TAsked a = *it;
  m_asked.erase(it);
  m_newest.remove(a.id);
  if (a.generation != m_generation || fields.size() != 3) return;
  // A script deleted since it was sent stays out.
  const QList<TScriptProblems>& scripts = Check.Scripts();
  if (std::none_of(scripts.cbegin(), scripts.cend(), [&a](const TScriptProblems& s) { return s.Id.Value() == a.id; }))
    return;
  std::optional<TScriptIndex> index = TScriptIndex::Read(fields[0], fields[1]);
  if (!index) return;  // the last index of the script stands
  m_index.Set(ScriptId(a.id), std::move(*index), a.text);
  changed();
}

void TCodeIndexKeeper::failed(quint64 request) {
  const auto it = m_asked.find(request);
  if (it == m_asked.end()) return;
  m_newest.remove(it->id);
  m_asked.erase(it);
}

void TCodeIndexKeeper::scriptsChanged() {
  QList<std::pair<ScriptId, QByteArray>> scripts;
  for (const TScriptProblems& s : Check.Scripts()) scripts.append({s.Id, s.Name});
  m_index.SetScripts(scripts);
  changed();
}
