#include "MarshalTree.h"

namespace fuzz {

MNode MNode::atom(char type) {
  MNode n;
  n.type = type;
  return n;
}

MNode MNode::fixnum(std::int64_t v) { return counted(mt::Fixnum, v); }
MNode MNode::link(std::int64_t index) { return counted(mt::Link, index); }

MNode MNode::counted(char type, std::int64_t num) {
  MNode n = atom(type);
  n.num = num;
  return n;
}

MNode MNode::bytes(char type, const QByteArray& b) {
  MNode n = counted(type, b.size());
  n.data = b;
  return n;
}

MNode MNode::array(std::vector<MNode> elements) {
  MNode n = counted(mt::Array, std::int64_t(elements.size()));
  n.kids = std::move(elements);
  return n;
}

MNode MNode::rawBytes(const QByteArray& b) {
  MNode n;
  n.raw = b;
  return n;
}

void appendLong(QByteArray& out, std::int64_t v) {
  if (v == 0) {
    out += char(0);
    return;
  }
  if (v > 0 && v < 123) {
    out += char(v + 5);
    return;
  }
  if (v < 0 && v > -124) {
    out += char((v - 5) & 0xff);
    return;
  }
  const bool negative = v < 0;
  char buf[5];
  int n = 1;
  for (; n <= 4; ++n) {
    buf[n] = char(v & 0xff);
    v >>= 8;
    if (v == 0 || v == -1) break;
  }
  if (n > 4) n = 4;  // outside 32 bits: the low bytes only
  buf[0] = char(negative ? -n : n);
  out.append(buf, n + 1);
}

namespace {

void write(QByteArray& out, const MNode& n);

void writePairs(QByteArray& out, const MNode& n, size_t from) {
  for (size_t i = from; i < n.kids.size(); ++i) write(out, n.kids[i]);
}

void write(QByteArray& out, const MNode& n) {
  if (n.isRaw()) {
    out += n.raw;
    return;
  }
  out += n.type;
  switch (n.type) {
    case mt::Fixnum:
    case mt::Link:
    case mt::Symlink:
      appendLong(out, n.num);
      break;
    case mt::String:
    case mt::Symbol:
    case mt::Float:
    case mt::Class:
    case mt::Module:
    case mt::OldModule:
      appendLong(out, n.num);
      out += n.data;
      break;
    case mt::Regexp:
      appendLong(out, n.num);
      out += n.data;
      out += char(n.extra);
      break;
    case mt::Bignum:
      out += char(n.extra);
      appendLong(out, n.num);
      out += n.data;
      break;
    case mt::Array:
    case mt::Hash:
    case mt::HashDef:
      appendLong(out, n.num);
      writePairs(out, n, 0);
      break;
    case mt::Object:
    case mt::Struct:
    case mt::Ivar:
      if (!n.kids.empty()) write(out, n.kids[0]);
      appendLong(out, n.num);
      writePairs(out, n, 1);
      break;
    case mt::UserDef:
      if (!n.kids.empty()) write(out, n.kids[0]);
      appendLong(out, n.num);
      out += n.data;
      break;
    case mt::Extended:
    case mt::UClass:
    case mt::UserMarshal:
    case mt::Data:
      writePairs(out, n, 0);
      break;
    default:  // nil, true, false and unknown bytes: the type byte alone
      break;
  }
}

class Reader {
 public:
  Reader(const QByteArray& b, ParseLimits l) : m_b(b), m_limits(l) {}

  bool ok() const { return m_error.isEmpty(); }
  QString error() const { return m_error; }
  qsizetype pos() const { return m_pos; }

  bool byte(std::uint8_t& c) {
    if (m_pos >= m_b.size()) return fail("data ends early");
    c = std::uint8_t(m_b[m_pos++]);
    return true;
  }

  bool longValue(std::int64_t& v) {
    std::uint8_t u;
    if (!byte(u)) return false;
    const int c = std::int8_t(u);
    if (c == 0) {
      v = 0;
    } else if (c > 4) {
      v = c - 5;
    } else if (c < -4) {
      v = c + 5;
    } else if (c > 0) {
      v = 0;
      for (int i = 0; i < c; ++i) {
        if (!byte(u)) return false;
        v |= std::int64_t(u) << (8 * i);
      }
    } else {
      v = -1;
      for (int i = 0; i < -c; ++i) {
        if (!byte(u)) return false;
        v &= ~(std::int64_t(0xff) << (8 * i));
        v |= std::int64_t(u) << (8 * i);
      }
    }
    return true;
  }

  bool take(std::int64_t count, QByteArray& out) {
    if (count < 0) return fail(QStringLiteral("negative length %1").arg(count));
    if (count > m_b.size() - m_pos) return fail("data ends early");
    out = m_b.mid(m_pos, qsizetype(count));
    m_pos += qsizetype(count);
    return true;
  }

  bool counted(std::int64_t& n, QByteArray& data) { return longValue(n) && take(n, data); }

  // A symbol where the format wants one (a class name, an instance variable name).
  bool symbol(MNode& n, int depth) {
    std::uint8_t t;
    if (!byte(t)) return false;
    n.type = char(t);
    if (t == mt::Symbol) return counted(n.num, n.data);
    if (t == mt::Symlink) return longValue(n.num);
    if (t == mt::Ivar) {
      n.kids.emplace_back();
      if (!symbol(n.kids[0], depth + 1)) return false;
      if (n.kids[0].type != mt::Symbol) return fail("instance variables on a symbol link");
      return pairs(n, depth);
    }
    return fail(QStringLiteral("no symbol at byte %1").arg(m_pos - 1));
  }

  bool pairs(MNode& n, int depth) {
    if (!longValue(n.num)) return false;
    for (std::int64_t i = 0; i < n.num; ++i) {
      n.kids.emplace_back();
      if (!symbol(n.kids.back(), depth + 1)) return false;
      n.kids.emplace_back();
      if (!object(n.kids.back(), depth + 1)) return false;
    }
    return true;
  }

  bool object(MNode& n, int depth) {
    if (depth > m_limits.depth) return fail("nested too deeply");
    if (++m_nodes > m_limits.nodes) return fail("too many tokens");
    std::uint8_t t;
    if (!byte(t)) return false;
    n.type = char(t);
    switch (n.type) {
      case mt::Nil:
      case mt::True:
      case mt::False:
        return true;
      case mt::Fixnum:
      case mt::Link:
      case mt::Symlink:
        return longValue(n.num);
      case mt::String:
      case mt::Symbol:
      case mt::Float:
      case mt::Class:
      case mt::Module:
      case mt::OldModule:
        return counted(n.num, n.data);
      case mt::Regexp:
        return counted(n.num, n.data) && byte(n.extra);
      case mt::Bignum:
        return byte(n.extra) && longValue(n.num) && take(n.num * 2, n.data);
      case mt::Array:
      case mt::Hash:
      case mt::HashDef: {
        if (!longValue(n.num)) return false;
        if (n.num < 0) return fail("negative count");
        const std::int64_t items = n.type == mt::Array ? n.num : n.num * 2 + (n.type == mt::HashDef ? 1 : 0);
        for (std::int64_t i = 0; i < items; ++i) {
          n.kids.emplace_back();
          if (!object(n.kids.back(), depth + 1)) return false;
        }
        return true;
      }
      case mt::Object:
      case mt::Struct:
        n.kids.emplace_back();
        return symbol(n.kids[0], depth + 1) && pairs(n, depth);
      case mt::Ivar:
        n.kids.emplace_back();
        return object(n.kids[0], depth + 1) && pairs(n, depth);
      case mt::UserDef:
        n.kids.emplace_back();
        return symbol(n.kids[0], depth + 1) && counted(n.num, n.data);
      case mt::Extended:
      case mt::UClass:
      case mt::UserMarshal:
      case mt::Data:
        n.kids.resize(2);
        return symbol(n.kids[0], depth + 1) && object(n.kids[1], depth + 1);
      default:
        return fail(QStringLiteral("unknown type byte 0x%1 at byte %2").arg(int(t), 2, 16, QChar('0')).arg(m_pos - 1));
    }
  }

 private:
  bool fail(const QString& why) {
    if (m_error.isEmpty()) m_error = why;
    return false;
  }

  const QByteArray& m_b;
  ParseLimits m_limits;
  qsizetype m_pos = 0;
  std::int64_t m_nodes = 0;
  QString m_error;
};

}  // namespace

QByteArray serialize(const MNode& node) {
  QByteArray out;
  write(out, node);
  return out;
}

QByteArray serialize(const MDoc& doc) {
  QByteArray out;
  out += char(doc.major);
  out += char(doc.minor);
  write(out, doc.root);
  out += doc.trailer;
  return out;
}

std::optional<MDoc> parseMarshal(const QByteArray& bytes, QString* error, ParseLimits limits) {
  Reader r(bytes, limits);
  MDoc doc;
  if (r.byte(doc.major) && r.byte(doc.minor) && r.object(doc.root, 0)) {
    doc.trailer = bytes.mid(r.pos());
    return doc;
  }
  if (error) *error = r.error();
  return std::nullopt;
}

}  // namespace fuzz
