#include "store/Backups.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <limits>

#include "store/NativeFile.h"

namespace {
// One folder per file, whatever path it was reached by: the folder as the system
// resolves it (links followed), the name as given (the file may not exist yet).
QByteArray keyPath(const QByteArray& scriptsPath) {
  const qsizetype slash = scriptsPath.lastIndexOf('/');
  return NativeFile::RealFolder(scriptsPath) + '/' + (slash < 0 ? scriptsPath : scriptsPath.mid(slash + 1));
}

QString versionName(int number) { return QString::number(number) + QStringLiteral(".rxdata"); }
// Beside each version: the identity of the folder the script file lay in.
QString noteName(int number) { return QString::number(number) + QStringLiteral(".where"); }

QByteArray nativeOf(const QString& path) { return NativeFile::FromText(path); }

}  // namespace

int ScriptCountOf(const QByteArray& head) {
  if (head.size() < 4 || head[0] != 4 || head[1] != 8 || head[2] != '[') return -1;
  // Marshal's packed integer: 0, value + 5 in one byte, or a byte count and the bytes.
  const signed char c = static_cast<signed char>(head[3]);
  if (c == 0) return 0;
  if (c > 4) return c - 5;
  if (c < 0 || head.size() < 4 + c) return -1;
  qint64 n = 0;
  for (int i = 0; i < c; ++i) n |= qint64(static_cast<unsigned char>(head[4 + i])) << (8 * i);
  return n > std::numeric_limits<int>::max() ? -1 : int(n);
}

QString TBackups::Root() {
#ifdef Q_OS_WIN
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
#else
  // A relative XDG_CACHE_HOME is to be ignored: it would put the backups below
  // whatever folder the program runs in, the project's even. A name that is no
  // text would be written somewhere else than it names.
  const QByteArray given = qgetenv("XDG_CACHE_HOME");
  QString cache = QFile::decodeName(given);
  if (QFile::encodeName(cache) != given) return {};
  if (!QDir::isAbsolutePath(cache)) {
    const QString home = QDir::homePath();
    cache = home.isEmpty() || !QDir::isAbsolutePath(home) ? QString() : home + QStringLiteral("/.cache");
  }
#endif
  return cache.isEmpty() ? QString() : cache + QStringLiteral("/scrivel/backups");
}

TBackups::TBackups(const QString& scriptsPath) : TBackups(nativeOf(scriptsPath)) {}

TBackups::TBackups(const QByteArray& nativePath) : m_scriptsPath(nativePath), m_keyPath(keyPath(nativePath)) {
  const QString root = Root();
  if (root.isEmpty()) return;
  const QByteArray key = QCryptographicHash::hash(m_keyPath, QCryptographicHash::Sha1);
  m_folder = root + QLatin1Char('/') + QString::fromLatin1(key.toHex());
}

QList<TBackups::Version> TBackups::List() const { return versions(true); }

QList<TBackups::Version> TBackups::versions(bool withCounts) const {
  QList<Version> out;
  if (m_folder.isEmpty()) return out;
  static const QRegularExpression name(QStringLiteral("^([1-9][0-9]{0,8})\\.rxdata$"));
  const QByteArray here = withCounts ? NativeFile::FolderIdentity(m_scriptsPath) : QByteArray();
  const QDir dir(m_folder);
  // Links and what is no regular file are never versions: this program writes none.
  for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.rxdata")}, QDir::Files | QDir::NoSymLinks)) {
    const auto m = name.match(info.fileName());
    if (!m.hasMatch()) continue;
    const NativeFile::Info st = NativeFile::Stat(nativeOf(info.filePath()), false);
    if (!st.IsFile) continue;
    Version v;
    v.Number = m.captured(1).toInt();
    v.Path = info.filePath();
    v.Time = st.Modified;
    v.Size = st.Size;
    if (withCounts) {
      // Read without waiting: it was a regular file a moment ago, but may not be now.
      v.Scripts = ScriptCountOf(NativeFile::ReadHead(nativeOf(v.Path), 16, false));
      const auto note =
          NativeFile::ReadRegular(nativeOf(m_folder + QLatin1Char('/') + noteName(v.Number)), 4096, false, nullptr);
      const QByteArray then = note ? note->split('\n').value(0) : QByteArray();
      v.OtherFile = !then.isEmpty() && !here.isEmpty() && then != here;
    }
    out << v;
  }
  std::sort(out.begin(), out.end(), [](const Version& a, const Version& b) { return a.Number < b.Number; });
  return out;
}

std::optional<TBackups::Version> TBackups::Find(int number) const {
  for (const Version& v : List())
    if (v.Number == number) return v;
  return std::nullopt;
}

std::optional<QByteArray> TBackups::Read(const Version& version, QString* error) {
  return NativeFile::ReadRegular(nativeOf(version.Path), MaxFile, false, error);
}

std::optional<int> TBackups::Keep(QString* error) const {
  const NativeFile::Info current = NativeFile::Stat(m_scriptsPath);
  if (!current.IsFile) return 0;  // nothing there that a save would replace
  if (m_folder.isEmpty()) {
    if (error) *error = QStringLiteral("the system names no cache folder");
    return std::nullopt;
  }
  QString why;
  const std::optional<QByteArray> bytes = NativeFile::ReadRegular(m_scriptsPath, MaxFile, true, &why);
  if (!bytes) {
    if (error) *error = why;
    return std::nullopt;
  }
  return KeepBytes(*bytes, current.Modified, error);
}

std::optional<int> TBackups::KeepBytes(const QByteArray& bytes, const QDateTime& written, QString* error) const {
  auto failed = [error](const QString& why) -> std::optional<int> {
    if (error) *error = why;
    return std::nullopt;
  };
  if (m_folder.isEmpty()) return failed(QStringLiteral("the system names no cache folder"));
  if (!QDir().mkpath(m_folder)) return failed(m_folder + QStringLiteral(" cannot be created"));

  const QString pathFile = m_folder + QLatin1Char('/') + PathFileName;
  if (!QFileInfo::exists(pathFile)) {
    QSaveFile f(pathFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_keyPath + '\n') < 0 || !f.commit())
      return failed(pathFile + QStringLiteral(": ") + f.errorString());
  }

  const QList<Version> kept = versions(false);
  if (!kept.isEmpty() && kept.last().Size == bytes.size()) {
    const std::optional<QByteArray> newest = Read(kept.last());
    if (newest && *newest == bytes) return kept.last().Number;
  }
  const int number = kept.isEmpty() ? 1 : kept.last().Number + 1;
  // The note first, then the version, each written beside and renamed: a version is
  // whole or not there, and has its note. Not synced to disk: a save should not
  // wait for the cache.
  {
    QSaveFile note(m_folder + QLatin1Char('/') + noteName(number));
    note.setDirectWriteFallback(false);
    if (!note.open(QIODevice::WriteOnly) || note.write(NativeFile::FolderIdentity(m_scriptsPath) + '\n') < 0 ||
        !note.commit())
      return failed(m_folder + QStringLiteral(": ") + note.errorString());
  }
  QTemporaryFile tmp(m_folder + QStringLiteral("/.keep-XXXXXX"));
  if (!tmp.open() || tmp.write(bytes) != bytes.size() || !tmp.flush())
    return failed(m_folder + QStringLiteral(": ") + tmp.errorString());
  if (written.isValid()) tmp.setFileTime(written, QFileDevice::FileModificationTime);
  if (!tmp.rename(m_folder + QLatin1Char('/') + versionName(number)))
    return failed(m_folder + QStringLiteral(": ") + tmp.errorString());
  tmp.setAutoRemove(false);

  // The oldest go, with their notes; one that cannot be removed just stays.
  for (qsizetype i = 0; i + Kept < kept.size() + 1; ++i) {
    QFile::remove(kept[i].Path);
    QFile::remove(m_folder + QLatin1Char('/') + noteName(kept[i].Number));
  }
  return number;
}
