// Keys in the real window: an Alt chord on the editor types nothing and opens the
// menu of its mnemonic, menus and dialogs carry mnemonics without clashes, the
// editor's commands answer from the script list too, and the menus show the keys
// that run their entries.
#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>

#include "DialogDriver.h"
#include "GuiFixture.h"
#include "TestMain.h"
#include "app/Shortcuts.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/Scintilla.h"
#include "search/TextSearchDialog.h"
#include "store/ScriptStore.h"
#include "store/StoreTesting.h"
#include "workspace/ScriptTabs.h"

using B = QsciScintillaBase;

namespace {
// The letter after the single "&" of a caption ("&&" is a plain ampersand); empty
// when it has none.
QString mnemonicOf(const QString& caption) {
  QString letter;
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != QLatin1Char('&')) continue;
    if (caption[i + 1] == QLatin1Char('&')) {
      ++i;
      continue;
    }
    if (!letter.isEmpty()) return QStringLiteral("two");
    letter = caption[i + 1].toLower();
  }
  return letter;
}

// Every caption with its mnemonic; the failures name what is missing or shared.
QStringList clashes(const QStringList& captions) {
  QStringList problems;
  QHash<QString, QString> seen;
  for (const QString& c : captions) {
    const QString caption = c.section(QLatin1Char('\t'), 0, 0);
    const QString letter = mnemonicOf(caption);
    if (letter.isEmpty() || letter == QLatin1String("two"))
      problems << caption + ": " + (letter.isEmpty() ? "no mnemonic" : "two mnemonics");
    else if (seen.contains(letter))
      problems << caption + " and " + seen[letter] + " share " + letter;
    else
      seen.insert(letter, caption);
  }
  return problems;
}

QStringList entryTexts(const QMenu* m) {
  QStringList t;
  for (QAction* a : m->actions())
    if (!a->isSeparator()) t << a->text();
  return t;
}
}  // namespace

class TestEditorKeys : public QObject {
  Q_OBJECT
  QTemporaryDir* tmp = nullptr;
  TMainForm* form = nullptr;
  TAnswers answers;

  TScintilla* ed() { return form->Script; }
  QString caption(int i) { return form->Scripts->TabBar()->tabText(i); }
  void openAt(int pos) {
    OpenFixtureCopy(form, answers, *tmp, "rmxp105-default");
    form->ListPanel->Select(pos);
    KeyTo(form->ListPanel->ScriptList, Qt::Key_Return);
    QVERIFY(ed()->isEnabled());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed()));
  }
  // Closes whatever menu a key opened, as Escape does, and leaves the menu bar.
  void closeMenus() {
    for (int i = 0; i < 3 && QApplication::activePopupWidget(); ++i)
      QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    if (form->menuBar()->hasFocus()) QTest::keyClick(form->menuBar(), Qt::Key_Escape);
  }

 private slots:
  void init() { StartWindowTest(tmp, answers, form); }
  void cleanup() { EndWindowTest(tmp, form); }

  void altChordsTypeNothing_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("menu");  // the menu the chord opens; empty: none
    QTest::newRow("Alt+S: Script") << int(Qt::Key_S) << "MMScript";
    QTest::newRow("Alt+L: Script list") << int(Qt::Key_L) << "MMScriptList";
    QTest::newRow("Alt+T: Script tabs") << int(Qt::Key_T) << "MMScripttabs";
    QTest::newRow("Alt+P: Project") << int(Qt::Key_P) << "MMProject";
    QTest::newRow("Alt+F: nothing") << int(Qt::Key_F) << "";
    QTest::newRow("Alt+E: nothing") << int(Qt::Key_E) << "";
    QTest::newRow("Alt+X: nothing") << int(Qt::Key_X) << "";
    QTest::newRow("Alt+1: the first tab, no text") << int(Qt::Key_1) << "";
  }
  void altChordsTypeNothing() {
    QFETCH(int, key);
    QFETCH(QString, menu);
    openAt(3);
    const QByteArray text = ed()->Lines();
    const QString name = caption(0);
    QTest::keyClick(ed(), Qt::Key(key), Qt::AltModifier);
    if (!menu.isEmpty()) {
      QTRY_VERIFY(QApplication::activePopupWidget());
      QCOMPARE(QApplication::activePopupWidget()->objectName(), menu);
      closeMenus();
    } else {
      QVERIFY(!QApplication::activePopupWidget());
    }
    QCOMPARE(ed()->Lines(), text);
    QVERIFY(!ed()->Modified());
    QCOMPARE(caption(0), name);
  }

  void altAShowsTheAboutBox() {
    openAt(3);
    const QByteArray text = ed()->Lines();
    QTest::keyClick(ed(), Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(answers.texts(), QStringList{form->AboutText});
    QCOMPARE(ed()->Lines(), text);
  }

  // The key map's own Alt chords still act.
  void altBackspaceStillUndoes() {
    openAt(3);
    const QByteArray text = ed()->Lines();
    QTest::keyClicks(ed(), "xy");
    QTest::keyClick(ed(), Qt::Key_Backspace, Qt::AltModifier);
    QCOMPARE(ed()->Lines(), text);
  }

  void menuMnemonicsRunTheirEntry() {
    openAt(3);
    const int before = int(Entries(form).size());
    QTest::keyClick(ed(), Qt::Key_L, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(form->MMScriptList));
    QTest::keyClick(form->MMScriptList, Qt::Key_I);  // &Insert
    QTRY_COMPARE(int(Entries(form).size()), before + 1);
    closeMenus();
  }

  void menusHaveMnemonicsWithoutClashes() {
    openAt(3);
    QStringList titles;
    for (QAction* a : form->menuBar()->actions())
      if (a->isVisible()) titles << a->text();
    QCOMPARE(titles.size(), 5);
    QCOMPARE(clashes(titles), QStringList());
    const QList<QMenu*> menus = {form->MMProject, form->MMScriptList,  form->MMScripttabs,   form->MMScript,
                                 form->TabPopup,  form->DocumentPopup, form->ScriptListPopup};
    for (QMenu* m : menus) {
      const QStringList captions = entryTexts(m);
      QVERIFY2(clashes(captions).isEmpty(), qPrintable(m->objectName() + ": " + clashes(captions).join("; ")));
    }
  }

  // Find, Find Next, Replace and Jump act on the current tab while the list has the
  // keyboard; the list's own keys keep their meaning there.
  // The keys of the code commands are no other command's: not another own key, not
  // a key of any context menu; wherever the focus is, they run their command, and
  // Ctrl+Shift+O stays Open in RPGXP's.
  void codeKeysClashWithNone() {
    openAt(3);
    const QList<Cmd> code{Cmd::GotoDefinition, Cmd::FindUses, Cmd::NavigateBack, Cmd::Outline, Cmd::GotoSymbol};
    QHash<QKeySequence, QString> owners;
    for (const TCommandDef& d : Commands::Table()) {
      const QKeySequence k = form->Actions->OwnShortcut(d.id);
      if (k.isEmpty()) continue;
      QVERIFY2(!owners.contains(k), qPrintable(k.toString() + " of " + d.name + " and " + owners.value(k)));
      owners.insert(k, QString::fromLatin1(d.name));
    }
    for (TPopupMenu* popup : {form->DocumentPopup, form->ScriptListPopup, form->TabPopup})
      for (const TCommandDef& d : Commands::Table()) {
        const QKeySequence k = popup->Keys().KeyOf(form->Action(d.id));
        if (k.isEmpty() || code.contains(d.id)) continue;
        for (const Cmd c : code)
          QVERIFY2(k != form->Actions->OwnShortcut(c), qPrintable(popup->objectName() + ": " + d.name));
      }
    for (QWidget* focus : {static_cast<QWidget*>(ed()), static_cast<QWidget*>(form->ListPanel->ScriptList),
                           static_cast<QWidget*>(form->ListPanel->NameEdit)})
      for (const Cmd c : code) QCOMPARE(form->Router->Resolve(focus, form->Actions->OwnShortcut(c)), form->Action(c));
    QCOMPARE(form->Router->Resolve(ed(), QKeySequence(QStringLiteral("Ctrl+Shift+O"))), form->Action(Cmd::OpenGame));
  }

  void editorCommandsFromTheList() {
    openAt(3);
    const QByteArray text = ed()->Lines();
    QListWidget* lw = form->ListPanel->ScriptList;
    TDialogDriver driver;
    driver.then([](QDialog* d) {
      TDialogDriver::type(d, "def");
      TDialogDriver::key(d, Qt::Key_Return);
    });
    KeyTo(lw, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(driver.titles, QStringList{"Search for Text"});
    const long first = text.indexOf("def");
    QCOMPARE(ed()->SendScintilla(B::SCI_GETSELECTIONSTART), first);
    KeyTo(lw, Qt::Key_F3);
    QCOMPARE(ed()->SendScintilla(B::SCI_GETSELECTIONSTART), long(text.indexOf("def", first + 1)));
    KeyTo(lw, Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(ed()->SendScintilla(B::SCI_GETSELECTIONSTART), first);
    driver.then([](QDialog* d) {
      TDialogDriver::type(d, "4");
      TDialogDriver::key(d, Qt::Key_Return);
    });
    KeyTo(lw, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(driver.titles.last(), QStringLiteral("Jump"));
    QCOMPARE(ed()->SendScintilla(B::SCI_LINEFROMPOSITION, ed()->SendScintilla(B::SCI_GETCURRENTPOS)), 3L);
    driver.then([](QDialog* d) { TDialogDriver::key(d, Qt::Key_Escape); });
    KeyTo(lw, Qt::Key_H, Qt::ControlModifier);
    QCOMPARE(driver.titles.last(), QStringLiteral("Search and Replace Text"));
    QCOMPARE(driver.unexpected, 0);
    QCOMPARE(ed()->Lines(), text);
    // The list's own Ctrl+C still copies the record, not the editor's text.
    QSignalSpy copy(form->Action(Cmd::ListCopy), &QAction::triggered);
    KeyTo(lw, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(copy.count(), 1);
  }

  // A jump puts its line in the middle of the view, with room above and below.
  void jumpCentresTheLine_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("the Jump dialog") << "jump";
    QTest::newRow("a hit of Global Find") << "hit";
  }
  void jumpCentresTheLine() {
    QFETCH(QString, how);
    OpenFixtureCopy(form, answers, *tmp, "rmxp105-default");
    // The longest script of the project.
    const int pos =
        int(StoreTesting::Eval(
                *form->Store, "@records.each_index.max_by { |i| Zlib::Inflate.inflate(@records[i][2]).count(\"\\n\") }")
                .toInteger());
    form->ListPanel->Select(pos);
    KeyTo(form->ListPanel->ScriptList, Qt::Key_Return);
    QVERIFY(ed()->SendScintilla(B::SCI_GETLINECOUNT) > 400);
    const long line = 300;  // 1-based
    if (how == "jump") {
      TDialogDriver driver;
      driver.then([line](QDialog* d) {
        TDialogDriver::type(d, QString::number(line));
        TDialogDriver::key(d, Qt::Key_Return);
      });
      KeyTo(ed(), Qt::Key_G, Qt::ControlModifier);
      QCOMPARE(driver.titles, QStringList{"Jump"});
    } else {
      QVERIFY(form->Tabs->GotoLine(*form->Tabs->CurrentScript(), int(line), 0, 3));
    }
    QCOMPARE(ed()->SendScintilla(B::SCI_LINEFROMPOSITION, ed()->SendScintilla(B::SCI_GETCURRENTPOS)), line - 1);
    const long shown = ed()->SendScintilla(B::SCI_LINESONSCREEN);
    const long top = ed()->SendScintilla(B::SCI_GETFIRSTVISIBLELINE);
    QVERIFY2(qAbs(line - 1 - (top + shown / 2)) <= 1,
             qPrintable(QStringLiteral("line %1, first shown %2 of %3").arg(line).arg(top).arg(shown)));
    QCOMPARE(form->focusWidget(), static_cast<QWidget*>(ed()));  // the keyboard's place once the window is active
  }

  void dialogsHaveMnemonicsWithoutClashes_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("search") << false;
    QTest::newRow("replace") << true;
  }
  void dialogsHaveMnemonicsWithoutClashes() {
    QFETCH(bool, replace);
    std::unique_ptr<TTextSearchDialog> d(replace ? new TTextReplaceDialog(form) : new TTextSearchDialog(form));
    QStringList captions;
    for (QAbstractButton* b : d->findChildren<QAbstractButton*>())
      if (b->text() != QLatin1String("Abbrechen")) captions << b->text();  // the library's own Cancel has none
    for (QLabel* l : d->findChildren<QLabel*>())
      if (l->buddy()) captions << l->text();
    QVERIFY(captions.size() >= 9);
    QCOMPARE(clashes(captions), QStringList());
  }
};

SCRIVEL_GUI_TEST_MAIN(TestEditorKeys)
#include "test_editorkeys.moc"
