#pragma once

#include <QString>

class QWidget;

// Message boxes in the manner of MessageBox, with the Win32 flag and result
// values. With the environment variable ORVEK_MESSAGEBOX=stderr nothing is
// shown: caption and text go to standard error and the default button is
// the answer (tests and batch runs). The same happens when the process has
// no QApplication. From a thread other than the GUI thread the box is shown
// by the GUI thread while the caller waits (so the GUI thread must not be
// waiting for that caller).
namespace win {

// Buttons (the low four bits).
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_OKCANCEL = 0x1;
constexpr unsigned MB_ABORTRETRYIGNORE = 0x2;
constexpr unsigned MB_YESNOCANCEL = 0x3;
constexpr unsigned MB_YESNO = 0x4;
constexpr unsigned MB_RETRYCANCEL = 0x5;
constexpr unsigned MB_CANCELTRYCONTINUE = 0x6;

// Icons.
constexpr unsigned MB_ICONERROR = 0x10;
constexpr unsigned MB_ICONHAND = MB_ICONERROR;
constexpr unsigned MB_ICONSTOP = MB_ICONERROR;
constexpr unsigned MB_ICONQUESTION = 0x20;
constexpr unsigned MB_ICONWARNING = 0x30;
constexpr unsigned MB_ICONEXCLAMATION = MB_ICONWARNING;
constexpr unsigned MB_ICONINFORMATION = 0x40;
constexpr unsigned MB_ICONASTERISK = MB_ICONINFORMATION;

// Default button (the first when the number is beyond the buttons).
constexpr unsigned MB_DEFBUTTON1 = 0x000;
constexpr unsigned MB_DEFBUTTON2 = 0x100;
constexpr unsigned MB_DEFBUTTON3 = 0x200;
constexpr unsigned MB_DEFBUTTON4 = 0x300;

// Modality and placement; accepted, every box is modal to its parent.
constexpr unsigned MB_APPLMODAL = 0x0000;
constexpr unsigned MB_SYSTEMMODAL = 0x1000;
constexpr unsigned MB_TASKMODAL = 0x2000;
constexpr unsigned MB_SETFOREGROUND = 0x10000;
constexpr unsigned MB_TOPMOST = 0x40000;

// Results.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;
constexpr int IDTRYAGAIN = 10;
constexpr int IDCONTINUE = 11;

// Shows text under caption with the buttons and icon of flags and returns
// the button chosen; closing the box gives Cancel (or the only button).
int MessageBox(QWidget* parent, const QString& text, const QString& caption, unsigned flags);

// Shows an information box that does not block: it returns at once and the
// box closes itself when the user dismisses it (GUI thread only). With
// ORVEK_MESSAGEBOX=stderr it only prints, as above.
void ShowMessageBoxNonModal(QWidget* parent, const QString& text, const QString& caption, unsigned flags);

// The same for texts in Windows-1252 bytes (null reads as "").
int MessageBoxA(QWidget* parent, const char* text, const char* caption, unsigned flags);

}  // namespace win
