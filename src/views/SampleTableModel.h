#pragma once

#include "TableRowStore.h"

#include <QAbstractTableModel>
#include <QFont>

struct SampleSet;

// The table view's model: reads the rows straight from a TableRowStore. Written
// cells are bold black text on the colour of their column kind; cells left
// empty have no text and no colour.
class SampleTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Cell backgrounds, COLORREF (0x00BBGGRR).
    static constexpr uint32_t kTimeColour = 0x00ACCEE6;
    static constexpr uint32_t kBaseColour = 0x00B7D5D6;
    static constexpr uint32_t kCurrentColour = 0x00C0C0C0;
    static constexpr uint32_t kDifferenceColour = 0x00C7EDBE;

    explicit SampleTableModel(QObject *parent = nullptr);

    void AppendSampleSet(const SampleSet &set, unsigned kindMask);
    void Clear();
    // The font whose bold form the written cells use.
    void SetBaseFont(const QFont &font);

    const TableRowStore &Store() const { return m_store; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    TableRowStore m_store;
    QFont m_boldFont;
};
