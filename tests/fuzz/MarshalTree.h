#pragma once
// Marshal 4.8 streams as a tree of their tokens, read and written back exactly.
// Every count and length is kept as written, apart from what it counts, so a
// mutation can make them disagree; a node can also stand for raw bytes.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace fuzz {

// Type bytes of the format.
namespace mt {
constexpr char Nil = '0', True = 'T', False = 'F', Fixnum = 'i', Bignum = 'l', Float = 'f', String = '"', Symbol = ':',
               Symlink = ';', Array = '[', Hash = '{', HashDef = '}', Regexp = '/', Object = 'o', Ivar = 'I',
               Extended = 'e', UClass = 'C', UserDef = 'u', UserMarshal = 'U', Struct = 'S', Class = 'c', Module = 'm',
               OldModule = 'M', Data = 'd', Link = '@';
}

// One token with what belongs to it. How the fields are used, by type:
//   i: num is the value; @ and ;: num is the index
//   " : f c m M: num is the declared length, data the bytes; / also extra = options
//   l: extra is the sign byte, num the declared count of 16-bit digits, data the digits
//   [: num is the count, kids the elements; { kids key, value, ...; } the same and the default last
//   o S: kids[0] the class symbol, num the pair count, then symbol, value pairs
//   I: kids[0] the object, num the pair count, then symbol, value pairs
//   e C U d: kids[0] the symbol, kids[1] the object; u: kids[0] the symbol, num and data the bytes
struct MNode {
  char type = mt::Nil;
  std::int64_t num = 0;
  QByteArray data;
  std::uint8_t extra = 0;
  std::vector<MNode> kids;
  QByteArray raw;  // when set, written instead of the node

  static MNode nil() { return MNode{}; }
  static MNode atom(char type);                       // nil, true, false
  static MNode counted(char type, std::int64_t num);  // i @ ; and the like
  static MNode fixnum(std::int64_t v);
  static MNode bytes(char type, const QByteArray& b);  // " : f c m M
  static MNode string(const QByteArray& b) { return bytes(mt::String, b); }
  static MNode symbol(const QByteArray& b) { return bytes(mt::Symbol, b); }
  static MNode array(std::vector<MNode> elements);
  static MNode link(std::int64_t index);
  static MNode rawBytes(const QByteArray& b);
  bool isRaw() const { return !raw.isEmpty(); }
};

struct MDoc {
  std::uint8_t major = 4, minor = 8;
  MNode root;
  QByteArray trailer;  // bytes after the root object
};

// The packed integer as Marshal writes it (values in the 32-bit signed range).
void appendLong(QByteArray& out, std::int64_t v);

QByteArray serialize(const MNode& node);
QByteArray serialize(const MDoc& doc);

struct ParseLimits {
  int depth = 1000;  // the reader recurses; deeper streams are not followed
  std::int64_t nodes = 5'000'000;
};

// The tree of a whole stream, or nothing (error tells why and where).
std::optional<MDoc> parseMarshal(const QByteArray& bytes, QString* error = nullptr, ParseLimits limits = {});

}  // namespace fuzz
