#pragma once
// Saving when the file system fails: the disk is full, the target is a folder,
// its folder is a file, or it is a link. A failed save must say so and leave
// the old file and nothing else behind; a save through a link updates the file
// the link points at and keeps the link.
#include <QByteArray>
#include <QString>
#include <functional>

namespace fuzz {

class SaveFault {
 public:
  static constexpr int kinds = 4;
  // Builds the situation in folder (which it creates); old is the file's content
  // before the save, written the size of the save's output.
  SaveFault(int kind, const QString& folder, const QByteArray& old, qint64 writtenSize);
  QString name() const;
  QString target() const { return m_target; }
  qint64 fileSizeLimit() const { return m_fileSize; }
  // What went wrong, or nothing; holdsTheSave tells whether bytes are what a good save writes.
  QString check(int exitCode, const std::function<bool(const QByteArray&)>& holdsTheSave) const;

 private:
  int m_kind;
  QString m_folder, m_target;
  QByteArray m_old;
  qint64 m_fileSize = -1;
};

}  // namespace fuzz
