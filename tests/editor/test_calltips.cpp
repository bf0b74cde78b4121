// Call tips while typing into the real editor, with both lists attached as the
// main window attaches them: the game list acts first, the core list last.
#include "TestMain.h"
#include "editor/CallTipLists.h"
#include "editor/CallTipReceiver.h"
#include "editor/SciCallTips.h"
#include "editor/SciLanguage.h"
#include "editor/Scintilla.h"

using B = QsciScintillaBase;

namespace {
const QByteArray gsubBlock = "\x01gsub(pattern) {|match| block }\t\n\x02 String#gsub  => new_str";
const QByteArray gsubReplace = "\x01gsub(pattern, replacement)\t\n\x02 String#gsub  => new_str";
const QByteArray bgmPlay = "bgm_play(filename[, volume[, pitch]])\t\n Audio.bgm_play";
}  // namespace

class TestCallTips : public QObject {
  Q_OBJECT

  TSciLanguageManager langMgr;
  std::unique_ptr<TScintilla> ed;
  TSciCallTips* core = nullptr;
  TSciCallTips* rgss = nullptr;

  long send(unsigned int msg, unsigned long w = 0, long l = 0) { return ed->SendScintilla(msg, w, l); }
  // Typed key by key into the focused editor, so that every character is "added".
  void type(const QString& text, TScintilla* into = nullptr) {
    TScintilla* e = into ? into : ed.get();
    e->setFocus();
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
      if (i > 0) QTest::keyClick(e, Qt::Key_Return);
      QTest::keyClicks(e, lines[i]);
    }
  }
  void click(int part) { emit ed->SCN_CALLTIPCLICK(part); }
  bool active() { return send(B::SCI_CALLTIPACTIVE) != 0; }
  // The instance whose tip is on screen; "" when no tip shows.
  QString shownBy() {
    if (!active()) return {};
    if (core->ShowsTip() && rgss->ShowsTip()) return QStringLiteral("both");
    return core->ShowsTip() ? QStringLiteral("core") : rgss->ShowsTip() ? QStringLiteral("rgss") : QStringLiteral("?");
  }
  QByteArray shownText() { return active() ? core->LastSent().text : QByteArray(); }
  long shownAt() { return core->LastSent().position; }
  QByteArray highlighted() {
    const TSciCallTips::Sent sent = core->LastSent();
    return shownText().mid(sent.highlightStart, sent.highlightEnd - sent.highlightStart);
  }

 private slots:
  void initTestCase() { langMgr.LanguageList.append(RubyLangItem()); }
  void init() {
    ed = std::make_unique<TScintilla>();
    ed->resize(700, 400);
    ed->SetLanguageManager(&langMgr);
    ed->SetSelectedLanguage("Ruby");
    core = NewCallTips("CallTipsCoreLib", CallTipLists::CoreLib, ed.get());
    core->SetEditor(ed.get());
    rgss = NewCallTips("CallTipsRGSS", CallTipLists::RGSS, ed.get());
    rgss->SetEditor(ed.get());
    ed->show();
    ed->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(ed.get()));
  }
  void cleanup() {
    ed->SetLanguageManager(nullptr);
    ed.reset();
  }

  void typing_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("by");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("marked");
    QTest::addColumn<int>("at");  // where the tip points: the start of the name
    QTest::newRow("gsub shows its block form first") << "\"x\".gsub("
                                                     << "core" << gsubBlock << QByteArray("pattern") << 4;
    QTest::newRow("first(n) alone, no arrows")
        << "list.first("
        << "core" << QByteArray("first(n)\t\n Array#first  => an_array") << QByteArray("n") << 5;
    QTest::newRow("blank before the parenthesis") << "s.gsub ("
                                                  << "core" << gsubBlock << QByteArray("pattern") << 2;
    QTest::newRow("name on the line above") << "gsub\n("
                                            << "" << QByteArray() << QByteArray() << -1;
    QTest::newRow("predicate with its question mark")
        << "list.include?("
        << "core" << QByteArray("\x01include?(fixnum)\t\n\x02 String#include?  => true or false")
        << QByteArray("fixnum") << 5;
    QTest::newRow("unknown name") << "foo("
                                  << "" << QByteArray() << QByteArray() << -1;
    QTest::newRow("unknown name keeps the open tip and its mark") << "\"x\".gsub(foo(1"
                                                                  << "core" << gsubBlock << QByteArray("pattern") << 4;
    QTest::newRow("commas of an inner call do not count")
        << "s.center(x.at(1, 2), "
        << "core" << QByteArray("center(integer, padstr)\t\n String#center  => new_str") << QByteArray("padstr") << 2;
    QTest::newRow("closing the outermost parenthesis") << "\"x\".gsub(a)"
                                                       << "" << QByteArray() << QByteArray() << -1;
    QTest::newRow("closing an inner call") << "\"x\".gsub(a.center(1)"
                                           << "core" << gsubBlock << QByteArray("pattern") << 4;
    QTest::newRow("inside a comment") << "# \"x\".gsub("
                                      << "core" << gsubBlock << QByteArray("pattern") << 6;
    QTest::newRow("game list") << "Audio.bgm_play("
                               << "rgss" << bgmPlay << QByteArray("filename") << 6;
    // The core list's instance acts last but must not mark its own ranges in the game list's tip.
    QTest::newRow("game list after an inner core call") << "Audio.bgm_play(s.center(1), "
                                                        << "rgss" << bgmPlay << QByteArray("volume") << 6;
    QTest::newRow("game list, the last optional part") << "Audio.bgm_play(s, 1, "
                                                       << "rgss" << bgmPlay << QByteArray("pitch") << 6;
    QTest::newRow("game list forms") << "c.set("
                                     << "rgss" << QByteArray("\x01set(red, green, blue[, alpha])\t\n\x02 Color#set")
                                     << QByteArray("red") << 2;
    // Both lists know the name: the class before the dot picks the list and its forms.
    QTest::newRow("the receiver's own forms")
        << "Font.exist?("
        << "rgss" << QByteArray("exist?(name)\t\n Font.exist?  => true or false") << QByteArray("name") << 5;
    QTest::newRow("a core class's forms")
        << "File.exist?("
        << "core" << QByteArray("exist?(file_name)\t\n File#exist?  => true or false") << QByteArray("file_name") << 5;
  }
  void typing() {
    QFETCH(QString, typed);
    QFETCH(QString, by);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, marked);
    QFETCH(int, at);
    type(typed);
    QCOMPARE(ed->Lines(), typed.toUtf8());
    QCOMPARE(shownBy(), by);
    if (by.isEmpty()) return;
    QCOMPARE(shownText(), text);
    QCOMPARE(highlighted(), marked);
    QCOMPARE(shownAt(), long(at));
  }

  void highlightFollowsTheCommas_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("marked");
    QTest::newRow("first") << "Process.setpriority(" << QByteArray("kind");
    QTest::newRow("second, blank not marked") << "Process.setpriority(a, b" << QByteArray("integer");
    QTest::newRow("third") << "Process.setpriority(a, b, " << QByteArray("priority");
    QTest::newRow("inner commas") << "Process.setpriority(a, f(1, 2), " << QByteArray("priority");
    QTest::newRow("past the last") << "Process.setpriority(a, b, c, " << QByteArray();
    QTest::newRow("block form has one parameter") << "\"x\".gsub(a, " << QByteArray();
    QTest::newRow("blanks inside the list") << "Time.at(" << QByteArray("aTime");
  }
  void highlightFollowsTheCommas() {
    QFETCH(QString, typed);
    QFETCH(QByteArray, marked);
    type(typed);
    QCOMPARE(shownBy(), QStringLiteral("core"));
    QCOMPARE(highlighted(), marked);
    QVERIFY(core->LastSent().highlightStart <= core->LastSent().highlightEnd);
  }

  void arrowsStepThroughForms() {
    type("\"x\".gsub(");
    QCOMPARE(core->OverloadCount(), 2);
    click(1);  // up on the first form
    QCOMPARE(shownText(), gsubBlock);
    click(2);
    QCOMPARE(shownText(), gsubReplace);
    QCOMPARE(highlighted(), QByteArray("pattern"));
    QCOMPARE(shownAt(), 4L);
    type("a,");
    QCOMPARE(highlighted(), QByteArray("replacement"));
    click(2);  // down on the last form
    QCOMPARE(shownText(), gsubReplace);
    click(1);
    QCOMPARE(shownText(), gsubBlock);
    QCOMPARE(highlighted(), QByteArray());  // the block form has no second parameter
    click(0);                               // elsewhere in the tip: the next form
    QCOMPARE(shownText(), gsubReplace);
    QCOMPARE(highlighted(), QByteArray("replacement"));
    // Closing an inner call goes back to the outer call's first form.
    type(" s.center(1)");
    QCOMPARE(shownText(), gsubBlock);
    QCOMPARE(core->OverloadIndex(), 0);
  }

  // Where both lists know the name and the receiver is not known, the game list's tip
  // shows (it acts first) and the core list's instance keeps its hands off it.
  void clicksGoToTheInstanceShowingTheTip() {
    type("x.new(");
    QCOMPARE(shownBy(), QStringLiteral("rgss"));
    QCOMPARE(rgss->OverloadCount(), 20);
    const QByteArray first = shownText();
    click(2);
    QCOMPARE(rgss->OverloadIndex(), 1);
    QCOMPARE(core->OverloadIndex(), 0);
    QVERIFY(shownText() != first);
    QVERIFY(shownText().startsWith("\x01new("));
    QCOMPARE(shownBy(), QStringLiteral("rgss"));
    // A core receiver's forms are the core list's.
    type(")\n\"x\".gsub(");
    QCOMPARE(shownBy(), QStringLiteral("core"));
    click(2);
    QCOMPARE(core->OverloadIndex(), 1);
    QCOMPARE(shownText(), gsubReplace);

    // And the game list's tip steps when it is the one showing.
    type(")\nc.set(");
    QCOMPARE(shownBy(), QStringLiteral("rgss"));
    click(2);
    QCOMPARE(shownText(), QByteArray("\x01set(red, green, blue[, gray])\t\n\x02 Tone#set"));
    QCOMPARE(rgss->OverloadIndex(), 1);
    QCOMPARE(highlighted(), QByteArray("red"));
  }

  void escapeClosesAndTheNextParenthesisStartsAgain() {
    type("\"x\".gsub(a.center(");
    QCOMPARE(core->Depth(), 2);
    QTest::keyClick(ed.get(), Qt::Key_Escape);
    QVERIFY(!active());
    QCOMPARE(core->Depth(), 2);
    type("1) + s.sub(");
    QCOMPARE(core->Depth(), 1);
    QCOMPARE(shownText(), QByteArray("\x01sub(pattern) {|match| block }\t\n\x02 String#sub  => new_str"));
    type(")");
    QVERIFY(!active());
  }

  // How the tip text is laid out around the end-of-definition mark.
  void tipTextLayout_data() {
    QTest::addColumn<QByteArray>("mark");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<bool>("ignoreCase");
    QTest::addColumn<QByteArray>("text");  // empty: nothing shows
    QTest::newRow("forms") << QByteArray("\t") << QStringList{"f(a)\tX#f", "f(b)\tX#f"} << false
                           << QByteArray(
                                  "\x01"
                                  "f(a)\t\n\x02X#f");
    QTest::newRow("one form") << QByteArray("\t") << QStringList{"f(a)\tX#f"} << false << QByteArray("f(a)\t\nX#f");
    QTest::newRow("under two after the mark") << QByteArray("\t") << QStringList{"f(a)\tX", "f(b)\tY"} << false
                                              << QByteArray(
                                                     "\x01"
                                                     "f(a)\tX\n\x02");
    QTest::newRow("no mark, forms") << QByteArray("\t") << QStringList{"f(a)", "f(b)"} << false
                                    << QByteArray(
                                           "\x01"
                                           "f(a)\n\x02");
    QTest::newRow("no mark, one form") << QByteArray("\t") << QStringList{"f(a)"} << false << QByteArray("f(a)");
    QTest::newRow("empty mark, forms") << QByteArray() << QStringList{"f(a)", "f(b)"} << false
                                       << QByteArray(
                                              "\x02\x01"
                                              "f(a)");
    QTest::newRow("empty mark, one form") << QByteArray() << QStringList{"f(a)\tX"} << false << QByteArray("f(a)\tX");
    QTest::newRow("default mark") << QByteArray(")") << QStringList{"f(a, b) => x"} << false
                                  << QByteArray("f(a, b)\n => x");
    QTest::newRow("mark at the very start")
        << QByteArray("f") << QStringList{"f(a)\tX"} << false << QByteArray("f(a)\tX");
    QTest::newRow("without a list never")
        << QByteArray("\t") << QStringList{"f\tX#f", "f(a)\tX#f"} << false << QByteArray("f(a)\t\nX#f");
    QTest::newRow("other case") << QByteArray("\t") << QStringList{"F(a)\tX#F"} << false << QByteArray();
    QTest::newRow("other case ignored") << QByteArray("\t") << QStringList{"F(a)\tX#F"} << true
                                        << QByteArray("F(a)\t\nX#F");
  }
  void tipTextLayout() {
    QFETCH(QByteArray, mark);
    QFETCH(QStringList, entries);
    QFETCH(bool, ignoreCase);
    QFETCH(QByteArray, text);
    core->SetEditor(nullptr);
    rgss->SetEditor(nullptr);
    TSciCallTips tips;
    tips.EndDefinition = mark;
    tips.IgnoreCase = ignoreCase;
    tips.SetApiStrings(entries);
    tips.SetEditor(ed.get());
    QCOMPARE(tips.WordCharacters, ed->WordChars());  // taken from the editor
    type("x = f(");
    QCOMPARE(active(), !text.isEmpty());
    if (!text.isEmpty()) QCOMPARE(tips.TipText(), text);
  }

  void beforeShowMayCancelOrChangeTheList() {
    QList<long> positions;
    bool cancel = true;
    rgss->OnBeforeShow = [&](TSciCallTips* sender, long position, QStringList& list, bool& cancelDisplay) {
      QCOMPARE(sender, rgss);
      positions << position;
      list << QStringLiteral("zz_top(band)\t Z.zz_top");
      cancelDisplay = cancel;
    };
    type("zz_top(");
    QVERIFY(!active());
    QCOMPARE(positions, QList<long>{7});
    cancel = false;
    type(") zz_top(");
    QCOMPARE(shownText(), QByteArray("zz_top(band)\t\n Z.zz_top"));
    QCOMPARE(highlighted(), QByteArray("band"));
    QVERIFY(rgss->ApiStrings().contains("zz_top(band)\t Z.zz_top"));
    QCOMPARE(rgss->ApiStrings().size(), 78);  // taken once: the list holds no duplicates
  }

  // What the text before a name says of its receiver, and where its methods are.
  void receiverBeforeTheName_data() {
    QTest::addColumn<QByteArray>("line");  // the name is the last word
    QTest::addColumn<QByteArray>("receiver");
    QTest::addColumn<bool>("constant");
    QTest::addColumn<QByteArray>("chain");  // joined by blanks
    QTest::newRow("a class") << QByteArray("x = Bitmap.new") << QByteArray("Bitmap") << true
                             << QByteArray("Bitmap Class Module Object Kernel");
    QTest::newRow("a nested class") << QByteArray("Zlib::Deflate.deflate") << QByteArray("Zlib::Deflate") << true
                                    << QByteArray("Zlib::Deflate Zlib::ZStream Class Module Object Kernel");
    QTest::newRow("a module") << QByteArray("RPG::Cache.picture") << QByteArray("RPG::Cache") << true
                              << QByteArray("RPG::Cache Module Object Kernel");
    QTest::newRow("from the top") << QByteArray("::File.open") << QByteArray("File") << true
                                  << QByteArray("File IO Enumerable Class Module Object Kernel");
    QTest::newRow("with ::") << QByteArray("Math::sqrt") << QByteArray("Math") << true
                             << QByteArray("Math Module Object Kernel");
    QTest::newRow("a class not in the table") << QByteArray("Game_Player.new") << QByteArray("Game_Player") << true
                                              << QByteArray("Game_Player Class Module Object Kernel");
    QTest::newRow("a string") << QByteArray("'a'.center") << QByteArray("String") << false
                              << QByteArray("String Enumerable Comparable Object Kernel");
    QTest::newRow("an array") << QByteArray("[1, [2]].at") << QByteArray("Array") << false
                              << QByteArray("Array Enumerable Object Kernel");
    QTest::newRow("an element") << QByteArray("list[0].at") << QByteArray() << false << QByteArray();
    QTest::newRow("a hash") << QByteArray("h = {1 => 2}.fetch") << QByteArray("Hash") << false
                            << QByteArray("Hash Enumerable Object Kernel");
    QTest::newRow("a block's result") << QByteArray("a.map { |x| x }.at") << QByteArray() << false << QByteArray();
    QTest::newRow("an integer") << QByteArray("3.times") << QByteArray("Fixnum") << false
                                << QByteArray("Fixnum Integer Precision Numeric Comparable Object Kernel");
    QTest::newRow("a float") << QByteArray("1.5.round") << QByteArray("Float") << false
                             << QByteArray("Float Precision Numeric Comparable Object Kernel");
    QTest::newRow("a symbol") << QByteArray(":a.to_proc") << QByteArray("Symbol") << false
                              << QByteArray("Symbol Object Kernel");
    QTest::newRow("a variable") << QByteArray("sprite.flash") << QByteArray() << false << QByteArray();
    QTest::newRow("an instance variable") << QByteArray("@Sprite.flash") << QByteArray() << false << QByteArray();
    QTest::newRow("a call's result") << QByteArray("a.Bitmap.new") << QByteArray() << false << QByteArray();
    QTest::newRow("no receiver") << QByteArray("rand") << QByteArray() << false << QByteArray();
    QTest::newRow("a range") << QByteArray("1..new") << QByteArray() << false << QByteArray();
  }
  void receiverBeforeTheName() {
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, receiver);
    QFETCH(bool, constant);
    QFETCH(QByteArray, chain);
    int at = int(line.size());
    while (at > 0 && (QChar::isLetterOrNumber(uchar(line[at - 1])) || line[at - 1] == '_')) --at;
    const TCallReceiver r = TCallReceiver::Before(line, at);
    QCOMPARE(r.className, receiver);
    if (!receiver.isEmpty()) QCOMPARE(r.isConstant, constant);
    QCOMPARE(TClassTable::Program().Chain(r).join(' '), chain);
  }

  void detachedOrDisabledShowsNothing() {
    rgss->SetEditor(nullptr);
    type("Audio.bgm_play(");
    QVERIFY(!active());
    type(")\n");
    core->Disabled = true;
    type("\"x\".gsub(");
    QVERIFY(!active());
  }
};

SCRIVEL_GUI_TEST_MAIN(TestCallTips)
#include "test_calltips.moc"
