#include "run/ScriptRun.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "run/FrameSink.h"
#include "run/RunTexts.h"
#include "run/RunnerPlatform.h"

namespace {
QString g_runner;
constexpr qsizetype kStderrKept = 16 * 1024;

QString fill(const char* text, const QStringList& args) {
  QString t = QString::fromUtf8(text);
  for (const QString& a : args) t = t.arg(a);
  return t;
}
}  // namespace

TScriptRun::TScriptRun(QObject* parent) : QObject(parent) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    if (!Running()) return;
    m_timedOut = true;
    endProcess();
  });
}

TScriptRun::~TScriptRun() {
  if (!m_process) return;
  m_process->disconnect(this);
  endProcess();
  m_process->waitForFinished(2000);
  RunnerPlatform::EndGroup(m_pid);
  delete m_process;
}

QString TScriptRun::RunnerProgram() {
  if (!g_runner.isEmpty()) return g_runner;
  return QDir(QCoreApplication::applicationDirPath()).filePath(RunnerPlatform::ProgramName());
}

void TScriptRun::SetRunnerProgram(const QString& path) { g_runner = path; }

QString TScriptRun::ProjectFolderOf(const QString& scriptsPath) {
  const QDir dir = QFileInfo(scriptsPath).absoluteDir();
  if (dir.dirName().compare(QLatin1String("Data"), Qt::CaseInsensitive) == 0) {
    QDir up = dir;
    if (up.cdUp()) return up.absolutePath();
  }
  return dir.absolutePath();
}

void TScriptRun::Start(const QString& folder, const QList<TRunScript>& scripts, const TRunLimits& limits) {
  if (Running()) Stop();
  m_outcome = TRunOutcome();
  m_reader = RunFrames::TReader();
  m_haveEnd = m_done = m_stopped = m_timedOut = m_preambleSeen = false;
  m_stderr.clear();
  m_limits = limits;
  m_saveFolder = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("scrivel-run-XXXXXX")));

  m_process = new QProcess(this);
  m_process->setProgram(RunnerProgram());
  m_process->setArguments({QStringLiteral("runner")});
  m_process->setWorkingDirectory(folder);
  m_process->setProcessEnvironment(RunnerPlatform::Environment(m_saveFolder->path()));
  RunnerPlatform::Prepare(*m_process, limits);
  QProcess* process = m_process;
  // The scripts' output comes on the runner's standard output, the report on its
  // standard error. The runner sends a frame only once this side has read the
  // output written before it, and goes on only once the frame is read, so handling
  // each as it comes keeps their order.
  connect(process, &QProcess::readyReadStandardOutput, this, &TScriptRun::readOutput);
  connect(process, &QProcess::readyReadStandardError, this, &TScriptRun::readFrames);
  connect(process, &QProcess::finished, this, &TScriptRun::ended);
  connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError e) {
    if (e != QProcess::FailedToStart || process != m_process) return;
    m_outcome.End = TRunEnd::NotStarted;
    m_outcome.Detail =
        fill(RunText::NotStarted, {QDir::toNativeSeparators(process->program()), process->errorString()}).toUtf8();
    m_haveEnd = true;
    m_pid = 0;
    ended();
  });

  QByteArray input = RunFrames::Encode(RunFrames::Run, {QFile::encodeName(m_saveFolder->path())});
  for (const TRunScript& s : scripts)
    input += RunFrames::Encode(RunFrames::Script, {RunFrames::Number(s.Position), s.Name, s.Text});
  input += RunFrames::Encode(RunFrames::End);

  m_started = QDateTime::currentMSecsSinceEpoch();
  m_process->start(QIODevice::ReadWrite);
  if (!m_process) return;  // it could not start: already reported
  m_pid = m_process->processId();
  m_process->write(input);
  m_process->closeWriteChannel();
  if (limits.TimeLimitMs > 0) m_timer.start(limits.TimeLimitMs);
}

void TScriptRun::Stop() {
  if (!Running()) return;
  m_stopped = true;
  endProcess();
  // The runner is gone; the report is over now, not when its end is noticed.
  m_process->waitForFinished(2000);
}

bool TScriptRun::WaitForFinished(int ms) {
  if (!Running()) return true;
  QEventLoop loop;
  QTimer limit;
  limit.setSingleShot(true);
  connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
  connect(this, &TScriptRun::Finished, &loop, &QEventLoop::quit);
  limit.start(ms);
  loop.exec();
  return !Running();
}

void TScriptRun::endProcess() {
  RunnerPlatform::EndGroup(m_pid);
  if (m_process) m_process->kill();
}

void TScriptRun::readOutput() {
  if (!m_process) return;
  const QByteArray bytes = m_process->readAllStandardOutput();
  if (!bytes.isEmpty()) emit Output(bytes);
}

void TScriptRun::readFrames() {
  if (!m_process) return;
  QByteArray bytes = m_process->readAllStandardError();
  if (!m_preambleSeen) {
    // What the system says before the report (a library that is missing) is kept
    // to tell the user.
    m_stderr += bytes;
    const qsizetype at = m_stderr.indexOf(TFrameSink::Preamble);
    if (at < 0) {
      if (m_stderr.size() > kStderrKept) m_stderr = m_stderr.right(kStderrKept);
      return;
    }
    m_preambleSeen = true;
    bytes = m_stderr.mid(at + qsizetype(qstrlen(TFrameSink::Preamble)));
    m_stderr = m_stderr.left(at);
  }
  m_reader.Feed(bytes);
  while (std::optional<QByteArrayList> frame = m_reader.Next()) {
    take(*frame);
    if (!m_process) return;
  }
  if (m_reader.Broken()) breakOff(RunText::Unreadable);
}

void TScriptRun::breakOff(const QByteArray& why) {
  if (!m_haveEnd) {
    m_outcome.End = TRunEnd::Broken;
    m_outcome.Detail = why;
    m_haveEnd = true;
  }
  endProcess();
}

void TScriptRun::take(const QByteArrayList& frame) {
  const QByteArray& tag = frame.first();
  const qsizetype n = frame.size() - 1;
  auto number = [&](qsizetype i) { return RunFrames::ParseNumber(frame.value(i + 1)).value_or(-1); };
  if (m_haveEnd && tag != RunFrames::Done) return;  // nothing counts after the end but the end
  if (tag == RunFrames::Ready && n == 0) {
    m_outcome.StartupMs = QDateTime::currentMSecsSinceEpoch() - m_started;
    emit Ready();
  } else if (tag == RunFrames::Begin && n == 1) {
    m_outcome.Running = number(0);
    emit ScriptBegan(m_outcome.Running);
  } else if (tag == RunFrames::Notice && n == 1) {
    emit Notice(NoticeText(frame[1]));
  } else if (tag == RunFrames::Error && n >= RunFrames::ErrTrace) {
    TRunError& e = m_outcome.Error;
    e.Position = number(RunFrames::ErrPosition);
    e.Line = int(qBound(qint64(-1), number(RunFrames::ErrLine), qint64(1) << 30));
    e.Class = frame[1 + RunFrames::ErrClass];
    e.Message = frame[1 + RunFrames::ErrMessage];
    e.Where = frame[1 + RunFrames::ErrWhere];
    e.Note = frame[1 + RunFrames::ErrNote];
    e.Trace = frame.mid(1 + RunFrames::ErrTrace);
    m_outcome.End = TRunEnd::Failed;
    m_haveEnd = true;
  } else if (tag == RunFrames::Exit && n == 3) {
    m_outcome.Error.Position = number(0);
    m_outcome.Error.Line = int(qBound(qint64(-1), number(1), qint64(1) << 30));
    m_outcome.Status = int(qBound(qint64(-1), number(2), qint64(255)));
    m_outcome.End = TRunEnd::Exited;
    m_haveEnd = true;
  } else if (tag == RunFrames::Fail && n == 1) {
    m_outcome.End = TRunEnd::Broken;
    m_outcome.Detail = fill(RunText::Broken, {QString::fromUtf8(frame[1])}).toUtf8();
    m_haveEnd = true;
  } else if (tag == RunFrames::Done && n == 0) {
    m_done = true;
  } else {
    breakOff(RunText::Unreadable);
  }
}

void TScriptRun::ended() {
  QProcess* process = m_process;
  if (!process) return;
  m_timer.stop();
  if (m_pid) {
    readOutput();
    readFrames();
  }
  m_process = nullptr;
  // What the scripts started and left behind goes with the run.
  RunnerPlatform::EndGroup(m_pid);
  const bool crashed = m_pid && process->exitStatus() == QProcess::CrashExit;
  const int code = process->exitCode();
  TRunOutcome& o = m_outcome;
  if (m_stopped) {
    o.End = TRunEnd::Stopped;
  } else if (m_timedOut) {
    o.End = TRunEnd::TimedOut;
  } else if (m_haveEnd) {
    // as reported
  } else if (m_done && !crashed && code == 0) {
    o.End = TRunEnd::Completed;
  } else if (crashed) {
    o.End = TRunEnd::Killed;
    o.Status = code;
  } else if (code == 2 || code == 3) {
    o.End = TRunEnd::Broken;
    o.Detail = fill(RunText::Broken, {QString::fromUtf8(m_stderr.trimmed())}).toUtf8();
  } else {
    o.End = TRunEnd::Ended;
    o.Status = code;
  }
  if (o.End == TRunEnd::Killed || o.End == TRunEnd::Ended || o.End == TRunEnd::Broken)
    if (o.Detail.isEmpty()) o.Detail = m_stderr.trimmed();
  process->disconnect(this);
  process->deleteLater();
  m_saveFolder.reset();
  emit Finished(o);
}

QString TScriptRun::Describe(const TRunOutcome& o, const TRunLimits& limits) {
  switch (o.End) {
    case TRunEnd::Completed:
    case TRunEnd::Failed:
      return {};
    case TRunEnd::Exited:
      return fill(RunText::Exited, {QString::number(o.Status)});
    case TRunEnd::Stopped:
      return QString::fromUtf8(RunText::Stopped);
    case TRunEnd::TimedOut:
      return fill(RunText::TimedOut, {QString::number(limits.TimeLimitMs / 1000.0, 'g', 6)});
    case TRunEnd::Killed:
      return fill(RunText::Killed, {QString::number(o.Status), RunnerPlatform::SignalName(o.Status)});
    case TRunEnd::Ended:
      return fill(RunText::Ended, {QString::number(o.Status)});
    case TRunEnd::NotStarted:
    case TRunEnd::Broken:
      return QString::fromUtf8(o.Detail);
  }
  return {};
}

QString TScriptRun::NoticeText(const QByteArray& what) {
  if (what == "win32api") return QString::fromUtf8(RunText::Win32ApiStandIn);
  return QString::fromUtf8(what);
}
