#include "SaveFaults.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace fuzz {

namespace {

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

SaveFault::SaveFault(int kind, const QString& folder, const QByteArray& old, qint64 writtenSize)
    : m_kind(kind), m_folder(folder), m_old(old) {
  QDir().mkpath(folder);
  switch (kind) {
    case 0:
      m_target = folder + "/target.rxdata";
      writeFile(m_target, old);
      m_fileSize = writtenSize / 2;
      break;
    case 1:
      m_target = folder + "/target.rxdata";
      QDir().mkpath(m_target);
      writeFile(m_target + "/keep", old);
      break;
    case 2:
      writeFile(folder + "/file", old);
      m_target = folder + "/file/target.rxdata";
      break;
    default:
      QDir().mkpath(folder + "/real");
      writeFile(folder + "/real/target.rxdata", old);
      m_target = folder + "/link.rxdata";
      QFile::link("real/target.rxdata", m_target);
  }
}

QString SaveFault::name() const {
  static const char* names[] = {"disk full halfway", "target is a folder", "target's folder is a file",
                                "target is a link"};
  return QString::fromLatin1(names[m_kind]);
}

QString SaveFault::check(int exitCode, const std::function<bool(const QByteArray&)>& holdsTheSave) const {
  QSet<QString> want;
  switch (m_kind) {
    case 0:
      want = {"target.rxdata"};
      if (exitCode == 0) return "reported success";
      if (readFile(m_target) != m_old) return "the old file changed";
      break;
    case 1:
      want = {"target.rxdata", "target.rxdata/keep"};
      if (exitCode == 0) return "reported success";
      if (readFile(m_target + "/keep") != m_old) return "the folder's content changed";
      break;
    case 2:
      want = {"file"};
      if (exitCode == 0) return "reported success";
      if (readFile(m_folder + "/file") != m_old) return "the file in the way changed";
      break;
    default:
      want = {"link.rxdata", "real", "real/target.rxdata"};
      if (exitCode != 0) return "failed";
      if (!QFileInfo(m_target).isSymLink()) return "the link was replaced by a file";
      if (!holdsTheSave(readFile(m_folder + "/real/target.rxdata"))) return "the linked file does not hold the save";
  }
  QDirIterator it(m_folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString rel = QDir(m_folder).relativeFilePath(it.next());
    if (!want.contains(rel)) return "left behind: " + rel;
  }
  return {};
}

}  // namespace fuzz
