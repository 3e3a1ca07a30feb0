#include "batch/batch_templates.h"

#include <QDir>
#include <QFile>

namespace zy {

bool WriteBatchTemplates(const QString& folder, QString* error)
{
    // Placeholder until the workbook writer lands: empty files so start-up finds them.
    for (const char* name : {"input.dat", "input.xls", "output.dat", "outputE.dat"}) {
        QFile f(QDir(folder).filePath(QLatin1String(name)));
        if (!f.open(QIODevice::WriteOnly)) {
            if (error)
                *error = f.fileName() + QStringLiteral(": ") + f.errorString();
            return false;
        }
    }
    return true;
}

}  // namespace zy
