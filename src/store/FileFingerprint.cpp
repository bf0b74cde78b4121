#include "store/FileFingerprint.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>

TFileFingerprint TFileFingerprint::StatOf(const QString& path) {
  TFileFingerprint fp;
  QFileInfo info(path);
  info.setCaching(false);
  if (!info.exists() || !info.isFile()) return fp;
  fp.Exists = true;
  fp.Size = info.size();
  fp.Modified = info.lastModified().toMSecsSinceEpoch();
  fp.MetadataChanged = info.metadataChangeTime().toMSecsSinceEpoch();
  return fp;
}

TFileFingerprint TFileFingerprint::Of(const QString& path, QByteArray* bytes, qint64 maxBytes) {
  if (bytes) bytes->clear();
  TFileFingerprint fp = StatOf(path);
  if (!fp.Exists) return fp;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return fp;
  // SHA-1 is no guard against a forger here, only against chance, and it is the
  // fastest of Qt's hashes on these sizes (under a millisecond for 840 KB).
  QCryptographicHash hash(QCryptographicHash::Sha1);
  if (bytes && fp.Size <= maxBytes) {
    *bytes = file.read(maxBytes + 1);
    if (file.error() != QFile::NoError || bytes->size() > maxBytes) {
      bytes->clear();
      return fp;
    }
    hash.addData(*bytes);
  } else if (!hash.addData(&file)) {
    return fp;
  }
  // A writer between the look and the read leaves times that differ from the next
  // look, which then reads again.
  fp.Hash = hash.result();
  return fp;
}
