#pragma once

#include <QString>
#include <QStringList>

namespace tavimo::questions {

// How a class level chosen on the setup form maps to the examination
// category of its questions and to the class levels searched.
QString examCategoryForClassLevel(const QString &classLevel);
QStringList classLevelsForSelection(const QString &classLevel);
// JAMB, WAEC and NECO: the levels whose questions carry an examination year.
bool isExternalExamLevel(const QString &classLevel);

} // namespace tavimo::questions
