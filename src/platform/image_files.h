#pragma once

#include <QString>

#include <optional>

namespace tavimo {

// The user's documents folder ("" when the system names none). Tests point it
// at a private folder with setDocumentsFolder; an empty text restores the
// system's.
QString documentsFolder();
void setDocumentsFolder(const QString &folder);

// The folder "question_images" inside the documents folder, where the
// study-material download keeps question pictures ("" without a documents
// folder).
QString questionImagesFolder();

// The file name under which a stored picture value is kept offline: the part
// after its last "/", without a query part. A value whose last segment is
// empty, "." or "..", or holds "\", ":" or a control character, names no
// file: the answer is then "". Every reader and writer of picture files goes
// through this one function, so a stored value can never reach outside the
// pictures folder.
QString imageFileName(const QString &value);

// The path of the picture file for a stored value inside questionImagesFolder,
// or nothing when the value names no file or there is no documents folder.
// The file need not exist.
std::optional<QString> questionImageFilePath(const QString &value);

// True when `path` is an existing file that, with every link resolved, lies
// inside `folder` (so a link placed in the folder cannot lead out of it).
bool isFileInside(const QString &path, const QString &folder);

} // namespace tavimo
