/*
 * Turns the published folders and shortcuts into rows, then tells attached views as little as the
 * difference allows: nothing, single changed rows, or a full reset. Content enters through
 * setContent, which hands finished rows to setRows, where the stored list is replaced. A map from
 * id to position is rebuilt with each reset, and the badge and the drop destination use it to find
 * the rows to announce. Those two ids are stored apart from the rows, so they outlive a reset.
 */
#include "TAV/windows/workspace/WorkspaceListModel.h"

namespace tav {

WorkspaceListModel::WorkspaceListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

// The folder value stays empty: which of the two optionals is set tells the view how to treat a
// row.
WorkspaceListModel::Row WorkspaceListModel::shortcutRow(const ShortcutBinding& binding)
{
    return {{WorkspaceRow::Kind::shortcut, binding.id}, binding.name, shortcutRowValue(binding), std::nullopt};
}

namespace {

// The folder rows, at the root only, in the folders' order.
QList<WorkspaceListModel::Row> folderRows(
    bool isAtRoot, const QList<ShortcutFolder>& folders, const QHash<QUuid, qsizetype>& folderCounts)
{
    QList<WorkspaceListModel::Row> rows;
    if (!isAtRoot)
        return rows;
    rows.reserve(folders.size());
    for (const ShortcutFolder& f : folders) {
        // A folder without an entry in the counts gets 0, which QHash returns for a missing key.
        rows.append({{WorkspaceRow::Kind::folder, f.id}, f.name, std::nullopt,
            folderRowValue(f, folders, folderCounts.value(f.id))});
    }
    return rows;
}

} // namespace

void WorkspaceListModel::setContent(bool isAtRoot, const QList<ShortcutFolder>& folders,
    const QList<ShortcutBinding>& shownShortcuts, const QHash<QUuid, qsizetype>& folderCounts)
{
    QList<Row> rows = folderRows(isAtRoot, folders, folderCounts);
    rows.reserve(rows.size() + shownShortcuts.size());
    QHash<QUuid, std::pair<ShortcutBinding, Row>> shortcutRows;
    shortcutRows.reserve(shownShortcuts.size());
    for (const ShortcutBinding& binding : shownShortcuts) {
        // Measuring texts is what costs; a shortcut that did not change keeps its row.
        const auto known = m_shortcutRows.constFind(binding.id);
        Row row = known != m_shortcutRows.constEnd() && known->first == binding ? known->second
                                                                                : shortcutRow(binding);
        shortcutRows.insert(binding.id, {binding, row});
        rows.append(std::move(row));
    }
    // Only the shortcuts shown now stay in the cache, so it cannot outgrow the list; one that
    // leaves and returns is computed again.
    m_shortcutRows = std::move(shortcutRows);
    setRows(std::move(rows));
}

void WorkspaceListModel::setRows(QList<Row> rows)
{
    if (rows == m_rows)
        return;
    // The sizes are compared first because std::equal reads as many elements from m_rows as rows
    // has.
    const bool sameRows = rows.size() == m_rows.size()
        && std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
            [](const Row& a, const Row& b) { return a.row == b.row; });
    if (sameRows) {
        // No position has moved, so m_indexes stays valid. With three rows and a new name on the
        // second, the one signal is for index 1.
        QList<Row> old = std::exchange(m_rows, std::move(rows));
        for (int i = 0; i < m_rows.size(); ++i) {
            if (!(m_rows[i] == old[i]))
                emit dataChanged(index(i), index(i));
        }
        return;
    }
    beginResetModel();
    m_rows = std::move(rows);
    m_indexes.clear();
    m_indexes.reserve(m_rows.size());
    // Filled before endResetModel, so that slots on modelReset already find ids at their new
    // positions.
    for (int i = 0; i < m_rows.size(); ++i)
        m_indexes.insert(m_rows[i].row.id, i);
    endResetModel();
}

std::optional<int> WorkspaceListModel::indexOf(const QUuid& id) const
{
    const auto it = m_indexes.constFind(id);
    if (it == m_indexes.constEnd())
        return std::nullopt;
    return *it;
}

void WorkspaceListModel::announce(const std::optional<QUuid>& id)
{
    if (!id)
        return;
    if (const std::optional<int> row = indexOf(*id))
        emit dataChanged(index(*row), index(*row));
}

void WorkspaceListModel::setLastTriggeredBindingID(const std::optional<QUuid>& id)
{
    if (id == m_lastTriggered)
        return;
    // Stored before announcing, so a slot already reads the new id. Both rows are announced, as
    // one loses the badge and the other gains it; an id that is not in the list announces nothing.
    const std::optional<QUuid> old = std::exchange(m_lastTriggered, id);
    announce(old);
    announce(id);
}

void WorkspaceListModel::setFolderDestinationID(const std::optional<QUuid>& id)
{
    if (id == m_folderDestination)
        return;
    const std::optional<QUuid> old = std::exchange(m_folderDestination, id);
    announce(old);
    announce(id);
}

int WorkspaceListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WorkspaceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& row = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return row.name;
    case Qt::AccessibleTextRole:
        if (row.folder)
            return row.folder->accessibleLabel();
        if (row.shortcut)
            return row.name + QStringLiteral(", ") + row.shortcut->kindLineAccessibleText() + QStringLiteral(", ")
                + row.shortcut->triggerAccessibleLabel() + QStringLiteral(", ") + row.shortcut->actionToolTip();
        return row.name;
    case Qt::AccessibleDescriptionRole:
        return row.folder ? FolderRowText::openHint() : QString();
    default:
        return {};
    }
}

} // namespace tav
