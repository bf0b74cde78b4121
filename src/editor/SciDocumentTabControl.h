#pragma once
// Several documents in the one editor: a tab per Scintilla document, each
// remembering the editor's view of it while another tab is shown.
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <memory>

#include "editor/Scintilla.h"
class QTabBar;
class TSciDocumentTabControl;

class TSciDoc {
 public:
  ~TSciDoc();
  TSciDoc(const TSciDoc&) = delete;
  TSciDoc& operator=(const TSciDoc&) = delete;

  void* Document() const { return m_doc; }
  int Index() const { return m_index; }

  QString TabName() const { return m_tabName; }
  void SetTabName(const QString& name);
  QString FileName() const { return m_fileName; }
  void SetFileName(const QString& name);
  QString Highlighter() const { return m_highlighter; }
  void SetHighlighter(const QString& language);
  bool Modified() const { return m_modified; }
  void SetModified(bool modified);
  bool ReadOnly() const { return m_readOnly; }
  QByteArray WordChars() const { return m_wordChars; }
  void SetWordChars(const QByteArray& chars);
  int CodePage() const { return m_codePage; }
  void SetCodePage(int codePage);
  TScintilla::Indentations Indentation() const { return m_indentation; }
  void SetIndentation(TScintilla::Indentations set);
  int TabWidth() const { return m_tabWidth; }
  void SetTabWidth(int width);
  int IndentWidth() const { return m_indentWidth; }
  void SetIndentWidth(int width);
  bool UseTabs() const { return m_useTabs; }
  void SetUseTabs(bool on);

  long SelStart() const { return m_selStart; }
  long SelLength() const { return m_selLength; }
  long FirstLineInView() const { return m_firstLine; }

 private:
  friend class TSciDocumentTabControl;
  TSciDoc(TSciDocumentTabControl* owner, void* doc);
  TScintilla* shownIn() const;  // the editor, when this record's document is in it

  TSciDocumentTabControl* m_owner;
  void* m_doc;
  int m_index = 0;
  QString m_tabName;
  QString m_fileName;
  QString m_highlighter = QStringLiteral("null");
  bool m_modified = false;
  bool m_readOnly = false;
  QByteArray m_wordChars = "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  int m_codePage = 0;
  long m_selStart = 0;
  long m_selLength = 0;
  long m_firstLine = 0;
  QList<QPair<long, bool>> m_foldStates;
  TScintilla::Indentations m_indentation;
  int m_tabWidth = 0;
  int m_indentWidth = 0;
  bool m_useTabs = false;
};

class TSciDocumentTabControl : public QWidget {
  Q_OBJECT
 public:
  explicit TSciDocumentTabControl(QWidget* parent = nullptr);
  ~TSciDocumentTabControl() override;

  TScintilla* Editor() const { return m_editor; }
  void SetEditor(TScintilla* editor);

  QString DefaultExt() const { return m_defaultExt; }
  void SetDefaultExt(const QString& ext);
  QString UntitledCaption() const;

  int DocumentCount() const;
  TSciDoc* Document(int index) const;
  TSciDoc* ActiveDocument() const;
  int ActiveIndex() const;
  int AddDocument(const QString& tabName = QString(), const QString& fileName = QString());
  void CloseDocument(int index, bool askFirst);
  void ActivateDocument(int index);
  static bool IsUntitled(const TSciDoc* doc);

  QTabBar* TabBar() const { return m_tabBar; }
  // The caption as drawn: number (with accelerator for the first nine) and name.
  QString TabCaption(int index) const;
  // The hint over a tab: "Language: " and its highlighter, adjustable by OnTabHint.
  QString TabHint(int index);
  void SetTabPopupMenu(QMenu* menu) { m_tabPopup = menu; }

 signals:
  void OnChange();
  void OnChanging();
  void OnClosing(int tabIndex, bool& allowClose);
  void OnDetectHighlighter(const QString& extension, QString& language);
  void OnOpenedAndInited(int tabIndex, TSciDoc* doc);
  void OnTabHint(int tabIndex, QString& hintText, TSciDoc* doc);
  void OnTabContextMenu(const QPoint& globalPos);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TSciDoc;
  void resetDocuments();
  void dropDocuments();
  void recordViewState(TSciDoc* doc);
  void showRecord(TSciDoc* doc);
  void selectSilently(int index);
  void selectWithEvents(int index);
  void userChanged(int index);
  void captionChanged(TSciDoc* doc);
  QString detectHighlighter(const QString& extension);
  TSciDoc* shownRecord() const;

  QTabBar* m_tabBar;
  QPointer<TScintilla> m_editor;
  std::vector<std::unique_ptr<TSciDoc>> m_docs;
  QString m_defaultExt = QStringLiteral(".txt");
  QPointer<QMenu> m_tabPopup;
  int m_silent = 0;
  int m_shown = -1;  // tab whose record is in the editor, as far as the bar is concerned
};
