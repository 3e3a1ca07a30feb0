#pragma once
// Qt's own texts in Traditional Chinese: the buttons of message boxes and the file, colour
// and print dialogs, which otherwise speak the language of the desktop (English on most).

class QCoreApplication;

namespace zy {

// Installs Qt's Traditional Chinese translations and makes the program's locale the default
// one (dates and numbers in Qt's dialogs). False when the translations are not installed;
// the program then runs with Qt's English texts.
bool UseTraditionalChinese(QCoreApplication& app);

// Before the application object: the environment's date locale becomes zh_TW, so that the
// dialogs Qt and the desktop draw (the file dialog's dates) speak as the program does. The
// user's other locale settings stay: an LC_ALL that would override it is moved to LANG.
void UseTraditionalChineseDates();

}  // namespace zy
