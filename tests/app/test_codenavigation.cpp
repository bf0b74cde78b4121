// The index of the code in the real window, on Essentials: F12 opens a method's
// script at its def line, a name defined in several classes gives the choice (the
// receiver's class first), Alt+Left goes back, Shift+F12 lists the uses Ripper's
// tokens hold, the outline lists what Ripper's tree holds, Ctrl+T finds any class
// or method, a project method's call tip shows its parameters, and an edit is
// indexed again at the pause.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTreeView>

#include "GuiFixture.h"
#include "RubyLiterals.h"
#include "TestMain.h"
#include "check/CodeIndexKeeper.h"
#include "check/ProblemsCheck.h"
#include "editor/SciCallTips.h"
#include "editor/Scintilla.h"
#include "search/CodeNavigator.h"
#include "search/FindUsesForm.h"
#include "search/SymbolPicker.h"
#include "store/RubyEval.h"
#include "store/RubyWrapper.h"
#include "store/ScriptCheck.h"
#include "store/ScriptStore.h"
#include "workspace/ScriptTabs.h"

using B = QsciScintillaBase;

namespace {
constexpr int kIndexMs = 120000;  // the whole of Essentials, on a busy machine
const char* kEssentials = "essentials-gen5-v17.2";
}  // namespace

class TestCodeNavigation : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TAnswers answers;
  TMainForm* form = nullptr;
  // The fixture's scripts as the reference reads them: name and text, in list order.
  QList<std::pair<QByteArray, QByteArray>> scripts;
  TRubyEval* reference = nullptr;

  TScintilla* ed() { return form->Script; }
  const TCodeIndex& index() { return form->CodeIndex->Index(); }
  bool indexed() {
    return !form->Checks->Scripts().isEmpty() && form->CodeIndex->Waiting() == 0 &&
           index().Indexed() == form->Checks->Scripts().size();
  }
  ScriptId idOf(const QByteArray& name) {
    for (const TScriptProblems& s : form->Checks->Scripts())
      if (s.Name == name) return s.Id;
    qFatal("no script %s", name.constData());
  }
  // The current script's name and the line (1-based) and column where the selection starts.
  QByteArray where() {
    const long caret = ed()->SendScintilla(B::SCI_GETSELECTIONSTART);
    const long line = ed()->SendScintilla(B::SCI_LINEFROMPOSITION, caret);
    const long column = caret - ed()->SendScintilla(B::SCI_POSITIONFROMLINE, line);
    return index().Name(*form->Tabs->CurrentScript()) + ":" + QByteArray::number(line + 1) + ":" +
           QByteArray::number(column);
  }
  QByteArray selected() {
    const long from = ed()->SendScintilla(B::SCI_GETSELECTIONSTART), to = ed()->SendScintilla(B::SCI_GETSELECTIONEND);
    const long line = ed()->SendScintilla(B::SCI_LINEFROMPOSITION, from);
    const long start = ed()->SendScintilla(B::SCI_POSITIONFROMLINE, line);
    return caretLine().mid(from - start, to - from);
  }
  // Types as a keyboard does, letters beyond ASCII as the text of their key.
  void type(const QString& text) {
    for (const QChar c : text) {
      if (c == QLatin1Char('\n')) {
        QTest::keyClick(ed(), Qt::Key_Return);
        continue;
      }
      if (c.unicode() < 128) {
        QTest::keyClicks(ed(), QString(c));
        continue;
      }
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(ed(), &press);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
      QApplication::sendEvent(ed(), &release);
    }
  }
  QByteArray caretLine() {
    const long line = ed()->SendScintilla(B::SCI_LINEFROMPOSITION, ed()->SendScintilla(B::SCI_GETCURRENTPOS));
    return index().LineOf(*form->Tabs->CurrentScript(), int(line) + 1);
  }
  // Opens the script with the caret on the first `name` of that line.
  void caretOn(const QByteArray& script, int line, const QByteArray& name) {
    const ScriptId id = idOf(script);
    const int column = int(index().LineOf(id, line).indexOf(name));
    QVERIFY2(column >= 0, (script + ":" + QByteArray::number(line) + " has no " + name).constData());
    QVERIFY(form->Tabs->GotoLine(id, line, column + 1, column + 1));
    ed()->setFocus();
  }
  QStringList referenceList(const char* method, const QByteArray& text) {
    RubyWrapper::AssignGlobal("reference_text", RubyWrapper::NewString(TScriptCheck::Prepared(text)));
    const QList<EvalValue> found =
        reference
            ->EvalString(QByteArray("RipperReference.") + method + "($reference_text.force_encoding('UTF-8')) || []")
            .toArray();
    RubyWrapper::AssignGlobal("reference_text", RubyWrapper::Nil());
    QStringList out;
    for (const EvalValue& v : found) out << QString::fromUtf8(v.toBytes());
    return out;
  }

 private slots:
  void initTestCase() {
    // Read by a store of the test's own, apart from the window's.
    TScriptStore store;
    const auto loaded =
        store.Load(QFile::encodeName(FixturePath(QString::fromLatin1(kEssentials) + "/Data/Scripts.rxdata")),
                   TScriptStore::Ids::AsInFile);
    QVERIFY2(loaded, loaded.Message.constData());
    const auto all = store.Scripts();
    QVERIFY2(all, all.Message.constData());
    for (const TScriptStore::TScript& s : all.Value) scripts.append({s.Name, s.Text});
    reference = new TRubyEval;
    reference->setExpressionFromFile(QStringLiteral(":/tests/ripper_reference.rb"));
    reference->Evaluate();
    QVERIFY2(reference->Succeeded(), reference->ErrorMessage().constData());
  }
  void cleanupTestCase() { delete reference; }

  void init() {
    StartWindowTest(tmp, answers, form);
    OpenFixtureCopy(form, answers, *tmp, QString::fromLatin1(kEssentials));
    QTRY_VERIFY_WITH_TIMEOUT(indexed(), kIndexMs);
  }
  void cleanup() { EndWindowTest(tmp, form); }

  // From a call in another script to the one method it can be: there at once, the
  // name selected; Alt+Left goes back to the call.
  void definitionOpensItsScriptAtTheDef() {
    caretOn("Screen_PurifyChamber", 607, "pbStorePokemon");
    const QByteArray from = where();
    KeyTo(ed(), Qt::Key_F12);
    QTRY_COMPARE(index().Name(*form->Tabs->CurrentScript()), QByteArray("System_PokemonUtilities"));
    QVERIFY(caretLine().startsWith("def pbStorePokemon(pokemon)"));
    QCOMPARE(selected(), QByteArray("pbStorePokemon"));
    QVERIFY(!form->CodeNavigator->Picker->isVisible());
    // Down goes on from the caret's column (the end of the name), as after a click.
    KeyTo(ed(), Qt::Key_Down);
    const qsizetype below = index().LineOf(*form->Tabs->CurrentScript(), 19).size();
    QCOMPARE(where(), "System_PokemonUtilities:19:" + QByteArray::number(qMin<qsizetype>(18, below)));
    KeyTo(ed(), Qt::Key_Up);
    KeyTo(ed(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(where(), from);
    // Inside a class that has the method, the call goes to that class's own.
    caretOn("PokeBattle_Battle", 166, "pbStorePokemon");
    KeyTo(ed(), Qt::Key_F12);
    QCOMPARE(where(), QByteArray("PokeBattle_Battle:13:6"));
    // A class that includes a module: the module's method, not the one at the top.
    caretOn("PokeBattle_Battle", 4013, "pbStorePokemon");
    KeyTo(ed(), Qt::Key_F12);
    QCOMPARE(where(), QByteArray("PokeBattle_Battle:13:6"));
    // Ctrl+click on a name does the same.
    caretOn("Screen_PurifyChamber", 607, "pbStorePokemon");
    const long at = ed()->SendScintilla(B::SCI_GETCURRENTPOS) + 3;
    const QPoint point(int(ed()->SendScintilla(B::SCI_POINTXFROMPOSITION, 0UL, at)),
                       int(ed()->SendScintilla(B::SCI_POINTYFROMPOSITION, 0UL, at)) + 3);
    QTest::mouseClick(ed()->viewport(), Qt::LeftButton, Qt::ControlModifier, point);
    QTRY_COMPARE(index().Name(*form->Tabs->CurrentScript()), QByteArray("System_PokemonUtilities"));
    QVERIFY(caretLine().startsWith("def pbStorePokemon(pokemon)"));
  }

  // A receiver the text does not tell: every definition to choose from, as many as
  // Ripper's tree finds; the one chosen opens.
  void severalDefinitionsGiveTheChoice() {
    QStringList expected;
    for (const auto& [name, text] : scripts)
      for (const QString& d : referenceList("definitions", text))
        if (d.startsWith(QLatin1String("d pbStorePokemon ")) || d.startsWith(QLatin1String("s pbStorePokemon ")))
          expected << QString::fromUtf8(name) + QLatin1Char(':') + d.section(QLatin1Char(' '), -2, -2);
    QVERIFY(expected.size() > 3);
    caretOn("PokeBattle_Battle", 22, "pbStorePokemon");
    KeyTo(ed(), Qt::Key_F12);
    TSymbolPicker* picker = form->CodeNavigator->Picker;
    QTRY_VERIFY(picker->isVisible());
    QStringList listed;
    for (int r = 0; r < picker->Rows->rowCount(); ++r)
      listed << QString::fromUtf8(picker->Rows->Row(r).ScriptName) + QLatin1Char(':') +
                    QString::number(picker->Rows->Row(r).Symbol.Line);
    QCOMPARE(listed, expected);
    QVERIFY(picker->Shown().first().contains(QLatin1String("#pbStorePokemon(")));
    // Typing filters; Down and Enter choose.
    QTest::keyClicks(picker->FilterEdit, QStringLiteral("peer"));
    QCOMPARE(picker->Shown().size(), 2);
    QTest::keyClick(picker->FilterEdit, Qt::Key_Down);
    QTest::keyClick(picker->FilterEdit, Qt::Key_Return);
    QTRY_VERIFY(!picker->isVisible());
    QCOMPARE(where(), QByteArray("PokeBattle_BattlePeer:28:6"));
    // self. inside a class: its own first.
    caretOn("PokeBattle_Battle", 166, "pbStorePokemon");
    const long call = ed()->SendScintilla(B::SCI_GETCURRENTPOS) - 1;
    ed()->SendScintilla(B::SCI_SETSEL, static_cast<unsigned long>(call), call);
    ed()->SendScintilla(B::SCI_REPLACESEL, 0UL, "self.");
    KeyTo(ed(), Qt::Key_F12);
    QCOMPARE(where(), QByteArray("PokeBattle_Battle:13:6"));
  }

  // Shift+F12: the uses Ripper's identifier tokens hold, script by script in list
  // order; a row opens its use.
  void usesAreRipperTokens() {
    QStringList expected;
    for (const auto& [name, text] : scripts)
      for (const QString& u : referenceList("uses", text))
        if (u.startsWith(QLatin1String("pbStorePokemon ")))
          expected << QString::fromUtf8(name) + QLatin1Char(':') + u.section(QLatin1Char(' '), 1, 1) +
                          QLatin1Char(':') + u.section(QLatin1Char(' '), 2, 2);
    caretOn("System_PokemonUtilities", 60, "pbStorePokemon");
    KeyTo(ed(), Qt::Key_F12, Qt::ShiftModifier);
    TFindUsesForm* uses = form->CodeNavigator->UsesForm;
    QTRY_VERIFY(uses->isVisible());
    QStringList listed;
    for (int r = 0; r < uses->Results->rowCount(); ++r)
      listed << uses->Results->Text(r, 0) + QLatin1Char(':') + uses->Results->Text(r, 1) + QLatin1Char(':') +
                    uses->Results->Text(r, 4);
    QCOMPARE(listed, expected);
    QCOMPARE(uses->CountLbl->text(), QStringLiteral("%1 uses").arg(expected.size()));
    QCOMPARE(uses->windowTitle(), QStringLiteral("Uses of pbStorePokemon"));
    uses->ResultList->setCurrentIndex(uses->Results->index(3, 0));
    QTest::keyClick(uses->ResultList, Qt::Key_Return);
    QCOMPARE(QString::fromUtf8(where()), expected[3]);
    QCOMPARE(selected(), QByteArray("pbStorePokemon"));
  }

  // With no script open, Ctrl+T from the list finds a method and opens its script.
  void gotoSymbolWithNoScriptOpen() {
    QVERIFY(!ed()->isEnabled());
    KeyTo(form->ListPanel->ScriptList, Qt::Key_T, Qt::ControlModifier);
    TSymbolPicker* picker = form->CodeNavigator->Picker;
    QTRY_VERIFY(picker->isVisible());
    QTest::keyClicks(picker->FilterEdit, QStringLiteral("RealBattlePeer#pbStorePokemon"));
    QCOMPARE(picker->Shown().size(), 1);
    QTest::keyClick(picker->FilterEdit, Qt::Key_Return);
    QTRY_COMPARE(where(), QByteArray("PokeBattle_BattlePeer:28:6"));
    KeyTo(ed(), Qt::Key_Left, Qt::AltModifier);  // back to no place: nothing was shown before
    QCOMPARE(where(), QByteArray("PokeBattle_BattlePeer:28:6"));
  }

  // Ctrl+F12: the classes, modules, methods, attributes and aliases of the shown
  // script, as Ripper's tree has them; Ctrl+T: those of every script, filtered.
  void outlineIsRipperTree() {
    const QByteArray script = "PokeBattle_Battler";
    QStringList expected;
    for (const auto& [name, text] : scripts)
      if (name == script)
        for (const QString& d : referenceList("definitions", text))
          if (QStringLiteral("cmdsal").contains(d.at(0))) expected << d;
    QVERIFY(expected.size() > 100);
    caretOn(script, 1, "");
    KeyTo(ed(), Qt::Key_F12, Qt::ControlModifier);
    TSymbolPicker* picker = form->CodeNavigator->Picker;
    QTRY_VERIFY(picker->isVisible());
    QCOMPARE(picker->windowTitle(), QStringLiteral("Outline of PokeBattle_Battler"));
    QStringList listed;
    for (int r = 0; r < picker->Rows->rowCount(); ++r) {
      const TCodeSymbol& s = picker->Rows->Row(r).Symbol;
      listed << QString::fromUtf8(char(s.Kind) + QByteArray(" ") + s.Name + " " + s.Owner + " " +
                                  QByteArray::number(s.Line) + " " + QByteArray::number(s.Column));
    }
    QCOMPARE(listed, expected);
    QTest::keyClicks(picker->FilterEdit, QStringLiteral("pbfaint"));
    QVERIFY(!picker->Shown().isEmpty());
    for (const QString& row : picker->Shown()) QVERIFY(row.contains(QLatin1String("pbFaint"), Qt::CaseInsensitive));
    QTest::keyClick(picker->FilterEdit, Qt::Key_Return);
    QTRY_VERIFY(!picker->isVisible());
    QVERIFY(caretLine().trimmed().startsWith("def pbFaint"));

    KeyTo(ed(), Qt::Key_T, Qt::ControlModifier);
    QTRY_VERIFY(picker->isVisible());
    QCOMPARE(picker->Rows->rowCount(), index().Outline().size());
    QVERIFY(picker->Rows->rowCount() > 5000);
    QTest::keyClicks(picker->FilterEdit, QStringLiteral("BattleCommon#pbStorePokemon"));
    QCOMPARE(picker->Shown(), QStringList{QStringLiteral("PokeBattle_BattleCommon#pbStorePokemon(pokemon)")});
    QTest::keyClick(picker->FilterEdit, Qt::Key_Return);
    QTRY_COMPARE(where(), QByteArray("PokeBattle_Battle:13:6"));
  }

  // A deleted script's definitions and uses leave the index, a renamed one's rows
  // carry its new name, and a closed project leaves nothing.
  void scriptsThatGoLeaveTheIndex() {
    auto scriptsOf = [this](const QByteArray& name) {
      QByteArrayList out;
      for (const TCodeIndex::TDefinition& d : index().Definitions(name)) out << d.ScriptName;
      return out;
    };
    QVERIFY(scriptsOf("pbStorePokemon").contains("System_PokemonUtilities"));
    int position = 0;
    while (form->Checks->Scripts()[position].Name != "System_PokemonUtilities") ++position;
    form->ListPanel->Select(position);
    answers.boxAnswers = {int(Messages::Yes)};
    KeyTo(form->ListPanel->ScriptList, Qt::Key_Delete);
    QTRY_VERIFY(!scriptsOf("pbStorePokemon").contains("System_PokemonUtilities"));
    QCOMPARE(scriptsOf("pbStorePokemon").size(), 5);
    for (const TCodeIndex::TUse& u : index().Uses("pbStorePokemon")) QVERIFY(u.ScriptName != "System_PokemonUtilities");
    form->ListPanel->Select(position - 1);
    form->ListPanel->NameEdit->setText(QStringLiteral("Gr\u00f6\u00dfe"));
    KeyTo(form->ListPanel->NameEdit, Qt::Key_Return);
    QTRY_COMPARE(index().Name(form->Checks->Scripts()[position - 1].Id), QByteArray("Gr\xc3\xb6\xc3\x9f"
                                                                                    "e"));
    answers.closeAnswers = {int(TCloseTabForm::DiscardResult)};  // the list's changes go
    form->Project->CloseProjectExecute();
    QVERIFY(!form->Project->IsOpen());
    QTRY_COMPARE(index().Size(), 0);
    QVERIFY(index().Definitions("pbStorePokemon").isEmpty());
  }

  // A method typed into a script is known at the pause: its call tip shows its
  // parameters with its class and script, and F12 finds it; the game's own methods
  // have theirs too.
  void editsAreIndexedAtThePause() {
    caretOn("PokeBattle_Battle", 13, "");
    ed()->SendScintilla(B::SCI_HOME);
    type(QStringLiteral("def brandNewM\u00e9thod(a, b = 1)\nend\nbrandNewM\u00e9thod("));
    QTRY_VERIFY_WITH_TIMEOUT(!index().Definitions("brandNewM\xc3\xa9thod").isEmpty(), 30000);
    // The tip was asked for before the pause: once more now.
    QTest::keyClick(ed(), Qt::Key_Backspace);
    QTest::keyClicks(ed(), QStringLiteral("("));
    QVERIFY(form->CallTipsProject->ShowsTip());
    QCOMPARE(
        form->CallTipsProject->LastSent().text,
        QByteArray(
            "brandNewM\xc3\xa9thod(a, b = 1)\t\n PokeBattle_BattleCommon#brandNewM\xc3\xa9thod, in PokeBattle_Battle"));
    QTest::keyClick(ed(), Qt::Key_Left);
    KeyTo(ed(), Qt::Key_F12);
    QCOMPARE(where(), QByteArray("PokeBattle_Battle:13:4"));
    // A project method with no tip of the core or the game library.
    ed()->SendScintilla(B::SCI_DOCUMENTEND);
    type(QStringLiteral("\npbStorePokemon("));
    QVERIFY(form->CallTipsProject->ShowsTip());
    QVERIFY(form->CallTipsProject->LastSent().text.contains("pbStorePokemon(pokemon)"));
    // Foo.new( shows what Foo's initialize takes.
    type(QStringLiteral(")\nPokeBattle_Battler.new("));
    QVERIFY(form->CallTipsProject->ShowsTip());
    QVERIFY(form->CallTipsProject->LastSent().text.startsWith("new(btl,index)"));
  }
};

SCRIVEL_GUI_TEST_MAIN(TestCodeNavigation)
#include "test_codenavigation.moc"
