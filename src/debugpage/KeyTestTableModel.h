#pragma once

#include "keytest/KeyTestRun.h"

#include <QAbstractTableModel>
#include <QFont>

// The key test's result table as the list widget shows it: the cells the test
// wrote bold, black on their background, everything centred.
class KeyTestTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Written cells use `font` in bold.
    KeyTestTableModel(const KeyTestRun &test, const QFont &font, QObject *parent = nullptr);

    // Call after a step; redraws only when the test's table changed.
    void Refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const KeyTestRun &m_test;
    QFont m_bold;
    int m_rows = 0;
    uint64_t m_revision = 0;
};
