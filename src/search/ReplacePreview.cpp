#include "search/ReplacePreview.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

namespace {
// One line in a list row: line feeds show as a mark, tabs as a blank.
QString displayed(const QByteArray& bytes) {
  QString s = QString::fromUtf8(bytes);
  s.replace(QLatin1String("\r\n"), QStringLiteral("\u21B5"));
  s.replace(QLatin1Char('\n'), QStringLiteral("\u21B5"));
  s.replace(QLatin1Char('\r'), QStringLiteral("\u21B5"));
  s.replace(QLatin1Char('\t'), QLatin1Char(' '));
  return s;
}
}  // namespace

void TReplacePreviewModel::SetRows(TReplaceRows rows) {
  beginResetModel();
  m_rows = std::move(rows);
  m_groups.clear();
  m_groupOf.assign(size_t(m_rows.Count()), 0);
  m_checked.assign(size_t(m_rows.Count()), 1);
  m_checkedMatches = m_rows.MatchCount();
  for (qsizetype i = 0, n = m_rows.Count(); i < n; ++i) {
    const qsizetype script = m_rows.Row(i).Script;
    if (m_groups.empty() || m_groups.back().script != script) m_groups.push_back({script, i, 0});
    Group& g = m_groups.back();
    ++g.count;
    ++g.checkedRows;
    g.matches += m_rows.Row(i).Count;
    g.checkedMatches = g.matches;
    m_groupOf[size_t(i)] = quint32(m_groups.size() - 1);
  }
  m_checkedScripts = qsizetype(m_groups.size());
  endResetModel();
  emit CheckedChanged();
}

qsizetype TReplacePreviewModel::Row(const QModelIndex& index) const {
  if (!index.isValid() || index.internalId() == 0) return -1;
  return m_groups[size_t(index.internalId() - 1)].first + index.row();
}

qsizetype TReplacePreviewModel::Script(const QModelIndex& index) const {
  if (!index.isValid()) return -1;
  const size_t g = index.internalId() == 0 ? size_t(index.row()) : size_t(index.internalId() - 1);
  return g < m_groups.size() ? m_groups[g].script : -1;
}

QString TReplacePreviewModel::Summary() const {
  return QStringLiteral("%1 replacement%2 in %3 script%4")
      .arg(m_checkedMatches)
      .arg(m_checkedMatches == 1 ? QString() : QStringLiteral("s"))
      .arg(m_checkedScripts)
      .arg(m_checkedScripts == 1 ? QString() : QStringLiteral("s"));
}

QList<qsizetype> TReplacePreviewModel::CheckedRows(qsizetype script) const {
  QList<qsizetype> out;
  for (const Group& g : m_groups) {
    if (g.script != script) continue;
    for (qsizetype r = g.first; r < g.first + g.count; ++r)
      if (m_checked[size_t(r)]) out << r;
  }
  return out;
}

QList<qsizetype> TReplacePreviewModel::CheckedScriptList() const {
  QList<qsizetype> out;
  for (const Group& g : m_groups)
    if (g.checkedRows > 0) out << g.script;
  return out;
}

QModelIndex TReplacePreviewModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= ColumnCount) return {};
  if (!parent.isValid()) return row < int(m_groups.size()) ? createIndex(row, column, quintptr(0)) : QModelIndex();
  if (parent.internalId() != 0) return {};
  const size_t g = size_t(parent.row());
  if (g >= m_groups.size() || row >= m_groups[g].count) return {};
  return createIndex(row, column, quintptr(g + 1));
}

QModelIndex TReplacePreviewModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || child.internalId() == 0) return {};
  return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int TReplacePreviewModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return int(m_groups.size());
  if (parent.internalId() != 0 || parent.column() != 0) return 0;
  return int(m_groups[size_t(parent.row())].count);
}

int TReplacePreviewModel::columnCount(const QModelIndex&) const { return ColumnCount; }

QString TReplacePreviewModel::shown(const QList<TReplaceRows::TPiece>& pieces) {
  QString out;
  for (const TReplaceRows::TPiece& p : pieces) out += displayed(p.Text);
  return out;
}

QVariant TReplacePreviewModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (index.internalId() == 0) {
    const Group& g = m_groups[size_t(index.row())];
    if (index.column() != WhereColumn) return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
      return QStringLiteral("%1 (%2)").arg(QString::fromUtf8(m_rows.ScriptName(g.script))).arg(g.matches);
    if (role == Qt::CheckStateRole)
      return g.checkedRows == 0 ? Qt::Unchecked : g.checkedRows == g.count ? Qt::Checked : Qt::PartiallyChecked;
    return {};
  }
  const qsizetype r = Row(index);
  switch (index.column()) {
    case WhereColumn:
      if (role == Qt::DisplayRole) return m_rows.Line(r);
      if (role == Qt::CheckStateRole) return m_checked[size_t(r)] ? Qt::Checked : Qt::Unchecked;
      if (role == Qt::TextAlignmentRole) return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
      return {};
    case BeforeColumn:
    case AfterColumn: {
      if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != PiecesRole) return {};
      const QList<TReplaceRows::TPiece> pieces = index.column() == BeforeColumn ? m_rows.Before(r) : m_rows.After(r);
      if (role == PiecesRole) return QVariant::fromValue(pieces);
      return shown(pieces);
    }
    default:
      return {};
  }
}

void TReplacePreviewModel::setRowChecked(size_t group, qsizetype row, bool on) {
  if (bool(m_checked[size_t(row)]) == on) return;
  Group& g = m_groups[group];
  const qsizetype matches = m_rows.Row(row).Count;
  const bool had = g.checkedRows > 0;
  m_checked[size_t(row)] = on;
  g.checkedRows += on ? 1 : -1;
  g.checkedMatches += on ? matches : -matches;
  m_checkedMatches += on ? matches : -matches;
  if (had != (g.checkedRows > 0)) m_checkedScripts += on ? 1 : -1;
}

bool TReplacePreviewModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || role != Qt::CheckStateRole || index.column() != WhereColumn) return false;
  const bool on = value.toInt() != Qt::Unchecked;
  if (index.internalId() == 0) {
    const size_t g = size_t(index.row());
    for (qsizetype r = m_groups[g].first; r < m_groups[g].first + m_groups[g].count; ++r) setRowChecked(g, r, on);
    const QModelIndex parent = index.siblingAtColumn(0);
    emit dataChanged(parent, parent, {Qt::CheckStateRole});
    if (m_groups[g].count > 0)
      emit dataChanged(this->index(0, 0, parent), this->index(int(m_groups[g].count) - 1, 0, parent),
                       {Qt::CheckStateRole});
  } else {
    const size_t g = size_t(index.internalId() - 1);
    setRowChecked(g, Row(index), on);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    const QModelIndex parent = this->parent(index);
    emit dataChanged(parent, parent, {Qt::CheckStateRole, Qt::DisplayRole});
  }
  emit CheckedChanged();
  return true;
}

Qt::ItemFlags TReplacePreviewModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  if (index.column() == WhereColumn) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TReplacePreviewModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case WhereColumn:
      return QStringLiteral("Script / Line");
    case BeforeColumn:
      return QStringLiteral("As it is");
    case AfterColumn:
      return QStringLiteral("As it will be");
    default:
      return {};
  }
}

void TMarkedLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QVariant v = index.data(TReplacePreviewModel::PiecesRole);
  if (!v.isValid()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  opt.text.clear();
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

  const auto pieces = v.value<QList<TReplaceRows::TPiece>>();
  const bool after = index.column() == TReplacePreviewModel::AfterColumn;
  QString text;
  QList<QTextLayout::FormatRange> marks;
  QTextCharFormat mark;
  mark.setBackground(after ? QColor(0xC8, 0xF0, 0xC8) : QColor(0xF8, 0xCC, 0xCC));
  mark.setForeground(QColor(Qt::black));
  for (const TReplaceRows::TPiece& p : pieces) {
    const QString piece = displayed(p.Text);
    if (p.Marked) marks.append({int(text.size()), int(piece.size()), mark});
    text += piece;
  }
  const QRect r = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(2, 0, -2, 0);
  QTextLayout layout(text, opt.font);
  QTextOption to;
  to.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(to);
  layout.setFormats(marks);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  if (line.isValid()) line.setLineWidth(1e6);
  layout.endLayout();
  painter->save();
  painter->setClipRect(r);
  painter->setPen(opt.palette.color(opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
  const qreal y = r.top() + (r.height() - (line.isValid() ? line.height() : 0)) / 2;
  layout.draw(painter, QPointF(r.left(), y));
  painter->restore();
}
