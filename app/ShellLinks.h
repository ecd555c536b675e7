// The desktop's services that the program's windows use: web and mail links opened with the
// user's default programs, and the on-screen keyboard of the touch-panel edition.
#pragma once

#include <string>

// Opens the link text unchanged with the desktop's default handler (a web browser for a web
// address). False when the desktop could not open it.
bool OpenWebLink(const std::string& link);
// Opens "mailto:" followed by the address with the default mail program.
bool OpenMailLink(const std::string& address);
// The mail link for an address: "mailto:" followed by it.
std::string MailLink(const std::string& address);
// Starts the on-screen keyboard "onboard" when it is installed; otherwise logs that it is not
// there and does nothing. True when it was started.
bool StartOnScreenKeyboard();
