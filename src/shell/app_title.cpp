/*
 * Turns a program path into a caption; the overload without arguments passes in the running
 * executable's own path.
 */
#include "app_title.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace fifteen {

QString ApplicationTitle(const QString& programPath) {
    QString name = QFileInfo(programPath).fileName();
    name.truncate(name.indexOf(u'.') < 0 ? name.size() : name.indexOf(u'.'));
    // A name such as ".game" is cut to nothing.
    if (name.isEmpty()) return name;
    return name.left(1) + name.mid(1).toLower();
}

QString ApplicationTitle() {
    return ApplicationTitle(QCoreApplication::applicationFilePath());
}

} // namespace fifteen
