#pragma once
// The rows of the shortcut workspace as one list model: the folder rows (at the
// root) and then the shown shortcuts, each a plain value. One list view paints
// them through a delegate; there is no widget per row. Row values are computed
// when the published lists change and reused for shortcuts that did not.

#include "TAV/windows/workspace/WorkspaceContent.h"
#include "TAV/windows/workspace/WorkspaceRows.h"

#include <QAbstractListModel>
#include <QHash>

#include <optional>

namespace tav {

class WorkspaceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    /// One row as the list shows it.
    struct Row {
        WorkspaceRow row;
        QString name;
        std::optional<ShortcutRowValue> shortcut;
        std::optional<FolderRowValue> folder;
        bool operator==(const Row&) const = default;
    };

    explicit WorkspaceListModel(QObject* parent = nullptr);

    /// The rows for this content, reusing the values of shortcuts that have not changed.
    void setContent(bool isAtRoot, const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& shownShortcuts,
        const QHash<QUuid, qsizetype>& folderCounts);
    /// Replaces the rows; an equal list changes nothing, and the same rows in the same order only
    /// announce the rows that changed.
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return m_rows; }
    const Row& row(int index) const { return m_rows[index]; }
    std::optional<int> indexOf(const QUuid& id) const;

    /// The shortcut that ran last: its row carries the badge. Announces only the rows concerned.
    void setLastTriggeredBindingID(const std::optional<QUuid>& id);
    const std::optional<QUuid>& lastTriggeredBindingID() const { return m_lastTriggered; }
    /// The folder a dragged shortcut would move into.
    void setFolderDestinationID(const std::optional<QUuid>& id);
    const std::optional<QUuid>& folderDestinationID() const { return m_folderDestination; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    static Row shortcutRow(const ShortcutBinding& binding);
    void announce(const std::optional<QUuid>& id);

    QList<Row> m_rows;
    QHash<QUuid, int> m_indexes;
    QHash<QUuid, std::pair<ShortcutBinding, Row>> m_shortcutRows;
    std::optional<QUuid> m_lastTriggered;
    std::optional<QUuid> m_folderDestination;
};

} // namespace tav
