/*
 * Turns stored picture values into paths inside one pictures folder and checks where a file really
 * lies. questionImageFilePath joins the name from imageFileName to questionImagesFolder as text,
 * without looking at the disk; isFileInside does look and follows links. The folder derives from
 * documentsFolder on each call, so an override takes effect at once.
 */
#include "platform/image_files.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace tavimo {
namespace {

struct DocumentsOverride {
    QMutex mutex;
    QString folder;
};

DocumentsOverride &documentsOverride()
{
    static DocumentsOverride o;
    return o;
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

QString documentsFolder()
{
    {
        // Read from worker threads too (file lookups run off the GUI thread).
        DocumentsOverride &o = documentsOverride();
        // The lock covers the copy of the folder text and ends with this block, before the system
        // is asked.
        QMutexLocker lock(&o.mutex);
        if (!o.folder.isEmpty())
            return o.folder;
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

void setDocumentsFolder(const QString &folder)
{
    DocumentsOverride &o = documentsOverride();
    QMutexLocker lock(&o.mutex);
    o.folder = folder;
}

QString questionImagesFolder()
{
    const QString documents = documentsFolder();
    // An empty path would make QDir mean the current directory.
    if (documents.isEmpty())
        return {};
    return QDir(documents).filePath(QStringLiteral("question_images"));
}

QString imageFileName(const QString &value)
{
    QString name = value;
    // The query goes first, as it may hold a "/": "a/b.png?u=x/c" must give "b.png", not "c".
    const qsizetype query = name.indexOf(QLatin1Char('?'));
    if (query >= 0)
        name.truncate(query);
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        name = name.mid(slash + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    // A backslash would be a folder separator on one system and part of the
    // name on another: "..\x.png" must neither climb nor pass for "x.png".
    if (name.contains(QLatin1Char('\\')) || name.contains(QLatin1Char(':')) || hasControlCharacter(name))
        return {};
    return name;
}

std::optional<QString> questionImageFilePath(const QString &value)
{
    const QString name = imageFileName(value);
    const QString folder = questionImagesFolder();
    if (name.isEmpty() || folder.isEmpty())
        return std::nullopt;
    return QDir(folder).filePath(name);
}

bool isFileInside(const QString &path, const QString &folder)
{
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    const QString resolvedFolder = QFileInfo(folder).canonicalFilePath();
    const QString resolvedFile = file.canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; an empty folder would otherwise
    // leave just "/" as the prefix below.
    if (resolvedFolder.isEmpty() || resolvedFile.isEmpty())
        return false;
    // The added "/" keeps a file in "/docs/pics2" from passing for one in "/docs/pics".
    return resolvedFile.startsWith(resolvedFolder + QLatin1Char('/'));
}

} // namespace tavimo
