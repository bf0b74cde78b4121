// Several documents in the one editor: captions, switching, view state, closing.
#include <QHelpEvent>
#include <QTabBar>
#include <QToolTip>

#include "TestMain.h"
#include "editor/SciDocumentTabControl.h"
#include "editor/SciLanguage.h"

using B = QsciScintillaBase;

class TestDocTabs : public QObject {
  Q_OBJECT

  TSciLanguageManager langMgr;
  std::unique_ptr<TSciDocumentTabControl> tabs;
  TScintilla* ed = nullptr;

  long send(unsigned int msg, unsigned long w = 0, long l = 0) { return ed->SendScintilla(msg, w, l); }

  // A tab with its own text, as a script would be opened.
  int addDoc(const QString& file, const QByteArray& text) {
    const int i = tabs->AddDocument(QString(), file);
    ed->SetLines(text);
    ed->SetSelectedLanguage("Ruby");
    ed->EmptyUndoBuffer();
    tabs->ActiveDocument()->SetModified(false);
    return i;
  }
  QByteArray manyLines(int n, char tag) {
    QByteArray t;
    for (int i = 0; i < n; ++i) t += QByteArray(1, tag) + " line " + QByteArray::number(i) + "\n";
    return t;
  }

 private slots:
  void initTestCase() { langMgr.LanguageList.append(RubyLangItem()); }
  void init() {
    tabs = std::make_unique<TSciDocumentTabControl>();
    tabs->SetDefaultExt("rb");
    ed = new TScintilla;
    ed->SetLanguageManager(&langMgr);
    tabs->SetEditor(ed);
    tabs->resize(700, 400);
    tabs->show();
    QVERIFY(QTest::qWaitForWindowExposed(tabs.get()));
  }
  void cleanup() { tabs.reset(); }

  void startsWithPlaceholder() {
    QCOMPARE(tabs->DefaultExt(), QString(".rb"));
    QCOMPARE(tabs->DocumentCount(), 1);
    QCOMPARE(tabs->TabBar()->tabText(0), QString("&1 <Untitled.rb>"));
    QCOMPARE(tabs->Document(0)->FileName(), QString("Untitled.rb"));
    QVERIFY(TSciDocumentTabControl::IsUntitled(tabs->Document(0)));
    QCOMPARE(tabs->Document(0)->Highlighter(), QString("null"));
    QCOMPARE(ed->parentWidget(), tabs.get());
    QCOMPARE(tabs->Document(0)->Document(), ed->DocPointer());
  }

  void closingPlaceholderKeepsIt() {
    ed->SetLines("typed");
    QSignalSpy change(tabs.get(), &TSciDocumentTabControl::OnChange);
    tabs->CloseDocument(0, true);
    QCOMPARE(tabs->DocumentCount(), 1);
    QCOMPARE(tabs->TabBar()->tabText(0), QString("&1 <Untitled.rb>"));
    QCOMPARE(ed->Lines(), QByteArray());
    QVERIFY(!ed->Modified());
    QCOMPARE(send(B::SCI_CANUNDO), 0L);
    QCOMPARE(change.count(), 1);
  }

  void closingHiddenTabKeepsShownTabsUnsavedMark() {
    addDoc("1", "a\n");
    tabs->CloseDocument(0, false);  // the placeholder
    addDoc("2", "b\n");
    addDoc("3", "c\n");
    ed->SendScintilla(B::SCI_APPENDTEXT, 1UL, "x");  // the shown tab "3" is now modified
    tabs->CloseDocument(0, false);                   // closes "1", the editor moves on
    QCOMPARE(tabs->DocumentCount(), 2);
    QCOMPARE(tabs->Document(1)->FileName(), QString("3"));
    QVERIFY(tabs->Document(1)->Modified());
    tabs->ActivateDocument(1);
    QVERIFY(ed->Modified());
    QCOMPARE(ed->Lines(), QByteArray("c\nx"));
  }

  void lastTabBecomesPlaceholder() {
    addDoc("12345", "puts 1\n");
    tabs->CloseDocument(0, false);  // the placeholder
    QCOMPARE(tabs->DocumentCount(), 1);
    QCOMPARE(tabs->TabBar()->tabText(0), QString("&1 12345"));
    tabs->CloseDocument(-1, true);
    QCOMPARE(tabs->DocumentCount(), 1);
    QVERIFY(TSciDocumentTabControl::IsUntitled(tabs->Document(0)));
    QCOMPARE(tabs->Document(0)->FileName(), QString("Untitled.rb"));
    QCOMPARE(tabs->Document(0)->Highlighter(), QString("null"));
    QCOMPARE(ed->SelectedLanguage(), QString("null"));
    QCOMPARE(ed->Lines(), QByteArray());
  }

  void tenCaptions() {
    for (int i = 1; i <= 10; ++i) addDoc(QString::number(1000 + i), "x\n");
    QCOMPARE(tabs->DocumentCount(), 11);
    tabs->CloseDocument(0, true);  // the placeholder
    QCOMPARE(tabs->DocumentCount(), 10);
    QCOMPARE(tabs->TabBar()->tabText(0), QString("&1 1001"));
    QCOMPARE(tabs->TabBar()->tabText(8), QString("&9 1009"));
    QCOMPARE(tabs->TabBar()->tabText(9), QString("10 1010"));
    tabs->Document(9)->SetTabName("Fish & Chips");
    QCOMPARE(tabs->TabBar()->tabText(9), QString("10 Fish && Chips"));
    tabs->Document(2)->SetTabName("A&B");
    QCOMPARE(tabs->TabBar()->tabText(2), QString("&3 A&&B"));
  }

  void closingShowsNeighbour_data() {
    QTest::addColumn<int>("closing");
    QTest::addColumn<QString>("shownFile");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("middle") << 1 << "c" << QStringList{"&1 a", "&2 c"};
    QTest::newRow("last") << 2 << "b" << QStringList{"&1 a", "&2 b"};
    QTest::newRow("first") << 0 << "b" << QStringList{"&1 b", "&2 c"};
  }
  void closingShowsNeighbour() {
    QFETCH(int, closing);
    QFETCH(QString, shownFile);
    QFETCH(QStringList, captions);
    addDoc("a", "text a\n");
    tabs->CloseDocument(0, false);
    addDoc("b", "text b\n");
    addDoc("c", "text c\n");
    QSignalSpy change(tabs.get(), &TSciDocumentTabControl::OnChange);
    QList<int> asked;
    connect(tabs.get(), &TSciDocumentTabControl::OnClosing, this, [&](int index, bool&) { asked << index; });
    tabs->CloseDocument(closing, true);
    QCOMPARE(asked, QList<int>{closing});
    QCOMPARE(change.count(), 1);
    QCOMPARE(tabs->DocumentCount(), 2);
    QCOMPARE(tabs->ActiveDocument()->FileName(), shownFile);
    QCOMPARE(ed->Lines(), "text " + shownFile.toLatin1() + "\n");
    QCOMPARE(ed->DocPointer(), tabs->ActiveDocument()->Document());
    for (int i = 0; i < 2; ++i) {
      QCOMPARE(tabs->TabBar()->tabText(i), captions[i]);
      QCOMPARE(tabs->Document(i)->Index(), i);
    }
  }

  void closingRefused() {
    addDoc("a", "a\n");
    addDoc("b", "b\n");
    connect(tabs.get(), &TSciDocumentTabControl::OnClosing, this, [](int, bool& allow) { allow = false; });
    tabs->CloseDocument(1, true);
    QCOMPARE(tabs->DocumentCount(), 3);
  }

  void closingShowsTheTabFirst() {
    addDoc("a", "a\n");
    addDoc("b", "b\n");
    QByteArray seen;
    connect(tabs.get(), &TSciDocumentTabControl::OnClosing, this, [&](int, bool&) { seen = ed->Lines(); });
    tabs->CloseDocument(1, true);
    QCOMPARE(seen, QByteArray("a\n"));
    QCOMPARE(ed->Lines(), QByteArray("b\n"));
  }

  void viewStateRestored() {
    addDoc("a", manyLines(300, 'a'));
    tabs->CloseDocument(0, false);
    send(B::SCI_SETSEL, 1000, 1010);
    send(B::SCI_SETFIRSTVISIBLELINE, 120);
    QTest::keyClicks(ed, "z");  // modified, selection now empty at 1001
    const long caret = send(B::SCI_GETCURRENTPOS);
    const long first = send(B::SCI_GETFIRSTVISIBLELINE);
    addDoc("b", manyLines(300, 'b'));
    send(B::SCI_SETSEL, 50, 60);
    QSignalSpy reached(ed, &TScintilla::OnSavePointReached);
    QSignalSpy change(tabs.get(), &TSciDocumentTabControl::OnChange);

    tabs->ActivateDocument(0);
    QCOMPARE(change.count(), 0);
    QCOMPARE(send(B::SCI_GETCURRENTPOS), caret);
    QCOMPARE(send(B::SCI_GETFIRSTVISIBLELINE), first);
    QVERIFY(ed->Modified());
    QCOMPARE(reached.count(), 0);  // a modified tab shows no save point
    QCOMPARE(ed->SelectedLanguage(), QString("Ruby"));

    tabs->ActivateDocument(1);
    QCOMPARE(reached.count(), 1);  // a clean tab reaches its save point each time it is shown
    QCOMPARE(send(B::SCI_GETSELECTIONSTART), 50L);
    QCOMPARE(send(B::SCI_GETSELECTIONEND), 60L);
    QVERIFY(!ed->Modified());
    tabs->ActivateDocument(0);
    tabs->ActivateDocument(1);
    QCOMPARE(reached.count(), 2);
  }

  void backwardSelectionComesBackForward() {
    addDoc("a", "0123456789abcdef\n");
    send(B::SCI_SETSEL, 12, 4);  // anchor 12, caret 4
    QCOMPARE(send(B::SCI_GETCURRENTPOS), 4L);
    addDoc("b", "other\n");
    tabs->ActivateDocument(1);
    QCOMPARE(send(B::SCI_GETSELECTIONSTART), 4L);
    QCOMPARE(send(B::SCI_GETSELECTIONEND), 12L);
    QCOMPARE(send(B::SCI_GETCURRENTPOS), 12L);
  }

  void activateCurrentDoesNothing() {
    addDoc("a", "a\n");
    QSignalSpy change(tabs.get(), &TSciDocumentTabControl::OnChange);
    QSignalSpy changing(tabs.get(), &TSciDocumentTabControl::OnChanging);
    QSignalSpy reached(ed, &TScintilla::OnSavePointReached);
    tabs->ActivateDocument(tabs->ActiveIndex());
    QCOMPARE(change.count() + changing.count() + reached.count(), 0);
  }

  void addRaisesChangeOnce() {
    QSignalSpy change(tabs.get(), &TSciDocumentTabControl::OnChange);
    QCOMPARE(tabs->AddDocument(QString(), "77"), 1);
    QCOMPARE(change.count(), 1);
    QCOMPARE(tabs->ActiveIndex(), 1);
    QCOMPARE(ed->DocPointer(), tabs->Document(1)->Document());
    QCOMPARE(tabs->Document(1)->Highlighter(), QString("null"));  // a script id has no extension
    QCOMPARE(tabs->TabBar()->tabText(1), QString("&2 77"));
  }

  void userClickRaisesChange() {
    addDoc("a", "first\n");
    addDoc("b", "second\n");
    send(B::SCI_SETSEL, 2, 4);
    QSignalSpy change(tabs.get(), &TSciDocumentTabControl::OnChange);
    QTest::mouseClick(tabs->TabBar(), Qt::LeftButton, {}, tabs->TabBar()->tabRect(1).center());
    QCOMPARE(tabs->ActiveIndex(), 1);
    QCOMPARE(ed->Lines(), QByteArray("first\n"));
    QCOMPARE(change.count(), 1);
    QCOMPARE(tabs->Document(2)->SelStart(), 2L);  // recorded when left
    QCOMPARE(tabs->Document(2)->SelLength(), 2L);
  }

  void documentsAreSeparate() {
    addDoc("a", "a\n");
    addDoc("b", "b\n");
    QVERIFY(tabs->Document(1)->Document() != tabs->Document(2)->Document());
    QTest::keyClicks(ed, "x");
    tabs->ActivateDocument(1);
    QCOMPARE(ed->Lines(), QByteArray("a\n"));
    QVERIFY(!ed->Modified());
    tabs->ActivateDocument(2);
    QCOMPARE(ed->Lines(), QByteArray("xb\n"));
    send(B::SCI_UNDO);  // each document keeps its own undo history
    QCOMPARE(ed->Lines(), QByteArray("b\n"));
  }

  void recordSettersReachTheShownDocument() {
    addDoc("a", "a\n");
    TSciDoc* doc = tabs->ActiveDocument();
    doc->SetUseTabs(true);
    QVERIFY(ed->UseTabs());
    doc->SetIndentation(TScintilla::KeepIndent);
    QCOMPARE(ed->Indentation(), TScintilla::Indentations(TScintilla::KeepIndent));
    doc->SetHighlighter("null");
    QCOMPARE(ed->SelectedLanguage(), QString("null"));
    addDoc("b", "b\n");  // not shown any more: the editor keeps b's values
    doc->SetUseTabs(true);
    QVERIFY(!ed->UseTabs());
  }

  void tabHint() {
    addDoc("a", "a\n");
    QCOMPARE(tabs->TabHint(1), QString("Language: Ruby"));  // shown, not yet recorded
    addDoc("b", "b\n");
    tabs->ActivateDocument(1);  // records b, with the language it was given
    QCOMPARE(tabs->TabHint(2), QString("Language: Ruby"));
    QCOMPARE(tabs->TabHint(0), QString("Language: null"));
  }

  void hintsAndMenuHook() {
    addDoc("a", "a\n");
    tabs->setToolTip("Currently opened scripts");
    QTabBar* bar = tabs->TabBar();
    QHelpEvent overTab(QEvent::ToolTip, bar->tabRect(1).center(), bar->mapToGlobal(bar->tabRect(1).center()));
    QApplication::sendEvent(bar, &overTab);
    QTRY_COMPARE(QToolTip::text(), QString("Language: Ruby"));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    // Over the text the container's hint stays away.
    QHelpEvent overText(QEvent::ToolTip, QPoint(50, 50), ed->viewport()->mapToGlobal(QPoint(50, 50)));
    QApplication::sendEvent(ed->viewport(), &overText);
    QTest::qWait(50);
    QVERIFY2(!QToolTip::isVisible(), qPrintable(QToolTip::text()));

    QSignalSpy menu(tabs.get(), &TSciDocumentTabControl::OnTabContextMenu);
    emit bar->customContextMenuRequested(bar->tabRect(0).center());
    QCOMPARE(menu.count(), 1);
  }

  void withoutEditor() {
    TSciDocumentTabControl bare;
    QCOMPARE(bare.DocumentCount(), 0);
    QCOMPARE(bare.AddDocument(QString(), "1"), -1);
    tabs->SetEditor(nullptr);
    QCOMPARE(tabs->DocumentCount(), 0);
    QCOMPARE(tabs->TabBar()->count(), 0);
    delete ed;
  }
};

SCRIVEL_GUI_TEST_MAIN(TestDocTabs)
#include "test_doctabs.moc"
