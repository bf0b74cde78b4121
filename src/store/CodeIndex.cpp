#include "store/CodeIndex.h"

#include <algorithm>

namespace {
using Kind = TCodeSymbol::EKind;

QByteArray lastName(const QByteArray& path) {
  const qsizetype at = path.lastIndexOf("::");
  return at < 0 ? path : path.mid(at + 2);
}

bool listed(Kind k) {
  return k == Kind::Class || k == Kind::Module || k == Kind::Method || k == Kind::SingletonMethod ||
         k == Kind::Attribute || k == Kind::Alias;
}
}  // namespace

void TCodeIndex::changed() {
  ++m_version;
  m_byNameMade = false;
}

void TCodeIndex::Set(ScriptId id, TScriptIndex index, const QByteArray& text) {
  TEntry& e = m_scripts[id.Value()];
  if (!m_order.contains(id.Value())) m_order << id.Value();
  e.index = std::move(index);
  e.text = text;
  e.indexed = true;
  e.lineStarts.clear();
  changed();
}

void TCodeIndex::SetScripts(const QList<std::pair<ScriptId, QByteArray>>& scripts) {
  QList<qint64> order;
  QHash<qint64, TEntry> kept;
  for (const auto& [id, name] : scripts) {
    if (kept.contains(id.Value())) continue;
    order << id.Value();
    TEntry e = m_scripts.take(id.Value());
    e.name = name;
    kept.insert(id.Value(), std::move(e));
  }
  // A script not indexed yet has an empty index until it is.
  m_scripts = std::move(kept);
  m_order = order;
  changed();
}

void TCodeIndex::Clear() {
  m_scripts.clear();
  m_order.clear();
  changed();
}

int TCodeIndex::Indexed() const {
  int n = 0;
  for (const TEntry& e : m_scripts) n += e.indexed ? 1 : 0;
  return n;
}

const TScriptIndex* TCodeIndex::Of(ScriptId id) const {
  const auto it = m_scripts.constFind(id.Value());
  return it == m_scripts.constEnd() ? nullptr : &it->index;
}

QByteArray TCodeIndex::Text(ScriptId id) const { return m_scripts.value(id.Value()).text; }
QByteArray TCodeIndex::Name(ScriptId id) const { return m_scripts.value(id.Value()).name; }

QByteArray TCodeIndex::LineOf(ScriptId id, int line) const {
  const std::optional<std::pair<qsizetype, qsizetype>> range = LineRange(id, line);
  if (!range) return {};
  const QByteArray& text = m_scripts[id.Value()].text;
  qsizetype to = range->second;
  while (to > range->first && (text[to - 1] == '\n' || text[to - 1] == '\r')) --to;
  return text.mid(range->first, to - range->first);
}

std::optional<std::pair<qsizetype, qsizetype>> TCodeIndex::LineRange(ScriptId id, int line) const {
  const auto it = m_scripts.constFind(id.Value());
  if (it == m_scripts.constEnd() || line < 1) return std::nullopt;
  const TEntry& e = *it;
  if (e.lineStarts.isEmpty()) {
    // Lines end as the editor ends them: CR LF, LF, or a lone CR.
    QList<qsizetype>& starts = const_cast<QList<qsizetype>&>(e.lineStarts);
    starts << 0;
    for (qsizetype i = 0; i < e.text.size(); ++i) {
      if (e.text[i] == '\r' && i + 1 < e.text.size() && e.text[i + 1] == '\n') ++i;
      if (e.text[i] == '\n' || e.text[i] == '\r') starts << i + 1;
    }
  }
  if (line > e.lineStarts.size()) return std::nullopt;
  const qsizetype from = e.lineStarts[line - 1];
  const qsizetype to = line < e.lineStarts.size() ? e.lineStarts[line] : e.text.size();
  return std::make_pair(from, to);
}

const QHash<QByteArray, QList<std::pair<qint64, int>>>& TCodeIndex::byName() const {
  if (m_byNameMade) return m_byName;
  m_byName.clear();
  m_superclasses.clear();
  m_includes.clear();
  m_types.clear();
  for (const qint64 id : m_order) {
    const QList<TCodeSymbol>& symbols = m_scripts[id].index.Symbols;
    for (int i = 0; i < symbols.size(); ++i) {
      const TCodeSymbol& s = symbols[i];
      if (s.Kind == Kind::Include) {  // no definition: where the owner's methods come from
        QByteArrayList& modules = m_includes[s.Owner];
        if (!modules.contains(s.Name)) modules << s.Name;
        continue;
      }
      if (s.IsType()) m_types.insert(s.Path());
      m_byName[s.IsType() ? lastName(s.Name) : s.Name].append({id, i});
      if (s.Kind == Kind::Class && !s.Detail.isEmpty() && !m_superclasses.contains(s.Path()))
        m_superclasses.insert(s.Path(), s.Detail);
    }
  }
  m_byNameMade = true;
  return m_byName;
}

QByteArray TCodeIndex::resolve(const QByteArray& scope, const QByteArray& name) const {
  if (name.startsWith("::")) return name.mid(2);
  for (QByteArray at = scope; !at.isEmpty();) {
    if (m_types.contains(at + "::" + name)) return at + "::" + name;
    const qsizetype cut = at.lastIndexOf("::");
    at = cut < 0 ? QByteArray() : at.left(cut);
  }
  return name;
}

QByteArrayList TCodeIndex::Ancestors(const QByteArray& classPath) const {
  byName();
  QByteArrayList out;
  auto add = [&](const QByteArray& c) {
    if (c == classPath || out.contains(c)) return false;
    out << c;
    return true;
  };
  auto modulesOf = [&](const QByteArray& c) {
    const QByteArrayList modules = m_includes.value(c);
    for (auto it = modules.crbegin(); it != modules.crend(); ++it) add(resolve(c, *it));
  };
  modulesOf(classPath);
  QByteArray at = classPath;
  while (out.size() < 64) {
    // A superclass is written as seen from where the class is: A::B < C may mean A::C.
    const QByteArray super = m_superclasses.value(at);
    if (super.isEmpty() || !add(resolve(at, super))) break;
    at = out.last();
    modulesOf(at);
  }
  return out;
}

QList<TCodeIndex::TDefinition> TCodeIndex::Definitions(const QByteArray& name, const TReceiverHint& hint,
                                                       int* nearest) const {
  QList<TDefinition> out;
  if (nearest) *nearest = 0;
  if (name.isEmpty()) return out;
  const auto& names = byName();
  QList<std::pair<qint64, int>> found = names.value(name);
  // A writer's call (x = 1 after a dot, or the name x=) finds the attribute x.
  if (name.endsWith('=') && name.size() > 1)
    for (const auto& at : names.value(name.chopped(1)))
      if (m_scripts[at.first].index.Symbols[at.second].Kind == Kind::Attribute) found << at;
  for (const auto& [id, i] : found) {
    const TEntry& e = m_scripts[id];
    out.append({ScriptId(id), e.name, e.index.Symbols[i]});
  }
  if (hint.Class.isEmpty()) return out;
  QByteArrayList chain{hint.Class};
  chain << Ancestors(hint.Class);
  if (!chain.contains("Object")) chain << "Object";  // where the top-level methods are
  // Nearest class first; of one class, the kind of method the receiver calls first.
  auto rank = [&](const TDefinition& d) {
    const QByteArray owner = d.Symbol.Owner.isEmpty() ? QByteArray("Object") : d.Symbol.Owner;
    const qsizetype at = d.Symbol.IsType() ? -1 : chain.indexOf(owner);
    const bool own = d.Symbol.Kind == Kind::SingletonMethod ? hint.ClassItself : !hint.ClassItself;
    return at < 0 ? int(chain.size()) * 2 + 2 : int(at) * 2 + (own ? 0 : 1);
  };
  QList<std::pair<int, TDefinition>> ranked;
  for (TDefinition& d : out) ranked.append({rank(d), std::move(d)});
  std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  out.clear();
  for (auto& [r, d] : ranked) {
    if (nearest && r % 2 == 0 && r == ranked.first().first && r < int(chain.size()) * 2) ++*nearest;
    out.append(std::move(d));
  }
  return out;
}

QList<TCodeIndex::TUse> TCodeIndex::Uses(const QByteArray& name) const {
  QList<TUse> out;
  for (const qint64 id : m_order) {
    const TEntry& e = m_scripts[id];
    const auto it = e.index.Uses.constFind(name);
    if (it == e.index.Uses.constEnd()) continue;
    for (const TCodeUse& u : *it) out.append({ScriptId(id), e.name, u.Line, u.Column});
  }
  return out;
}

QList<TCodeIndex::TDefinition> TCodeIndex::Outline(std::optional<ScriptId> only) const {
  QList<TDefinition> out;
  for (const qint64 id : m_order) {
    if (only && only->Value() != id) continue;
    const TEntry& e = m_scripts[id];
    for (const TCodeSymbol& s : e.index.Symbols)
      if (listed(s.Kind)) out.append({ScriptId(id), e.name, s});
  }
  return out;
}

TReceiverHint TCodeIndex::SelfAt(ScriptId id, int line) const {
  TReceiverHint hint;
  const TScriptIndex* index = Of(id);
  if (!index) return hint;
  // Symbols come in the order of the text: the last one around the line is the innermost.
  const TCodeSymbol* type = nullptr;
  const TCodeSymbol* method = nullptr;
  for (const TCodeSymbol& s : index->Symbols) {
    if (s.Line > line) break;
    if (s.EndLine < line) continue;
    if (s.IsType()) type = &s;
    if (s.IsMethod()) method = &s;
  }
  if (method && type && method->Line < type->Line) method = nullptr;  // a class inside a method's lines
  if (method) {
    hint.Class = method->Owner;
    hint.ClassItself = method->Kind == Kind::SingletonMethod;
    if (hint.Class.isEmpty()) hint.Class = "Object";  // a top-level method is Object's
  } else if (type) {
    hint.Class = type->Path();
    hint.ClassItself = true;  // self in a class body is the class
  }
  return hint;
}
