#include "search/SymbolPicker.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QVBoxLayout>

#include "ui/UiFonts.h"
#include "ui/WindowPlace.h"

namespace {
using Kind = TCodeSymbol::EKind;

// A row passes when it holds every word typed, in any case.
class TWordsFilter : public QSortFilterProxyModel {
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetWords(const QString& text) {
    m_words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    if (m_words.isEmpty()) return true;
    const QString text = sourceModel()->index(row, TSymbolRows::NameColumn, parent).data().toString() +
                         QLatin1Char(' ') +
                         sourceModel()->index(row, TSymbolRows::ScriptColumn, parent).data().toString();
    for (const QString& w : m_words)
      if (!text.contains(w, Qt::CaseInsensitive)) return false;
    return true;
  }

 private:
  QStringList m_words;
};
}  // namespace

QString TSymbolRows::Text(const TCodeSymbol& s) {
  const QString name = QString::fromUtf8(s.Name);
  const QString owner = QString::fromUtf8(s.Owner);
  auto of = [&](const char* sep) { return owner.isEmpty() ? name : owner + QLatin1String(sep) + name; };
  switch (s.Kind) {
    case Kind::Class:
      return QStringLiteral("class ") + QString::fromUtf8(s.Path()) +
             (s.Detail.isEmpty() ? QString() : QStringLiteral(" < ") + QString::fromUtf8(s.Detail));
    case Kind::Module:
      return QStringLiteral("module ") + QString::fromUtf8(s.Path());
    case Kind::Method: {
      const QString params = QString::fromUtf8(s.Detail);
      return of("#") + (params.isEmpty() || params.startsWith(QLatin1Char('(')) ? params : QLatin1Char(' ') + params);
    }
    case Kind::SingletonMethod: {
      const QString params = QString::fromUtf8(s.Detail);
      return (owner.isEmpty() ? QStringLiteral("self.") + name : owner + QLatin1Char('.') + name) +
             (params.isEmpty() || params.startsWith(QLatin1Char('(')) ? params : QLatin1Char(' ') + params);
    }
    case Kind::Attribute: {
      const char* kind = s.Detail == "w" ? "attr_writer" : s.Detail == "a" ? "attr_accessor" : "attr_reader";
      return of("#") + QStringLiteral(" (") + QLatin1String(kind) + QLatin1Char(')');
    }
    case Kind::Alias:
      return QStringLiteral("alias ") + of("#") + QLatin1Char(' ') + QString::fromUtf8(s.Detail);
    case Kind::Constant:
      return of("::");
    case Kind::Global:
      return name;
    case Kind::Include:
      return owner + QStringLiteral(" include ") + name;
  }
  return name;
}

void TSymbolRows::SetRows(QList<TCodeIndex::TDefinition> rows) {
  beginResetModel();
  m_rows = std::move(rows);
  m_texts.clear();
  m_texts.reserve(m_rows.size());
  for (const TCodeIndex::TDefinition& d : std::as_const(m_rows)) m_texts << Text(d.Symbol);
  endResetModel();
}

int TSymbolRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }
int TSymbolRows::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant TSymbolRows::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_rows.size()) return {};
  const TCodeIndex::TDefinition& d = m_rows[index.row()];
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
    switch (index.column()) {
      case NameColumn:
        return m_texts[index.row()];
      case ScriptColumn:
        return QString::fromUtf8(d.ScriptName);
      case LineColumn:
        return QString::number(d.Symbol.Line);
      default:
        return {};
    }
  }
  if (role == Qt::TextAlignmentRole && index.column() == LineColumn)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  return {};
}

QVariant TSymbolRows::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case NameColumn:
      return QStringLiteral("Name");
    case ScriptColumn:
      return QStringLiteral("Script");
    case LineColumn:
      return QStringLiteral("Line");
    default:
      return {};
  }
}

TSymbolPicker::TSymbolPicker(QWidget* mainWindow) : QDialog(mainWindow) {
  setObjectName(QStringLiteral("SymbolPicker"));
  setFont(UiFonts::Tahoma(11));
  setSizeGripEnabled(true);
  resize(620, 420);
  FilterEdit = new QLineEdit(this);
  FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
  FilterEdit->setPlaceholderText(QStringLiteral("Type to filter"));
  FilterEdit->setToolTip(
      QStringLiteral("Only the rows that hold every word typed here show; Enter jumps to the chosen one"));
  Rows = new TSymbolRows(this);
  m_filter = new TWordsFilter(this);
  m_filter->setSourceModel(Rows);
  List = new QTreeView(this);
  List->setObjectName(QStringLiteral("SymbolList"));
  List->setModel(m_filter);
  List->setRootIsDecorated(false);
  List->setItemsExpandable(false);
  List->setUniformRowHeights(true);
  List->setAllColumnsShowFocus(true);
  List->setSelectionBehavior(QAbstractItemView::SelectRows);
  List->setSelectionMode(QAbstractItemView::SingleSelection);
  List->setEditTriggers(QAbstractItemView::NoEditTriggers);
  List->setFont(UiFonts::Verdana(9));
  List->header()->setStretchLastSection(false);
  List->header()->setSectionResizeMode(TSymbolRows::NameColumn, QHeaderView::Stretch);
  List->header()->resizeSection(TSymbolRows::ScriptColumn, 160);
  List->header()->resizeSection(TSymbolRows::LineColumn, 50);
  List->installEventFilter(this);
  FilterEdit->installEventFilter(this);
  CountLbl = new QLabel(this);
  CountLbl->setObjectName(QStringLiteral("CountLbl"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(FilterEdit);
  layout->addWidget(List, 1);
  layout->addWidget(CountLbl);
  connect(FilterEdit, &QLineEdit::textChanged, this, &TSymbolPicker::filter);
  connect(List, &QTreeView::doubleClicked, this, &TSymbolPicker::choose);
}

void TSymbolPicker::Pick(const QString& title, QList<TCodeIndex::TDefinition> rows) {
  setWindowTitle(title);
  FilterEdit->blockSignals(true);
  FilterEdit->clear();
  FilterEdit->blockSignals(false);
  Rows->SetRows(std::move(rows));
  filter({});
  if (!m_placed) {
    CentreOver(this, parentWidget());
    m_placed = true;
  }
  open();
  raise();
  activateWindow();
  FilterEdit->setFocus();
}

QStringList TSymbolPicker::Shown() const {
  QStringList out;
  for (int r = 0; r < m_filter->rowCount(); ++r) out << m_filter->index(r, TSymbolRows::NameColumn).data().toString();
  return out;
}

void TSymbolPicker::filter(const QString& text) {
  static_cast<TWordsFilter*>(m_filter)->SetWords(text);
  if (m_filter->rowCount() > 0) List->setCurrentIndex(m_filter->index(0, 0));
  showCount();
}

void TSymbolPicker::showCount() {
  const int shown = m_filter->rowCount(), all = Rows->rowCount();
  CountLbl->setText(shown == all ? QStringLiteral("%1 entries").arg(all)
                                 : QStringLiteral("%1 of %2 entries").arg(shown).arg(all));
}

void TSymbolPicker::choose() {
  const QModelIndex at = List->currentIndex();
  if (!at.isValid()) return;
  const TCodeIndex::TDefinition chosen = Rows->Row(m_filter->mapToSource(at).row());
  accept();
  emit Chosen(chosen);
}

bool TSymbolPicker::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && (watched == FilterEdit || watched == List)) {
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
        choose();
        return true;
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        if (watched == FilterEdit) {  // the list moves while the keyboard stays in the filter
          QCoreApplication::sendEvent(List, event);
          return true;
        }
        break;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}
