#include "MarshalValue.h"

#include <QRegularExpression>
#include <QSet>
#include <cmath>
#include <cstdlib>

#include "store/RubyEval.h"

namespace fuzz {

std::optional<QByteArray> EncodingNames::find(const QByteArray& name) const {
  auto it = m_names.constFind(name.toUpper());
  if (it == m_names.constEnd()) return std::nullopt;
  return *it;
}

EncodingNames EncodingNames::fromInterpreter() {
  EncodingNames names;
  TRubyEval ruby;
  const EvalValue v = ruby.EvalString(
      "Encoding.name_list.map { |n| e = (Encoding.find(n) rescue nil); e ? [n, e.name] : nil }.compact.flatten");
  if (ruby.Succeeded() && v.isArray()) {
    const QList<EvalValue>& all = v.toArray();
    for (qsizetype i = 0; i + 1 < all.size(); i += 2) names.add(all[i].toBytes(), all[i + 1].toBytes());
  }
  return names;
}

namespace {

const QByteArray kBinary = "ASCII-8BIT";

QByteArray magnitude(bool negative, QByteArray le) {
  while (!le.isEmpty() && le.back() == 0) le.chop(1);
  return QByteArray(1, negative && !le.isEmpty() ? '-' : '+') + le;
}

QByteArray fixnumBytes(std::int64_t v) {
  const bool negative = v < 0;
  std::uint64_t m = negative ? std::uint64_t(0) - std::uint64_t(v) : std::uint64_t(v);
  QByteArray le;
  for (; m; m >>= 8) le += char(m & 0xff);
  return magnitude(negative, le);
}

class Loader {
 public:
  Loader(const EncodingNames& e) : m_enc(e) {
    for (MValue::Kind k : {MValue::Nil, MValue::True, MValue::False}) {
      MValue v;
      v.kind = k;
      m_g.values.push_back(v);
    }
  }

  std::optional<MGraph> run(const MDoc& doc, QString* error) {
    if (doc.major != 4 || doc.minor > 8) return failed("not format 4.8", error);
    const int root = object(doc.root);
    if (root < 0) return failed(m_error, error);
    m_g.root = root;
    return std::move(m_g);
  }

 private:
  std::optional<MGraph> failed(const QString& why, QString* error) {
    if (error) *error = why;
    return std::nullopt;
  }
  int fail(const QString& why) {
    if (m_error.isEmpty()) m_error = why;
    return -1;
  }

  int add(MValue v) {
    m_g.values.push_back(std::move(v));
    return int(m_g.values.size() - 1);
  }
  int entry(int v) {
    m_entries.push_back(v);
    return v;
  }
  int reserve() {
    m_entries.push_back(-1);
    return int(m_entries.size() - 1);
  }

  MValue other(const MNode& n, const QByteArray& payload) {
    MValue v;
    v.kind = MValue::Other;
    v.bytes = QByteArray(1, n.type) + payload;
    return v;
  }

  // The name of a symbol token, registering it as the loader does.
  std::optional<QByteArray> symbol(const MNode& n) {
    if (n.type == mt::Symbol) {
      m_symbols.push_back(n.data);
      return n.data;
    }
    if (n.type == mt::Symlink) {
      if (n.num < 0 || n.num >= std::int64_t(m_symbols.size())) return std::nullopt;
      return m_symbols[size_t(n.num)];
    }
    if (n.type == mt::Ivar && !n.kids.empty()) {
      auto name = symbol(n.kids[0]);
      if (!name || !pairs(n, -1)) return std::nullopt;
      return name;
    }
    return std::nullopt;
  }

  // Instance variable pairs from kids[1]; the encoding ones apply to a String target.
  bool pairs(const MNode& n, int target) {
    for (size_t i = 1; i + 1 < n.kids.size(); i += 2) {
      auto name = symbol(n.kids[i]);
      if (!name) return false;
      const int v = object(n.kids[i + 1]);
      if (v < 0) return false;
      if (target < 0) continue;
      MValue& t = m_g.values[size_t(target)];
      // An encoding pair that names no encoding leaves a hidden variable, no value.
      if (t.kind == MValue::String && (encodes(t, *name, m_g.values[size_t(v)]) || *name == "E" || *name == "encoding"))
        continue;
      // Anything else stays an instance variable of the object.
      t.ivars.emplace_back(*name, v);
    }
    return true;
  }

  // Applies an encoding pair to a String; false when the pair is no encoding.
  bool encodes(MValue& s, const QByteArray& name, const MValue& v) {
    if (name == "E" && (v.kind == MValue::True || v.kind == MValue::False)) {
      s.encoding = v.kind == MValue::True ? "UTF-8" : "US-ASCII";
      return true;
    }
    if (name != "encoding" || v.kind != MValue::String) return false;
    auto found = m_enc.find(v.bytes);
    if (!found) return false;  // an unknown name stays an instance variable
    s.encoding = *found == kBinary ? QByteArray() : *found;
    return true;
  }

  int kidsOf(const MNode& n, size_t from, int into) {
    for (size_t i = from; i < n.kids.size(); ++i) {
      const int k = object(n.kids[i]);
      if (k < 0) return -1;
      m_g.values[size_t(into)].kids.push_back(k);
    }
    return into;
  }

  static MValue floatValue(const QByteArray& text) {
    MValue v;
    v.kind = MValue::Float;
    static const QRegularExpression plain(QStringLiteral("^-?(\\d+(\\.\\d*)?|\\.\\d+)([eE][-+]?\\d+)?$"));
    if (text == "nan") {
      v.number = std::nan("");
    } else if (text == "inf" || text == "-inf") {
      v.number = text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    } else if (plain.match(QString::fromLatin1(text)).hasMatch()) {
      v.number = std::strtod(text.constData(), nullptr);
    } else {
      v.plainNumber = false;
    }
    return v;
  }

  int object(const MNode& n) {
    switch (n.type) {
      case mt::Nil:
        return 0;
      case mt::True:
        return 1;
      case mt::False:
        return 2;
      case mt::Fixnum: {
        MValue v;
        v.kind = MValue::Integer;
        v.bytes = fixnumBytes(n.num);
        return add(v);
      }
      case mt::Bignum: {
        if (n.extra != '+' && n.extra != '-') return fail("bad bignum sign");
        MValue v;
        v.kind = MValue::Integer;
        v.bytes = magnitude(n.extra == '-', n.data);
        return entry(add(v));
      }
      case mt::Float:
        return entry(add(floatValue(n.data)));
      case mt::String: {
        MValue v;
        v.kind = MValue::String;
        v.bytes = n.data;
        return entry(add(v));
      }
      case mt::Symbol:
      case mt::Symlink: {
        auto name = symbol(n);
        if (!name) return fail("bad symbol");
        MValue v;
        v.kind = MValue::Symbol;
        v.bytes = *name;
        return add(v);
      }
      case mt::Link:
        if (n.num < 0 || n.num >= std::int64_t(m_entries.size()) || m_entries[size_t(n.num)] < 0)
          return fail(QStringLiteral("link to object %1 of %2").arg(n.num).arg(m_entries.size()));
        return m_entries[size_t(n.num)];
      case mt::Array: {
        MValue v;
        v.kind = MValue::Array;
        const int a = entry(add(v));
        return kidsOf(n, 0, a);
      }
      case mt::Ivar: {
        if (n.kids.empty()) return fail("empty ivar");
        const int inner = object(n.kids[0]);
        if (inner < 0 || !pairs(n, inner)) return fail("bad instance variables");
        return inner;
      }
      case mt::Hash:
      case mt::HashDef:
      case mt::Regexp:
      case mt::Object:
      case mt::Struct:
      case mt::UserMarshal:
      case mt::Data:
      case mt::Class:
      case mt::Module:
      case mt::OldModule: {
        // Registered before what they hold, as the loader does.
        const int slot = reserve();
        QByteArray payload = n.data;
        if (n.type == mt::Regexp) payload += char(n.extra);
        size_t from = 0;
        if (n.type == mt::Object || n.type == mt::Struct || n.type == mt::UserMarshal || n.type == mt::Data) {
          if (n.kids.empty()) return fail("no class");
          auto cls = symbol(n.kids[0]);
          if (!cls) return fail("bad class symbol");
          payload = *cls;
          from = 1;
        }
        const int v = add(other(n, payload));
        m_entries[size_t(slot)] = v;
        return kidsOf(n, from, v);
      }
      case mt::UserDef: {
        if (n.kids.empty()) return fail("no class");
        auto cls = symbol(n.kids[0]);
        if (!cls) return fail("bad class symbol");
        return entry(add(other(n, *cls + '\0' + n.data)));
      }
      case mt::Extended:
      case mt::UClass: {
        if (n.kids.size() < 2) return fail("no object");
        auto name = symbol(n.kids[0]);
        if (!name) return fail("bad symbol");
        const int inner = object(n.kids[1]);
        if (inner < 0) return -1;
        const int v = add(other(n, *name));
        m_g.values[size_t(v)].kids.push_back(inner);
        return v;
      }
      default:
        return fail("unknown type");
    }
  }

  const EncodingNames& m_enc;
  MGraph m_g;
  std::vector<int> m_entries;
  std::vector<QByteArray> m_symbols;
  QString m_error;
};

bool sameFloat(const MValue& a, const MValue& b) {
  if (!a.plainNumber || !b.plainNumber) return true;  // what Ruby reads there is not known here
  if (std::isnan(a.number) || std::isnan(b.number)) return std::isnan(a.number) && std::isnan(b.number);
  return a.number == b.number && std::signbit(a.number) == std::signbit(b.number);
}

QString kindName(const MValue& v) {
  static const char* names[] = {"nil", "true", "false", "Integer", "Float", "String", "Symbol", "Array", "object"};
  return QString::fromLatin1(names[v.kind]);
}

QString shortBytes(const QByteArray& b) {
  QByteArray s = b.left(40).toPercentEncoding(" !#$&'()*+,-./:;<=>?@[]^_`{|}~");
  return QString::fromLatin1(s) + (b.size() > 40 ? QStringLiteral("... (%1 bytes)").arg(b.size()) : QString());
}

QString valueText(const MValue& v) {
  if (v.kind != MValue::Integer || v.bytes.size() > 9) return shortBytes(v.bytes);
  std::uint64_t m = 0;
  for (qsizetype i = v.bytes.size() - 1; i >= 1; --i) m = (m << 8) | std::uint8_t(v.bytes[i]);
  return (v.bytes[0] == '-' ? QStringLiteral("-") : QString()) + QString::number(m);
}

}  // namespace

std::optional<MGraph> loadValues(const MDoc& doc, const EncodingNames& encodings, QString* error) {
  return Loader(encodings).run(doc, error);
}

Difference compareValues(const MGraph& ga, const MGraph& gb, std::int64_t budget) {
  return compareValues(ga, ga.root, gb, gb.root, budget);
}

Difference compareValues(const MGraph& ga, int ra, const MGraph& gb, int rb, std::int64_t budget) {
  Difference d;
  struct Step {
    int a, b;
    QString path;
  };
  std::vector<Step> todo{{ra, rb, QString()}};
  QSet<quint64> seen;
  while (!todo.empty()) {
    Step s = std::move(todo.back());
    todo.pop_back();
    const quint64 pair = (quint64(quint32(s.a)) << 32) | quint32(s.b);
    if (seen.contains(pair)) continue;
    seen.insert(pair);
    if (--budget < 0) {
      d.undecided = true;
      return d;
    }
    const MValue& a = ga.values[size_t(s.a)];
    const MValue& b = gb.values[size_t(s.b)];
    const QString where = s.path.isEmpty() ? QStringLiteral("the root") : s.path;
    auto differs = [&](const QString& what) {
      d.value = true;
      d.where = where + ": " + what;
      return d;
    };
    if (a.kind != b.kind) return differs(kindName(a) + " became " + kindName(b));
    switch (a.kind) {
      case MValue::Float:
        if (!sameFloat(a, b)) return differs(QStringLiteral("%1 became %2").arg(a.number).arg(b.number));
        break;
      case MValue::String:
        if (a.bytes != b.bytes)
          return differs("\"" + shortBytes(a.bytes) + "\" became \"" + shortBytes(b.bytes) + "\"");
        if (a.encoding != b.encoding && !d.encoding) {
          d.encoding = true;
          d.where = where + ": encoding " + QString::fromLatin1(a.encoding.isEmpty() ? kBinary : a.encoding) +
                    " became " + QString::fromLatin1(b.encoding.isEmpty() ? kBinary : b.encoding);
        }
        break;
      case MValue::Array:
      case MValue::Other:
        if (a.bytes != b.bytes) return differs(shortBytes(a.bytes) + " became " + shortBytes(b.bytes));
        if (a.kids.size() != b.kids.size())
          return differs(QStringLiteral("%1 elements became %2").arg(a.kids.size()).arg(b.kids.size()));
        break;
      default:
        if (a.bytes != b.bytes) return differs(valueText(a) + " became " + valueText(b));
    }
    auto names = [](const MValue& v) {
      QStringList n;
      for (const auto& iv : v.ivars) n << QString::fromLatin1(iv.first);
      return n;
    };
    if (names(a) != names(b))
      return differs("instance variables (" + names(a).join(", ") + ") became (" + names(b).join(", ") + ")");
    const QString deeper = s.path.size() < 200 ? s.path : s.path.left(200);
    // Pushed last to first, so the first element is looked at first.
    for (size_t i = a.ivars.size(); i-- > 0;)
      todo.push_back({a.ivars[i].second, b.ivars[i].second, deeper + " " + QString::fromLatin1(a.ivars[i].first)});
    for (size_t i = a.kids.size(); i-- > 0;)
      todo.push_back({a.kids[i], b.kids[i], deeper + QStringLiteral("[%1]").arg(i)});
  }
  return d;
}

}  // namespace fuzz
