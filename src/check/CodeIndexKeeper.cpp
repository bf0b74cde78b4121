#include "check/CodeIndexKeeper.h"

#include <algorithm>

#include "check/ProblemsCheck.h"
#include "run/LanguageWorker.h"
#include "run/WorkerFrames.h"

namespace {
QByteArray scriptKey(qint64 id) { return "script:" + QByteArray::number(id); }
constexpr int kChangedMs = 30;
}  // namespace

TCodeIndexKeeper::TCodeIndexKeeper(const QList<TLanguageWorker*>& workers, TProblemsCheck& check, QObject* parent)
    : QObject(parent), Workers(workers), Check(check) {
  Q_ASSERT(!Workers.isEmpty());
  m_changed.setSingleShot(true);
  connect(&m_changed, &QTimer::timeout, this, &TCodeIndexKeeper::Changed);
  connect(&Check, &TProblemsCheck::TextSent, this, &TCodeIndexKeeper::textSent);
  connect(&Check, &TProblemsCheck::Changed, this, &TCodeIndexKeeper::scriptsChanged);
  connect(&Check, &TProblemsCheck::Cleared, this, [this] {
    ++m_generation;
    for (auto it = m_newest.cbegin(); it != m_newest.cend(); ++it)
      workerOf(it.key()).Forget(WorkerFrames::Index, scriptKey(it.key()));
    m_asked.clear();
    m_newest.clear();
    m_index.Clear();
    changed();
  });
  for (TLanguageWorker* w : Workers) {
    connect(w, &TLanguageWorker::Answered, this,
            [this, w](quint64 id, const QByteArray& kind, const QByteArray&, const QByteArrayList& fields) {
              answered(w, id, kind, fields);
            });
    connect(w, &TLanguageWorker::Failed, this,
            [this, w](quint64 id, const QByteArray&, const QByteArray&, const QString&) { failed(w, id); });
  }
}

TLanguageWorker& TCodeIndexKeeper::workerOf(qint64 id) const {
  return *Workers[int(quint64(id) % quint64(Workers.size()))];
}

void TCodeIndexKeeper::changed() {
  if (!m_changed.isActive()) m_changed.start(kChangedMs);
}

void TCodeIndexKeeper::textSent(qint64 id, const QByteArray& text) {
  // The worker answers only the newest request of a script: an older one still open
  // gets no answer.
  TLanguageWorker* worker = &workerOf(id);
  if (const quint64 older = m_newest.value(id)) m_asked.remove({worker, older});
  const quint64 request = worker->Request(WorkerFrames::Index, scriptKey(id), {text});
  m_asked.insert({worker, request}, {id, text, m_generation});
  m_newest.insert(id, request);
}

void TCodeIndexKeeper::answered(TLanguageWorker* worker, quint64 request, const QByteArray& kind,
                                const QByteArrayList& fields) {
  if (kind != WorkerFrames::Index) return;
  const auto it = m_asked.find({worker, request});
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

void TCodeIndexKeeper::failed(TLanguageWorker* worker, quint64 request) {
  const auto it = m_asked.find({worker, request});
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
