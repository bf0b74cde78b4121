#pragma once
// Mutated script collections: a base (a fixture or a hand-made input) is read
// into its tokens, changed by structure a few times, written back, and
// sometimes changed as bytes afterwards. Input n of a seed is always the same.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <random>
#include <vector>

#include "MarshalTree.h"

namespace fuzz {

struct Base {
  QString name;
  MDoc doc;
  bool fixture = false;
};

struct Mutant {
  QByteArray bytes;
  QString base;
  QStringList steps;  // what was done, in order
};

class Mutator {
 public:
  explicit Mutator(std::vector<Base> bases) : m_bases(std::move(bases)) {}
  Mutant make(std::uint64_t seed, std::uint64_t index) const;

 private:
  std::vector<Base> m_bases;
};

}  // namespace fuzz
