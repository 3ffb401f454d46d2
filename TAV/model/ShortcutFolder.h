#pragma once
// A folder of the shortcut layout (one level deep, below "My Shortcuts"), with
// the one folder-name rule and the one layout order.

#include "TAV/model/Identifiers.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QUuid>

namespace tav {

struct ShortcutFolder {
    QUuid id;
    /// Stored trimmed; 1...80 user-perceived characters after trimming.
    QString name;
    /// Equals the folder's index in every stored or published list.
    qint64 sortOrder = 0;
    ReferenceDate createdAt = 0;
    /// Set only by the lenient reader when it changed the name or the order; never written.
    /// Unlike the shortcut flags it takes part in equality and hashing.
    bool decodingRequiresRepair = false;

    static constexpr qsizetype maximumNameLength = 80;

    /// The name, trimmed of whitespace and newlines, is non-empty and at most 80 characters.
    static bool isValidName(const QString& name);
    /// Whether `a` comes before `b`: by sortOrder, then createdAt, then the upper-case id string.
    static bool layoutOrder(const ShortcutFolder& a, const ShortcutFolder& b);
    /// The rules every folder list meets before it is written: valid names (not necessarily
    /// trimmed), sortOrder equal to the position, no id twice. The decode flag is not examined.
    static bool isValidList(const QList<ShortcutFolder>& folders);

    bool operator==(const ShortcutFolder&) const = default;
};

size_t qHash(const ShortcutFolder& folder, size_t seed = 0) noexcept;

} // namespace tav
