#include "run/RunFrames.h"

namespace RunFrames {

namespace {
constexpr int kMaxFields = 100000;
constexpr int kMaxTag = 16;
constexpr int kMaxNumber = 18;  // digits: below 10^18, fits a qint64

bool isTag(const QByteArray& tag) {
  if (tag.isEmpty() || tag.size() > kMaxTag) return false;
  for (char c : tag)
    if (c < 'a' || c > 'z') return false;
  return true;
}
}  // namespace

QByteArray Encode(const char* tag, const QByteArrayList& fields) {
  QByteArray out = QByteArray(tag) + ' ' + QByteArray::number(fields.size()) + '\n';
  for (const QByteArray& f : fields) out += QByteArray::number(f.size()) + '\n' + f + '\n';
  return out;
}

std::optional<qint64> ParseNumber(const QByteArray& field) {
  const bool negative = field.startsWith('-');
  const QByteArray digits = negative ? field.mid(1) : field;
  if (digits.isEmpty() || digits.size() > kMaxNumber || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  qint64 n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (negative && n == 0) return std::nullopt;
  return negative ? -n : n;
}

std::optional<QByteArray> TReader::line(qsizetype* at, int maxLength) {
  const qsizetype end = m_buffer.indexOf('\n', *at);
  if (end < 0) {
    if (m_buffer.size() - *at > maxLength) m_broken = true;
    return std::nullopt;
  }
  if (end - *at > maxLength) {
    m_broken = true;
    return std::nullopt;
  }
  QByteArray l = m_buffer.mid(*at, end - *at);
  *at = end + 1;
  return l;
}

std::optional<QByteArrayList> TReader::Next() {
  if (m_broken) return std::nullopt;
  qsizetype at = m_pos;
  const std::optional<QByteArray> header = line(&at, kMaxTag + 1 + kMaxNumber);
  if (!header) return std::nullopt;
  const qsizetype space = header->indexOf(' ');
  const std::optional<qint64> count = space < 0 ? std::nullopt : ParseNumber(header->mid(space + 1));
  if (!count || *count < 0 || *count > kMaxFields || !isTag(header->left(space))) {
    m_broken = true;
    return std::nullopt;
  }
  QByteArrayList frame{header->left(space)};
  qint64 total = 0;
  for (qint64 i = 0; i < *count; ++i) {
    const std::optional<QByteArray> length = line(&at, kMaxNumber);
    if (!length) return std::nullopt;
    const std::optional<qint64> n = ParseNumber(*length);
    total += n ? *n : 0;
    if (!n || *n < 0 || total > m_max) {
      m_broken = true;
      return std::nullopt;
    }
    if (m_buffer.size() - at < *n + 1) return std::nullopt;
    if (m_buffer[at + *n] != '\n') {
      m_broken = true;
      return std::nullopt;
    }
    frame << m_buffer.mid(at, *n);
    at += *n + 1;
  }
  m_pos = at;
  // What was read goes, once it is a good part of the buffer.
  if (m_pos > (1 << 16) && m_pos * 2 > m_buffer.size()) {
    m_buffer.remove(0, m_pos);
    m_pos = 0;
  }
  return frame;
}

}  // namespace RunFrames
