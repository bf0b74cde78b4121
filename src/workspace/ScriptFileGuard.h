#pragma once
// Notices when another program changes the project's script file (RPG Maker XP
// writes back its own copy whenever the project is saved there): remembers what the
// file held when Scrivel read or last wrote it, watches the file and its folder (a
// save by rename replaces the file), and tells which kind of change it is and what
// the file is now.
#include <QByteArray>
#include <QDateTime>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <optional>

#include "store/FileFingerprint.h"

class TScriptFileGuard : public QObject {
  Q_OBJECT
 public:
  enum class Notice {
    None,
    Changed,      // the file no longer holds what Scrivel read
    Overwritten,  // it no longer holds what Scrivel last wrote
  };
  // What stands at the path now, for a notice.
  enum class Cause {
    Changed,   // another file's bytes
    Deleted,   // nothing
    NotAFile,  // a folder or anything else that is no regular file
  };

  explicit TScriptFileGuard(QObject* parent = nullptr);

  // Scrivel read the file; held is what it held just before the read, heldBytes its
  // bytes.
  void Read(const QString& path, const TFileFingerprint& held, const QByteArray& heldBytes);
  // Scrivel has written the file.
  void Written();
  void Stop();

  // The file holds something else than Scrivel read or wrote, and the user has not
  // chosen to keep Scrivel's version over it. Looks at the file now.
  bool ChangedOnDisk();
  // The user keeps Scrivel's version over what the file holds now: no notice and no
  // question until the file changes again.
  void KeepMine();
  Notice Current() const { return m_notice; }
  Cause CurrentCause() const { return m_cause; }
  // What the file held when Scrivel read or last wrote it, and when that was written;
  // empty when the file was too large to hold here or could not be read.
  QByteArray KnownBytes() const { return m_knownBytes; }
  QDateTime KnownTime() const { return QDateTime::fromMSecsSinceEpoch(m_known.Modified); }

  // The most of a file the guard holds: what the loader takes.
  static constexpr qint64 MaxBytes = qint64(64) << 20;

 signals:
  void NoticeChanged(TScriptFileGuard::Notice notice);

 private:
  void changeArrived(bool fileItself);
  void look();
  void watch();
  void setNotice(Notice notice, Cause cause = Cause::Changed);
  // What the file holds now; read only when its size or times differ from what
  // Scrivel knows, unless readAlways.
  TFileFingerprint now(bool readAlways);
  bool differs(const TFileFingerprint& onDisk) const;
  Cause causeNow() const;

  QString m_path;
  QFileSystemWatcher m_watcher;
  QTimer m_settle;  // a write comes as several events: look once they settle
  bool m_fileEvent = false;
  TFileFingerprint m_known;  // what Scrivel read or last wrote
  QByteArray m_knownBytes;
  bool m_lastWasWrite = false;
  std::optional<TFileFingerprint> m_kept;  // the other program's version the user chose to overwrite
  Notice m_notice = Notice::None;
  Cause m_cause = Cause::Changed;
};
