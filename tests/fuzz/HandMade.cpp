#include "HandMade.h"

#include "Canary.h"
#include "ZlibBytes.h"

namespace fuzz {

namespace {

const QByteArray kText = "class Scene_Fuzz\n  def main\n    @x = 1 # {$y}\n  end\nend\n";

QByteArray doc(const MNode& root, const QByteArray& trailer = {}) {
  MDoc d;
  d.root = root;
  d.trailer = trailer;
  return serialize(d);
}

MNode mainRecord(std::int64_t id = 99) { return scriptRecord(id, "Main", "begin\n  $scene = nil\nend\n"); }

// A collection of one record made by the caller and Main.
QByteArray collection(MNode record) { return doc(MNode::array({std::move(record), mainRecord()})); }

MNode recordOf(MNode id, MNode name, MNode code) {
  return MNode::array({std::move(id), std::move(name), std::move(code)});
}

MNode code(const QByteArray& z) { return MNode::string(z); }

MNode bignum(char sign, const QByteArray& digits, std::int64_t declared = -1) {
  MNode n;
  n.type = mt::Bignum;
  n.extra = std::uint8_t(sign);
  n.data = digits;
  n.num = declared >= 0 ? declared : (digits.size() + 1) / 2;
  if (declared < 0 && digits.size() % 2) n.data += '\0';
  return n;
}

QByteArray littleEndian(std::uint64_t v, int bytes) {
  QByteArray b;
  for (int i = 0; i < bytes; ++i, v >>= 8) b += char(v & 0xff);
  return b;
}

MNode node(char type, std::int64_t num, const QByteArray& data = {}, std::vector<MNode> kids = {}) {
  MNode n;
  n.type = type;
  n.num = num;
  n.data = data;
  n.kids = std::move(kids);
  return n;
}

// A zlib header with a valid check value and the preset-dictionary flag set.
QByteArray dictionaryHeader() {
  const int cmf = 0x78;
  int flg = 0x20;
  flg += 31 - (cmf * 256 + flg) % 31;
  return QByteArray() + char(cmf) + char(flg) + "\x01\x02\x03\x04" + "garbage";
}

}  // namespace

MNode scriptRecord(std::int64_t id, const QByteArray& name, const QByteArray& text) {
  return MNode::array({MNode::fixnum(id), MNode::string(name), MNode::string(deflateBytes(text))});
}

QByteArray sharedArrays(int firstEntry, int depth, const MNode& leaf) {
  QByteArray out;
  for (int k = 0; k < depth; ++k) out += "[\x07";
  out += serialize(leaf);
  for (int k = depth - 1; k >= 0; --k) {
    out += '@';
    appendLong(out, firstEntry + k + 1);
  }
  return out;
}

MNode withIvars(const MNode& object, const std::vector<std::pair<QByteArray, MNode>>& ivars) {
  MNode n;
  n.type = mt::Ivar;
  n.kids.push_back(object);
  n.num = std::int64_t(ivars.size());
  for (const auto& [name, value] : ivars) {
    n.kids.push_back(MNode::symbol(name));
    n.kids.push_back(value);
  }
  return n;
}

MNode encodingName(const MNode& string, const QByteArray& name) {
  return withIvars(string, {{"encoding", MNode::string(name)}});
}

int oddObjectKinds() { return 19; }

MNode oddObject(int kind, int variant) {
  auto pick = [variant](std::initializer_list<QByteArray> names) {
    return names.begin()[size_t(variant) % names.size()];
  };
  const MNode str = MNode::string("x");
  switch (kind) {
    case 0:
      return node(mt::Object, 1, {},
                  {MNode::symbol(pick(
                       {"Object", "Gem::Requirement", "ERB", "Zlib::Deflate", "File", "Logger", "ScrivelFuzzCanary"})),
                   MNode::symbol("@src"), MNode::string("File.write('scrivel-fuzz-ran', 'x')")});
    case 1:
      return node(mt::UserDef, 8, "12345678",
                  {MNode::symbol(pick({"Time", "Gem::Version", "Zlib::GzipReader", "ScrivelFuzzCanary"}))});
    case 2:
      return node(mt::UserMarshal, 0, {},
                  {MNode::symbol(pick({"Rational", "Complex", "Gem::Requirement", "ScrivelFuzzCanary"})),
                   MNode::array({MNode::fixnum(1), MNode::fixnum(2)})});
    case 3:
      return node(mt::UClass, 0, {}, {MNode::symbol(pick({"String", "Array", "ScrivelFuzzCanary"})), str});
    case 4:
      return node(mt::Struct, 1, {},
                  {MNode::symbol(pick({"Struct::Tms", "Process::Tms", "ScrivelFuzzCanary"})), MNode::symbol("utime"),
                   MNode::fixnum(1)});
    case 5:
      return node(mt::Hash, 1, {}, {MNode::fixnum(1), str});
    case 6:
      return node(mt::HashDef, 1, {}, {MNode::fixnum(1), str, MNode::fixnum(0)});
    case 7: {
      MNode re = MNode::bytes(mt::Regexp, pick({"(a+)+$", "\\A(?<x>a)\\k<x>", "x"}));
      return re;
    }
    case 8:
      return node(mt::Extended, 0, {}, {MNode::symbol(pick({"Kernel", "Comparable", "ScrivelFuzzCanary"})), str});
    case 9:
      return MNode::bytes(mt::Class, pick({"Object", "File", "Kernel", "ScrivelFuzzCanary"}));
    case 10:
      return MNode::bytes(mt::Module, pick({"Kernel", "Marshal", "ScrivelFuzzCanary"}));
    case 11:
      return MNode::bytes(mt::OldModule, pick({"Kernel", "ScrivelFuzzCanary"}));
    case 12:
      return node(mt::Data, 0, {}, {MNode::symbol(pick({"Object", "ScrivelFuzzCanary"})), MNode::array({})});
    case 13:
      switch (variant % 5) {
        case 0:
          return bignum('+', littleEndian(1ull << 40, 6));
        case 1:
          return bignum('-', littleEndian(1ull << 40, 6));
        case 2:
          return bignum('x', littleEndian(5, 2));
        case 3:
          return bignum('+', {}, 0);
        default:
          return bignum('+', QByteArray(8, '\xff'), 0x7fffffff);
      }
    case 14:
      return MNode::bytes(mt::Float,
                          pick({"nan", "inf", "-inf", "1e400", "-0", "1.5", "abc", QByteArray("1\0xyz", 5)}));
    case 15:
      return MNode::symbol(pick({"foo", "@x", ""}));
    case 16:
      return node(mt::Symlink, variant % 3);
    case 17:
      return withIvars(MNode::array({MNode::fixnum(1)}), {{"E", MNode::atom(mt::True)}});
    default:
      return withIvars(MNode::bytes(mt::Regexp, "a"), {{"E", MNode::atom(mt::False)}});
  }
}

std::vector<HandMade> handMadeInputs() {
  std::vector<HandMade> all;
  auto add = [&all](const QString& name, const QByteArray& bytes) { all.push_back({name, bytes}); };
  const QByteArray z = deflateBytes(kText);
  const MNode name = MNode::string("Fuzz");

  // Shared structure: ~180 bytes that naive walkers see as 2^40 values. The
  // object numbers: the collection is 0, the first record 1.
  const MNode leaf = MNode::string("x");
  const QByteArray head = "\x04\x08[\x07[\x08";
  const QByteArray tail = serialize(mainRecord());
  add("shared arrays as the id", head + sharedArrays(2, 40, leaf) + serialize(name) + serialize(code(z)) + tail);
  add("shared arrays as the name",
      head + serialize(MNode::fixnum(1)) + sharedArrays(2, 40, leaf) + serialize(code(z)) + tail);
  add("shared arrays as the code",
      head + serialize(MNode::fixnum(1)) + serialize(name) + sharedArrays(3, 40, leaf) + tail);
  add("shared arrays as the collection", "\x04\x08" + sharedArrays(0, 40, leaf));
  {
    // One record listed 50 times; its code String shared by all.
    std::vector<MNode> recs{scriptRecord(1, "Shared", kText)};
    for (int i = 0; i < 49; ++i) recs.push_back(MNode::link(1));
    recs.push_back(mainRecord());
    add("one record linked 50 times", doc(MNode::array(std::move(recs))));
  }
  add("name and code the same String", collection(recordOf(MNode::fixnum(1), code(z), MNode::link(2))));
  add("name and code the same UTF-8 String",
      collection(recordOf(MNode::fixnum(1), withIvars(code(z), {{"E", MNode::atom(mt::True)}}), MNode::link(2))));
  add("a record that is its own name", collection(recordOf(MNode::fixnum(1), MNode::link(1), code(z))));
  add("the collection as a name", collection(recordOf(MNode::fixnum(1), MNode::link(0), code(z))));
  add("the collection inside itself", doc(MNode::array({MNode::link(0), mainRecord()})));

  // zlib streams.
  add("zlib bomb of 1 GiB", collection(recordOf(MNode::fixnum(1), name, code(zeroBomb(1ll << 30)))));
  add("zlib bomb of 300 MiB", collection(recordOf(MNode::fixnum(1), name, code(zeroBomb(300ll << 20)))));
  {
    std::vector<MNode> recs;
    for (int i = 0; i < 8; ++i) recs.push_back(recordOf(MNode::fixnum(i + 1), name, code(zeroBomb(256ll << 20))));
    recs.push_back(mainRecord());
    add("8 zlib bombs of 256 MiB", doc(MNode::array(std::move(recs))));
  }
  {
    std::vector<MNode> recs{recordOf(MNode::fixnum(1), name, code(zeroBomb(64ll << 20)))};
    for (int i = 0; i < 40; ++i) recs.push_back(recordOf(MNode::fixnum(i + 2), name, MNode::link(3)));
    recs.push_back(mainRecord());
    add("one 64 MiB zlib bomb shared by 41 records", doc(MNode::array(std::move(recs))));
  }
  add("zlib header, then garbage",
      collection(recordOf(MNode::fixnum(1), name, code("\x78\x9c" + QByteArray(64, '\xa5')))));
  add("zlib stream cut in half", collection(recordOf(MNode::fixnum(1), name, code(z.left(z.size() / 2)))));
  {
    QByteArray bad = z;
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 0x55);
    add("zlib stream with a wrong checksum", collection(recordOf(MNode::fixnum(1), name, code(bad))));
  }
  add("zlib stream asking for a dictionary", collection(recordOf(MNode::fixnum(1), name, code(dictionaryHeader()))));
  add("zlib stream, then garbage", collection(recordOf(MNode::fixnum(1), name, code(z + "garbage"))));
  add("two zlib streams", collection(recordOf(MNode::fixnum(1), name, code(z + z))));
  add("raw deflate without zlib header", collection(recordOf(MNode::fixnum(1), name, code(z.mid(2, z.size() - 6)))));
  add("empty code", collection(recordOf(MNode::fixnum(1), name, code(""))));
  add("code is an Integer", collection(recordOf(MNode::fixnum(1), name, MNode::fixnum(7))));
  add("code is nil", collection(recordOf(MNode::fixnum(1), name, MNode::nil())));
  add("text with NUL, CR and bytes that are not UTF-8",
      collection(scriptRecord(1, "Bytes", QByteArray("a\0b\r\nc\xff\xfe\r", 9) + QByteArray(100000, 'x'))));

  // Encodings.
  for (const QByteArray& enc : canaryEncodingNames()) {
    add("name with encoding \"" + QString::fromLatin1(enc) + "\"",
        collection(recordOf(MNode::fixnum(1), encodingName(name, enc), code(z))));
    add("code with encoding \"" + QString::fromLatin1(enc) + "\"",
        collection(recordOf(MNode::fixnum(1), name, encodingName(code(z), enc))));
  }
  for (const char* enc : {"UTF-8", "Shift_JIS", "UTF-16LE", "UTF-7", "binary", "locale", "", "no-such-encoding"})
    add(QStringLiteral("name with encoding \"%1\"").arg(enc),
        collection(recordOf(MNode::fixnum(1), encodingName(MNode::string("\xc3\xa9t\xc3\xa9"), enc), code(z))));
  add("UTF-8 name",
      collection(recordOf(MNode::fixnum(1),
                          withIvars(MNode::string("\xc3\xa9t\xc3\xa9"), {{"E", MNode::atom(mt::True)}}), code(z))));
  add("US-ASCII name",
      collection(recordOf(MNode::fixnum(1), withIvars(name, {{"E", MNode::atom(mt::False)}}), code(z))));
  add("UTF-8 code", collection(recordOf(MNode::fixnum(1), name, withIvars(code(z), {{"E", MNode::atom(mt::True)}}))));
  add("encoding flag not true or false",
      collection(recordOf(MNode::fixnum(1), withIvars(name, {{"E", MNode::fixnum(1)}}), code(z))));
  add("encoding name not a String",
      collection(recordOf(MNode::fixnum(1), withIvars(name, {{"encoding", MNode::fixnum(5)}}), code(z))));
  add("encoding name with NUL",
      collection(recordOf(MNode::fixnum(1), encodingName(name, QByteArray("UTF-8\0x", 7)), code(z))));
  add("two encodings on one name",
      collection(recordOf(MNode::fixnum(1),
                          withIvars(name, {{"E", MNode::atom(mt::True)}, {"encoding", MNode::string("Shift_JIS")}}),
                          code(z))));
  {
    // As Ruby writes two Strings of one named encoding: the second links to the name.
    MNode second = withIvars(MNode::string("b"), {{"encoding", MNode::link(3)}});
    second.kids[1] = MNode::counted(mt::Symlink, 0);
    add("two names of one named encoding, the second linked",
        doc(MNode::array({recordOf(MNode::fixnum(1), encodingName(MNode::string("a"), "Shift_JIS"), code(z)),
                          recordOf(MNode::fixnum(2), second, code(z)), mainRecord()})));
  }
  add("instance variable on a name",
      collection(recordOf(MNode::fixnum(1), withIvars(name, {{"@x", MNode::fixnum(1)}}), code(z))));
  {
    // Symbol link to the :E of the first name.
    MNode second = withIvars(MNode::string("Two"), {});
    second.num = 1;
    second.kids.push_back(node(mt::Symlink, 0));
    second.kids.push_back(MNode::atom(mt::True));
    MNode badLink = second;
    badLink.kids[1].num = 5;
    const MNode first = recordOf(MNode::fixnum(1), withIvars(name, {{"E", MNode::atom(mt::True)}}), code(z));
    add("encoding by symbol link",
        doc(MNode::array({first, recordOf(MNode::fixnum(2), second, code(z)), mainRecord()})));
    add("symbol link to no symbol",
        doc(MNode::array({first, recordOf(MNode::fixnum(2), badLink, code(z)), mainRecord()})));
  }

  // Ids.
  add("two records with one id",
      doc(MNode::array({scriptRecord(5, "A", "a"), scriptRecord(5, "B", "b"), mainRecord(5)})));
  add("String id", collection(recordOf(MNode::string("1"), name, code(z))));
  add("Float id", collection(recordOf(MNode::bytes(mt::Float, "1.5"), name, code(z))));
  add("nil id", collection(recordOf(MNode::nil(), name, code(z))));
  add("negative id", collection(scriptRecord(-7, "Neg", kText)));
  add("id of 2^40", collection(recordOf(bignum('+', littleEndian(1ull << 40, 6)), name, code(z))));
  add("id of 2^100", collection(recordOf(bignum('+', QByteArray(12, '\0') + '\x10'), name, code(z))));
  add("id as a Bignum that fits 31 bits", collection(recordOf(bignum('+', littleEndian(12, 2)), name, code(z))));
  add("negative zero Bignum id", collection(recordOf(bignum('-', QByteArray(2, '\0')), name, code(z))));

  // Nesting, counts and lengths.
  for (int depth : {63, 64, 65, 100000}) {
    QByteArray nested(qsizetype(depth) * 2, '\0');
    for (int i = 0; i < depth; ++i) {
      nested[2 * i] = '[';
      nested[2 * i + 1] = '\x06';
    }
    add(QStringLiteral("name nested in %1 Arrays").arg(depth),
        head + serialize(MNode::fixnum(1)) + nested + "0" + serialize(code(z)) + tail);
  }
  add("Array count 2^31-1", "\x04\x08[\x04\xff\xff\xff\x7f" + serialize(mainRecord()));
  add("String length 2^31-1", head + serialize(MNode::fixnum(1)) + "\"\x04\xff\xff\xff\x7f" + "abc");
  add("negative String length", head + serialize(MNode::fixnum(1)) + "\"\xfa" + "abc");
  add("negative Array count", QByteArray("\x04\x08[\xfa"));
  {
    MNode root = MNode::array({scriptRecord(1, "A", "a"), mainRecord()});
    root.num = 3;
    add("collection count one too many", doc(root));
    root.num = 1;
    add("collection count one too few", doc(root));
  }
  add("record of 2", doc(MNode::array({MNode::array({MNode::fixnum(1), name}), mainRecord()})));
  add("record of 4", doc(MNode::array({MNode::array({MNode::fixnum(1), name, code(z), MNode::nil()}), mainRecord()})));
  add("record that is a String", doc(MNode::array({name, mainRecord()})));
  add("link to an object not there", collection(recordOf(MNode::fixnum(1), MNode::link(1000), code(z))));
  add("negative link", collection(recordOf(MNode::fixnum(1), MNode::link(-1), code(z))));
  add("link to a Fixnum's place", collection(recordOf(MNode::fixnum(1), MNode::link(2), MNode::link(2))));

  // Whole files.
  add("empty file", QByteArray());
  add("version only", QByteArray("\x04\x08"));
  add("format 4.7", QByteArrayLiteral("\x04\x07[\x00"));
  add("format 4.9", QByteArrayLiteral("\x04\x09[\x00"));
  add("empty collection", doc(MNode::array({})));
  add("collection is nil", doc(MNode::nil()));
  add("collection is a String", doc(MNode::string("abc")));
  add("collection is a Fixnum", doc(MNode::fixnum(5)));
  add("bytes after the end", collection(scriptRecord(1, "A", kText)) + QByteArrayLiteral("\x04\x08[\x00garbage"));
  for (int kind = 0; kind < oddObjectKinds(); ++kind) {
    for (int variant = 0; variant < 3; ++variant) {
      const MNode odd = oddObject(kind, variant);
      const QString t = QStringLiteral("'%1' (%2)").arg(QChar::fromLatin1(odd.type)).arg(variant);
      add("collection is " + t, doc(odd));
      add("name is " + t, collection(recordOf(MNode::fixnum(1), odd, code(z))));
      if (variant == 0) add("record is " + t, doc(MNode::array({odd, mainRecord()})));
    }
  }
  return all;
}

}  // namespace fuzz
