#pragma once
// Every address the application sends its users to, kept together so that a change of web site
// or support mailbox is one edit. The maker's pages live under a reserved domain until the real
// ones are known.

#include <QtGlobal>

namespace VXConverterLinks {

inline constexpr char website[] = "https://www.varden-instruments.example/";
inline constexpr char issueReport[] = "https://www.varden-instruments.example/support/contact/";
inline constexpr char privacyPolicy[] = "https://www.varden-instruments.example/privacy-policy/";
inline constexpr char supportEmail[] = "support@varden-instruments.example";

// Where a user learns to let the converter write into a folder: the desktop's own help on file
// permissions, since that is what stands in the way on this system.
inline constexpr char permissionHelp[] =
    "https://help.gnome.org/users/gnome-help/stable/nautilus-file-properties-permissions.html";
inline constexpr char permissionHelpText[] =
    QT_TRANSLATE_NOOP("VXConverterWindow", "Set file and folder permissions on Linux");

}  // namespace VXConverterLinks
