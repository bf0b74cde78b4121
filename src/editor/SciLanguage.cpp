#include "editor/SciLanguage.h"

TSciStyle TSciStyle::New(int index) {
  TSciStyle s;
  s.StyleNumber = index;
  s.Name = QStringLiteral("Style[%1]").arg(index);
  return s;
}

TSciKeywords TSciKeywords::New(int index) {
  TSciKeywords k;
  k.KeywordListNumber = index;
  k.Name = QStringLiteral("Keywords[%1]").arg(index);
  return k;
}

TSciLangItem TSciLangItem::New(int index) {
  TSciLangItem item;
  item.Name = QStringLiteral("Language[%1]").arg(index);
  return item;
}

TSciLangItem* TSciLanguageManager::Find(const QString& name) {
  for (TSciLangItem& item : LanguageList)
    if (item.Name == name) return &item;
  return nullptr;
}

QString TSciLanguageManager::LexerFor(const QString& name) const {
  if (name.compare(QLatin1String("container"), Qt::CaseInsensitive) == 0) return QStringLiteral("container");
  for (const TSciLangItem& item : LanguageList)
    if (item.Name == name) return item.Lexer;
  return name;
}

TSciLangItem& TSciLanguageManager::Ensure(const QString& name) {
  if (TSciLangItem* item = Find(name)) return *item;
  TSciLangItem* null = Find(QStringLiteral("null"));
  if (!null) {
    TSciLangItem n = TSciLangItem::New(LanguageList.size());
    n.Name = QStringLiteral("null");
    n.Lexer = QStringLiteral("null");
    LanguageList.append(n);
    if (name == QLatin1String("null")) return LanguageList.last();
    null = &LanguageList.last();
  }
  TSciLangItem item = TSciLangItem::New(LanguageList.size());
  item.Name = name;
  item.Lexer = name;
  item.Styles = null->Styles;
  LanguageList.append(item);
  return LanguageList.last();
}

namespace {

struct StyleRow {
  int number;
  const char* name;
  QRgb fore;  // 0xFFFFFFFF: not set
  QRgb back;
};
constexpr QRgb none = 0xFFFFFFFFu;

// The Ruby lexer's states (0..31, 40, 41) and the fixed styles 33..37.
constexpr StyleRow rubyStyles[] = {
    {33, "LineNumbers", none, none},
    {34, "Ok Braces", 0x4385CD, none},
    {35, "Bad Braces", 0xFF0000, none},
    {36, "Control Chars", 0x000000, 0xC0C0C0},
    {37, "Indent Guide", 0x808080, none},
    {0, "White space", none, none},
    {1, "Error", 0xFF0000, none},
    {2, "Line Comment", 0x008000, none},
    {3, "POD", 0x007500, none},
    {4, "Number", 0x800000, none},
    {5, "Keyword", 0x0000FF, none},
    {6, "String", 0x800080, none},
    {7, "Single quoted string", 0xC1009B, none},
    {8, "Class name definition", none, none},
    {9, "Function or method name definition", none, none},
    {10, "Operators", 0x4385CD, none},
    {11, "Identifiers", none, none},
    {12, "Regex", 0x530059, none},
    {13, "Global", none, none},
    {14, "Symbol", none, none},
    {15, "Module Name", none, none},
    {16, "Instance Var", none, none},
    {17, "Class Var", none, none},
    {18, "Backtick", none, none},
    {19, "Data Section", none, none},
    {20, "Here Delimiter", none, none},
    {21, "Here Q", none, none},
    {22, "Here QQ", none, none},
    {23, "Here QX", none, none},
    {24, "String Q", none, none},
    {25, "String QQ", none, none},
    {26, "String QX", none, none},
    {27, "String QR", none, none},
    {28, "String QW", none, none},
    {29, "Word Demoted", none, none},
    {30, "StdIn", none, none},
    {31, "StdOut", none, none},
    {40, "StdErr", none, none},
    {41, "Upper Bound", none, none},
};

QColor rowColour(QRgb c) { return c == none ? clDefault : QColor::fromRgb(c); }

}  // namespace

TSciLangItem RubyLangItem() {
  TSciLangItem ruby;
  ruby.Name = QStringLiteral("Ruby");
  ruby.Lexer = QStringLiteral("ruby");
  ruby.NumStyleBits = 6;
  ruby.CommentBoxStart = ruby.CommentBoxMiddle = ruby.CommentBoxEnd = ruby.CommentBlock = QStringLiteral("#");
  for (const StyleRow& row : rubyStyles) {
    TSciStyle s;
    s.StyleNumber = row.number;
    s.Name = QString::fromLatin1(row.name);
    s.ForeColor = rowColour(row.fore);
    s.BackColor = rowColour(row.back);
    ruby.Styles.append(s);
  }
  auto words = [](const char* text) { return QString::fromLatin1(text).split(QLatin1Char(' ')); };
  ruby.Keywords = {
      {0, QStringLiteral("General Keywords"),
       words("__FILE__ and in or self __LINE__ defined? ensure redo super break false next then case nil retry "
             "true alias not return undef yield def unless begin module until BEGIN do rescue when else for "
             "while class elsif if end END")},
      {1, QStringLiteral("Indenting Keywords"),
       words("def unless begin module until BEGIN do rescue when else for while class elsif if")},
      {2, QStringLiteral("Unindenting Keywords"), words("end END")},
  };
  return ruby;
}
