#pragma once
// The editor's "Works in" card: all applications or specific ones as one segmented
// control, and the chosen applications as rows with their icons, a count and the
// menu that adds more. It shows the editor's state and hands every choice back.

#include "TAV/windows/editor/BindingEditorState.h"
#include "platform/DesktopVocabulary.h"

#include <QObject>
#include <QStringList>

class QAction;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tav {

class ApplicationMetadataCache;

class BindingScopeCard final : public QObject {
    Q_OBJECT
public:
    /// Fills `card`, whose layout is a QVBoxLayout, and lives as long as it. Without `metadata`
    /// rows show the stored names.
    BindingScopeCard(QWidget& card, const platform::DesktopVocabulary& words, bool dark,
        ApplicationMetadataCache* metadata);

    /// Shows the scope of `state`; the rows are built again only when what they show changed.
    void refresh(const BindingEditorState& state);
    /// The cache's names or icons changed: the next refresh builds the rows again.
    void forgetShownRows() { m_shownRows.clear(); }

    QPushButton* allApplicationsSegment() const { return m_allSegment; }
    QPushButton* specificApplicationsSegment() const { return m_specificSegment; }
    QWidget* applicationsPanel() const { return m_panel; }
    QLabel* applicationCount() const { return m_applicationCount; }
    QToolButton* addApplicationButton() const { return m_addApplicationButton; }
    QLabel* applicationMessage() const { return m_applicationMessage; }
    QWidget* applicationMessageRow() const { return m_applicationMessageRow; }

signals:
    void scopeSelected(ApplicationScopeSelection selection);
    void addFileManagerRequested();
    void chooseApplicationsRequested();
    void removeApplicationRequested(const QString& bundleIdentifier);

private:
    void showApplicationRows(const QList<ShortcutApplication>& applications);

    const platform::DesktopVocabulary& m_words;
    bool m_dark;
    ApplicationMetadataCache* m_metadata;
    /// What the application rows show now.
    QStringList m_shownRows;

    QPushButton* m_allSegment = nullptr;
    QPushButton* m_specificSegment = nullptr;
    QWidget* m_panel = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QLabel* m_applicationCount = nullptr;
    QToolButton* m_addApplicationButton = nullptr;
    QAction* m_finderAction = nullptr;
    QWidget* m_applicationMessageRow = nullptr;
    QLabel* m_applicationMessage = nullptr;
};

} // namespace tav
