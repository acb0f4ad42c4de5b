// The application title, the caption of every message box and the window's
// title: the program file's name without its folder and without everything
// from its first "." on, every character after the first in lower case.
#pragma once

#include <QString>

namespace fifteen {

QString ApplicationTitle(const QString& programPath);
// The title of the running program, from its executable file.
QString ApplicationTitle();

} // namespace fifteen
