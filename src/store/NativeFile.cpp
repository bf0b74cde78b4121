#include "store/NativeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <QDir>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#endif

namespace NativeFile {

QString Shown(const QByteArray& path) {
  QString out;
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // Byte by byte where the whole is no UTF-8: valid runs stay readable.
  if (QString whole = utf8.decode(path); !utf8.hasError()) return whole;
  qsizetype i = 0;
  while (i < path.size()) {
    const uchar c = uchar(path[i]);
    const int len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
    if (len > 0 && i + len <= path.size()) {
      QStringDecoder one(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
      const QString piece = one.decode(path.mid(i, len));
      if (!one.hasError()) {
        out += piece;
        i += len;
        continue;
      }
    }
    out += QStringLiteral("\\x") + QString::number(c, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    ++i;
  }
  return out;
}

QByteArray FromText(const QString& path) { return QFile::encodeName(path); }

#ifdef Q_OS_WIN

namespace {
QString text(const QByteArray& path) { return QString::fromUtf8(path); }
}  // namespace

Info Stat(const QByteArray& path, bool followLinks) {
  Info out;
  QFileInfo info(text(path));
  info.setCaching(false);
  if (!followLinks && info.isSymLink()) {
    out.Exists = out.IsLink = true;
    return out;
  }
  out.Exists = info.exists();
  out.IsFile = info.isFile();
  out.IsFolder = info.isDir();
  out.Size = out.IsFile ? info.size() : 0;
  out.Modified = info.lastModified();
  return out;
}

std::optional<QByteArray> ReadRegular(const QByteArray& path, qint64 limit, bool followLinks, QString* error) {
  const Info info = Stat(path, followLinks);
  auto fail = [&](const QString& why) -> std::optional<QByteArray> {
    if (error) *error = Shown(path) + QStringLiteral(": ") + why;
    return std::nullopt;
  };
  if (!info.Exists) return fail(QStringLiteral("missing"));
  if (info.IsLink) return fail(QStringLiteral("a link, which is not followed"));
  if (!info.IsFile) return fail(QStringLiteral("not a regular file"));
  QFile f(text(path));
  if (!f.open(QIODevice::ReadOnly)) return fail(f.errorString());
  QByteArray bytes = f.read(limit + 1);
  if (bytes.size() > limit) return fail(QStringLiteral("larger than %1 MB").arg(limit >> 20));
  if (f.error() != QFile::NoError) return fail(f.errorString());
  return bytes;
}

QByteArray ReadHead(const QByteArray& path, qint64 count, bool followLinks) {
  const Info info = Stat(path, followLinks);
  if (!info.IsFile || info.IsLink) return {};
  QFile f(text(path));
  return f.open(QIODevice::ReadOnly) ? f.read(count) : QByteArray();
}

QByteArray RealFolder(const QByteArray& path) {
  const QFileInfo info(text(path));
  const QString dir = QFileInfo(info.absolutePath()).canonicalFilePath();
  return (dir.isEmpty() ? info.absolutePath() : dir).toUtf8();
}

QByteArray FolderIdentity(const QByteArray&) { return {}; }

#else

namespace {

QString systemReason(int err) { return QString::fromLocal8Bit(std::strerror(err)); }

QByteArray folderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  if (slash < 0) return ".";
  if (slash == 0) return "/";
  return path.left(slash);
}

QDateTime timeOf(const struct stat& st) {
  return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

}  // namespace

Info Stat(const QByteArray& path, bool followLinks) {
  Info out;
  struct stat st {};
  if ((followLinks ? ::stat(path.constData(), &st) : ::lstat(path.constData(), &st)) != 0) return out;
  out.Exists = true;
  out.IsFile = S_ISREG(st.st_mode);
  out.IsFolder = S_ISDIR(st.st_mode);
  out.IsLink = S_ISLNK(st.st_mode);
  out.Size = out.IsFile ? qint64(st.st_size) : 0;
  out.Modified = timeOf(st);
  return out;
}

namespace {

// Reads a regular file: whole (refused past limit), or only its head.
std::optional<QByteArray> readRegular(const QByteArray& path, qint64 limit, bool headOnly, bool followLinks,
                                      QString* error) {
  auto fail = [&](const QString& why) -> std::optional<QByteArray> {
    if (error) *error = Shown(path) + QStringLiteral(": ") + why;
    return std::nullopt;
  };
  // Looked at by name first (opening a device can do things), then through the
  // descriptor, which is what is read.
  const Info named = Stat(path, followLinks);
  if (!named.Exists) return fail(systemReason(ENOENT));
  if (named.IsLink) return fail(QStringLiteral("a link, which is not followed"));
  if (!named.IsFile) return fail(QStringLiteral("not a regular file"));
  const int flags = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW);
  const int fd = ::open(path.constData(), flags);
  if (fd < 0) return fail(systemReason(errno));
  struct stat st {};
  QByteArray bytes;
  QString why;
  const QString tooLarge = QStringLiteral("larger than %1 MB").arg(limit >> 20);
  if (::fstat(fd, &st) != 0) {
    why = systemReason(errno);
  } else if (!S_ISREG(st.st_mode)) {
    why = QStringLiteral("not a regular file");
  } else if (!headOnly && qint64(st.st_size) > limit) {
    why = tooLarge;
  } else {
    bytes.reserve(qsizetype(qMin(qint64(st.st_size), limit)));
    char buf[65536];
    for (;;) {
      const qint64 wanted = headOnly ? qMin(qint64(sizeof buf), limit - bytes.size()) : qint64(sizeof buf);
      if (wanted <= 0) break;
      const ssize_t n = ::read(fd, buf, size_t(wanted));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        why = systemReason(errno);
        break;
      }
      if (n == 0) break;
      bytes.append(buf, qsizetype(n));
      // It may grow while it is read.
      if (!headOnly && bytes.size() > limit) {
        why = tooLarge;
        break;
      }
    }
  }
  ::close(fd);
  if (!why.isEmpty()) return fail(why);
  return bytes;
}

}  // namespace

std::optional<QByteArray> ReadRegular(const QByteArray& path, qint64 limit, bool followLinks, QString* error) {
  return readRegular(path, limit, false, followLinks, error);
}

QByteArray ReadHead(const QByteArray& path, qint64 count, bool followLinks) {
  return readRegular(path, count, true, followLinks, nullptr).value_or(QByteArray());
}

QByteArray RealFolder(const QByteArray& path) {
  const QByteArray dir = folderOf(path);
  char* real = ::realpath(dir.constData(), nullptr);
  if (!real) {
    if (dir.startsWith('/')) return dir;
    char cwd[PATH_MAX];
    return ::getcwd(cwd, sizeof cwd) ? QByteArray(cwd) + '/' + dir : dir;
  }
  QByteArray out(real);
  std::free(real);
  return out;
}

QByteArray FolderIdentity(const QByteArray& path) {
  struct stat st {};
  if (::stat(folderOf(path).constData(), &st) != 0) return {};
  return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
}

#endif

}  // namespace NativeFile
