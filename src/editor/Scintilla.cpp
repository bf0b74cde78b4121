#include "editor/Scintilla.h"

#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QMenu>

#include "editor/SciBraceHighlighter.h"
#include "editor/SciComponent.h"
#include "editor/SciKeepIndent.h"
#include "editor/SciLanguage.h"

namespace {
using B = QsciScintillaBase;
constexpr int S = B::SCMOD_SHIFT, C = B::SCMOD_CTRL, A = B::SCMOD_ALT;

// Scintilla's standard map, with paragraph and word-part movement on Ctrl+Alt.
const QList<TSciKeyCommand> keyTable = {
    // Arrows
    {B::SCI_LINEDOWN, B::SCK_DOWN, 0},
    {B::SCI_LINEDOWNEXTEND, B::SCK_DOWN, S},
    {B::SCI_LINESCROLLDOWN, B::SCK_DOWN, C},
    {B::SCI_LINEDOWNRECTEXTEND, B::SCK_DOWN, A | S},
    {B::SCI_LINEUP, B::SCK_UP, 0},
    {B::SCI_LINEUPEXTEND, B::SCK_UP, S},
    {B::SCI_LINESCROLLUP, B::SCK_UP, C},
    {B::SCI_LINEUPRECTEXTEND, B::SCK_UP, A | S},
    {B::SCI_PARAUP, B::SCK_UP, C | A},
    {B::SCI_PARAUPEXTEND, B::SCK_UP, C | A | S},
    {B::SCI_PARADOWN, B::SCK_DOWN, C | A},
    {B::SCI_PARADOWNEXTEND, B::SCK_DOWN, C | A | S},
    {B::SCI_CHARLEFT, B::SCK_LEFT, 0},
    {B::SCI_CHARLEFTEXTEND, B::SCK_LEFT, S},
    {B::SCI_WORDLEFT, B::SCK_LEFT, C},
    {B::SCI_WORDLEFTEXTEND, B::SCK_LEFT, C | S},
    {B::SCI_CHARLEFTRECTEXTEND, B::SCK_LEFT, A | S},
    {B::SCI_CHARRIGHT, B::SCK_RIGHT, 0},
    {B::SCI_CHARRIGHTEXTEND, B::SCK_RIGHT, S},
    {B::SCI_WORDRIGHT, B::SCK_RIGHT, C},
    {B::SCI_WORDRIGHTEXTEND, B::SCK_RIGHT, C | S},
    {B::SCI_CHARRIGHTRECTEXTEND, B::SCK_RIGHT, A | S},
    {B::SCI_WORDPARTLEFT, B::SCK_LEFT, C | A},
    {B::SCI_WORDPARTLEFTEXTEND, B::SCK_LEFT, C | A | S},
    {B::SCI_WORDPARTRIGHT, B::SCK_RIGHT, C | A},
    {B::SCI_WORDPARTRIGHTEXTEND, B::SCK_RIGHT, C | A | S},
    // Home and End
    {B::SCI_VCHOME, B::SCK_HOME, 0},
    {B::SCI_VCHOMEEXTEND, B::SCK_HOME, S},
    {B::SCI_VCHOMERECTEXTEND, B::SCK_HOME, A | S},
    {B::SCI_DOCUMENTSTART, B::SCK_HOME, C},
    {B::SCI_DOCUMENTSTARTEXTEND, B::SCK_HOME, C | S},
    {B::SCI_HOMEDISPLAY, B::SCK_HOME, A},
    {B::SCI_LINEEND, B::SCK_END, 0},
    {B::SCI_LINEENDEXTEND, B::SCK_END, S},
    {B::SCI_DOCUMENTEND, B::SCK_END, C},
    {B::SCI_DOCUMENTENDEXTEND, B::SCK_END, C | S},
    {B::SCI_LINEENDDISPLAY, B::SCK_END, A},
    {B::SCI_LINEENDRECTEXTEND, B::SCK_END, A | S},
    // Pages
    {B::SCI_PAGEUP, B::SCK_PRIOR, 0},
    {B::SCI_PAGEUPEXTEND, B::SCK_PRIOR, S},
    {B::SCI_PAGEUPRECTEXTEND, B::SCK_PRIOR, A | S},
    {B::SCI_PAGEDOWN, B::SCK_NEXT, 0},
    {B::SCI_PAGEDOWNEXTEND, B::SCK_NEXT, S},
    {B::SCI_PAGEDOWNRECTEXTEND, B::SCK_NEXT, A | S},
    // Delete, Insert, Escape, Backspace
    {B::SCI_CLEAR, B::SCK_DELETE, 0},
    {B::SCI_CUT, B::SCK_DELETE, S},
    {B::SCI_DELWORDRIGHT, B::SCK_DELETE, C},
    {B::SCI_DELLINERIGHT, B::SCK_DELETE, C | S},
    {B::SCI_EDITTOGGLEOVERTYPE, B::SCK_INSERT, 0},
    {B::SCI_PASTE, B::SCK_INSERT, S},
    {B::SCI_COPY, B::SCK_INSERT, C},
    {B::SCI_CANCEL, B::SCK_ESCAPE, 0},
    {B::SCI_DELETEBACK, B::SCK_BACK, 0},
    {B::SCI_DELETEBACK, B::SCK_BACK, S},
    {B::SCI_DELWORDLEFT, B::SCK_BACK, C},
    {B::SCI_UNDO, B::SCK_BACK, A},
    {B::SCI_DELLINELEFT, B::SCK_BACK, C | S},
    // Letters
    {B::SCI_UNDO, 'Z', C},
    {B::SCI_REDO, 'Y', C},
    {B::SCI_CUT, 'X', C},
    {B::SCI_COPY, 'C', C},
    {B::SCI_PASTE, 'V', C},
    {B::SCI_SELECTALL, 'A', C},
    {B::SCI_LINECUT, 'L', C},
    {B::SCI_LINEDELETE, 'L', C | S},
    {B::SCI_LINECOPY, 'T', C | S},
    {B::SCI_LINETRANSPOSE, 'T', C},
    {B::SCI_SELECTIONDUPLICATE, 'D', C},
    {B::SCI_LOWERCASE, 'U', C},
    {B::SCI_UPPERCASE, 'U', C | S},
    // Tab, Enter, keypad
    {B::SCI_TAB, B::SCK_TAB, 0},
    {B::SCI_BACKTAB, B::SCK_TAB, S},
    {B::SCI_NEWLINE, B::SCK_RETURN, 0},
    {B::SCI_NEWLINE, B::SCK_RETURN, S},
    {B::SCI_ZOOMIN, B::SCK_ADD, C},
    {B::SCI_ZOOMOUT, B::SCK_SUBTRACT, C},
    {B::SCI_SETZOOM, B::SCK_DIVIDE, C},
};

// The system's fixed-pitch font under its real family name ("monospace" is only an alias).
QFont fixedFallback(int pointSize) {
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setFamily(QFontInfo(font).family());
  font.setPointSize(pointSize);
  return font;
}

}  // namespace

const QList<TSciKeyCommand>& TScintilla::DefaultKeyCommands() { return keyTable; }

TScintilla::TScintilla(QWidget* parent) : QsciScintillaBase(parent), m_font(DefaultEditorFont()) {
  connect(this, &QsciScintillaBase::SCN_SAVEPOINTREACHED, this, &TScintilla::OnSavePointReached);
  connect(this, &QsciScintillaBase::SCN_SAVEPOINTLEFT, this, &TScintilla::OnSavePointLeft);
  // Components get the notifications, the one attached last first; one that
  // detaches (or goes) meanwhile is passed over.
  auto each = [this](auto&& call) {
    const QList<QPointer<TSciComponent>> now = m_components;
    for (auto it = now.crbegin(); it != now.crend(); ++it)
      if (*it && m_components.contains(*it)) call(it->data());
  };
  m_dispatch = {connect(this, &QsciScintillaBase::SCN_UPDATEUI, this,
                        [each](int u) { each([u](TSciComponent* c) { c->UpdateUi(u); }); }),
                connect(this, &QsciScintillaBase::SCN_CHARADDED, this,
                        [each](int ch) { each([ch](TSciComponent* c) { c->CharAdded(ch); }); }),
                connect(this, &QsciScintillaBase::SCN_CALLTIPCLICK, this,
                        [each](int part) { each([part](TSciComponent* c) { c->CallTipClicked(part); }); })};
  m_braces = new TSciBraceHighlighter(this);
  m_braces->SetEditor(this);
  (new TSciKeepIndent(this))->SetEditor(this);
  applySettings();
  SetKeyCommands(keyTable);
}

TScintilla::~TScintilla() {
  // The base class may still notify while it goes, when the list is gone.
  for (const QMetaObject::Connection& c : m_dispatch) disconnect(c);
  for (const QPointer<TSciComponent>& c : QList(m_components))
    if (c) c->SetEditor(nullptr);
}

QFont TScintilla::DefaultEditorFont() {
  QFont font(QStringLiteral("Courier New"), 9);
  if (!QFontDatabase::hasFamily(font.family())) {
    // Linux systems rarely carry it; take the system's fixed-pitch font at the same size.
    font = fixedFallback(9);
  }
  font.setBold(false);
  font.setItalic(false);
  font.setUnderline(false);
  return font;
}

void TScintilla::applySettings() {
  setFrameStyle(QFrame::NoFrame);
  SendScintilla(SCI_USEPOPUP, SC_POPUP_NEVER);
  SendScintilla(SCI_SETEOLMODE, SC_EOL_LF);
  SendScintilla(SCI_CONVERTEOLS, SC_EOL_LF);
  SetIndentation(KeepIndent | TabIndents | BackSpaceUnIndents);
  SendScintilla(SCI_SETINDENT, 2);
  SendScintilla(SCI_SETTABWIDTH, 2);
  SendScintilla(SCI_SETUSETABS, 0);  // indentation is made of spaces, as in every script document
  SendScintilla(SCI_SETMARGINLEFT, 0, 1L);
  SendScintilla(SCI_SETMARGINRIGHT, 0, 1L);
  SendScintilla(SCI_SETCODEPAGE, SC_CP_UTF8);

  SendScintilla(SCI_SETCARETFORE, QColor(Qt::black));
  SendScintilla(SCI_SETCARETWIDTH, 1);
  SendScintilla(SCI_SETCARETPERIOD, 500);
  SendScintilla(SCI_SETCARETLINEBACK, QColor(0xFF, 0xFF, 0x00));
  SendScintilla(SCI_SETCARETLINEBACKALPHA, SC_ALPHA_NOALPHA);
  SendScintilla(SCI_SETCARETLINEVISIBLE, 0);

  SendScintilla(SCI_SETVIEWWS, SCWS_INVISIBLE);
  SendScintilla(SCI_SETOVERTYPE, 0);
  SendScintilla(SCI_SETVIEWEOL, 0);
  SendScintilla(SCI_SETENDATLASTLINE, 1);
  SendScintilla(SCI_SETHSCROLLBAR, 1);
  SendScintilla(SCI_SETVSCROLLBAR, 1);
  SendScintilla(SCI_SETSCROLLWIDTHTRACKING, 0);
  SendScintilla(SCI_SETPASTECONVERTENDINGS, 1);

  SendScintilla(SCI_SETHOTSPOTACTIVEFORE, 1, QColor(0x00, 0x00, 0xFF));
  SendScintilla(SCI_SETHOTSPOTACTIVEUNDERLINE, 1);
  SendScintilla(SCI_SETHOTSPOTSINGLELINE, 0);

  const QPalette pal = palette();
  SendScintilla(SCI_SETSELFORE, 1, pal.color(QPalette::HighlightedText));
  SendScintilla(SCI_SETSELBACK, 1, pal.color(QPalette::Highlight));
  for (int marker = 25; marker <= 31; ++marker) {
    SendScintilla(SCI_MARKERSETFORE, marker, pal.color(QPalette::Light));
    SendScintilla(SCI_MARKERSETBACK, marker, pal.color(QPalette::Dark));
  }
  SendScintilla(SCI_SETFOLDMARGINHICOLOUR, 1, pal.color(QPalette::Button));
  SendScintilla(SCI_SETFOLDMARGINCOLOUR, 1, pal.color(QPalette::Button));
  SendScintilla(SCI_MARKERDEFINE, 0, SC_MARK_CIRCLE);  // bookmark

  // Fold markers: the box set (shown only if folding were on).
  SendScintilla(SCI_MARKERDEFINE, SC_MARKNUM_FOLDEROPEN, SC_MARK_BOXMINUS);
  SendScintilla(SCI_MARKERDEFINE, SC_MARKNUM_FOLDER, SC_MARK_BOXPLUS);
  SendScintilla(SCI_MARKERDEFINE, SC_MARKNUM_FOLDERSUB, SC_MARK_VLINE);
  SendScintilla(SCI_MARKERDEFINE, SC_MARKNUM_FOLDERTAIL, SC_MARK_LCORNER);
  SendScintilla(SCI_MARKERDEFINE, SC_MARKNUM_FOLDEREND, SC_MARK_BOXPLUSCONNECTED);
  SendScintilla(SCI_MARKERDEFINE, SC_MARKNUM_FOLDEROPENMID, SC_MARK_BOXMINUSCONNECTED);
  SendScintilla(SCI_MARKERDEFINE, SC_MARKNUM_FOLDERMIDTAIL, SC_MARK_TCORNER);
  SendScintilla(SCI_SETFOLDFLAGS, SC_FOLDFLAG_LINEAFTER_CONTRACTED);  // 16: below if not expanded

  // Margins: line numbers only.
  SendScintilla(SCI_SETMARGINTYPEN, 0, SC_MARGIN_NUMBER);
  SendScintilla(SCI_SETMARGINWIDTHN, 0, 32);
  SendScintilla(SCI_SETMARGINSENSITIVEN, 0, 0L);
  for (int m = 1; m <= 4; ++m) {
    SendScintilla(SCI_SETMARGINTYPEN, m, SC_MARGIN_SYMBOL);
    SendScintilla(SCI_SETMARGINWIDTHN, m, 0L);
    SendScintilla(SCI_SETMARGINSENSITIVEN, m, m == 2 ? 1L : 0L);
  }

  SetWordWrap(false);
  SendScintilla(SCI_SETWRAPVISUALFLAGS, SC_WRAPVISUALFLAG_NONE);
  SendScintilla(SCI_SETLAYOUTCACHE, SC_CACHE_CARET);
  SendScintilla(SCI_HIDESELECTION, 0);
  SendScintilla(SCI_SETEDGEMODE, EDGE_LINE);
  SendScintilla(SCI_SETEDGECOLUMN, 80);
  SendScintilla(SCI_SETEDGECOLOUR, QColor(0xC0, 0xC0, 0xC0));
  SetWordChars(DefaultWordChars);
  SendScintilla(SCI_SETCONTROLCHARSYMBOL, 0);

  applyDefaultStyle();
  applyFolding();
}

void TScintilla::applyDefaultStyle() {
  const QByteArray family = m_font.family().toUtf8();
  SendScintilla(SCI_STYLESETFONT, STYLE_DEFAULT, family.constData());
  SendScintilla(SCI_STYLESETSIZE, STYLE_DEFAULT, m_font.pointSize() > 0 ? m_font.pointSize() : 9);
  SendScintilla(SCI_STYLESETCHARACTERSET, STYLE_DEFAULT, SC_CHARSET_ANSI);
  SendScintilla(SCI_STYLESETITALIC, STYLE_DEFAULT, m_font.italic() ? 1L : 0L);
  SendScintilla(SCI_STYLESETBOLD, STYLE_DEFAULT, m_font.bold() ? 1L : 0L);
  SendScintilla(SCI_STYLESETUNDERLINE, STYLE_DEFAULT, m_font.underline() ? 1L : 0L);
  SendScintilla(SCI_STYLESETFORE, STYLE_DEFAULT, palette().color(QPalette::Text));
  SendScintilla(SCI_STYLESETBACK, STYLE_DEFAULT, palette().color(QPalette::Base));
  SendScintilla(SCI_STYLECLEARALL);
}

void TScintilla::SetEditorFont(const QFont& font) {
  m_font = font;
  if (!QFontDatabase::hasFamily(m_font.family()))
    m_font = fixedFallback(m_font.pointSize() > 0 ? m_font.pointSize() : 9);
  applyDefaultStyle();
  applyLanguage();
}

void TScintilla::changeEvent(QEvent* e) {
  QsciScintillaBase::changeEvent(e);
  if (e->type() == QEvent::PaletteChange) {
    applyDefaultStyle();
    applyLanguage();
  }
}

void TScintilla::keyPressEvent(QKeyEvent* e) {
  // Components first, the one attached last first (a call tip's Up and Down).
  const QList<QPointer<TSciComponent>> now = m_components;
  for (auto it = now.crbegin(); it != now.crend(); ++it)
    if (*it && m_components.contains(*it) && (*it)->KeyPressed(e)) {
      e->accept();
      return;
    }
  // A Ctrl or an Alt chord the key map does not claim types nothing: Alt+letter is a
  // menu's mnemonic, or nothing at all. Ctrl+Alt stays open, as it is AltGr on Windows.
  const Qt::KeyboardModifiers mods = e->modifiers();
  const bool ctrl = mods.testFlag(Qt::ControlModifier), alt = mods.testFlag(Qt::AltModifier);
  if (ctrl != alt && !e->text().isEmpty()) {
    QKeyEvent bare(e->type(), e->key(), mods, e->nativeScanCode(), e->nativeVirtualKey(), e->nativeModifiers(),
                   QString(), e->isAutoRepeat(), e->count());
    QsciScintillaBase::keyPressEvent(&bare);
    e->setAccepted(bare.isAccepted());
    return;
  }
  // The base class takes a typed character for one UTF-16 unit and drops the two
  // halves of one beyond the Basic Multilingual Plane (an emoji, a math letter).
  const QString text = e->text();
  if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && text.size() > 1 && text.at(0).isHighSurrogate()) {
    SendScintilla(SCI_REPLACESEL, 0UL, text.toUtf8().constData());
    e->accept();
    return;
  }
  QsciScintillaBase::keyPressEvent(e);
}

bool TScintilla::viewportEvent(QEvent* e) {
  // The text area shows no hint of the containers around it.
  if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
    e->accept();
    return true;
  }
  return QsciScintillaBase::viewportEvent(e);
}

void TScintilla::applyFolding() {
  // Folding stays off; the rest of the set would only matter with it on.
  SendScintilla(SCI_SETPROPERTY, "fold", "0");
  SendScintilla(SCI_SETPROPERTY, "fold.compact", "1");
  SendScintilla(SCI_SETPROPERTY, "fold.comment", "1");
  SendScintilla(SCI_SETPROPERTY, "fold.preprocessor", "1");
  SendScintilla(SCI_SETPROPERTY, "fold.at.else", "1");
  SendScintilla(SCI_SETPROPERTY, "fold.html", "1");
  SendScintilla(SCI_SETPROPERTY, "fold.html.preprocessor", "1");
  SendScintilla(SCI_SETMARGINWIDTHN, 2, 0L);
  SendScintilla(SCI_SETMARGINSENSITIVEN, 2, 1L);
}

// ---- text ----

QByteArray TScintilla::Lines() const {
  const long length = SendScintilla(SCI_GETLENGTH);
  const char* text = static_cast<const char*>(SendScintillaPtrResult(SCI_GETCHARACTERPOINTER));
  return QByteArray(text, length);
}

void TScintilla::SetLines(const QByteArray& text) {
  // Clear and append with an explicit length: SCI_SETTEXT would stop at a NUL byte.
  SendScintilla(SCI_BEGINUNDOACTION);
  SendScintilla(SCI_CLEARALL);
  if (!text.isEmpty()) SendScintilla(SCI_APPENDTEXT, static_cast<uintptr_t>(text.size()), text.constData());
  SendScintilla(SCI_ENDUNDOACTION);
}

void TScintilla::CentreCaretLine() {
  // A strict policy without slop centres the caret; then back to the default.
  SendScintilla(SCI_SETYCARETPOLICY, CARET_STRICT | CARET_EVEN, 0L);
  SendScintilla(SCI_SCROLLCARET);
  SendScintilla(SCI_SETYCARETPOLICY, CARET_EVEN, 0L);
}

bool TScintilla::Modified() const { return SendScintilla(SCI_GETMODIFY) != 0; }
void TScintilla::SetSavePoint() { SendScintilla(SCI_SETSAVEPOINT); }
void TScintilla::EmptyUndoBuffer() { SendScintilla(SCI_EMPTYUNDOBUFFER); }
void* TScintilla::DocPointer() const { return SendScintillaPtrResult(SCI_GETDOCPOINTER); }

// ---- language ----

void TScintilla::SetLanguageManager(TSciLanguageManager* manager) {
  m_langMgr = manager;
  applyLanguage();
}

void TScintilla::SetSelectedLanguage(const QString& name) {
  m_language = name.isEmpty() ? QStringLiteral("null") : name;
  applyLanguage();
}

void TScintilla::applyLanguage() {
  if (!m_langMgr) return;
  const QString lexer = m_langMgr->LexerFor(m_language);
  if (lexer.compare(QLatin1String("container"), Qt::CaseInsensitive) == 0) {
    SendScintilla(SCI_SETLEXER, SCLEX_CONTAINER);
    SendScintilla(SCI_STYLECLEARALL);
    return;
  }
  const QByteArray lexerName = lexer.toLatin1();
  SendScintilla(SCI_SETLEXERLANGUAGE, 0UL, lexerName.constData());
  if (lexer == QLatin1String("xml")) SendScintilla(SCI_SETPROPERTY, "html.tags.case.sensitive", "1");
  if (lexer == QLatin1String("hypertext")) SendScintilla(SCI_SETPROPERTY, "html.tags.case.sensitive", "0");
  applyFolding();  // lexer properties live with the document's lexer

  TSciLangItem& item = m_langMgr->Ensure(m_language);
  SendScintilla(SCI_CLEARDOCUMENTSTYLE);
  // Scintilla 3.x keeps 8 style bits whatever is asked; the message is still accepted.
  if (item.NumStyleBits >= 0) {
    SendScintilla(SCI_SETSTYLEBITS, item.NumStyleBits);
  } else {
    const long needed = SendScintilla(SCI_GETSTYLEBITSNEEDED);
    if (needed < 1 || needed > 8) item.NumStyleBits = 5;
    SendScintilla(SCI_SETSTYLEBITS, (needed >= 1 && needed <= 8) ? needed : 5L);
  }
  SendScintilla(SCI_STYLECLEARALL);
  for (const TSciStyle& s : item.Styles) {
    const unsigned long n = static_cast<unsigned long>(s.StyleNumber);
    if (s.CharacterSet != -1) SendScintilla(SCI_STYLESETCHARACTERSET, n, static_cast<long>(s.CharacterSet));
    if (!s.FontName.isEmpty()) {
      const QByteArray font = s.FontName.toUtf8();
      SendScintilla(SCI_STYLESETFONT, n, font.constData());
    }
    if (s.FontSize > 0) SendScintilla(SCI_STYLESETSIZE, n, static_cast<long>(s.FontSize));
    if (s.ForeColor.isValid()) SendScintilla(SCI_STYLESETFORE, n, s.ForeColor);
    if (s.BackColor.isValid()) SendScintilla(SCI_STYLESETBACK, n, s.BackColor);
    SendScintilla(SCI_STYLESETBOLD, n, (s.FontStyles & TSciStyle::Bold) ? 1L : 0L);
    SendScintilla(SCI_STYLESETITALIC, n, (s.FontStyles & TSciStyle::Italic) ? 1L : 0L);
    SendScintilla(SCI_STYLESETUNDERLINE, n, (s.FontStyles & TSciStyle::Underline) ? 1L : 0L);
    SendScintilla(SCI_STYLESETCASE, n, static_cast<long>(s.CharCase));
    SendScintilla(SCI_STYLESETVISIBLE, n, s.Visible ? 1L : 0L);
    SendScintilla(SCI_STYLESETCHANGEABLE, n, s.Changeable ? 1L : 0L);
    SendScintilla(SCI_STYLESETHOTSPOT, n, s.HotSpot ? 1L : 0L);
    SendScintilla(SCI_STYLESETEOLFILLED, n, s.EolFilled ? 1L : 0L);
  }
  for (const TSciKeywords& k : item.Keywords) {
    const QByteArray words = k.Keywords.join(QLatin1Char(' ')).toLatin1();
    SendScintilla(SCI_SETKEYWORDS, static_cast<uintptr_t>(k.KeywordListNumber), words.constData());
  }
  SendScintilla(SCI_COLOURISE, 0UL, -1L);
}

// ---- per-document settings ----

TScintilla::Indentations TScintilla::Indentation() const {
  Indentations set;
  if (m_keepIndent) set |= KeepIndent;
  if (SendScintilla(SCI_GETTABINDENTS)) set |= TabIndents;
  if (SendScintilla(SCI_GETBACKSPACEUNINDENTS)) set |= BackSpaceUnIndents;
  if (SendScintilla(SCI_GETINDENTATIONGUIDES) != SC_IV_NONE) set |= IndentationGuides;
  return set;
}

void TScintilla::SetIndentation(Indentations set) {
  m_keepIndent = set.testFlag(KeepIndent);
  SendScintilla(SCI_SETTABINDENTS, set.testFlag(TabIndents) ? 1L : 0L);
  SendScintilla(SCI_SETBACKSPACEUNINDENTS, set.testFlag(BackSpaceUnIndents) ? 1L : 0L);
  SendScintilla(SCI_SETINDENTATIONGUIDES, set.testFlag(IndentationGuides) ? SC_IV_REAL : SC_IV_NONE);
}

int TScintilla::TabWidth() const { return SendScintilla(SCI_GETTABWIDTH); }
void TScintilla::SetTabWidth(int width) { SendScintilla(SCI_SETTABWIDTH, width); }
int TScintilla::IndentWidth() const { return SendScintilla(SCI_GETINDENT); }
void TScintilla::SetIndentWidth(int width) { SendScintilla(SCI_SETINDENT, width); }
bool TScintilla::UseTabs() const { return SendScintilla(SCI_GETUSETABS) != 0; }
void TScintilla::SetUseTabs(bool on) { SendScintilla(SCI_SETUSETABS, on ? 1L : 0L); }
int TScintilla::CodePage() const { return SendScintilla(SCI_GETCODEPAGE); }
void TScintilla::SetCodePage(int codePage) { SendScintilla(SCI_SETCODEPAGE, codePage); }
bool TScintilla::ReadOnly() const { return SendScintilla(SCI_GETREADONLY) != 0; }
void TScintilla::SetReadOnly(bool on) { SendScintilla(SCI_SETREADONLY, on ? 1L : 0L); }
bool TScintilla::WordWrap() const { return SendScintilla(SCI_GETWRAPMODE) != SC_WRAP_NONE; }
void TScintilla::SetWordWrap(bool on) { SendScintilla(SCI_SETWRAPMODE, on ? SC_WRAP_WORD : SC_WRAP_NONE); }

QByteArray TScintilla::WordChars() const {
  QByteArray chars(static_cast<int>(SendScintilla(SCI_GETWORDCHARS, 0UL, static_cast<void*>(nullptr))), '\0');
  if (!chars.isEmpty()) SendScintilla(SCI_GETWORDCHARS, 0UL, static_cast<void*>(chars.data()));
  return chars;
}

void TScintilla::SetWordChars(const QByteArray& chars) { SendScintilla(SCI_SETWORDCHARS, 0UL, chars.constData()); }

// ---- key map ----

void TScintilla::SetKeyCommands(const QList<TSciKeyCommand>& keys) {
  m_keys = keys;
  SendScintilla(SCI_CLEARALLCMDKEYS);
  for (const TSciKeyCommand& k : m_keys)
    SendScintilla(SCI_ASSIGNCMDKEY, static_cast<unsigned long>(k.KeyDefinition()), static_cast<long>(k.Command));
}

// ---- behaviours ----

void TScintilla::SetBraceHilite(bool on) {
  m_braceHilite = on;
  if (!on) m_braces->Clear();
}

void TScintilla::attachComponent(TSciComponent* c) {
  if (!m_components.contains(c)) m_components.append(c);
}
void TScintilla::detachComponent(TSciComponent* c) { m_components.removeAll(c); }

void TScintilla::contextMenuEvent(QContextMenuEvent* e) {
  emit OnContextMenu(e->globalPos());
  if (m_popup) m_popup->exec(e->globalPos());
  e->accept();
}
