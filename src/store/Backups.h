#pragma once
// The versions of a script file that saves replaced, kept in the user's cache
// folder, never beside the project: one folder per script file, named by a hash of
// its path, with a text file in it naming the path. The newest Kept versions stay.
// Beside each version a note of the folder the file lay in, so versions of another
// file that lay at the same path before (a project made anew there) are told apart.
// The window and scrivel-cli keep and list them through this one unit.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class TBackups {
 public:
  static constexpr int Kept = 20;
  // The most a version may hold: what the loader takes of a script file.
  static constexpr qint64 MaxFile = qint64(64) << 20;
  static inline const QString PathFileName = QStringLiteral("path.txt");

  struct Version {
    int Number = 0;  // grows with every version kept, never reused
    QString Path;
    QDateTime Time;  // when this version was written to the script file
    qint64 Size = 0;
    int Scripts = -1;  // records it holds; -1 when it is no script collection
    // Kept for another file that lay at this path before: the folder the script file
    // lies in now is not the one it lay in then.
    bool OtherFile = false;
  };

  // The path as the window holds it, or as the system's bytes (the command line's).
  explicit TBackups(const QString& scriptsPath);
  explicit TBackups(const QByteArray& nativePath);

  // The cache's "scrivel/backups", the same for the window and scrivel-cli; empty
  // when the system names no usable cache folder.
  static QString Root();
  // This script file's folder in it.
  QString Folder() const { return m_folder; }
  // The script file's path as the versions name it (its folder resolved).
  QByteArray KeyPath() const { return m_keyPath; }
  // Oldest first; only regular files count as versions.
  QList<Version> List() const;
  std::optional<Version> Find(int number) const;
  // The bytes of a version, read as a script file is read: a regular file, at most
  // MaxFile bytes.
  static std::optional<QByteArray> Read(const Version& version, QString* error = nullptr);

  // Keeps the script file as it is now as the newest version (unless the newest holds
  // the same bytes already) and drops the oldest beyond Kept. Gives the number of the
  // version that holds the file, 0 when there is no file to keep; none, with the
  // reason, when nothing could be kept.
  std::optional<int> Keep(QString* error = nullptr) const;
  // The same for bytes the file held when Scrivel read or wrote it, at `written`.
  std::optional<int> KeepBytes(const QByteArray& bytes, const QDateTime& written, QString* error = nullptr) const;

 private:
  // Without the script counts, which cost a read of every version.
  QList<Version> versions(bool withCounts) const;

  QByteArray m_scriptsPath;
  QByteArray m_keyPath;
  QString m_folder;
};

// The record count at the head of a script file (a Marshal 4.8 Array); -1 when it
// does not start that way.
int ScriptCountOf(const QByteArray& head);
