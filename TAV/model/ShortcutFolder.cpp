#include "TAV/model/ShortcutFolder.h"

#include "TAV/model/ShortcutBinding.h"

#include <QSet>

namespace tav {

bool ShortcutFolder::isValidName(const QString& name)
{
    return isValidShortcutName(name, maximumNameLength);
}

bool ShortcutFolder::layoutOrder(const ShortcutFolder& a, const ShortcutFolder& b)
{
    if (a.sortOrder != b.sortOrder)
        return a.sortOrder < b.sortOrder;
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt;
    // The string order, not QUuid's own, which compares the variant field first.
    return uuidString(a.id) < uuidString(b.id);
}

bool ShortcutFolder::isValidList(const QList<ShortcutFolder>& folders)
{
    QSet<QUuid> seen;
    seen.reserve(folders.size());
    for (qsizetype position = 0; position < folders.size(); ++position) {
        const ShortcutFolder& folder = folders[position];
        if (!isValidName(folder.name) || folder.sortOrder != position || seen.contains(folder.id))
            return false;
        seen.insert(folder.id);
    }
    return true;
}

size_t qHash(const ShortcutFolder& folder, size_t seed) noexcept
{
    // 0 and -0 are equal dates.
    return qHashMulti(seed, folder.id, folder.name, folder.sortOrder,
        folder.createdAt == 0 ? 0.0 : folder.createdAt, folder.decodingRequiresRepair);
}

} // namespace tav
