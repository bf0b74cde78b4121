#pragma once
// The versions of a script file that saves replaced, kept in the user's cache
// folder, never beside the project: one folder per script file, named by a hash of
// its path, with a text file in it naming the path. The newest Kept versions stay.
// The window and scrivel-cli keep and list them through this one unit.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

class TBackups {
 public:
  static constexpr int Kept = 20;
  static inline const QString PathFileName = QStringLiteral("path.txt");

  struct Version {
    int Number = 0;  // grows with every version kept, never reused
    QString Path;
    QDateTime Time;  // when this version was written to the script file
    qint64 Size = 0;
    int Scripts = -1;  // records it holds; -1 when it is no script collection
  };

  explicit TBackups(const QString& scriptsPath);

  // The cache's "scrivel/backups", the same for the window and scrivel-cli; empty
  // when the system names no cache folder.
  static QString Root();
  // This script file's folder in it.
  QString Folder() const { return m_folder; }
  // Oldest first.
  QList<Version> List() const;
  std::optional<Version> Find(int number) const;

  // Keeps the script file as it is now as the newest version (unless the newest holds
  // the same bytes already) and drops the oldest beyond Kept. Gives the number of the
  // version that holds the file, 0 when there is no file to keep; none, with the
  // reason, when nothing could be kept.
  std::optional<int> Keep(QString* error = nullptr) const;

 private:
  // Without the script counts, which cost a read of every version.
  QList<Version> versions(bool withCounts) const;

  QString m_scriptsPath;
  QString m_folder;
};

// The record count at the head of a script file (a Marshal 4.8 Array); -1 when it
// does not start that way.
int ScriptCountOf(const QByteArray& head);
