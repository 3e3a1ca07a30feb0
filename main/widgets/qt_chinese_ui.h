#pragma once
// Qt's own texts in Traditional Chinese: the buttons of message boxes and the file, colour
// and print dialogs, which otherwise speak the language of the desktop (English on most).

class QCoreApplication;

namespace zy {

// Installs Qt's Traditional Chinese translations and makes the program's locale the default
// one (dates and numbers in Qt's dialogs). False when the translations are not installed;
// the program then runs with Qt's English texts.
bool UseTraditionalChinese(QCoreApplication& app);

}  // namespace zy
