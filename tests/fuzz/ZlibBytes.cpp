#include "ZlibBytes.h"

#include <zlib.h>

#include <QHash>

namespace fuzz {

namespace {

// Runs deflate over `chunks` repetitions of `chunk`.
QByteArray deflateRepeated(const QByteArray& chunk, qint64 chunks, int level) {
  z_stream z{};
  if (deflateInit(&z, level) != Z_OK) return {};
  QByteArray out;
  char buf[65536];
  for (qint64 i = 0; i < chunks || chunks == 0; ++i) {
    const bool last = i + 1 >= chunks;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(chunk.constData()));
    z.avail_in = uInt(chunk.size());
    int rc;
    do {
      z.next_out = reinterpret_cast<Bytef*>(buf);
      z.avail_out = sizeof buf;
      rc = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      out.append(buf, qsizetype(sizeof buf - z.avail_out));
    } while (z.avail_out == 0 || (last && rc != Z_STREAM_END && rc != Z_STREAM_ERROR));
    if (last) break;
  }
  deflateEnd(&z);
  return out;
}

}  // namespace

QByteArray deflateBytes(const QByteArray& text, int level) { return deflateRepeated(text, 1, level); }

std::optional<QByteArray> inflateBytes(const QByteArray& stream, qsizetype limit) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return std::nullopt;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.constData()));
  z.avail_in = uInt(stream.size());
  QByteArray out;
  char buf[65536];
  int rc;
  do {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    rc = inflate(&z, Z_NO_FLUSH);
    out.append(buf, qsizetype(sizeof buf - z.avail_out));
  } while (rc == Z_OK && out.size() <= limit);
  inflateEnd(&z);
  if (rc != Z_STREAM_END || out.size() > limit) return std::nullopt;
  return out;
}

QByteArray zeroBomb(qint64 inflatedSize) {
  static QHash<qint64, QByteArray> made;
  auto it = made.find(inflatedSize);
  if (it != made.end()) return *it;
  const qint64 chunk = 1 << 20;
  QByteArray stream = deflateRepeated(QByteArray(qsizetype(chunk), '\0'), qMax<qint64>(1, inflatedSize / chunk), 9);
  made.insert(inflatedSize, stream);
  return stream;
}

}  // namespace fuzz
