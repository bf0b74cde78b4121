#include "run/LanguageWorker.h"

#include <QDir>

#include "run/RunnerPlatform.h"
#include "run/ScriptRun.h"
#include "run/WorkerFrames.h"

namespace {
QString g_program;
QStringList g_arguments;
constexpr int kQuickMs = 3000;  // a worker that ends sooner after its start ended "quickly"
constexpr int kQuickEnds = 3;   // so many in a row, and no worker is started for a while
constexpr int kRetryMs = 10000;
constexpr qsizetype kBeforeKept = 4096;

QByteArray keyOf(const QByteArray& kind, const QByteArray& key) { return kind + '\n' + key; }
}  // namespace

TLanguageWorker::TLanguageWorker(QObject* parent) : QObject(parent) {
  m_hang.setSingleShot(true);
  connect(&m_hang, &QTimer::timeout, this, &TLanguageWorker::hung);
}

TLanguageWorker::~TLanguageWorker() {
  if (!m_process) return;
  m_process->disconnect(this);
  endProcess();
  m_process->waitForFinished(2000);
  delete m_process;
}

void TLanguageWorker::SetProgram(const QString& program, const QStringList& arguments) {
  g_program = program;
  g_arguments = arguments;
}

quint64 TLanguageWorker::Request(const QByteArray& kind, const QByteArray& key, const QByteArrayList& fields) {
  const quint64 id = m_next++;
  const QByteArray k = keyOf(kind, key);
  // An older one that did not go out yet goes now; one the worker has, it passes
  // over, or its answer is dropped.
  if (const auto older = m_open.find(m_newest.value(k)); older != m_open.end() && !older->sent) m_open.erase(older);
  m_newest.insert(k, id);
  TOpen& r = m_open[id];
  r.kind = kind;
  r.key = key;
  r.fields = fields;
  if (m_process) {
    send(id, r);
  } else if (m_broken.isEmpty() || m_sinceStart.elapsed() > kRetryMs) {
    m_broken.clear();
    m_quickEnds = 0;
    start();
  } else {
    fail(id, m_broken);
  }
  return id;
}

void TLanguageWorker::Forget(const QByteArray& kind, const QByteArray& key) {
  const quint64 id = m_newest.take(keyOf(kind, key));
  if (const auto it = m_open.find(id); it != m_open.end() && !it->sent) m_open.erase(it);
}

bool TLanguageWorker::newest(quint64 id, const TOpen& r) const { return m_newest.value(keyOf(r.kind, r.key)) == id; }

void TLanguageWorker::fail(quint64 id, const QString& why) {
  const auto it = m_open.find(id);
  if (it == m_open.end()) return;
  const TOpen r = *it;
  m_open.erase(it);
  if (!newest(id, r)) return;
  m_newest.remove(keyOf(r.kind, r.key));
  emit Failed(id, r.kind, r.key, why);
}

void TLanguageWorker::start() {
  m_reader = RunFrames::TReader();
  m_preambleSeen = false;
  m_before.clear();
  m_working = 0;
  m_process = new QProcess(this);
  QProcess* process = m_process;
  process->setProgram(g_program.isEmpty() ? TScriptRun::RunnerProgram() : g_program);
  process->setArguments(g_program.isEmpty() ? QStringList{QStringLiteral("worker")} : g_arguments);
  process->setWorkingDirectory(QDir::tempPath());
  process->setProcessEnvironment(RunnerPlatform::Environment(QDir::tempPath()));
  process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  TRunLimits limits;
  limits.TimeLimitMs = 0;  // it lives as long as the window: no cap on its processor time
  RunnerPlatform::Prepare(*process, limits);
  connect(process, &QProcess::readyReadStandardOutput, this, &TLanguageWorker::readFrames);
  connect(process, &QProcess::finished, this, &TLanguageWorker::ended);
  connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart || process != m_process) return;
    m_broken = tr("The language worker %1 could not be started: %2")
                   .arg(QDir::toNativeSeparators(process->program()), process->errorString());
    m_pid = 0;
    ended();
  });
  ++m_starts;
  m_sinceStart.start();
  for (TOpen& r : m_open) r.sent = false;
  process->start(QIODevice::ReadWrite);
  if (m_process != process) return;  // it could not start: already told
  m_pid = process->processId();
  for (auto it = m_open.begin(); it != m_open.end(); ++it) send(it.key(), *it);
  m_hang.start(HangMs);  // until it says it is ready
}

void TLanguageWorker::send(quint64 id, TOpen& r) {
  m_process->write(RunFrames::Encode(r.kind.constData(), QByteArrayList{QByteArray::number(id), r.key} + r.fields));
  r.sent = true;
}

void TLanguageWorker::endProcess() {
  RunnerPlatform::EndGroup(m_pid);
  if (m_process) m_process->kill();
}

void TLanguageWorker::readFrames() {
  if (!m_process) return;
  QByteArray bytes = m_process->readAllStandardOutput();
  if (!m_preambleSeen) {
    m_before += bytes;
    const qsizetype at = m_before.indexOf(WorkerFrames::Preamble);
    if (at < 0) {
      if (m_before.size() > kBeforeKept) m_before = m_before.right(kBeforeKept);
      return;
    }
    m_preambleSeen = true;
    bytes = m_before.mid(at + qsizetype(qstrlen(WorkerFrames::Preamble)));
    m_before.clear();
  }
  m_reader.Feed(bytes);
  while (std::optional<QByteArrayList> frame = m_reader.Next()) {
    take(*frame);
    if (!m_process) return;
  }
  if (m_reader.Broken()) endProcess();
}

void TLanguageWorker::take(const QByteArrayList& frame) {
  const QByteArray& tag = frame.first();
  const qint64 number = frame.size() > 1 ? RunFrames::ParseNumber(frame[1]).value_or(-1) : -1;
  const quint64 id = number > 0 ? quint64(number) : 0;
  if (tag == WorkerFrames::Ready && frame.size() == 1) {
    if (!m_working) m_hang.stop();
  } else if (tag == WorkerFrames::Begin && frame.size() == 2 && id) {
    m_working = id;
    m_hang.start(HangMs);
  } else if (tag == WorkerFrames::Answer && id) {
    m_hang.stop();
    m_working = 0;
    m_quickEnds = 0;
    const auto it = m_open.find(id);
    if (it == m_open.end()) return;
    const TOpen r = *it;
    m_open.erase(it);
    if (!newest(id, r)) return;
    m_newest.remove(keyOf(r.kind, r.key));
    emit Answered(id, r.kind, r.key, frame.mid(2));
  } else if (tag == WorkerFrames::Skipped && frame.size() == 2 && id) {
    m_open.remove(id);
  } else if (tag == WorkerFrames::Failed && frame.size() == 3 && number == 0) {
    // The worker could not start its work: nothing it is sent would be done.
    m_broken = tr("The language worker could not start: %1").arg(QString::fromUtf8(frame[2]));
    endProcess();
  } else if (tag == WorkerFrames::Failed && frame.size() == 3 && id) {
    m_hang.stop();
    m_working = 0;
    fail(id, QString::fromUtf8(frame[2]));
  } else {
    endProcess();  // it says what no worker says: it is not one to trust
  }
}

void TLanguageWorker::hung() {
  if (!m_process) return;
  if (m_working) {
    const quint64 id = m_working;
    m_working = 0;  // not sent again: it would hang the next worker as well
    fail(id, tr("The language worker took longer than %1 seconds over this.").arg(HangMs / 1000.0));
  }
  endProcess();
}

void TLanguageWorker::ended() {
  QProcess* process = m_process;
  if (!process) return;
  m_process = nullptr;
  m_hang.stop();
  RunnerPlatform::EndGroup(m_pid);
  m_pid = 0;
  process->disconnect(this);
  process->deleteLater();
  m_quickEnds = m_sinceStart.elapsed() < kQuickMs ? m_quickEnds + 1 : 0;
  if (m_working) {
    // Once may be the system's doing (memory, a kill); twice it is the request's.
    const auto it = m_open.find(m_working);
    if (it != m_open.end() && ++it->downs >= 2)
      fail(m_working, tr("The language worker stopped twice while it was working on this."));
    m_working = 0;
  }
  if (m_broken.isEmpty() && m_quickEnds >= kQuickEnds)
    m_broken = tr("The language worker stopped right after its start, %1 times in a row.").arg(m_quickEnds);
  if (!m_broken.isEmpty()) {
    for (const quint64 id : m_open.keys()) fail(id, m_broken);
    return;
  }
  if (m_open.isEmpty()) return;  // the next request starts it again
  // What it had goes to a new worker.
  QTimer::singleShot(m_quickEnds > 0 ? 300 : 0, this, [this] {
    if (!m_process && !m_open.isEmpty() && m_broken.isEmpty()) start();
  });
}
