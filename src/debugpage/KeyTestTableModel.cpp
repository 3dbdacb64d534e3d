/*
 * Shows a KeyTestRun's rows as a read-only Qt table model without copying them. data reads the
 * test's cells on every call. Refresh compares the test's table revision with the last one it saw:
 * a changed row count resets the model, and changed contents alone emit dataChanged over every
 * cell.
 */
#include "KeyTestTableModel.h"

#include "views/ColorRefToQColor.h"


namespace {

const char *const kHeaders[KeyTestRun::kColumns] = {"键值",       "通道号",     "当前预设阈值", "触摸变化值",
                                                 "触摸建议值", "噪声最大值", "噪声最小值",   "信噪比",
                                                 "余量/串扰"};

} // namespace

KeyTestTableModel::KeyTestTableModel(const KeyTestRun &test, const QFont &font, QObject *parent)
    : QAbstractTableModel(parent), m_test(test), m_bold(font)
{
    m_bold.setBold(true);
}

void KeyTestTableModel::Refresh()
{
    // An unchanged revision means there is nothing to signal, so a call after a step that wrote
    // nothing costs one comparison.
    if (m_test.TableRevision() == m_revision)
        return;
    m_revision = m_test.TableRevision();
    const int rows = int(m_test.Rows().size());
    // A change in row count reaches views through a reset; the count is stored between begin and
    // end so that views read the new value.
    if (rows != m_rows) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
    } else if (rows > 0) {
        emit dataChanged(index(0, 0), index(rows - 1, KeyTestRun::kColumns - 1));
    }
}

int KeyTestTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int KeyTestTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : KeyTestRun::kColumns;
}

QVariant KeyTestTableModel::data(const QModelIndex &index, int role) const
{
    // The row is checked against the test's current rows, not m_rows, because the test can change
    // size before Refresh runs.
    if (!index.isValid() || index.row() >= int(m_test.Rows().size()))
        return {};
    const KeyTestCell &cell = m_test.Rows()[index.row()][index.column()];
    switch (role) {
    case Qt::DisplayRole:
        return cell.text;
    case Qt::TextAlignmentRole:
        return int(Qt::AlignCenter);
    case Qt::BackgroundRole:
        // Unwritten cells return empty values, so the view's default palette and font apply to
        // them.
        return cell.written ? QVariant(ColorRefToQColor(cell.background)) : QVariant();
    case Qt::ForegroundRole:
        return cell.written ? QVariant(QColor(Qt::black)) : QVariant();
    case Qt::FontRole:
        return cell.written ? QVariant(m_bold) : QVariant();
    default:
        return {};
    }
}

QVariant KeyTestTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= KeyTestRun::kColumns)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf8(kHeaders[section]);
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    return {};
}
