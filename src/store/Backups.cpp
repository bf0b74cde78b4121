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

namespace {
// One folder per file, whatever path it was reached by: the folder as the system
// resolves it (links followed), the name as given (the file may not exist yet).
QString keyPath(const QString& scriptsPath) {
  const QFileInfo info(scriptsPath);
  const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
  return (dir.isEmpty() ? info.absolutePath() : dir) + QLatin1Char('/') + info.fileName();
}

QString versionName(int number) { return QString::number(number) + QStringLiteral(".rxdata"); }

bool readFile(const QString& path, QByteArray* bytes) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return false;
  *bytes = f.readAll();
  return f.error() == QFile::NoError;
}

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
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  return cache.isEmpty() ? QString() : cache + QStringLiteral("/scrivel/backups");
}

TBackups::TBackups(const QString& scriptsPath) : m_scriptsPath(scriptsPath) {
  const QString root = Root();
  if (root.isEmpty()) return;
  const QByteArray key = QCryptographicHash::hash(keyPath(scriptsPath).toUtf8(), QCryptographicHash::Sha1);
  m_folder = root + QLatin1Char('/') + QString::fromLatin1(key.toHex());
}

QList<TBackups::Version> TBackups::List() const { return versions(true); }

QList<TBackups::Version> TBackups::versions(bool withCounts) const {
  QList<Version> out;
  if (m_folder.isEmpty()) return out;
  static const QRegularExpression name(QStringLiteral("^([1-9][0-9]{0,8})\\.rxdata$"));
  const QDir dir(m_folder);
  for (const QFileInfo& info : dir.entryInfoList({QStringLiteral("*.rxdata")}, QDir::Files)) {
    const auto m = name.match(info.fileName());
    if (!m.hasMatch()) continue;
    Version v;
    v.Number = m.captured(1).toInt();
    v.Path = info.filePath();
    v.Time = info.lastModified();
    v.Size = info.size();
    QFile f(v.Path);
    if (withCounts && f.open(QIODevice::ReadOnly)) v.Scripts = ScriptCountOf(f.read(16));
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

std::optional<int> TBackups::Keep(QString* error) const {
  auto failed = [error](const QString& why) -> std::optional<int> {
    if (error) *error = why;
    return std::nullopt;
  };
  const QFileInfo current(m_scriptsPath);
  if (!current.isFile()) return 0;  // nothing there that a save would replace
  if (m_folder.isEmpty()) return failed(QStringLiteral("the system names no cache folder"));
  QByteArray bytes;
  if (!readFile(m_scriptsPath, &bytes)) return failed(m_scriptsPath + QStringLiteral(" cannot be read"));
  if (!QDir().mkpath(m_folder)) return failed(m_folder + QStringLiteral(" cannot be created"));

  const QString pathFile = m_folder + QLatin1Char('/') + PathFileName;
  if (!QFileInfo::exists(pathFile)) {
    QSaveFile f(pathFile);
    if (!f.open(QIODevice::WriteOnly) || f.write(keyPath(m_scriptsPath).toUtf8() + '\n') < 0 || !f.commit())
      return failed(pathFile + QStringLiteral(": ") + f.errorString());
  }

  const QList<Version> kept = versions(false);
  if (!kept.isEmpty() && kept.last().Size == bytes.size()) {
    QByteArray newest;
    if (readFile(kept.last().Path, &newest) && newest == bytes) return kept.last().Number;
  }
  const int number = kept.isEmpty() ? 1 : kept.last().Number + 1;
  // Written beside, then renamed: a version is whole or not there. Not synced to
  // disk: a save should not wait for the cache.
  QTemporaryFile tmp(m_folder + QStringLiteral("/.keep-XXXXXX"));
  if (!tmp.open() || tmp.write(bytes) != bytes.size() || !tmp.flush())
    return failed(m_folder + QStringLiteral(": ") + tmp.errorString());
  tmp.setFileTime(current.lastModified(), QFileDevice::FileModificationTime);
  if (!tmp.rename(m_folder + QLatin1Char('/') + versionName(number)))
    return failed(m_folder + QStringLiteral(": ") + tmp.errorString());
  tmp.setAutoRemove(false);

  // The oldest go; one that cannot be removed just stays.
  for (qsizetype i = 0; i + Kept < kept.size() + 1; ++i) QFile::remove(kept[i].Path);
  return number;
}
