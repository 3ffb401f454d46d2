/*
 * Holds the workspace rows as a flat list and serves them to views by role. rowsFor pairs the
 * order from workspaceRows with the names, setRows swaps in the result as a whole, and data reads
 * from it.
 */
#include "TAV/windows/WorkspaceListModel.h"

namespace tav {

WorkspaceListModel::WorkspaceListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

QList<WorkspaceListModel::Row> WorkspaceListModel::rowsFor(
    bool isAtRoot, const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& shownShortcuts)
{
    QList<Row> rows;
    const QList<WorkspaceRow> order = workspaceRows(isAtRoot, folders, shownShortcuts);
    rows.reserve(order.size());
    // workspaceRows lists the folders (at the root) and then the shortcuts, each in its list's order.
    qsizetype folder = 0;
    qsizetype shortcut = 0;
    // Each counter advances only on rows of its own kind: two folders and one shortcut take
    // folders[0], folders[1], then shownShortcuts[0]. The indexes are right only while
    // workspaceRows keeps that order and length.
    for (const WorkspaceRow& row : order) {
        if (row.kind == WorkspaceRow::Kind::folder)
            rows.append({row, folders[folder++].name});
        else
            rows.append({row, shownShortcuts[shortcut++].name});
    }
    return rows;
}

void WorkspaceListModel::setRows(QList<Row> rows)
{
    if (rows == m_rows)
        return;
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

int WorkspaceListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is itself a row, and rows in a flat list have no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WorkspaceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return row.name;
    case kindRole:
        return int(row.row.kind);
    case idRole:
        return row.row.id;
    default:
        return {};
    }
}

} // namespace tav
