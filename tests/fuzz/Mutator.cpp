#include "Mutator.h"

#include <QHash>
#include <algorithm>

#include "Canary.h"
#include "HandMade.h"
#include "ZlibBytes.h"

namespace fuzz {

namespace {

struct Spot {
  MNode* node;
  MNode* parent;
  QString path;
};

const char kTypes[] = "oUuCS{}/ecmMdlf:;@I[\"i0TF\x00\xff";

// Object numbers at the start of every node, counted as the loader counts.
void number(const MNode& n, int& next, QHash<const MNode*, int>& at) {
  at.insert(&n, next);
  if (n.isRaw()) return;
  switch (n.type) {
    case mt::String:
    case mt::Float:
    case mt::Bignum:
    case mt::Class:
    case mt::Module:
    case mt::OldModule:
    case mt::Regexp:
    case mt::Array:
    case mt::Hash:
    case mt::HashDef:
    case mt::Object:
    case mt::Struct:
    case mt::UserMarshal:
    case mt::Data:
      ++next;
      break;
    default:
      break;
  }
  for (const MNode& k : n.kids) number(k, next, at);
  if (n.type == mt::UserDef) ++next;
}

class Work {
 public:
  Work(std::uint64_t seed, std::uint64_t index)
      : m_rng(seed * 0x9E3779B97F4A7C15ull + index * 0xD1B54A32D192ED03ull + 1) {}

  int below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_rng) < p; }
  template <class T>
  const T& pick(const std::vector<T>& v) {
    return v[size_t(below(int(v.size())))];
  }

  std::int64_t oddNumber(std::int64_t was) {
    static const std::vector<std::int64_t> odd = {
        0, 1, -1, 2, 122, 123, -123, -124, 255, 256, 65535, 1 << 24, 1 << 30, 0x7fffffff, -0x7fffffff - 1, 100000000};
    switch (below(4)) {
      case 0:
        return was + 1;
      case 1:
        return was - 1;
      case 2:
        return -was;
      default:
        return pick(odd);
    }
  }

  QByteArray randomBytes(int n) {
    QByteArray b(n, '\0');
    for (char& c : b) c = char(below(256));
    return b;
  }

  MDoc doc;
  QStringList steps;

  std::vector<Spot> spots() {
    std::vector<Spot> out;
    std::vector<Spot> todo{{&doc.root, nullptr, QString()}};
    while (!todo.empty()) {
      Spot s = todo.back();
      todo.pop_back();
      out.push_back(s);
      if (s.node->isRaw()) continue;
      for (size_t i = s.node->kids.size(); i-- > 0;)
        todo.push_back({&s.node->kids[i], s.node, s.path + QStringLiteral("[%1]").arg(i)});
    }
    return out;
  }

  std::vector<Spot> spotsWhere(const std::function<bool(const MNode&)>& want) {
    std::vector<Spot> out;
    for (const Spot& s : spots())
      if (!s.node->isRaw() && want(*s.node)) out.push_back(s);
    return out;
  }

  std::vector<MNode*> records() {
    std::vector<MNode*> out;
    if (doc.root.isRaw() || doc.root.type != mt::Array) return out;
    for (MNode& r : doc.root.kids)
      if (!r.isRaw() && r.type == mt::Array && r.kids.size() >= 3) out.push_back(&r);
    return out;
  }

  int entriesBefore(const MNode* n) {
    QHash<const MNode*, int> at;
    int next = 0;
    number(doc.root, next, at);
    return at.value(n, 0);
  }

  static QString where(const Spot& s) { return s.path.isEmpty() ? QStringLiteral("the root") : s.path; }
  static QString typeText(char t) {
    return t >= 0x21 && t < 0x7f ? QStringLiteral("'%1'").arg(QChar::fromLatin1(t))
                                 : QStringLiteral("0x%1").arg(int(std::uint8_t(t)), 2, 16, QChar('0'));
  }

  // --- by structure -------------------------------------------------------

  void shrink() {
    if (doc.root.isRaw() || doc.root.type != mt::Array || doc.root.kids.size() < 3) return;
    std::vector<MNode>& all = doc.root.kids;
    std::vector<size_t> keep;
    const int k = below(8);
    for (int i = 0; i < k; ++i) keep.push_back(size_t(below(int(all.size()) - 1)));
    std::sort(keep.begin(), keep.end());
    keep.erase(std::unique(keep.begin(), keep.end()), keep.end());
    keep.push_back(all.size() - 1);
    std::vector<MNode> kept;
    for (size_t i : keep) kept.push_back(all[i]);
    all = std::move(kept);
    doc.root.num = std::int64_t(all.size());
    steps << QStringLiteral("kept %1 records").arg(all.size());
  }

  void flipPayload() {
    auto s = spotsWhere([](const MNode& n) { return !n.data.isEmpty(); });
    if (s.empty()) return;
    const Spot& at = pick(s);
    const int flips = 1 + below(8);
    for (int i = 0; i < flips; ++i) {
      const int pos = below(int(at.node->data.size()));
      at.node->data[pos] = char(at.node->data[pos] ^ (1 << below(8)));
    }
    steps << QStringLiteral("flipped %1 bits in the bytes of %2").arg(flips).arg(where(at));
  }

  void swapType() {
    const Spot at = pick(spots());
    QByteArray raw = serialize(*at.node);
    const char to = kTypes[below(int(sizeof kTypes) - 1)];
    steps << QStringLiteral("type of %1 %2 became %3").arg(where(at), typeText(raw[0]), typeText(to));
    raw[0] = to;
    *at.node = MNode::rawBytes(raw);
  }

  void oddReplace() {
    const Spot at = pick(spots());
    const int kind = below(oddObjectKinds());
    *at.node = oddObject(kind, below(7));
    steps << QStringLiteral("%1 became an object of type %2").arg(where(at), typeText(at.node->type));
  }

  void lengthOff() {
    auto s = spotsWhere([](const MNode& n) { return QByteArray("\":flcmM[{}oSIu@;i").contains(n.type); });
    if (s.empty()) return;
    const Spot& at = pick(s);
    const std::int64_t was = at.node->num;
    at.node->num = oddNumber(was);
    steps << QStringLiteral("count or length of %1 (%2) %3 became %4")
                 .arg(where(at), typeText(at.node->type))
                 .arg(was)
                 .arg(at.node->num);
  }

  void linkTo() {
    auto all = spots();
    if (all.size() < 2) return;
    const Spot at = all[size_t(1 + below(int(all.size()) - 1))];
    const int before = entriesBefore(at.node);
    std::int64_t target;
    QString what;
    switch (below(5)) {
      case 0:
      case 1:
        target = before > 0 ? below(before) : 0;
        what = "an earlier object";
        break;
      case 2:
        target = before;
        what = "itself";
        break;
      case 3: {
        // The Array that holds it: a cycle.
        target = entriesBefore(at.parent);
        what = "the Array holding it";
        break;
      }
      default:
        target = chance(0.5) ? before + 1000 : -1 - below(3);
        what = "no object";
    }
    *at.node = MNode::link(target);
    steps << QStringLiteral("%1 became a link to %2 (@%3)").arg(where(at), what).arg(target);
  }

  void share() {
    const Spot at = pick(spots());
    const int depth = pick(std::vector<int>{4, 8, 16, 24, 32, 40, 48, 60});
    *at.node = MNode::rawBytes(sharedArrays(entriesBefore(at.node), depth, MNode::string("x")));
    steps << QStringLiteral("%1 became %2 levels of shared Arrays").arg(where(at)).arg(depth);
  }

  void nest() {
    const Spot at = pick(spots());
    const int depth = pick(std::vector<int>{1, 2, 30, 63, 64, 65, 200, 5000, 100000});
    QByteArray raw;
    raw.reserve(depth * 2);
    for (int i = 0; i < depth; ++i) raw += "[\x06";
    *at.node = MNode::rawBytes(raw + serialize(*at.node));
    steps << QStringLiteral("%1 nested in %2 Arrays").arg(where(at)).arg(depth);
  }

  void encoding() {
    auto s = spotsWhere([](const MNode& n) { return n.type == mt::String; });
    if (s.empty()) return;
    const Spot& at = pick(s);
    static const std::vector<QByteArray> known = {"UTF-8",    "Shift_JIS", "EUC-JP", "Windows-1252", "UTF-16BE",
                                                  "UTF-32LE", "IBM437",    "binary", "locale",       "filesystem",
                                                  "",         "x-unknown", "UTF-7",  "CP932"};
    const MNode str = *at.node;
    QString what;
    switch (below(8)) {
      case 0:
        *at.node = withIvars(str, {{"E", MNode::atom(mt::True)}});
        what = "E true";
        break;
      case 1:
        *at.node = withIvars(str, {{"E", MNode::atom(mt::False)}});
        what = "E false";
        break;
      case 2:
      case 3: {
        const QByteArray name =
            pick(std::vector<QByteArray>(canaryEncodingNames().begin(), canaryEncodingNames().end()));
        *at.node = encodingName(str, name);
        what = "encoding \"" + QString::fromLatin1(name) + "\"";
        break;
      }
      case 4: {
        const QByteArray name = pick(known);
        *at.node = encodingName(str, name);
        what = "encoding \"" + QString::fromLatin1(name) + "\"";
        break;
      }
      case 5:
        *at.node = withIvars(str, {{"E", MNode::atom(mt::True)}, {"E", MNode::atom(mt::False)}});
        what = "E twice";
        break;
      case 6:
        *at.node =
            withIvars(str, {{pick(std::vector<QByteArray>{"@x", "x", "", "encoding", "E"}), MNode::fixnum(below(3))}});
        what = "an odd instance variable";
        break;
      default:
        *at.node = withIvars(str, {{"E", MNode::atom(mt::True)}});
        at.node->kids[1] = MNode::counted(mt::Symlink, below(3));
        what = "a symbol link";
    }
    steps << QStringLiteral("%1 got %2").arg(where(at), what);
  }

  void duplicateId() {
    auto r = records();
    if (r.size() < 2) return;
    const int i = below(int(r.size())), j = below(int(r.size()));
    r[size_t(j)]->kids[0] = r[size_t(i)]->kids[0];
    steps << QStringLiteral("record %1 got the id of record %2").arg(j).arg(i);
  }

  void idKind() {
    auto r = records();
    if (r.empty()) return;
    const int i = below(int(r.size()));
    MNode& id = r[size_t(i)]->kids[0];
    switch (below(6)) {
      case 0:
        id = MNode::string(QByteArray::number(id.num));
        break;
      case 1:
        id = MNode::bytes(mt::Float, pick(std::vector<QByteArray>{"1.0", "nan", "-0", "1e400", "3"}));
        break;
      case 2:
        id = MNode::nil();
        break;
      case 3:
        id = MNode::fixnum(oddNumber(id.num));
        break;
      case 4:
        id = oddObject(13, below(5));
        break;
      default:
        id = oddObject(below(oddObjectKinds()), below(5));
    }
    steps << QStringLiteral("id of record %1 became %2").arg(i).arg(typeText(id.type));
  }

  MNode* codeNode() {
    std::vector<MNode*> codes;
    for (MNode* r : records())
      if (!r->kids[2].isRaw() && r->kids[2].type == mt::String) codes.push_back(&r->kids[2]);
    return codes.empty() ? nullptr : codes[size_t(below(int(codes.size())))];
  }

  void zlibDamage() {
    MNode* c = codeNode();
    if (!c) return;
    QByteArray z = c->data;
    QString what;
    switch (below(11)) {
      case 0:
        z = "\x78\x9c" + randomBytes(below(200));
        what = "a zlib header, then garbage";
        break;
      case 1:
        z = z.left(below(int(z.size())));
        what = "cut short";
        break;
      case 2:
        if (z.size() > 2) {
          const int pos = 2 + below(int(z.size()) - 2);
          z[pos] = char(z[pos] ^ (1 << below(8)));
        }
        what = "a bit flipped inside the stream";
        break;
      case 3:
        if (!z.isEmpty()) z[z.size() - 1] = char(z[z.size() - 1] ^ 1);
        what = "a wrong checksum";
        break;
      case 4:
        z += randomBytes(1 + below(20));
        what = "garbage after the stream";
        break;
      case 5:
        z += z;
        what = "twice";
        break;
      case 6: {
        // Most bombs stay below the memory cap; some are far over it.
        const qint64 size = pick(std::vector<qint64>{16ll << 20, 64ll << 20, 256ll << 20, 1ll << 30});
        z = zeroBomb(size);
        what = QStringLiteral("a bomb of %1 MiB").arg(size >> 20);
        break;
      }
      case 7:
        z = QByteArray("\x78\xbb") + randomBytes(8);
        what = "asking for a dictionary";
        break;
      case 8:
        z.clear();
        what = "empty";
        break;
      case 9:
        z = z.mid(2);
        what = "without its header";
        break;
      default:
        z = QByteArrayLiteral("\x1f\x8b\x08\x00") + z;
        what = "behind a gzip header";
        break;
    }
    c->data = z;
    c->num = z.size();
    steps << "a code stream became " + what;
  }

  void recompress() {
    MNode* c = codeNode();
    if (!c) return;
    auto text = inflateBytes(c->data, 32 << 20);
    if (!text) return;
    QByteArray t = *text;
    QString what;
    const int pos = below(int(t.size()) + 1);
    switch (below(8)) {
      case 0:
        t.insert(pos, randomBytes(1 + below(16)));
        what = "random bytes";
        break;
      case 1:
        t.insert(pos, QByteArray(1, '\0'));
        what = "a NUL";
        break;
      case 2:
        t.replace('\n', '\r');
        what = "CR line ends";
        break;
      case 3:
        t.insert(pos, QByteArray(1 << 20, 'a'));
        what = "a line of 1 MiB";
        break;
      case 4:
        t.insert(pos, QByteArray(200000, '\n'));
        what = "200000 empty lines";
        break;
      case 5:
        t.insert(pos, "\xc3\x28\xff\xfe\xe2\x82");
        what = "broken UTF-8";
        break;
      case 6:
        t.clear();
        what = "nothing";
        break;
      default:
        t.insert(pos, "#{`id`} \\ \" #$0 #@x\r\n");
        what = "interpolation and escapes";
        break;
    }
    c->data = deflateBytes(t);
    c->num = c->data.size();
    steps << "a script text got " + what;
  }

  void recordShape() {
    auto r = records();
    if (r.empty()) return;
    const int i = below(int(r.size()));
    MNode& rec = *r[size_t(i)];
    QString what;
    switch (below(5)) {
      case 0:
        rec.kids.pop_back();
        what = "lost its last element, count kept";
        break;
      case 1:
        rec.kids.pop_back();
        rec.num = std::int64_t(rec.kids.size());
        what = "lost its last element";
        break;
      case 2:
        rec.kids.push_back(MNode::string("extra"));
        rec.num = std::int64_t(rec.kids.size());
        what = "got a fourth element";
        break;
      case 3:
        rec = MNode::string("not a record");
        what = "became a String";
        break;
      default:
        rec = chance(0.5) ? MNode::nil() : MNode::fixnum(i);
        what = "became nil or a Fixnum";
        break;
    }
    steps << QStringLiteral("record %1 %2").arg(i).arg(what);
  }

  void reorder() {
    if (doc.root.isRaw() || doc.root.type != mt::Array || doc.root.kids.empty()) return;
    std::vector<MNode>& all = doc.root.kids;
    const size_t i = size_t(below(int(all.size()))), j = size_t(below(int(all.size())));
    switch (below(3)) {
      case 0:
        std::swap(all[i], all[j]);
        steps << QStringLiteral("records %1 and %2 swapped").arg(i).arg(j);
        break;
      case 1:
        all.insert(all.begin() + std::ptrdiff_t(j), all[i]);
        steps << QStringLiteral("record %1 copied to %2").arg(i).arg(j);
        break;
      default:
        all.erase(all.begin() + std::ptrdiff_t(i));
        steps << QStringLiteral("record %1 removed").arg(i);
        break;
    }
    doc.root.num = std::int64_t(all.size());
  }

  void symbolMess() {
    auto s = spotsWhere([](const MNode& n) { return n.type == mt::Ivar && n.kids.size() >= 3; });
    if (s.empty()) return;
    const Spot& at = pick(s);
    MNode& sym = at.node->kids[1];
    if (chance(0.5)) {
      sym = MNode::counted(mt::Symlink, below(4));
    } else {
      sym = MNode::symbol(pick(std::vector<QByteArray>{"E", "encoding", "@x", "", "Encoding", "e"}));
    }
    steps << QStringLiteral("symbol of %1 changed").arg(where(at));
  }

  void extraBytes() {
    doc.trailer +=
        pick(std::vector<QByteArray>{QByteArrayLiteral("\x04\x08[\x00"), "0", "garbage", randomBytes(1 + below(64))});
    steps << "bytes after the end";
  }

  void structural() {
    switch (below(16)) {
      case 0:
        flipPayload();
        break;
      case 1:
      case 2:
        swapType();
        break;
      case 3:
        oddReplace();
        break;
      case 4:
        lengthOff();
        break;
      case 5:
        linkTo();
        break;
      case 6:
        share();
        break;
      case 7:
        nest();
        break;
      case 8:
      case 9:
        encoding();
        break;
      case 10:
        duplicateId();
        break;
      case 11:
        idKind();
        break;
      case 12:
        zlibDamage();
        break;
      case 13:
        recompress();
        break;
      case 14:
        chance(0.5) ? recordShape() : reorder();
        break;
      default:
        chance(0.5) ? symbolMess() : extraBytes();
        break;
    }
  }

  // --- as bytes -------------------------------------------------------------

  QByteArray asBytes(QByteArray b) {
    if (b.isEmpty()) return b;
    const int size = int(b.size());
    // Half of the changes land in the first bytes, where the structure is dense.
    auto at = [&]() { return chance(0.5) ? below(std::min(size, 512)) : below(size); };
    switch (below(7)) {
      case 0: {
        const int flips = 1 + below(16);
        for (int i = 0; i < flips; ++i) {
          const int p = at();
          b[p] = char(b[p] ^ (1 << below(8)));
        }
        steps << QStringLiteral("%1 bits flipped").arg(flips);
        break;
      }
      case 1: {
        const int len = below(size);
        b.truncate(len);
        steps << QStringLiteral("cut to %1 bytes").arg(len);
        break;
      }
      case 2:
        b += randomBytes(1 + below(32));
        steps << "random bytes after the end";
        break;
      case 3:
        b[below(2)] = char(pick(std::vector<int>{3, 4, 5, 7, 8, 9, 0, 0xff}));
        steps << "version bytes changed";
        break;
      case 4: {
        const int p = at();
        b.insert(p, randomBytes(1 + below(8)));
        steps << QStringLiteral("bytes inserted at %1").arg(p);
        break;
      }
      case 5: {
        const int p = at();
        const int n = 1 + below(8);
        b.remove(p, n);
        steps << QStringLiteral("%1 bytes removed at %2").arg(n).arg(p);
        break;
      }
      default: {
        const int p = at();
        b[p] = kTypes[below(int(sizeof kTypes) - 1)];
        steps << QStringLiteral("byte %1 became %2").arg(p).arg(typeText(b[p]));
        break;
      }
    }
    return b;
  }

 private:
  std::mt19937_64 m_rng;
};

}  // namespace

Mutant Mutator::make(std::uint64_t seed, std::uint64_t index) const {
  Work w(seed, index);
  // Fixtures most of the time, the hand-made inputs otherwise.
  std::vector<const Base*> fixtures, others;
  for (const Base& b : m_bases) (b.fixture ? fixtures : others).push_back(&b);
  const Base* base = (others.empty() || (!fixtures.empty() && w.chance(0.6))) ? w.pick(fixtures) : w.pick(others);
  Mutant m;
  m.base = base->name;
  w.doc = base->doc;
  if (base->fixture && w.chance(0.7)) w.shrink();
  int n = 1;
  while (n < 6 && w.chance(0.4)) ++n;
  for (int i = 0; i < n; ++i) w.structural();
  m.bytes = serialize(w.doc);
  if (w.chance(0.2)) m.bytes = w.asBytes(m.bytes);
  m.steps = w.steps;
  return m;
}

}  // namespace fuzz
