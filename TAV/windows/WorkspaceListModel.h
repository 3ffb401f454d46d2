#pragma once
// The rows of the shortcut workspace as one list model: the folder rows (at the
// root) and then the shown shortcuts, each a plain value. One list view paints
// them through a delegate; there is no widget per row.

#include "TAV/windows/WorkspaceContent.h"

#include <QAbstractListModel>

namespace tav {

class WorkspaceListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role {
        kindRole = Qt::UserRole + 1,
        idRole,
    };

    /// One row as the list shows it.
    struct Row {
        WorkspaceRow row;
        QString name;
        bool operator==(const Row&) const = default;
    };

    explicit WorkspaceListModel(QObject* parent = nullptr);

    /// The rows of the workspace for the open folder: folders first and only at the root.
    static QList<Row> rowsFor(
        bool isAtRoot, const QList<ShortcutFolder>& folders, const QList<ShortcutBinding>& shownShortcuts);

    /// Replaces the rows; an equal list changes nothing.
    void setRows(QList<Row> rows);
    const QList<Row>& rows() const { return m_rows; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Row> m_rows;
};

} // namespace tav
