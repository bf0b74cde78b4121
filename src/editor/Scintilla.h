#pragma once
// The one code editor: a raw Scintilla window configured for Ruby scripts and
// driven only through Scintilla messages and notifications.
#include <Qsci/qsciscintillabase.h>

#include <QByteArray>
#include <QFlags>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
class TSciBraceHighlighter;
class TSciComponent;
class TSciLanguageManager;

// One row of the key map: a Scintilla command on a key with modifiers.
struct TSciKeyCommand {
  int Command;
  int Key;        // Scintilla key code (SCK_* or a character code)
  int Modifiers;  // SCMOD_SHIFT | SCMOD_CTRL | SCMOD_ALT
  int KeyDefinition() const { return Key | (Modifiers << 16); }
};

class TScintilla : public QsciScintillaBase {
  Q_OBJECT
 public:
  enum IndentOption { KeepIndent = 1, TabIndents = 2, BackSpaceUnIndents = 4, IndentationGuides = 8 };
  Q_DECLARE_FLAGS(Indentations, IndentOption)

  static inline const QByteArray DefaultWordChars =
      "!?$@_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

  explicit TScintilla(QWidget* parent = nullptr);
  ~TScintilla() override;

  // The whole text as bytes, unchanged (NUL bytes included).
  QByteArray Lines() const;
  void SetLines(const QByteArray& text);

  // Scrolls the caret's line to the middle of the view, as far as the text reaches.
  void CentreCaretLine();

  bool Modified() const;
  void SetSavePoint();
  void EmptyUndoBuffer();
  void* DocPointer() const;

  // Language
  TSciLanguageManager* LanguageManager() const { return m_langMgr; }
  void SetLanguageManager(TSciLanguageManager* manager);
  QString SelectedLanguage() const { return m_language; }
  void SetSelectedLanguage(const QString& name);  // always applies

  // Per-document settings (Scintilla keeps them with the document)
  Indentations Indentation() const;
  void SetIndentation(Indentations set);
  int TabWidth() const;
  void SetTabWidth(int width);
  int IndentWidth() const;
  void SetIndentWidth(int width);
  bool UseTabs() const;
  void SetUseTabs(bool on);
  int CodePage() const;
  void SetCodePage(int codePage);
  QByteArray WordChars() const;
  void SetWordChars(const QByteArray& chars);
  bool ReadOnly() const;
  void SetReadOnly(bool on);
  bool WordWrap() const;
  void SetWordWrap(bool on);

  bool BraceHilite() const { return m_braceHilite; }
  void SetBraceHilite(bool on);

  static const QList<TSciKeyCommand>& DefaultKeyCommands();
  const QList<TSciKeyCommand>& KeyCommands() const { return m_keys; }
  void SetKeyCommands(const QList<TSciKeyCommand>& keys);

  // The menu shown on a right click inside the text (the main window's document menu).
  QMenu* PopupMenu() const { return m_popup; }
  void SetPopupMenu(QMenu* menu) { m_popup = menu; }

  // The font that becomes style 32; a family the system lacks falls back to its fixed font.
  void SetEditorFont(const QFont& font);
  QFont EditorFont() const { return m_font; }
  static QFont DefaultEditorFont();

 signals:
  void OnSavePointReached();
  void OnSavePointLeft();
  // A right click inside the text; the popup menu, when set, is shown after it.
  void OnContextMenu(const QPoint& globalPos);

 protected:
  void contextMenuEvent(QContextMenuEvent* e) override;
  void changeEvent(QEvent* e) override;
  bool viewportEvent(QEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  void applySettings();
  void applyDefaultStyle();
  void applyLanguage();
  void applyFolding();
  friend class TSciComponent;
  void attachComponent(TSciComponent* c);
  void detachComponent(TSciComponent* c);

  TSciLanguageManager* m_langMgr = nullptr;
  QString m_language = QStringLiteral("null");
  bool m_keepIndent = true;
  bool m_braceHilite = true;
  QList<TSciKeyCommand> m_keys;
  QPointer<QMenu> m_popup;
  QFont m_font;
  QList<QPointer<TSciComponent>> m_components;  // in the order attached
  TSciBraceHighlighter* m_braces = nullptr;
  QList<QMetaObject::Connection> m_dispatch;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TScintilla::Indentations)
