#pragma once
// What a file held at one moment, to tell later whether its bytes changed: the size
// and times are the quick look, the hash of the bytes decides when they differ
// (a touch, or a copy of the same bytes, changes the times only).
#include <QByteArray>
#include <QString>

struct TFileFingerprint {
  bool Exists = false;
  qint64 Size = -1;
  qint64 Modified = 0;         // ms since the epoch
  qint64 MetadataChanged = 0;  // ms since the epoch; moves with every write and replacement
  QByteArray Hash;             // of the bytes; empty when they could not be read

  // Reads the file whole; bytes, when given, gets what was read (up to maxBytes;
  // left empty past that).
  static TFileFingerprint Of(const QString& path, QByteArray* bytes = nullptr, qint64 maxBytes = 0);
  // Size and times only, without reading the file.
  static TFileFingerprint StatOf(const QString& path);

  bool SameStat(const TFileFingerprint& other) const {
    return Exists == other.Exists && Size == other.Size && Modified == other.Modified &&
           MetadataChanged == other.MetadataChanged;
  }
  // Bytes that could not be read are the same as nothing.
  bool SameBytes(const TFileFingerprint& other) const {
    if (Exists != other.Exists) return false;
    return !Exists || (!Hash.isEmpty() && Hash == other.Hash);
  }
};
