#pragma once
// Files named by the exact bytes of their path, as the system takes them: the
// command line hands its arguments on unchanged, also names that are no UTF-8 (on
// Windows the bytes are UTF-8, turned back into the wide name). Reads never wait
// on a pipe or a device and never take more than they are allowed.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace NativeFile {

struct Info {
  bool Exists = false;
  bool IsFile = false;  // a regular file
  bool IsFolder = false;
  bool IsLink = false;  // only when links are not followed
  qint64 Size = 0;
  QDateTime Modified;
};

// followLinks: as stat; otherwise a link is looked at itself (IsLink).
Info Stat(const QByteArray& path, bool followLinks = true);

// The bytes of a regular file, at most limit of them; none, with the reason, when
// it is something else (a link too, unless followLinks), larger, or unreadable.
std::optional<QByteArray> ReadRegular(const QByteArray& path, qint64 limit, bool followLinks, QString* error);

// The first count bytes of a regular file (fewer when it is shorter); empty when it is
// something else or unreadable.
QByteArray ReadHead(const QByteArray& path, qint64 count, bool followLinks);

// The folder the path lies in, as the system resolves it (links followed); the
// folder as written when it cannot be resolved.
QByteArray RealFolder(const QByteArray& path);

// The identity of the folder a path lies in (device and inode), which a folder made
// anew at the same place does not share; empty where the system cannot tell.
QByteArray FolderIdentity(const QByteArray& path);

// A path as a message shows it: UTF-8 as it is, other bytes as \xHH.
QString Shown(const QByteArray& path);

// The native bytes of a path the window holds as text.
QByteArray FromText(const QString& path);

}  // namespace NativeFile
