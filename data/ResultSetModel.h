#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace data {

class StoredProc;

// A read-only table over the rows a StoredProc holds (the data source "d_<procedure>").
// It resets whenever the procedure runs again; grids never touch the database.
class ResultSetModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ResultSetModel(StoredProc *proc, QObject *parent = nullptr);

    StoredProc *proc() const { return m_proc; }
    int columnIndex(const QString &name) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QPointer<StoredProc> m_proc;
};

} // namespace data
