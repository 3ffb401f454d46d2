#pragma once
// The words the system's own sentences use for the desktop TAV runs on: the
// system itself, where access is granted, where login items live. One table
// per desktop, so a sentence never names a system the reader is not using;
// the rest of every sentence stays the same everywhere.

#include <QString>

namespace tav::platform {

struct DesktopVocabulary {
    /// The system as the subject that starts a sentence: "macOS".
    QString system;
    /// Where the user grants the missing access, with its preposition: "in System Settings".
    QString inSettings;
    /// The permission that lets TAV observe input: "Input Monitoring".
    QString inputMonitoring;
    /// The privacy list that holds the permission to post input: "Accessibility".
    QString accessibility;
    /// What to review when access is granted yet does not work: "its two privacy entries".
    QString accessEntries;
    /// The system's register of programs opened at login: "Login Items".
    QString loginItems;
    /// Where an installed copy of TAV belongs: "Applications".
    QString applications;
    /// The permission that lets TAV post input: "Post Events".
    QString postEvents;
    /// The widest access a program can ask for, which TAV never does: "Full Disk Access".
    QString broadestAccess;
    /// What a program shows while it runs without a window: "Dock icon".
    QString runningIcon;
    /// Where login items are changed, as a button names it: "Login Items Settings".
    QString loginItemsSettings;
    /// The register of login items with the system's name: "macOS Login Items".
    QString systemLoginItems;

    /// The words of the system the stored texts were written for; the virtual desktop uses them.
    static const DesktopVocabulary& macOS()
    {
        static const DesktopVocabulary words{
            QStringLiteral("macOS"),
            QStringLiteral("in System Settings"),
            QStringLiteral("Input Monitoring"),
            QStringLiteral("Accessibility"),
            QStringLiteral("its two privacy entries"),
            QStringLiteral("Login Items"),
            QStringLiteral("Applications"),
            QStringLiteral("Post Events"),
            QStringLiteral("Full Disk Access"),
            QStringLiteral("Dock icon"),
            QStringLiteral("Login Items Settings"),
            QStringLiteral("macOS Login Items"),
        };
        return words;
    }

    /// A Linux desktop: access is membership of the input group and a udev rule for the uinput
    /// device (TAV's access help says how), and login items are autostart entries.
    static const DesktopVocabulary& linuxDesktop()
    {
        static const DesktopVocabulary words{
            QStringLiteral("The desktop"),
            QStringLiteral("as TAV's access help describes"),
            QStringLiteral("Input Device Access"),
            QStringLiteral("uinput Access"),
            QStringLiteral("its input group membership and uinput rule"),
            QStringLiteral("autostart"),
            QStringLiteral("a program folder such as /usr/local/bin"),
            QStringLiteral("uinput"),
            QStringLiteral("root rights"),
            QStringLiteral("taskbar entry"),
            QStringLiteral("Autostart Folder"),
            QStringLiteral("your autostart folder"),
        };
        return words;
    }
};

} // namespace tav::platform
