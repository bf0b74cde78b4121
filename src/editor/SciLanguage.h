#pragma once
// Language definitions of the editor: lexer name, style table and keyword sets.
#include <QByteArray>
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

// A colour field that is left to the library.
inline const QColor clDefault = QColor();

struct TSciStyle {
  enum FontStyle { Bold = 1, Italic = 2, Underline = 4 };
  enum Case { CASE_MIXED = 0, CASE_UPPER = 1, CASE_LOWER = 2 };

  int StyleNumber = 0;
  QString Name;
  QString FontName;  // empty: not set
  int FontSize = 0;  // 0: not set
  int FontStyles = 0;
  QColor ForeColor = clDefault;
  QColor BackColor = clDefault;
  Case CharCase = CASE_MIXED;
  int CharacterSet = -1;  // -1: not set
  bool Visible = true;
  bool EolFilled = false;
  bool Changeable = true;
  bool HotSpot = false;

  static TSciStyle New(int index);
};

struct TSciKeywords {
  int KeywordListNumber = 0;
  QString Name;
  QStringList Keywords;

  static TSciKeywords New(int index);
};

struct TSciLangItem {
  QString Name;
  QString Lexer = QStringLiteral("null");
  QList<TSciStyle> Styles;
  QList<TSciKeywords> Keywords;
  int NumStyleBits = 5;  // negative: ask the lexer
  // Stored with the language; nothing reads them.
  QString AssignmentOperator = QStringLiteral("=");
  QString EndOfStatementOperator = QStringLiteral(";");
  QString CommentBoxStart = QStringLiteral("/*");
  QString CommentBoxMiddle = QStringLiteral("*");
  QString CommentBoxEnd = QStringLiteral("*/");
  QString CommentBlock = QStringLiteral("//");
  bool CommentAtLineStart = true;
  QString CommentStreamStart = QStringLiteral("/*");
  QString CommentStreamEnd = QStringLiteral("*/");

  static TSciLangItem New(int index);
};

class TSciLanguageManager {
 public:
  QList<TSciLangItem> LanguageList;

  // Exact (case-sensitive) lookup; nullptr when absent.
  TSciLangItem* Find(const QString& name);
  // The lexer a language name stands for: the item's lexer, else the name itself.
  QString LexerFor(const QString& name) const;
  // The item of a name, made on the spot (from the "null" item's styles) when missing.
  TSciLangItem& Ensure(const QString& name);
};

// The one language the program defines.
TSciLangItem RubyLangItem();
