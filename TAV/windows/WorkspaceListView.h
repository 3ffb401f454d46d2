#pragma once
// The one list view of the shortcut workspace. It never scrolls by itself: it is
// as tall as its rows and the page around it scrolls, so folders and shortcuts
// read as one column with the cards. A click on a folder row opens the folder.

#include <QListView>
#include <QUuid>

namespace tav {

class WorkspaceListModel;

class WorkspaceListView : public QListView {
    Q_OBJECT
public:
    /// The card of a row, and the gap that separates it from the next.
    static constexpr int rowHeight = 52;
    static constexpr int rowSpacing = 9;
    /// Above the first row and below the last.
    static constexpr int verticalPadding = 1;

    explicit WorkspaceListView(WorkspaceListModel& model, QWidget* parent = nullptr);

    void setDark(bool dark);
    bool isDark() const { return m_dark; }

    /// The height of `rows` rows with their gaps and padding.
    static int contentHeight(int rows);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void folderActivated(const QUuid& id);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    WorkspaceListModel& m_model;
    bool m_dark = false;
};

} // namespace tav
