#pragma once
// The words the system's own sentences use for the desktop TAV runs on: the
// system itself, where access is granted, where login items live, how keys are
// named, what the file manager and the tray are called. One table per desktop,
// so a sentence never names a system the reader is not using; the rest of every
// sentence stays the same everywhere.

#include <QString>

namespace tav::platform {

struct DesktopVocabulary {
    /// How keys and modifiers read on screen: the system's symbols ("⌃⌥⌘K") or words joined by
    /// "+" in the desktop's order ("Ctrl+Alt+Super+K").
    enum class KeyNames { symbols, words };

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
    KeyNames keyNames;
    /// The program that shows files and folders, as a name: "Finder".
    QString fileManager;
    /// The same inside a sentence: "Finder".
    QString theFileManager;
    /// Where TAV's icon stays while no window is open, with its article: "the menu bar".
    QString trayArea;
    /// The system as the object of a sentence: "macOS".
    QString systemObject;
    /// The programs a shortcut can be limited to: "macOS applications".
    QString systemApplications;
    /// Where a preset file travels to: "another Mac".
    QString anotherComputer;
    /// What a pointer action aims at in the file manager: "the Finder item".
    QString fileManagerItem;
    /// The keys "§ as Hyper" adds, in a sentence: "Control + Option + Command + Shift".
    QString hyperModifiers;
    /// The same, spoken: "Control, Option, Shift, Command".
    QString spokenHyperModifiers;
    /// The modifiers a trigger can use alone: "Control, Option, Command, Shift, or Fn".
    QString loneModifiers;
    /// The modifier of a typical shortcut: "Command".
    QString primaryModifier;
    /// Whether asking for access shows where it is granted, because the system asks the user
    /// there; where nothing can be asked, a request only checks the access again and says so.
    bool accessRequestShowsSettings;
    /// The status while access is asked for: "Requesting access for this exact running TAV build…".
    QString requestingAccess;
    /// The button that asks for access: "Allow Access".
    QString requestAccessButton;
    /// The same button when granted access does not work: "Review Settings".
    QString repairAccessButton;
    /// The button that shows where access is granted: "Settings".
    QString accessSettingsButton;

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
            KeyNames::symbols,
            QStringLiteral("Finder"),
            QStringLiteral("Finder"),
            QStringLiteral("the menu bar"),
            QStringLiteral("macOS"),
            QStringLiteral("macOS applications"),
            QStringLiteral("another Mac"),
            QStringLiteral("the Finder item"),
            QStringLiteral("Control + Option + Command + Shift"),
            QStringLiteral("Control, Option, Shift, Command"),
            QStringLiteral("Control, Option, Command, Shift, or Fn"),
            QStringLiteral("Command"),
            true,
            QStringLiteral("Requesting access for this exact running TAV build…"),
            QStringLiteral("Allow Access"),
            QStringLiteral("Review Settings"),
            QStringLiteral("Settings"),
        };
        return words;
    }

    /// A Linux desktop: access is membership of the input group and a udev rule for the uinput
    /// device (TAV's access help says how), login items are autostart entries, and keys are
    /// named as Linux desktops name them.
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
            KeyNames::words,
            QStringLiteral("File Manager"),
            QStringLiteral("the file manager"),
            QStringLiteral("the system tray"),
            QStringLiteral("the desktop"),
            QStringLiteral("applications"),
            QStringLiteral("another computer"),
            QStringLiteral("the file manager's item"),
            QStringLiteral("Ctrl + Alt + Shift + Super"),
            QStringLiteral("Control, Alt, Shift, Super"),
            // Most keyboards keep Fn to themselves; it reaches TAV only through the input devices.
            QStringLiteral("Ctrl, Alt, Shift, Super, or Fn (where the keyboard reports Fn, with input device "
                           "access)"),
            QStringLiteral("Ctrl"),
            false,
            QStringLiteral("Checking TAV's input device access…"),
            QStringLiteral("Check Access"),
            QStringLiteral("Check Access"),
            QStringLiteral("Access Help"),
        };
        return words;
    }
};

} // namespace tav::platform
