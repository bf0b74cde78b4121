#pragma once
// zlib streams as the script records hold them, and broken ones.
#include <QByteArray>
#include <optional>

namespace fuzz {

QByteArray deflateBytes(const QByteArray& text, int level = -1);
// The inflated text, or nothing when the stream is broken or inflates past limit.
std::optional<QByteArray> inflateBytes(const QByteArray& stream, qsizetype limit);
// A stream of that many zero bytes (made once per size, then kept): about a
// thousandth of its inflated size.
QByteArray zeroBomb(qint64 inflatedSize);

}  // namespace fuzz
