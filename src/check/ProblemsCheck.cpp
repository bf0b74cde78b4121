#include "check/ProblemsCheck.h"

#include <QElapsedTimer>

#include "editor/SciProblemMarks.h"
#include "run/LanguageWorker.h"
#include "run/WorkerFrames.h"
#include "store/ScriptStore.h"
#include "workspace/Navigation.h"
#include "workspace/TabHooks.h"

namespace {
// The worker keeps one request per key: the editor's newest text, and each script's.
const QByteArray kEditorKey = "editor";
QByteArray scriptKey(qint64 id) { return "script:" + QByteArray::number(id); }
constexpr int kChangedMs = 30;
}  // namespace

TProblemsCheck::TProblemsCheck(TScriptStore& store, TLanguageWorker& worker, TTabHooks& tabs, TNavigation& navigation,
                               TSciProblemMarks& marks, std::function<bool()> isOpen, QObject* parent)
    : QObject(parent),
      Store(store),
      Worker(worker),
      Tabs(tabs),
      Navigation(navigation),
      Marks(marks),
      IsOpen(std::move(isOpen)) {
  for (QTimer* t : {&m_refresh, &m_read, &m_changed}) t->setSingleShot(true);
  connect(&m_refresh, &QTimer::timeout, this, &TProblemsCheck::refresh);
  connect(&m_read, &QTimer::timeout, this, &TProblemsCheck::fetch);
  connect(&m_changed, &QTimer::timeout, this, &TProblemsCheck::Changed);
  connect(&Marks, &TSciProblemMarks::CheckWanted, this, &TProblemsCheck::editorWants);
  connect(
      &Worker, &TLanguageWorker::Answered, this,
      [this](quint64 id, const QByteArray&, const QByteArray&, const QByteArrayList& fields) { answered(id, fields); });
  connect(&Worker, &TLanguageWorker::Failed, this,
          [this](quint64 id, const QByteArray&, const QByteArray&, const QString& why) { failed(id, why); });
}

void TProblemsCheck::Schedule() {
  if (!m_refresh.isActive()) m_refresh.start(0);
}

void TProblemsCheck::changed() {
  if (!m_changed.isActive()) m_changed.start(kChangedMs);
}

int TProblemsCheck::Waiting() const {
  int n = 0;
  for (const TScriptProblems& s : m_scripts) n += s.Waiting ? 1 : 0;
  return n;
}

void TProblemsCheck::Clear() {
  ++m_generation;
  m_refresh.stop();
  m_read.stop();
  m_scripts.clear();
  m_index.clear();
  m_toRead.clear();
  m_asked.clear();
  changed();
  emit Cleared();
}

void TProblemsCheck::CheckAll() {
  for (TScriptProblems& s : m_scripts) {
    s.TextVersion = s.AskedVersion = -1;
    // The shown tab is checked again as it is; other tabs keep what their text gave.
    if (s.FromEditor && Navigation.CurrentScript() == s.Id) s.FromEditor = false;
  }
  Marks.SetActive(false);
  Marks.SetActive(true);
  refresh();
}

void TProblemsCheck::refresh() {
  if (!IsOpen()) {
    if (!m_scripts.isEmpty()) Clear();
    return;
  }
  const TStoreResult<QList<TScriptStore::TTextVersion>> records = Store.TextVersions();
  if (!records) return;
  const QList<ScriptId> open = Tabs.OpenScriptIds();
  QList<TScriptProblems> now;
  QHash<qint64, int> index;
  for (const TScriptStore::TTextVersion& record : records.Value) {
    const std::optional<ScriptId> id = record.Id;
    if (!id || index.contains(id->Value())) continue;
    const auto before = m_index.constFind(id->Value());
    TScriptProblems s = before != m_index.constEnd() ? m_scripts[*before] : TScriptProblems{};
    s.Id = *id;
    s.Name = record.Name;
    const qint64 version = record.Version;
    if (s.FromEditor && !open.contains(*id)) {  // its tab closed: the collection's text counts again
      s.FromEditor = false;
      s.TextVersion = s.AskedVersion = -1;
    }
    if (!s.FromEditor && version != s.TextVersion && version != s.AskedVersion) {
      s.AskedVersion = version;
      s.Waiting = true;
      m_toRead.removeAll(id->Value());
      m_toRead << id->Value();
    }
    index.insert(id->Value(), int(now.size()));
    now << s;
  }
  m_scripts = now;
  m_index = index;
  if (!m_toRead.isEmpty() && !m_read.isActive()) m_read.start(0);
  changed();
}

void TProblemsCheck::fetch() {
  QElapsedTimer slice;
  slice.start();
  while (!m_toRead.isEmpty() && slice.elapsed() < SliceMs) {
    const qint64 id = m_toRead.takeFirst();
    const auto at = m_index.constFind(id);
    if (at == m_index.constEnd() || m_scripts[*at].FromEditor) continue;
    TScriptProblems& s = m_scripts[*at];
    const TStoreResult<QByteArray> text = Store.Text(s.Id);
    if (!text) {  // its text is damaged: that is its problem
      s.Problems = {TSyntaxProblem{TSyntaxProblem::EKind::Error, 1, -1, -1, text.Message, {}, {}, 0}};
      s.Failure.clear();
      s.Waiting = false;
      s.TextVersion = s.AskedVersion;
      changed();
      continue;
    }
    const quint64 request = Worker.Request(WorkerFrames::Check, scriptKey(id), {text.Value});
    m_asked.insert(request, {id, false, nullptr, 0, s.AskedVersion, m_generation});
    emit TextSent(id, text.Value);
  }
  if (!m_toRead.isEmpty()) m_read.start(0);
}

void TProblemsCheck::editorWants(void* document, quint64 version, const QByteArray& text) {
  const std::optional<ScriptId> id = Navigation.CurrentScript();
  if (!id) return;  // the placeholder
  const quint64 request = Worker.Request(WorkerFrames::Check, kEditorKey, {text});
  m_asked.insert(request, {id->Value(), true, document, version, -1, m_generation});
  emit TextSent(id->Value(), text);
}

TScriptProblems* TProblemsCheck::scriptFor(const TAsked& a) {
  if (a.generation != m_generation) return nullptr;
  const auto at = m_index.constFind(a.id);
  if (at == m_index.constEnd()) return nullptr;
  TScriptProblems& s = m_scripts[*at];
  if (a.editor) {
    // Only the text the editor still shows counts, as its marks do.
    if (a.document != Marks.Document() || a.version != Marks.Version()) return nullptr;
    s.FromEditor = true;
  } else if (s.FromEditor || a.textVersion != s.AskedVersion) {
    return nullptr;  // the tab's text counts, or a newer text was sent
  } else {
    s.TextVersion = a.textVersion;
  }
  return &s;
}

void TProblemsCheck::answered(quint64 request, const QByteArrayList& fields) {
  const auto it = m_asked.constFind(request);
  if (it == m_asked.constEnd()) return;
  const TAsked a = *it;
  m_asked.erase(it);
  const std::optional<QList<TSyntaxProblem>> problems = WorkerFrames::ReadCheckAnswer(fields);
  if (!problems) {
    failedFor(a, tr("The language worker's answer could not be read."));
    return;
  }
  if (a.editor && a.generation == m_generation) Marks.Show(a.document, a.version, *problems);
  if (TScriptProblems* s = scriptFor(a)) {
    s->Problems = *problems;
    s->Failure.clear();
    s->Waiting = false;
    changed();
  }
}

void TProblemsCheck::failed(quint64 request, const QString& why) {
  const auto it = m_asked.constFind(request);
  if (it == m_asked.constEnd()) return;
  const TAsked a = *it;
  m_asked.erase(it);
  failedFor(a, why);
}

void TProblemsCheck::failedFor(const TAsked& a, const QString& why) {
  if (a.editor && a.generation == m_generation) Marks.ShowFailure(a.document, a.version, why);
  if (TScriptProblems* s = scriptFor(a)) {
    s->Failure = why;
    s->Waiting = false;
    changed();
  }
}
