#pragma once

#include <QString>

// A private copy of the practice library's display labels, kept to what the
// results screens use until those helpers are available to link against.
namespace tavimo::results::labels {

QString examCategoryLabel(const QString &value);
QString classLevelLabel(const QString &value);
bool isPassageInstruction(const QString &instruction);

} // namespace tavimo::results::labels
