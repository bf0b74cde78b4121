#include "ResaveCheck.h"

#include <QHash>

namespace fuzz {

namespace {

// The records (Arrays in the collection) whose id an earlier record has too: the
// store may give them fresh ids on loading.
std::vector<size_t> duplicateIds(const MGraph& g) {
  std::vector<size_t> out;
  const MValue& root = g.values[size_t(g.root)];
  if (root.kind != MValue::Array) return out;
  std::vector<int> ids(root.kids.size(), -1);
  QHash<QByteArray, std::vector<size_t>> byKey;  // a rough key, then the full comparison
  for (size_t i = 0; i < root.kids.size(); ++i) {
    const MValue& r = g.values[size_t(root.kids[i])];
    if (r.kind != MValue::Array || r.kids.empty()) continue;
    ids[i] = r.kids[0];
    const MValue& id = g.values[size_t(ids[i])];
    std::vector<size_t>& same = byKey[QByteArray::number(int(id.kind)) + ':' + id.bytes.left(64)];
    for (size_t j : same) {
      const Difference d = compareValues(g, ids[j], g, ids[i], 100000);
      if (!d.value && !d.undecided) {
        out.push_back(i);
        break;
      }
    }
    same.push_back(i);
  }
  return out;
}

// Takes the ids of those records out of both graphs, where the resave gave them
// Integers: each such place gets a copy of its record with nil for the id, so a
// record that other places share keeps its id there.
void forgetRenumbered(MGraph& before, MGraph& after) {
  if (after.values[size_t(after.root)].kind != MValue::Array ||
      after.values[size_t(after.root)].kids.size() != before.values[size_t(before.root)].kids.size())
    return;
  auto withoutId = [](MGraph& g, size_t place) {
    MValue copy = g.values[size_t(g.values[size_t(g.root)].kids[place])];
    copy.kids[0] = 0;
    g.values.push_back(std::move(copy));
    g.values[size_t(g.root)].kids[place] = int(g.values.size() - 1);
  };
  for (size_t i : duplicateIds(before)) {
    const MValue& a = after.values[size_t(after.values[size_t(after.root)].kids[i])];
    if (a.kind != MValue::Array || a.kids.empty() || after.values[size_t(a.kids[0])].kind != MValue::Integer) continue;
    withoutId(before, i);
    withoutId(after, i);
  }
}

}  // namespace

ResaveVerdict checkResave(const QByteArray& input, const QByteArray& resaved, const EncodingNames& encodings) {
  QString why;
  // What the store was given: when this reader cannot follow it, nothing can be said.
  auto in = parseMarshal(input, &why);
  if (!in) return {ResaveVerdict::Unchecked, "input not read here: " + why};
  const bool trailing = !in->trailer.isEmpty();
  auto before = loadValues(*in, encodings, &why);
  if (!before) return {ResaveVerdict::Unchecked, "input not loaded here: " + why};
  // What it wrote must be Marshal data through and through.
  auto out = parseMarshal(resaved, &why);
  if (!out) return {ResaveVerdict::Changed, "the resaved file is not Marshal data: " + why};
  if (!out->trailer.isEmpty()) return {ResaveVerdict::Changed, "the resaved file has bytes after its end"};
  auto after = loadValues(*out, encodings, &why);
  if (!after) return {ResaveVerdict::Changed, "the resaved file does not load: " + why};
  forgetRenumbered(*before, *after);
  const Difference d = compareValues(*before, *after);
  if (d.value) return {ResaveVerdict::Changed, d.where, trailing};
  if (d.encoding) return {ResaveVerdict::EncodingChanged, d.where, trailing};
  if (d.undecided) return {ResaveVerdict::Unchecked, "too many values to compare", trailing};
  return {ResaveVerdict::Same, {}, trailing};
}

}  // namespace fuzz
