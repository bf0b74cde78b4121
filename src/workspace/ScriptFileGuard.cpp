#include "workspace/ScriptFileGuard.h"

#include <QFileInfo>

TScriptFileGuard::TScriptFileGuard(QObject* parent) : QObject(parent) {
  m_settle.setSingleShot(true);
  m_settle.setInterval(50);
  connect(&m_settle, &QTimer::timeout, this, &TScriptFileGuard::look);
  connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { changeArrived(true); });
  connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { changeArrived(false); });
}

void TScriptFileGuard::Read(const QString& path, const TFileFingerprint& held, const QByteArray& heldBytes) {
  if (path != m_path) {
    Stop();
    m_path = path;
  }
  m_known = held;
  m_knownBytes = heldBytes;
  m_lastWasWrite = false;
  m_kept.reset();
  watch();
  setNotice(Notice::None);
}

void TScriptFileGuard::Written() {
  // Read back rather than taken from what was written: the bytes come from the
  // interpreter. Another write in between would be taken for Scrivel's own.
  m_known = TFileFingerprint::Of(m_path, &m_knownBytes, MaxBytes);
  m_lastWasWrite = true;
  m_kept.reset();
  watch();
  setNotice(Notice::None);
}

void TScriptFileGuard::Stop() {
  if (const QStringList paths = m_watcher.files() + m_watcher.directories(); !paths.isEmpty())
    m_watcher.removePaths(paths);
  m_settle.stop();
  m_path.clear();
  m_known = {};
  m_knownBytes.clear();
  m_kept.reset();
  setNotice(Notice::None);
}

void TScriptFileGuard::watch() {
  if (m_path.isEmpty()) return;
  const QFileInfo file(m_path);
  // The folder as given and, through links, the one the file really lies in.
  QStringList wanted = {file.absolutePath()};
  const QString real = file.canonicalFilePath();
  if (!real.isEmpty()) wanted << QFileInfo(real).absolutePath();
  if (file.exists()) wanted << m_path;  // a replaced file drops out of the watch: taken up again
  const QStringList have = m_watcher.files() + m_watcher.directories();
  for (const QString& p : wanted)
    if (!have.contains(p) && QFileInfo::exists(p)) m_watcher.addPath(p);
}

void TScriptFileGuard::changeArrived(bool fileItself) {
  m_fileEvent = m_fileEvent || fileItself;
  if (!m_settle.isActive()) m_settle.start();
}

TFileFingerprint TScriptFileGuard::now(bool readAlways) {
  if (!readAlways) {
    const TFileFingerprint quick = TFileFingerprint::StatOf(m_path);
    if (quick.SameStat(m_known)) return m_known;
  }
  TFileFingerprint fp = TFileFingerprint::Of(m_path);
  if (fp.SameBytes(m_known)) m_known = fp;  // touched, or the same bytes copied back: only the times are new
  return fp;
}

bool TScriptFileGuard::differs(const TFileFingerprint& onDisk) const {
  return !onDisk.SameBytes(m_known) && !(m_kept && onDisk.SameBytes(*m_kept));
}

void TScriptFileGuard::look() {
  if (m_path.isEmpty()) return;
  watch();
  // An event on the file itself is a write: the bytes are read even when the size
  // and times look the same (they only move in steps of the system's clock).
  const TFileFingerprint onDisk = now(m_fileEvent);
  m_fileEvent = false;
  setNotice(!differs(onDisk) ? Notice::None : m_lastWasWrite ? Notice::Overwritten : Notice::Changed, causeNow());
}

TScriptFileGuard::Cause TScriptFileGuard::causeNow() const {
  QFileInfo info(m_path);
  info.setCaching(false);
  if (!info.exists() && !info.isSymLink()) return Cause::Deleted;
  return info.isFile() ? Cause::Changed : Cause::NotAFile;
}

bool TScriptFileGuard::ChangedOnDisk() {
  // A change seen by the watch counts even if the quick look would miss it now.
  return !m_path.isEmpty() && (m_notice != Notice::None || differs(now(false)));
}

void TScriptFileGuard::KeepMine() {
  if (m_path.isEmpty()) return;
  m_kept = TFileFingerprint::Of(m_path);
  setNotice(Notice::None);
}

void TScriptFileGuard::setNotice(Notice notice, Cause cause) {
  if (notice == m_notice && cause == m_cause) return;
  m_notice = notice;
  m_cause = cause;
  emit NoticeChanged(notice);
}
