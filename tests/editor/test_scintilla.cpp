// The configured editor: settings, Ruby colouring, braces, indentation, keys, bytes.
#include <QFontDatabase>
#include <QImage>

#include "FixtureScripts.h"
#include "TestMain.h"
#include "editor/SciLanguage.h"
#include "editor/Scintilla.h"

using B = QsciScintillaBase;

namespace {
QRgb bgr(long v) { return qRgb(v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF); }

// How many pixels of a character cell look like this colour family.
int pixelsLike(const QImage& img, const QRect& cell, const std::function<bool(QColor)>& like) {
  int n = 0;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x)
      if (img.rect().contains(x, y) && like(img.pixelColor(x, y))) ++n;
  return n;
}
}  // namespace

class TestScintilla : public QObject {
  Q_OBJECT

  TSciLanguageManager langMgr;
  std::unique_ptr<TScintilla> ed;

  long send(unsigned int msg, unsigned long w = 0, long l = 0) { return ed->SendScintilla(msg, w, l); }
  long posOf(long line, const QByteArray& needle) {  // line counts from 1
    const long start = send(B::SCI_POSITIONFROMLINE, line - 1);
    const long end = send(B::SCI_GETLINEENDPOSITION, line - 1);
    const int at = ed->Lines().mid(start, end - start).indexOf(needle);
    return at < 0 ? -1 : start + at;
  }
  QRect cellOf(long pos) {
    const int x1 = send(B::SCI_POINTXFROMPOSITION, 0, pos);
    const int x2 = send(B::SCI_POINTXFROMPOSITION, 0, pos + 1);
    const int y = send(B::SCI_POINTYFROMPOSITION, 0, pos);
    const int h = send(B::SCI_TEXTHEIGHT, 0);
    return QRect(QPoint(x1, y), QPoint(x2 - 1, y + h - 1));
  }
  QImage render() {
    QCoreApplication::processEvents();
    ed->viewport()->repaint();  // the first paint delivers SCN_UPDATEUI, the second shows its effect
    ed->viewport()->repaint();
    return ed->viewport()->grab().toImage();
  }
  void setCaret(long pos) { send(B::SCI_SETEMPTYSELECTION, pos); }

 private slots:
  void initTestCase() {
    langMgr.LanguageList.append(RubyLangItem());
    QVERIFY(loadFixture(fixturePath("rmxp105-default")));
  }
  void init() {
    ed = std::make_unique<TScintilla>();
    ed->resize(700, 500);
    ed->SetLanguageManager(&langMgr);
    ed->SetSelectedLanguage("Ruby");
    ed->show();
    QVERIFY(QTest::qWaitForWindowExposed(ed.get()));
  }
  void cleanup() { ed.reset(); }

  void settings_data() {
    QTest::addColumn<uint>("msg");
    QTest::addColumn<qulonglong>("wParam");
    QTest::addColumn<qlonglong>("expected");
    QTest::newRow("eol LF") << uint(B::SCI_GETEOLMODE) << 0ull << qlonglong(B::SC_EOL_LF);
    QTest::newRow("tab width") << uint(B::SCI_GETTABWIDTH) << 0ull << 2ll;
    QTest::newRow("indent") << uint(B::SCI_GETINDENT) << 0ull << 2ll;
    QTest::newRow("tab indents") << uint(B::SCI_GETTABINDENTS) << 0ull << 1ll;
    QTest::newRow("backspace unindents") << uint(B::SCI_GETBACKSPACEUNINDENTS) << 0ull << 1ll;
    QTest::newRow("no guides") << uint(B::SCI_GETINDENTATIONGUIDES) << 0ull << qlonglong(B::SC_IV_NONE);
    QTest::newRow("utf-8") << uint(B::SCI_GETCODEPAGE) << 0ull << 65001ll;
    QTest::newRow("caret period") << uint(B::SCI_GETCARETPERIOD) << 0ull << 500ll;
    QTest::newRow("caret line hidden") << uint(B::SCI_GETCARETLINEVISIBLE) << 0ull << 0ll;
    QTest::newRow("end at last line") << uint(B::SCI_GETENDATLASTLINE) << 0ull << 1ll;
    QTest::newRow("paste converts") << uint(B::SCI_GETPASTECONVERTENDINGS) << 0ull << 1ll;
    QTest::newRow("no wrap") << uint(B::SCI_GETWRAPMODE) << 0ull << qlonglong(B::SC_WRAP_NONE);
    QTest::newRow("layout cache") << uint(B::SCI_GETLAYOUTCACHE) << 0ull << qlonglong(B::SC_CACHE_CARET);
    QTest::newRow("edge line") << uint(B::SCI_GETEDGEMODE) << 0ull << qlonglong(B::EDGE_LINE);
    QTest::newRow("edge column") << uint(B::SCI_GETEDGECOLUMN) << 0ull << 80ll;
    QTest::newRow("edge colour") << uint(B::SCI_GETEDGECOLOUR) << 0ull << 0xC0C0C0ll;
    QTest::newRow("line numbers") << uint(B::SCI_GETMARGINTYPEN) << 0ull << qlonglong(B::SC_MARGIN_NUMBER);
    QTest::newRow("margin 0 width") << uint(B::SCI_GETMARGINWIDTHN) << 0ull << 32ll;
    QTest::newRow("margin 1 width") << uint(B::SCI_GETMARGINWIDTHN) << 1ull << 0ll;
    QTest::newRow("fold margin width") << uint(B::SCI_GETMARGINWIDTHN) << 2ull << 0ll;
    QTest::newRow("fold margin clickable") << uint(B::SCI_GETMARGINSENSITIVEN) << 2ull << 1ll;
    QTest::newRow("margin 0 not clickable") << uint(B::SCI_GETMARGINSENSITIVEN) << 0ull << 0ll;
    QTest::newRow("text margin left") << uint(B::SCI_GETMARGINLEFT) << 0ull << 1ll;
    QTest::newRow("control chars") << uint(B::SCI_GETCONTROLCHARSYMBOL) << 0ull << 0ll;
    // SCI_SETSTYLEBITS 6 is sent, but this Scintilla always keeps 8 bits.
    QTest::newRow("style bits") << uint(B::SCI_GETSTYLEBITS) << 0ull << 8ll;
    QTest::newRow("lexer ruby") << uint(B::SCI_GETLEXER) << 0ull << qlonglong(B::SCLEX_RUBY);
    QTest::newRow("ok braces") << uint(B::SCI_STYLEGETFORE) << 34ull << 0xCD8543ll;
    QTest::newRow("bad braces") << uint(B::SCI_STYLEGETFORE) << 35ull << 0x0000FFll;
    QTest::newRow("control chars back") << uint(B::SCI_STYLEGETBACK) << 36ull << 0xC0C0C0ll;
  }
  void settings() {
    QFETCH(uint, msg);
    QFETCH(qulonglong, wParam);
    QFETCH(qlonglong, expected);
    QCOMPARE(qlonglong(ed->SendScintilla(msg, (unsigned long)wParam, 0L)), expected);
  }

  void wordCharsFoldAndKeys() {
    QByteArray chars = ed->WordChars(), expected = TScintilla::DefaultWordChars;
    std::sort(chars.begin(), chars.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(chars, expected);
    char fold[8] = {};
    ed->SendScintilla(B::SCI_GETPROPERTY, "fold", fold);
    QCOMPARE(QByteArray(fold), QByteArray("0"));
    QCOMPARE(TScintilla::DefaultKeyCommands().size(), 77);
    QVERIFY(!ed->Modified());
  }

  void fontFallsBackToFixedFont() {
    const QFont f = ed->EditorFont();
    QVERIFY2(QFontDatabase::hasFamily(f.family()), qPrintable(f.family()));
    QCOMPARE(f.pointSize(), 9);
    char name[128] = {};
    ed->SendScintilla(B::SCI_STYLEGETFONT, 32, name);
    QCOMPARE(QString::fromUtf8(name), f.family());
    QCOMPARE(send(B::SCI_STYLEGETSIZE, 32), 9L);
    if (QFontDatabase::hasFamily("Courier New")) QCOMPARE(f.family(), QString("Courier New"));
  }

  void rubyStyleTable() {
    const TSciLangItem ruby = RubyLangItem();
    QCOMPARE(ruby.Styles.size(), 39);  // 0..31, 33..37, 40, 41
    QCOMPARE(ruby.Keywords.size(), 3);
    QCOMPARE(ruby.Keywords[0].Keywords.size(), 40);
    QCOMPARE(ruby.Keywords[1].Keywords.size(), 15);
    QCOMPARE(ruby.Keywords[2].Keywords, QStringList({"end", "END"}));
    QCOMPARE(ruby.Styles.first().StyleNumber, 33);
    QCOMPARE(ruby.Styles.last().StyleNumber, 41);
  }

  void unknownLanguageMakesItemsFromNull() {
    ed->SetSelectedLanguage("null");
    QVERIFY(langMgr.Find("null"));
    QCOMPARE(langMgr.Find("null")->Lexer, QString("null"));
    QCOMPARE(send(B::SCI_GETLEXER), long(B::SCLEX_NULL));
    ed->SetSelectedLanguage("python");
    QVERIFY(langMgr.Find("python"));
    QCOMPARE(send(B::SCI_GETLEXER), long(B::SCLEX_PYTHON));
    ed->SetSelectedLanguage("");
    QCOMPARE(ed->SelectedLanguage(), QString("null"));
    langMgr.LanguageList.erase(langMgr.LanguageList.begin() + 1, langMgr.LanguageList.end());
  }

  void colouring_data() {
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("line");
    QTest::addColumn<QByteArray>("needle");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("style");
    QTest::addColumn<uint>("colour");
    QTest::newRow("keyword def") << QByteArray("Window_Message") << 11 << QByteArray("def") << 0 << 5 << 0x0000FFu;
    QTest::newRow("keyword if") << QByteArray("Window_Message") << 73 << QByteArray("if") << 0 << 5 << 0x0000FFu;
    QTest::newRow("string") << QByteArray("Window_Message") << 95 << QByteArray("\"\\000\"") << 1 << 6 << 0x800080u;
    QTest::newRow("single-quoted") << QByteArray("Game_Temp") << 83 << QByteArray("''") << 0 << 7 << 0xC1009Bu;
    QTest::newRow("comment") << QByteArray("Window_Message") << 87 << QByteArray("# Change") << 2 << 2 << 0x008000u;
    QTest::newRow("number") << QByteArray("Window_Message") << 12 << QByteArray("304") << 1 << 4 << 0x800000u;
    QTest::newRow("operator") << QByteArray("Window_Message") << 12 << QByteArray("(") << 0 << 10 << 0x4385CDu;
    QTest::newRow("regexp") << QByteArray("Window_Message") << 82 << QByteArray("/\\\\[Vv]") << 3 << 12 << 0x530059u;
  }
  void colouring() {
    QFETCH(QByteArray, script);
    QFETCH(int, line);
    QFETCH(QByteArray, needle);
    QFETCH(int, offset);
    QFETCH(int, style);
    QFETCH(uint, colour);
    const QByteArray text = scriptText(script);
    QVERIFY(!text.isEmpty());
    ed->SetLines(text);
    ed->SetSelectedLanguage("Ruby");
    const long pos = posOf(line, needle);
    QVERIFY2(pos >= 0, needle.constData());
    QCOMPARE(int(send(B::SCI_GETSTYLEAT, pos + offset)), style);
    QCOMPARE(bgr(send(B::SCI_STYLEGETFORE, style)), QRgb(colour | 0xFF000000u));
    // drawn on the default background
    QCOMPARE(send(B::SCI_STYLEGETBACK, style), send(B::SCI_STYLEGETBACK, 32));
  }

  void braceHighlight() {
    ed->SetLines("x = foo(bar)\ny = (\nz = 1\n");
    // Draw matched braces in a colour no other style uses, to see them on screen.
    ed->SendScintilla(B::SCI_STYLESETFORE, 34, QColor(0, 200, 0));
    auto greenish = [](QColor c) { return c.green() > 120 && c.red() < 90 && c.blue() < 90; };
    auto reddish = [](QColor c) { return c.red() > 150 && c.green() < 90 && c.blue() < 90; };

    setCaret(12);  // right after ")"
    QImage img = render();
    QVERIFY(pixelsLike(img, cellOf(7), greenish) > 0);   // "("
    QVERIFY(pixelsLike(img, cellOf(11), greenish) > 0);  // ")"
    QCOMPARE(send(B::SCI_GETHIGHLIGHTGUIDE), 7L);

    const long open = posOf(2, "(");
    setCaret(open + 1);  // after an opening parenthesis without partner
    img = render();
    QVERIFY(pixelsLike(img, cellOf(open), reddish) > 0);
    QCOMPARE(pixelsLike(img, cellOf(7), greenish), 0);
    QCOMPARE(send(B::SCI_GETHIGHLIGHTGUIDE), 0L);

    setCaret(posOf(3, "= 1"));  // between two characters that are not braces
    img = render();
    QCOMPARE(pixelsLike(img, cellOf(open), reddish), 0);
    QCOMPARE(pixelsLike(img, cellOf(7), greenish), 0);
  }

  void keepIndent_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("caretAfter");
    QTest::newRow("indented 4") << QByteArray("    foo") << 7 << QByteArray("    foo\n    ") << 12;
    QTest::newRow("after empty line") << QByteArray("    foo\n") << 8 << QByteArray("    foo\n\n    ") << 13;
    QTest::newRow("after blanks only") << QByteArray("  foo\n   ") << 9 << QByteArray("  foo\n   \n   ") << 13;
    QTest::newRow("no indent") << QByteArray("foo") << 3 << QByteArray("foo\n") << 4;
    QTest::newRow("def gets no extra step") << QByteArray("  def x") << 7 << QByteArray("  def x\n  ") << 10;
    QTest::newRow("split line") << QByteArray("    foo bar") << 7 << QByteArray("    foo\n    bar") << 12;
    QTest::newRow("first line") << QByteArray("") << 0 << QByteArray("\n") << 1;
  }
  void keepIndent() {
    QFETCH(QByteArray, text);
    QFETCH(int, caret);
    QFETCH(QByteArray, expected);
    QFETCH(int, caretAfter);
    ed->SetLines(text);
    setCaret(caret);
    QTest::keyClick(ed.get(), Qt::Key_Return);
    QCOMPARE(ed->Lines(), expected);
    QCOMPARE(int(send(B::SCI_GETCURRENTPOS)), caretAfter);
    QCOMPARE(send(B::SCI_GETSELECTIONSTART), send(B::SCI_GETSELECTIONEND));
  }

  void tabKeyIndentsWithSpaces() {
    ed->SetLines("foo\n");
    setCaret(0);
    ed->setFocus();
    QTest::keyClick(ed.get(), Qt::Key_Tab);
    QCOMPARE(ed->Lines(), QByteArray("  foo\n"));
    QTest::keyClick(ed.get(), Qt::Key_Backspace);  // unindents
    QCOMPARE(ed->Lines(), QByteArray("foo\n"));
  }

  void keepIndentOff() {
    ed->SetIndentation(TScintilla::TabIndents);
    ed->SetLines("    foo");
    setCaret(7);
    QTest::keyClick(ed.get(), Qt::Key_Return);
    QCOMPARE(ed->Lines(), QByteArray("    foo\n"));
  }

  void paragraphKeys() {
    ed->SetLines("a\nb\n\nc\nd\n");
    const long end = 8;  // end of "d"
    setCaret(end);
    QTest::keyClick(ed.get(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(send(B::SCI_GETCURRENTPOS), 5L);  // start of the paragraph "c d"
    QCOMPARE(send(B::SCI_GETANCHOR), 5L);
    QTest::keyClick(ed.get(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(send(B::SCI_GETCURRENTPOS), 0L);  // the previous paragraph

    setCaret(end);
    QTest::keyClick(ed.get(), Qt::Key_Up, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    QCOMPARE(send(B::SCI_GETCURRENTPOS), 5L);
    QCOMPARE(send(B::SCI_GETANCHOR), end);  // the selection was extended

    QTest::keyClick(ed.get(), Qt::Key_Down, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(send(B::SCI_GETCURRENTPOS) > 5L);

    // Plain Ctrl+Up scrolls and leaves the caret where it is.
    setCaret(end);
    QTest::keyClick(ed.get(), Qt::Key_Up, Qt::ControlModifier);
    QCOMPARE(send(B::SCI_GETCURRENTPOS), end);
    // Scintilla's own Ctrl+[ for the same movement is gone with the rest of its map.
    QTest::keyClick(ed.get(), Qt::Key_BracketLeft, Qt::ControlModifier);
    QCOMPARE(send(B::SCI_GETCURRENTPOS), end);
    QCOMPARE(ed->Lines(), QByteArray("a\nb\n\nc\nd\n"));
  }

  void doubleClickSelectsRubyWords_data() {
    QTest::addColumn<QByteArray>("word");
    QTest::newRow("method with ?") << QByteArray("include?");
    QTest::newRow("instance variable") << QByteArray("@var");
    QTest::newRow("global") << QByteArray("$game_temp");
    QTest::newRow("bang method") << QByteArray("gsub!");
  }
  void doubleClickSelectsRubyWords() {
    QFETCH(QByteArray, word);
    ed->SetLines("  if list.include?(x)\n  @var = $game_temp.gsub!(1)\n");
    const long pos = ed->Lines().indexOf(word);
    const QRect cell = cellOf(pos + 1);
    // A double click is the second click at the same place.
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(ed->viewport(), Qt::LeftButton, {}, cell.center());
    const long s = send(B::SCI_GETSELECTIONSTART), e = send(B::SCI_GETSELECTIONEND);
    QCOMPARE(ed->Lines().mid(s, e - s), word);
  }

  void bytesSurviveEditing() {
    QVERIFY(loadFixture(fixturePath("essentials-gen5-v17.2")));
    const QByteArray original = scriptText("Battle_OrgBattleRules");
    QVERIFY(loadFixture(fixturePath("rmxp105-default")));
    QVERIFY(original.contains("Pok\xE9mon"));
    QVERIFY(original.contains("\r\n"));
    ed->SetLines(original);
    QCOMPARE(ed->Lines(), original);
    ed->EmptyUndoBuffer();
    setCaret(0);
    QTest::keyClicks(ed.get(), "x");
    QCOMPARE(ed->Lines(), "x" + original);
    send(B::SCI_UNDO);
    QCOMPARE(ed->Lines(), original);
    QVERIFY(!ed->Modified());
  }

  // Characters outside the Basic Multilingual Plane arrive as two UTF-16 units in one
  // key event (typed, or composed by an input method).
  void typedCharactersBeyondTheBmp_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("emoji") << QString::fromUtf8("\xF0\x9F\x98\x80")
                           << QByteArray(
                                  "a\xF0\x9F\x98\x80"
                                  "b");
    QTest::newRow("math letter") << QString::fromUtf8("\xF0\x9D\x92\xB3")
                                 << QByteArray(
                                        "a\xF0\x9D\x92\xB3"
                                        "b");
    QTest::newRow("bmp letter") << QString::fromUtf8("\xC3\xA9")
                                << QByteArray(
                                       "a\xC3\xA9"
                                       "b");
  }
  void typedCharactersBeyondTheBmp() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, bytes);
    ed->SetLines("ab");
    ed->EmptyUndoBuffer();
    setCaret(1);
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
    QApplication::sendEvent(ed.get(), &press);
    QCOMPARE(ed->Lines(), bytes);
    QCOMPARE(send(B::SCI_GETCURRENTPOS), long(bytes.size() - 1));
    QInputMethodEvent commit;
    commit.setCommitString(typed);
    QApplication::sendEvent(ed.get(), &commit);
    QCOMPARE(ed->Lines().size(), bytes.size() + typed.toUtf8().size());
    send(B::SCI_UNDO);
    send(B::SCI_UNDO);
    QCOMPARE(ed->Lines(), QByteArray("ab"));
  }

  void lineEndsAndNulSurvive() {
    const QByteArray mixed("a\r\nb\rc\nd\r\r\ne\0f\xE9", 16);
    ed->SetLines(mixed);
    QCOMPARE(ed->Lines(), mixed);
    QCOMPARE(send(B::SCI_GETLENGTH), 16L);
  }

  void savePointEvents() {
    QSignalSpy left(ed.get(), &TScintilla::OnSavePointLeft);
    QSignalSpy reached(ed.get(), &TScintilla::OnSavePointReached);
    ed->SetLines("abc");
    QCOMPARE(left.count(), 1);
    ed->SetSavePoint();
    QCOMPARE(reached.count(), 1);
    QTest::keyClicks(ed.get(), "z");
    QCOMPARE(left.count(), 2);
    QTest::keyClick(ed.get(), Qt::Key_Z, Qt::ControlModifier);  // the key map's undo
    QCOMPARE(reached.count(), 2);
    QCOMPARE(ed->Lines(), QByteArray("abc"));
  }

  void contextMenuHook() {
    QSignalSpy spy(ed.get(), &TScintilla::OnContextMenu);
    QContextMenuEvent ev(QContextMenuEvent::Mouse, QPoint(20, 20), ed->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(ed->viewport(), &ev);
    QCOMPARE(spy.count(), 1);
  }
};

SCRIVEL_GUI_TEST_MAIN(TestScintilla)
#include "test_scintilla.moc"
