#pragma once
// Whether a resave kept every value of the input it was given.
#include <QByteArray>
#include <QString>

#include "MarshalValue.h"

namespace fuzz {

struct ResaveVerdict {
  enum Kind { Same, Changed, EncodingChanged, Unchecked };
  Kind kind = Same;
  QString detail;
  bool trailing = false;  // the input had bytes after its end
};

ResaveVerdict checkResave(const QByteArray& input, const QByteArray& resaved, const EncodingNames& encodings);

}  // namespace fuzz
