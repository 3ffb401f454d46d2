#include "platform/linux/LinuxPrivacySettings.h"

#include <QStringList>

#include <grp.h>
#include <unistd.h>

#include <vector>

namespace tav::platform {

LinuxPrivacySettings::LinuxPrivacySettings(const InputAccess& access, GroupCheck isInInputGroup)
    : m_access(access)
    , m_isInInputGroup(isInInputGroup ? std::move(isInInputGroup) : GroupCheck(&processIsInInputGroup))
{
}

void LinuxPrivacySettings::setPresenter(Presenter presenter)
{
    m_presenter = std::move(presenter);
}

void LinuxPrivacySettings::openPane(PrivacySettingsPane)
{
    if (!m_presenter)
        return;
    m_presenter(helpTitle(),
        helpText(m_access.preflightListenAccess(), m_access.preflightPostAccess(), m_isInInputGroup()));
}

QString LinuxPrivacySettings::helpTitle()
{
    return QStringLiteral("TAV's Input Access");
}

QString LinuxPrivacySettings::helpText(bool listenGranted, bool postGranted, bool inInputGroup)
{
    if (listenGranted && postGranted)
        return QStringLiteral("TAV can read your keyboards and mice and send its shortcut output. "
                              "Nothing is missing.");
    QStringList steps;
    if (!inInputGroup)
        steps.append(QStringLiteral("Join the \"%1\" group, which may read the keyboards and mice:\n"
                                    "    sudo usermod -aG %1 \"$USER\"")
                         .arg(QLatin1String(inputGroup)));
    if (!postGranted)
        steps.append(QStringLiteral("Install TAV's udev rule, which gives the \"%1\" group TAV's virtual "
                                    "input device (/dev/uinput); from TAV's source folder:\n"
                                    "    sudo install -m 0644 platform/linux/%2 /etc/udev/rules.d/%2")
                         .arg(QLatin1String(inputGroup), QLatin1String(udevRuleFile)));
    QString text = QStringLiteral(
        "TAV reads your keyboards and mice from their input devices and sends its shortcut output "
        "through a virtual input device of its own. ");
    if (!listenGranted && !postGranted)
        text += QStringLiteral("It can do neither yet.");
    else if (!listenGranted)
        text += QStringLiteral("It cannot read the input devices yet.");
    else
        text += QStringLiteral("It cannot make its virtual input device yet.");
    text += QStringLiteral(" TAV never asks for administrator rights itself; run these commands once:\n\n");
    for (qsizetype i = 0; i < steps.size(); ++i)
        text += QStringLiteral("%1. %2\n\n").arg(i + 1).arg(steps.at(i));
    if (steps.isEmpty())
        text += QStringLiteral("The group and the rule are in place; log out and back in (or restart) so "
                               "they take effect.\n");
    else
        text += QStringLiteral("Then log out and back in (or restart), so the new group and rule take effect. "
                               "TAV notices the access by itself.\n");
    return text;
}

bool LinuxPrivacySettings::processIsInInputGroup()
{
    const group* entry = ::getgrnam(inputGroup);
    if (!entry)
        return false;
    const gid_t wanted = entry->gr_gid;
    if (::getegid() == wanted)
        return true;
    const int count = ::getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    const int filled = ::getgroups(count, groups.data());
    for (int i = 0; i < filled; ++i)
        if (groups[std::size_t(i)] == wanted)
            return true;
    return false;
}

} // namespace tav::platform
