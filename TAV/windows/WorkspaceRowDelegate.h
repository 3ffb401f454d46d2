#pragma once
// Paints the workspace's rows from the list model's row values: folder rows and
// shortcut rows with their tiles, texts, chips, switch and menu glyph. It keeps
// nothing between paints; the only lookup it makes is a scope chip's one
// application.

#include <QStyledItemDelegate>

namespace tav {

class WorkspaceListView;

class WorkspaceRowDelegate final : public QStyledItemDelegate {
public:
    explicit WorkspaceRowDelegate(WorkspaceListView& view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    WorkspaceListView& m_view;
};

} // namespace tav
